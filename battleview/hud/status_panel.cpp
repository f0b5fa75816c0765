/*
 * Keeps the round panel's state and turns it into three quad batches. OnStart loads the textures
 * once, lays the wheel's background quad and fills six cells from the deploy grid. SetCellValue
 * and the entry setters change that state and raise per-item and panel-wide changed flags. While
 * the first advance switch is on, OnUpdate glides cell values toward their targets and recomputes
 * blinking alphas. OnDraw rebuilds only the changed quads, drawing the party panel, background and
 * unit icons with alpha blending and the element icons additively.
 */
#include "battleview/hud/status_panel.h"

#include <cmath>

#include "battle/battle_main.h"
#include "battleview/hud/party_panel.h"
#include "battleview/objects/battle_part.h"
#include "device/d3d_application.h"
#include "engine/math_util.h"
#include "rules/player_data.h"
#include "rules/player_unit.h"
#include "rules/unit_records.h"
#include "scene/view.h"

namespace {

constexpr char kWheelTexture[] = "btltex01";
constexpr char kElementTexture[] = "btltex02";
constexpr char kUnitTexture[] = "btltex03";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kQuadZ = 1.0f;
constexpr float kQuadRhw = 1.0f;
constexpr double kPanelPi = 3.14159265358979323846;

// The scene's 2D pass; blend modes 1 (alpha) and 2 (additive).
constexpr int kPass2D = 3;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 2;

// Wheel values lie in [1, 6): five places to the turn.
constexpr float kWheelFirst = 1.0f;
constexpr float kWheelEnd = 6.0f;
constexpr float kWheelTurn = 5.0f;
// A glide covers this share of the distance left per 1/400 s of step (0.15 at 1/60 s).
constexpr double kGlideDivisor = 400.0;
// The blink's clock runs 4 times as fast as the step: |cos| pulses every pi/4 s.
constexpr double kBlinkSpeed = 4.0;

// An element's icon is the part of id element + 7.
constexpr int32_t kElementIconPartBase = 7;

// Exact comparison holds because unset is only ever stored as kWheelUnset itself, while set values
// lie in [1, 6).
bool IsSet(float v) { return v != kWheelUnset; }

// Hides a quad that exists: all six vertex colours 0.
void HideQuad(QUADBATCH& batch, int32_t handle) {
  // A negative handle means the quad was never added; a hidden quad keeps its handle.
  if (handle < 0) return;
  TLVertex* v = batch.GetQuad(handle);
  if (!v) return;
  for (int i = 0; i < 6; ++i) v[i].color = 0;
}

// The part's source drawn at its size with its top-left corner at the point.
void PartQuad(QUADBATCH& batch, int32_t* handle, const BTLPART& part, const D3DXVECTOR2& topLeft, uint32_t colour) {
  // The order left, top, right, bottom matches the rectangle OnStart passes for the wheel.
  const float source[4] = {part.source.left, part.source.top, part.source.right, part.source.bottom};
  LayoutPartQuad(batch.AddQuad(handle), topLeft, source, colour, kQuadZ, kQuadRhw, &batch);
}

void LoadMissing(QUADBATCH& batch, const char* name) {
  // A texture already set is kept, so a restart does not load it again.
  if (!batch.GetTexture()) batch.SetTexture(name);
}

}  // namespace

