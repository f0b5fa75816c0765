// The title screen (game mode 6): picture buttons that a script builds page by page from
// layout files, shows and answers. A click (or Enter through the CursorNavigator) puts the
// button's id into variable 9 and starts the button's label when it names one. The same screen
// serves the main title, the gallery and the scene-recall pages. At most one exists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/types.h"
#include "script/cursor_navigator.h"
#include "script/title_layout.h"

class CMD_ARGS;
class D3DTexture;

struct TitleItem {
  D3DTexture* texture[kTitleStates] = {nullptr, nullptr, nullptr};
  std::string picture[kTitleStates];  // empty = none
  RECT dest{};                        // on the 800x600 screen; also the hit area
  RECT source[kTitleStates]{};
  std::string script, label;          // an empty label only reports the id
  int32_t clickId = -1;               // -1: not clickable with the left button
  int32_t rightId = -1;               // -1: no right-button action

  TitleItem() = default;
  TitleItem(const TitleItem&) = delete;
  TitleItem& operator=(const TitleItem&) = delete;
  ~TitleItem();
  // Loads the state pictures ("bmp\title\NAME.png"); a failure ends loading with its result.
  HRESULT Load();
  // Draws the item in state s with the highest loaded picture among s, s-1, ..., 0.
  void Draw(int state) const;
  // Whether its rectangle (its hit area) reaches onto the 800x600 screen, pictures or none.
  bool IsOnScreen() const;
};

class TitleScreen {
 public:
  TitleScreen();
  ~TitleScreen();
  TitleScreen(const TitleScreen&) = delete;
  TitleScreen& operator=(const TitleScreen&) = delete;

  // Adds the buttons of a layout file; false when the file is missing or empty, a record is
  // out of bounds or a picture does not load (buttons added before stay).
  bool AddItems(const char* name);
  // Draws into the texture's surface, or the back buffer for null.
  void Draw(D3DTexture* target);
  void MarkStale() { m_Stale = (uint32_t)m_Items.size(); }
  // Drops the stale items, rebuilds the navigator, draws and copies the picture into BASE.
  void Commit();
  void ResetStates() { m_Hover = m_Pressed = m_Selected = m_Chosen = -1; }

  // Mouse handling with the pointer's position in client coordinates.
  void OnMouseMove(POINT p);
  void OnLeftDown(POINT p);
  void OnLeftUp(POINT p);
  void OnRightDown(POINT p);
  // The topmost item at the point (-1 for none); skips items without a click id (left) or a
  // right-click id (right) when asked.
  int32_t HitTest(POINT p, int which) const;

  // Frame steps: a pending close, a chosen label.
  void Frame();

  // Whether some item on the screen answers a click or a right click, whatever its pictures.
  bool HasButton() const;

  int32_t m_SavedMode;
  std::vector<TitleItem*> m_Items;
  uint32_t m_Stale = 0;
  int32_t m_Hover = -1, m_Pressed = -1, m_Selected = -1, m_Chosen = -1;
  uint8_t m_Close = 0;
  CursorNavigator m_Navigator;

  // The last layout file or button picture that failed, and why ("" when none did).
  std::string m_FailedFile, m_FailedReason;
  // The last layout file read ("" before the first).
  std::string m_LayoutFile;

 private:
  bool AddRecord(const TitleLayoutRecord& record);
  void NoteFailure(const std::string& file, const char* reason);
  void NotePictureFailure(const TitleItem& item);
};

extern TitleScreen* g_TitleScreen;

// The most buttons one layout record may generate; a record that asks for more is refused.
constexpr int64_t kTitleMaxCellsPerRecord = 4096;

// The title command (script group 0, sub-command 9): argument 1 selects it. True lets the
// script go on, false makes it yield.
bool Title_Command(const CMD_ARGS& args);
// Closes the scene menu and destroys the title screen, if there is one.
void DestroyTitle();
