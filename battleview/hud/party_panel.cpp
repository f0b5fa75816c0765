#include "battleview/hud/party_panel.h"

#include <algorithm>
#include <cmath>

#include "battleview/hud/draw_something.h"
#include "battleview/hud/screen_rect.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "scene/state_block.h"
#include "script/party_panel_hooks.h"

namespace {

constexpr char kPanelTexture[] = "btltex00";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Depth and rhw of the panel's quads (depth testing is off while it draws).
constexpr float kQuadZ = 1.0f;
constexpr float kQuadRhw = 1.0f;

// The face area at the left of a cell; the face is centred in it.
constexpr float kFaceAreaWidth = 64.0f;
constexpr float kFaceAreaHeight = 36.0f;

// The gauges' points in a cell and their parts' offsets from the point.
const D3DXVECTOR2 kHpPoint(146.0f, 0.0f);
const D3DXVECTOR2 kMpPoint(146.0f, 16.0f);
const D3DXVECTOR2 kCurrentOffset(-46.0f, 0.0f);
const D3DXVECTOR2 kSeparatorOffset(-48.0f, 0.0f);
// The bar fills the 84 pixels right of the point, which end at (84, 3): the cell's last 90
// pixels hold it. (Its left edge at 84 would put it over the next column's faces and out of
// the frame.)
const D3DXVECTOR2 kBarOffset(0.0f, 3.0f);
// Standing on the points, the HP figures and bar of the top row would rise above the frame
// (the figures are 18 pixels high, the point is the cell's top): a gauge's figures hang from
// its point instead, and its bar moves down with them, keeping its place beside them.
float FigureDrop() { return g_HudDigitSheets[0].glyph.y; }

// The HUD's digit sheets by texture row (draw_something.h): 7, 39, 71, 103.
const DIGITSHEET& NormalSheet() { return g_HudDigitSheets[0]; }
const DIGITSHEET& PinchSheet() { return g_HudDigitSheets[2]; }
const DIGITSHEET& DownSheet() { return g_HudDigitSheets[3]; }

constexpr int32_t kMpIndex = 1;

// A figure of the rules as a whole number (truncated; a value that is not a number is 0).
int32_t Whole(float v) {
  if (!(v == v)) return 0;
  return (int32_t)std::max(-2147483648.0, std::min((double)v, 2147483647.0));
}

void* HookCreate() { return PARTYPANEL::Create(); }
void HookDraw(void* panel) { static_cast<PARTYPANEL*>(panel)->Draw(); }
void HookDelete(void* panel) { delete static_cast<PARTYPANEL*>(panel); }

template <typename T>
void ReleaseDrawable(T*& d) {
  if (d) d->Release();
  d = nullptr;
}

}  // namespace

const BARSTYLE g_PartyHpBar = {kPanelTexture, {91, 123, 171, 133}, {1, 121, 85, 135}, {2, 2}};
const BARSTYLE g_PartyMpBar = {kPanelTexture, {91, 139, 171, 149}, {1, 137, 85, 151}, {2, 2}};

void PARTYGAUGE::Release() {
  ReleaseDrawable(current);
  ReleaseDrawable(maximum);
  ReleaseDrawable(bar);
}

PARTYPANEL* PARTYPANEL::Create() { return new PARTYPANEL(); }

D3DXVECTOR2 PARTYPANEL::CellOrigin(int32_t index) {
  const int32_t column = index / kPartyPanelRows;
  const int32_t row = index % kPartyPanelRows;
  return D3DXVECTOR2(kPartyCellLeft + kPartyCellWidth * (float)column,
                     kPartyCellTop + kPartyCellHeight * (float)(kPartyPanelRows - 1 - row));
}

PARTYPANEL::PARTYPANEL() {
  m_pFrame = new FRAMERECT(FRECT(kPartyPanelFrame[0], kPartyPanelFrame[1], kPartyPanelFrame[2], kPartyPanelFrame[3]));
  m_Quads.SetTexture(kPanelTexture);
  PlayerData& party = GetPlayerData();
  int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {};
  if (!party.GetDeploy(grid)) return;
  // Cell index column x 3 + row: the panel's column is the grid's row, its row the grid's column.
  for (int32_t index = 0; index < kPartyCellCount; ++index) {
    PLAYER_UNIT* unit = party.GetUnit(grid[index / DEPLOY_COLUMNS][index % DEPLOY_COLUMNS]);
    if (!unit || !unit->IsPartyMember()) continue;
    PARTYCELL& cell = m_Cells[index];
    cell.unit = unit;
    const int32_t id = unit->GetId();
    if (id < 1 || id >= kPartyFaceCount) continue;
    const float* face = kPartyFaces[id];
    const D3DXVECTOR2 origin = CellOrigin(index);
    const D3DXVECTOR2 at(origin.x + (kFaceAreaWidth - (face[2] - face[0])) / 2.0f,
                         origin.y + (kFaceAreaHeight - (face[3] - face[1])) / 2.0f);
    LayoutPartQuad(m_Quads.AddQuad(&cell.faceQuad), at, face, kWhite, kQuadZ, kQuadRhw, &m_Quads);
  }
  m_RefreshNeeded = true;
}

PARTYPANEL::~PARTYPANEL() {
  for (PARTYCELL& cell : m_Cells) {
    cell.hp.Release();
    cell.mp.Release();
  }
  delete m_pFrame;
}