STATUSPANEL::STATUSPANEL(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {}

STATUSPANEL::~STATUSPANEL() { ReleasePartyPanel(); }

const char* STATUSPANEL::GetClassName() const { return "STATUSPANEL"; }

int32_t STATUSPANEL::GetReleasePolicy() const { return SYSTEM_RELEASE_BY_OWNER; }

void STATUSPANEL::ReleasePartyPanel() {
  delete m_pPartyPanel;
  m_pPartyPanel = nullptr;
}

bool STATUSPANEL::OnStart() {
  // A restart drops the earlier party panel before creating the next one.
  ReleasePartyPanel();
  m_pPartyPanel = PARTYPANEL::Create();
  LoadMissing(m_Background, kWheelTexture);
  LoadMissing(m_ElementIcons, kElementTexture);
  LoadMissing(m_UnitIcons, kUnitTexture);
  // Clearing the batches drops every quad, so the background handle and each cell (through
  // WHEELCELL()) start again at -1.
  m_Background.Clear();
  m_ElementIcons.Clear();
  m_UnitIcons.Clear();
  const float wheel[4] = {0.0f, 0.0f, kStatusPanelSize, kStatusPanelSize};
  m_BackgroundQuad = -1;
  LayoutPartQuad(m_Background.AddQuad(&m_BackgroundQuad), D3DXVECTOR2(kStatusPanelX, kStatusPanelY), wheel, kWhite,
                 kQuadZ, kQuadRhw, &m_Background);
  PlayerData& party = GetPlayerData();
  int32_t grid[DEPLOY_ROWS][DEPLOY_COLUMNS] = {};
  if (!party.GetDeploy(grid)) return false;
  for (int32_t index = 0; index < kStatusCellCount; ++index) {
    WHEELCELL& cell = m_Cells[index];
    cell = WHEELCELL();
    // The cells take the grid's slots row by row; a slot without a party member leaves its cell
    // empty, and BuildCellQuad hides cells without a unit or icon.
    PLAYER_UNIT* unit = party.GetUnit(grid[index / DEPLOY_COLUMNS][index % DEPLOY_COLUMNS]);
    if (!unit || !unit->IsPartyMember()) continue;
    cell.unit = unit;
    if (const BtUnitHead* record = unit->GetRecord()) cell.icon = GetBattlePart(record->iconPart);
  }
  RefreshParty(false);
  // With the count at 0 the panel stays hidden until Show(true).
  m_ShowCount = 0;
  return true;
}

void STATUSPANEL::OnStop(int) {
  for (WHEELCELL& cell : m_Cells) cell = WHEELCELL();
  for (ENTRY& e : m_Entries) e = ENTRY();
  m_Background.Clear();
  m_ElementIcons.Clear();
  m_UnitIcons.Clear();
  m_BackgroundQuad = -1;
  ReleasePartyPanel();
}

void STATUSPANEL::OnActivate() {
  GetBattle()->ConnectUpdate(this, 0);
  GetBattle()->Connect2D(this, kStatusPanelPriority);
}

void STATUSPANEL::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->Disconnect2D(this);
}

// A counter, so nested shows need as many hides; OnDraw skips only when it is exactly 0.
int32_t STATUSPANEL::Show(bool show) { return show ? ++m_ShowCount : --m_ShowCount; }

bool STATUSPANEL::RefreshParty(bool recreate) {
  if (recreate) {
    ReleasePartyPanel();
    m_pPartyPanel = PARTYPANEL::Create();
  }
  if (m_pPartyPanel) m_pPartyPanel->Refresh();
  return true;
}

void STATUSPANEL::ResetCells() {
  // Every quad is rebuilt too, so that what was shown disappears.
  for (WHEELCELL& cell : m_Cells) {
    cell.shown = cell.target = kWheelUnset;
    cell.changed = true;
  }
  m_CellsChanged = true;
  for (ENTRY& e : m_Entries) {
    for (BLINKSTATE* s : {&e.icon, &e.highlight}) {
      // State 0 makes BuildEntryQuads hide both quads on the next draw.
      s->state = 0;
      s->changed = true;
    }
  }
  m_EntriesChanged = true;
}

WHEELCELL* STATUSPANEL::FindCell(int32_t unitId) {
  for (WHEELCELL& cell : m_Cells)
    if (cell.unit && cell.unit->GetId() == unitId) return &cell;
  return nullptr;
}

const WHEELCELL* STATUSPANEL::FindCell(int32_t unitId) const {
  for (const WHEELCELL& cell : m_Cells)
    if (cell.unit && cell.unit->GetId() == unitId) return &cell;
  return nullptr;
}

int32_t STATUSPANEL::GetCellValue(int32_t unitId) const {
  const WHEELCELL* cell = FindCell(unitId);
  if (!cell) return 0;
  // The cast truncates: a target of 3.7 reads as 3. The target comes first so callers see where a
  // glide will end.
  if (IsSet(cell->target)) return (int32_t)cell->target;
  if (IsSet(cell->shown)) return (int32_t)cell->shown;
  return 0;
}

