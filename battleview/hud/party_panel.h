// PARTYPANEL: the framed table at the lower left of the screen that shows the party's 2x3
// deploy grid: one cell per place, with the face of the unit deployed there and its HP and MP
// as "current / maximum" figures over gauges. The battle's status panel owns one; the
// formation screen and the member menu make their own through the hooks the script side calls
// (PartyPanel_InstallScriptHooks).
//
// Layout, in logical pixels of the 800x600 screen: the frame around (4, 480)-(480, 596); the
// panel has two columns of three rows, column c being the deploy grid's row and row r its
// column, row 0 at the bottom; a cell is 236 x 36 with its top-left at
// (8 + 236 c, 484 + 36 (2 - r)). Each gauge hangs from its point in the cell (HP (146, 0),
// MP (146, 16)), its parts placed one figure height (18 pixels) below the point so that the
// top row's figures stay inside the frame: the maximum figure with its right-top corner at the
// point, the current figure with its right-top corner 46 pixels left of it, the separator
// glyph with its left-top corner 48 pixels left of it, and the 84-pixel bar right of the
// point with its bottom 3 pixels below the figures'.
//
// The figures come from the HUD's digit sheets on "btltex00": row 7 normally, row 71 in a
// pinch, row 103 out of action (shown as 0). A figure above the maximum shows the maximum. The
// bar shows the figure shown against the maximum.
#pragma once
#include <cstdint>

#include "battle/frect.h"
#include "battleview/objects/quad_batch.h"
#include "platform/d3dx9/math.h"

class BAR;
class FRAMERECT;
class NUMBER;
class PLAYER_UNIT;
struct BARSTYLE;
struct DIGITSHEET;

// The panel's layout.
constexpr float kPartyPanelFrame[4] = {4.0f, 480.0f, 480.0f, 596.0f};
constexpr float kPartyCellWidth = 236.0f;
constexpr float kPartyCellHeight = 36.0f;
constexpr float kPartyCellLeft = 8.0f;
constexpr float kPartyCellTop = 484.0f;
constexpr int32_t kPartyPanelColumns = 2;
constexpr int32_t kPartyPanelRows = 3;
constexpr int32_t kPartyCellCount = kPartyPanelColumns * kPartyPanelRows;
// Face rectangles on "btltex00" by unit record id (0: none).
constexpr int32_t kPartyFaceCount = 7;
constexpr float kPartyFaces[kPartyFaceCount][4] = {
    {0, 0, 0, 0},         {2, 154, 30, 182},   {106, 154, 134, 182}, {34, 154, 102, 182},
    {136, 154, 184, 182}, {0, 186, 66, 214},   {190, 154, 238, 182},
};

// The HP and MP bars of the panel on "btltex00".
extern const BARSTYLE g_PartyHpBar;
extern const BARSTYLE g_PartyMpBar;

// One gauge of a cell; every part is made on the first Refresh that shows the gauge.
struct PARTYGAUGE {
  NUMBER* current = nullptr;
  NUMBER* maximum = nullptr;
  BAR* bar = nullptr;
  int32_t separatorQuad = -1;

  // Releases the three drawables; the separator's quad stays in the panel's batch.
  void Release();
};

struct PARTYCELL {
  PLAYER_UNIT* unit = nullptr;  // null for an empty place
  PARTYGAUGE hp;
  PARTYGAUGE mp;
  int32_t faceQuad = -1;
};

class PARTYPANEL {
 public:
  // A new panel of the current deploy grid; null when it cannot be made.
  static PARTYPANEL* Create();

  // Reads the deploy grid: every place whose unit exists and is a party member gets the unit
  // and its face. The first Draw refreshes the gauges.
  PARTYPANEL();
  virtual ~PARTYPANEL();
  PARTYPANEL(const PARTYPANEL&) = delete;
  PARTYPANEL& operator=(const PARTYPANEL&) = delete;

  // Draws with depth testing and writing off and alpha blending for its duration: the frame,
  // a pending Refresh, the faces and separators, then each shown unit's figures and bars.
  virtual bool Draw();

  // Sets every gauge from its unit's HP and MP now; empty places release theirs.
  void Refresh();
  // Marks the gauges for a refresh at the next Draw.
  void RequestRefresh() { m_RefreshNeeded = true; }
  bool IsRefreshNeeded() const { return m_RefreshNeeded; }

  // One gauge from a unit's figures: the sheet and the shown figure by the flags (out of
  // action: row 103 and 0; in a pinch: row 71 and at least 1; else row 7, between 1 and the
  // maximum), hung from the point (one figure height below it) with the bar style.
  void SetGauge(PARTYGAUGE* gauge, int32_t current, int32_t maximum, bool outOfAction, bool inPinch,
                const D3DXVECTOR2& point, const BARSTYLE* style);

  // Cell index column x 3 + row.
  const PARTYCELL& GetCell(int32_t index) const { return m_Cells[index]; }
  // The top-left corner of a cell on the screen.
  static D3DXVECTOR2 CellOrigin(int32_t index);
  QUADBATCH& GetQuads() { return m_Quads; }

 private:
  // Fields, in order.
  bool m_RefreshNeeded = true;
  FRAMERECT* m_pFrame = nullptr;
  QUADBATCH m_Quads;
  PARTYCELL m_Cells[kPartyCellCount];
};

// Installs the script side's party-panel hooks (script/party_panel_hooks.h) with this panel.
void PartyPanel_InstallScriptHooks();
