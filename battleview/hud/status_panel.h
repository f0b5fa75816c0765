// STATUSPANEL: the battle's round panel at the lower right of the screen (the 144x144 wheel of
// "btltex01" at (640, 440)) and the party panel it owns. Around the wheel stand the five
// elements, each with an icon and a highlight that are hidden, steady or blinking; on the
// wheel stand the deployed units' icons, each placed by a value in [1, 6) that glides the
// shorter way around the circle when it changes (value 1 at the top, growing clockwise, five
// values to the turn).
//
// The battle flow starts the panel (which builds the party panel and the wheel from the deploy
// grid), shows and hides it with a counter, feeds the wheel (SetCellValue) and the element
// entries (SetEntryIcon, SetEntryHighlight) and asks for a party refresh after HP or MP
// changes. It draws in the 2D pass at priority -8000, only while shown.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "battleview/objects/quad_batch.h"

class PARTYPANEL;
class PLAYER_UNIT;
struct BTLPART;

// The panel on the screen and on "btltex01".
constexpr float kStatusPanelX = 640.0f;  // 800 - 144 - 16
constexpr float kStatusPanelY = 440.0f;  // 600 - 144 - 16
constexpr float kStatusPanelSize = 144.0f;
// 0.55 x the panel's side: the radius of the units' circle.
constexpr float kStatusWheelRadius = 79.2f;
constexpr int32_t kStatusElementCount = 5;
// Elements 1 to 5: their places on the panel, highlight rectangles on "btltex01" (each an arc
// of the wheel from its element to the next one) and the highlights' offsets from the places.
constexpr float kStatusElementPlaces[kStatusElementCount][2] = {{72, 16}, {127, 60}, {104, 121}, {36, 121}, {15, 58}};
constexpr float kStatusHighlights[kStatusElementCount][4] = {
    {152, 12, 212, 56}, {148, 60, 192, 124}, {140, 144, 208, 172}, {216, 12, 256, 76}, {196, 88, 252, 140}};
constexpr float kStatusHighlightOffsets[kStatusElementCount][2] = {
    {0, -4}, {-27, 0}, {-68, -9}, {-36, -61}, {-3, -51}};
constexpr int32_t kStatusCellCount = 6;
// The 2D priority of the panel.
constexpr int32_t kStatusPanelPriority = -8000;
// The marker of a wheel value that is not set.
constexpr float kWheelUnset = -1.0f;

// The show state of an element's icon or highlight.
struct BLINKSTATE {
  uint32_t state = 0;  // 0 hidden, 1 blinking, anything else steady
  int32_t quad = -1;
  double time = 0.0;
  uint32_t colour = 0xFFFFFFFFu;
  bool changed = false;
};

// One place of the deploy grid on the wheel.
struct WHEELCELL {
  PLAYER_UNIT* unit = nullptr;
  float shown = kWheelUnset;
  float target = kWheelUnset;
  const BTLPART* icon = nullptr;  // the unit's icon in the part table
  int32_t quad = -1;
  bool changed = false;
};

class STATUSPANEL : public BTLBASESYSTEM {
 public:
  explicit STATUSPANEL(BATTLEMAIN* battle);
  ~STATUSPANEL() override;

  const char* GetClassName() const override;
  int32_t GetReleasePolicy() const override;
  // A new party panel, the textures, the background and the wheel's units from the deploy
  // grid; hidden. False when there is no deploy grid.
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // The wheel's glides and the blinking, while the first advance switch is on.
  bool OnUpdate(const FRAMETIME& t) override;
  bool OnDraw(int pass, bool flag) override;

  // Raises (true) or lowers (false) the show count; the new count.
  int32_t Show(bool show);
  int32_t GetShowCount() const { return m_ShowCount; }
  // With recreate, a new party panel first; then the party panel's gauges are refreshed. True.
  bool RefreshParty(bool recreate);
  // Every wheel value unset and every element state hidden.
  void ResetCells();
  // The value of the unit's cell (by record id): its target when set, else the shown value,
  // truncated; 0 without either, or when no cell holds that unit.
  int32_t GetCellValue(int32_t unitId) const;
  // 0 takes the unit off the wheel; another value is wrapped into [1, 6) and shown at once
  // when the unit is not on the wheel yet, else glided to.
  void SetCellValue(int32_t unitId, float value);
  // 0 outside elements 1 to 5.
  uint32_t GetEntryIcon(int32_t element) const;
  uint32_t GetEntryHighlight(int32_t element) const;
  // Elements 1 to 5; a new state restarts the blink.
  void SetEntryIcon(int32_t element, uint32_t state);
  void SetEntryHighlight(int32_t element, uint32_t state);

  PARTYPANEL* GetPartyPanel() const { return m_pPartyPanel; }
  const WHEELCELL& GetCell(int32_t index) const { return m_Cells[index]; }
  const BLINKSTATE& GetIconState(int32_t element) const { return m_Entries[element - 1].icon; }
  const BLINKSTATE& GetHighlightState(int32_t element) const { return m_Entries[element - 1].highlight; }
  QUADBATCH& GetBackgroundQuads() { return m_Background; }
  QUADBATCH& GetElementQuads() { return m_ElementIcons; }
  QUADBATCH& GetUnitQuads() { return m_UnitIcons; }

 private:
  struct ENTRY {
    BLINKSTATE icon;
    BLINKSTATE highlight;
  };

  WHEELCELL* FindCell(int32_t unitId);
  const WHEELCELL* FindCell(int32_t unitId) const;
  void SetState(BLINKSTATE* s, uint32_t state);
  void ReleasePartyPanel();
  void BuildCellQuad(WHEELCELL* cell);
  void BuildEntryQuads(int32_t element);

  // Fields, in order.
  int32_t m_ShowCount = 0;
  PARTYPANEL* m_pPartyPanel = nullptr;
  QUADBATCH m_Background;    // "btltex01": the wheel and the highlights
  QUADBATCH m_ElementIcons;  // "btltex02"
  QUADBATCH m_UnitIcons;     // "btltex03"
  int32_t m_BackgroundQuad = -1;
  bool m_CellsChanged = false;
  bool m_EntriesChanged = false;
  ENTRY m_Entries[kStatusElementCount];
  WHEELCELL m_Cells[kStatusCellCount];
};