void STATUSPANEL::SetCellValue(int32_t unitId, float value) {
  WHEELCELL* cell = FindCell(unitId);
  if (!cell) return;
  if (value == 0.0f) {
    cell->shown = cell->target = kWheelUnset;
  } else {
    // For example 7.5 becomes 2.5.
    const float v = WrapFloat(value, kWheelFirst, kWheelEnd);
    // A unit not yet on the wheel appears at once; otherwise the value becomes the target that
    // OnUpdate glides to.
    if (!IsSet(cell->shown)) {
      cell->shown = v;
    } else {
      cell->target = v;
    }
  }
  cell->changed = true;
  m_CellsChanged = true;
}

uint32_t STATUSPANEL::GetEntryIcon(int32_t element) const {
  return element >= 1 && element <= kStatusElementCount ? m_Entries[element - 1].icon.state : 0;
}

uint32_t STATUSPANEL::GetEntryHighlight(int32_t element) const {
  return element >= 1 && element <= kStatusElementCount ? m_Entries[element - 1].highlight.state : 0;
}

void STATUSPANEL::SetState(BLINKSTATE* s, uint32_t state) {
  // Setting the same state again leaves the blink's clock running.
  if (s->state == state) return;
  s->state = state;
  s->time = 0.0;
  // Steady states draw opaque white; a blinking one gets its alpha from OnUpdate.
  s->colour = kWhite;
  s->changed = true;
  m_EntriesChanged = true;
}

void STATUSPANEL::SetEntryIcon(int32_t element, uint32_t state) {
  if (element >= 1 && element <= kStatusElementCount) SetState(&m_Entries[element - 1].icon, state);
}

void STATUSPANEL::SetEntryHighlight(int32_t element, uint32_t state) {
  if (element >= 1 && element <= kStatusElementCount) SetState(&m_Entries[element - 1].highlight, state);
}

bool STATUSPANEL::OnUpdate(const FRAMETIME& t) {
  // Without the first advance switch, neither glides nor blinks move.
  if (!t.advance[0]) return true;
  for (WHEELCELL& cell : m_Cells) {
    if (!cell.unit || !IsSet(cell.target)) continue;
    if (cell.shown == cell.target) {
      cell.target = kWheelUnset;
    } else {
      // Both values are shifted into [0, 5) so the turn can be measured from 0.
      float c = WrapFloat(cell.shown, kWheelFirst, kWheelEnd) - 1.0f;
      const float goal = WrapFloat(cell.target, kWheelFirst, kWheelEnd) - 1.0f;
      if (c < goal) c += kWheelTurn;
      // The signed distance the shorter way round: negative when the target lies ahead.
      const float d = WrapFloat(c - goal, -kWheelTurn / 2.0f, kWheelTurn / 2.0f);
      // Worked: shown 5.5, target 1.5 gives c 4.5, goal 0.5 and d = wrap(4) = -1, so the target
      // lies one place ahead over the top; at step 1/60 the glide is 1 / 6.67 = 0.15, making shown
      // 5.65.
      const float x = (float)(std::fabs((double)d) / (kGlideDivisor * t.step));
      const float moved = d < 0.0f ? cell.shown + x : cell.shown - x;
      // The glide shrinks with the distance; once a step no longer moves the value it has
      // arrived, which rounding would otherwise keep it from ever doing.
      if (std::fabs(d) <= x || moved == cell.shown) {
        cell.shown = cell.target;
        cell.target = kWheelUnset;
      } else {
        cell.shown = moved;
      }
      // A value moved up past 6 comes back into [1, 6) here, near 1.
      cell.shown = WrapFloat(cell.shown, kWheelFirst, kWheelEnd);
    }
    // A cell whose target was just reached is marked too, so its final position gets drawn.
    cell.changed = true;
    m_CellsChanged = true;
  }
  for (ENTRY& e : m_Entries) {
    for (BLINKSTATE* s : {&e.icon, &e.highlight}) {
      if (s->state != 1) continue;
      // Only state 1 blinks; its clock runs 4 times as fast as the step.
      s->time += kBlinkSpeed * t.step;
      // The alpha is |cos(time)| × 255 in the top byte over white: at time pi/3, 0.5 × 255
      // truncates to 127, giving 0x7FFFFFFF.
      s->colour = (uint32_t)(std::fabs(std::cos(s->time)) * 255.0) << 24 | 0xFFFFFFu;
      s->changed = true;
      m_EntriesChanged = true;
    }
  }
  return true;
}

