// The staff roll (game mode 4): credit rows from ten pictures scroll up the screen in step with
// the background music, and in the second half a background picture rises from the bottom.
// It ends 205 s into the music; variable 9 then says whether it was watched to the end (1) or
// skipped (0). At most one exists.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

class CMD_ARGS;
class D3DTexture;
class D3DPlane;

constexpr uint32_t kStaffRollEndMs = 205000;
constexpr int kStaffRollPictures = 10;
constexpr int kStaffRollLines = 329;
constexpr int kStaffRollRowsPerPicture = 12;
constexpr int kStaffRollRowWidth = 432;
constexpr int kStaffRollRowHeight = 40;

// The credit row (1 to 110) on a line (0 to 328), 0 for a blank line.
uint8_t StaffRoll_LineEntry(int line);

class StaffRoll {
 public:
  explicit StaffRoll(bool skippable);
  ~StaffRoll();
  StaffRoll(const StaffRoll&) = delete;
  StaffRoll& operator=(const StaffRoll&) = delete;

  HRESULT Load();
  void Start();
  // Draws the roll into its target and the target onto the back buffer.
  void Draw();
  // The last picture becomes the story's background; the roll is destroyed; variable 9 := result.
  void End(uint32_t result);
  bool IsSkippable() const { return m_Skippable != 0; }
  // The music position plus the fast-forward.
  uint32_t CurrentTime() const;

  int32_t m_SavedMode;
  D3DTexture* m_Target = nullptr;
  D3DPlane* m_Background = nullptr;
  D3DTexture* m_Pictures[kStaffRollPictures] = {};
  uint32_t m_Start = 0, m_Duration = 0;
  uint8_t m_Skippable = 0;
  uint32_t m_Offset = 0;
};

extern StaffRoll* g_StaffRoll;

// Script group 0, sub-command 51: argument 1 selects the operation.
bool StaffRoll_Command(const CMD_ARGS& args);
void DestroyStaffRoll();