void PARTYPANEL::SetGauge(PARTYGAUGE* gauge, int32_t current, int32_t maximum, bool outOfAction, bool inPinch,
                          const D3DXVECTOR2& gaugePoint, const BARSTYLE* style) {
  const D3DXVECTOR2 point(gaugePoint.x, gaugePoint.y + FigureDrop());
  const DIGITSHEET* sheet;
  int32_t shown;
  if (outOfAction) {
    sheet = &DownSheet();
    shown = 0;
  } else if (inPinch) {
    sheet = &PinchSheet();
    shown = std::max(current, 1);
  } else {
    sheet = &NormalSheet();
    shown = std::min(std::max(current, 1), maximum);
  }
  // The separator: the sheet's glyph after its ten digits, on the figures' line.
  const D3DXVECTOR2 glyphAt = sheet->origin + sheet->spare;
  const float source[4] = {glyphAt.x, glyphAt.y, glyphAt.x + sheet->glyph.x, glyphAt.y + sheet->glyph.y};
  const D3DXVECTOR2 separator(point.x + kSeparatorOffset.x, point.y + kSeparatorOffset.y - sheet->glyph.y);
  LayoutPartQuad(m_Quads.AddQuad(&gauge->separatorQuad), separator, source, kWhite, kQuadZ, kQuadRhw, &m_Quads);

  if (!gauge->maximum) {
    gauge->maximum = new NUMBER(sheet, maximum);
    gauge->maximum->SetAlignX(2);
    gauge->maximum->SetAlignY(2);
  }
  gauge->maximum->SetDigitSheet(sheet);
  gauge->maximum->SetValue(maximum);
  gauge->maximum->SetPosition(point.x, point.y, kQuadZ);

  if (!gauge->current) {
    gauge->current = new NUMBER(sheet, shown);
    gauge->current->SetAlignX(2);
    gauge->current->SetAlignY(2);
  }
  gauge->current->SetDigitSheet(sheet);
  gauge->current->SetValue(shown);
  gauge->current->SetPosition(point.x + kCurrentOffset.x, point.y + kCurrentOffset.y, kQuadZ);

  // The bar shows the figure shown, so that it agrees with it: empty for a member out of
  // action (an escaped one still has HP), full above the maximum. A maximum of 0 (or less)
  // shows an empty bar rather than dividing by it.
  const float ratio = maximum > 0 ? (float)shown / (float)maximum : 0.0f;
  if (!gauge->bar) {
    gauge->bar = new BAR(style, ratio);
    gauge->bar->SetAlignX(0);
    gauge->bar->SetAlignY(2);
  }
  gauge->bar->SetRatio(ratio);
  gauge->bar->SetPosition(point.x + kBarOffset.x, point.y + kBarOffset.y, kQuadZ);
}

void PARTYPANEL::Refresh() {
  for (int32_t index = 0; index < kPartyCellCount; ++index) {
    PARTYCELL& cell = m_Cells[index];
    if (!cell.unit) {
      cell.hp.Release();
      cell.mp.Release();
      continue;
    }
    const D3DXVECTOR2 origin = CellOrigin(index);
    PLAYER_UNIT* unit = cell.unit;
    const UNIT_STATUS::VITAL_PAIR hp = unit->GetHp();
    SetGauge(&cell.hp, Whole(hp.current), Whole(hp.maximum), unit->IsOutOfAction(), unit->IsInPinch(),
             origin + kHpPoint, &g_PartyHpBar);
    // MP shows grey at 0 and red when low, as the party data tells.
    const UNIT_STATUS::VITAL_PAIR mp = unit->GetMp();
    const int32_t id = unit->GetId();
    SetGauge(&cell.mp, Whole(mp.current), Whole(mp.maximum), IsUnitVitalEmpty(id, kMpIndex),
             IsUnitVitalLow(id, kMpIndex), origin + kMpPoint, &g_PartyMpBar);
  }
  m_RefreshNeeded = false;
}

bool PARTYPANEL::Draw() {
  static const RENDERSTATE_VALUE kStates[] = {
      {D3DRS_ZENABLE, FALSE},
      {D3DRS_ZWRITEENABLE, FALSE},
      {D3DRS_ALPHABLENDENABLE, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
  };
  RENDERSTATE_BLOCK states(kStates, sizeof kStates / sizeof kStates[0]);
  if (m_pFrame) m_pFrame->Draw();
  if (m_RefreshNeeded) Refresh();
  m_Quads.Draw();
  for (PARTYCELL& cell : m_Cells) {
    if (!cell.unit) continue;
    for (DRAWSOMETHING* d : {(DRAWSOMETHING*)cell.hp.current, (DRAWSOMETHING*)cell.hp.maximum,
                             (DRAWSOMETHING*)cell.hp.bar, (DRAWSOMETHING*)cell.mp.current,
                             (DRAWSOMETHING*)cell.mp.maximum, (DRAWSOMETHING*)cell.mp.bar})
      if (d) d->Render();
  }
  return true;
}

void PartyPanel_InstallScriptHooks() {
  PARTY_PANEL_HOOKS hooks;
  hooks.Create = HookCreate;
  hooks.Draw = HookDraw;
  hooks.Delete = HookDelete;
  SetPartyPanelHooks(&hooks);
}