void STATUSPANEL::BuildCellQuad(WHEELCELL* cell) {
  cell->changed = false;
  // A cell with no unit, no icon, no icon texture or no value is hidden, which does nothing while
  // it has no quad.
  if (!cell->unit || !cell->icon || !cell->icon->texture || !IsSet(cell->shown)) {
    HideQuad(m_UnitIcons, cell->quad);
    return;
  }
  // Value 1 gives -pi/2, and each whole value adds 2pi/5 (72 degrees): value 2 gives about -0.314.
  const float angle = (float)(((double)(cell->shown - 1.0f) * 2.0 * kPanelPi) / 5.0 - kPanelPi / 2.0);
  const D3DXVECTOR3 p = SphericalToVector(D3DXVECTOR3(angle, 0.0f, kStatusWheelRadius));
  const float half = kStatusPanelSize / 2.0f;
  // Placed relative to the panel's centre (712, 512) and offset by the part's hotspot.
  const D3DXVECTOR2 at(kStatusPanelX + half + p.x + cell->icon->hotspot.x,
                       kStatusPanelY + half + p.z + cell->icon->hotspot.y);
  PartQuad(m_UnitIcons, &cell->quad, *cell->icon, at, kWhite);
}

void STATUSPANEL::BuildEntryQuads(int32_t element) {
  ENTRY& e = m_Entries[element - 1];
  const int32_t i = element - 1;
  const D3DXVECTOR2 place(kStatusPanelX + kStatusElementPlaces[i][0], kStatusPanelY + kStatusElementPlaces[i][1]);
  // Each of the two quads is rebuilt only when marked changed; the highlight lives in the
  // background batch and takes its current colour.
  if (e.highlight.changed) {
    e.highlight.changed = false;
    if (e.highlight.state != 0) {
      const D3DXVECTOR2 at(place.x + kStatusHighlightOffsets[i][0], place.y + kStatusHighlightOffsets[i][1]);
      LayoutPartQuad(m_Background.AddQuad(&e.highlight.quad), at, kStatusHighlights[i], e.highlight.colour, kQuadZ,
                     kQuadRhw, &m_Background);
    } else {
      HideQuad(m_Background, e.highlight.quad);
    }
  }
  if (e.icon.changed) {
    e.icon.changed = false;
    // Element 1 uses part 8, element 5 part 12.
    const BTLPART* part = GetBattlePart(element + kElementIconPartBase);
    if (e.icon.state != 0 && part->texture) {
      PartQuad(m_ElementIcons, &e.icon.quad, *part, D3DXVECTOR2(place.x + part->hotspot.x, place.y + part->hotspot.y),
               e.icon.colour);
    } else {
      HideQuad(m_ElementIcons, e.icon.quad);
    }
  }
}

bool STATUSPANEL::OnDraw(int pass, bool flag) {
  // Drawn only in the 2D pass, with flag off and a nonzero show count.
  if (pass != kPass2D || flag || m_ShowCount == 0) return true;
  RENDERSTATE& blend = GetBattle()->GetRenderState();
  blend.SetBlendMode(kBlendAlpha, false);
  if (m_pPartyPanel) m_pPartyPanel->Draw();
  m_Background.Draw();
  // Changed quads are rebuilt lazily, at most once per draw, with the panel-wide flag cleared
  // first.
  if (m_CellsChanged) {
    m_CellsChanged = false;
    for (WHEELCELL& cell : m_Cells)
      if (cell.changed) BuildCellQuad(&cell);
  }
  m_UnitIcons.Draw();
  if (m_EntriesChanged) {
    m_EntriesChanged = false;
    for (int32_t element = 1; element <= kStatusElementCount; ++element) BuildEntryQuads(element);
  }
  // Element icons are drawn additively, after the entries have been rebuilt.
  blend.SetBlendMode(kBlendAdd, false);
  m_ElementIcons.Draw();
  // Texture stage 0 is left unbound for whatever draws next.
  if (g_D3DApplication) g_D3DApplication->D3D_SetTexture(0, nullptr);
  return true;
}
