/*
 * Defines the digit sheets and the HUD drawables. A base keeps a position, alpha, alignment and
 * quad list, and three kinds turn a battle part (ICON), a number (NUMBER) or a ratio (BAR) into
 * textured quads. Setters store a value only when it changes and raise the position, contents or
 * alpha flag plus m_LayoutNeeded. Render calls the kind's Layout when needed, which recomputes
 * size and draw position, fetches the texture and rebuilds quads, and then draws the list. Every
 * visible change must therefore go through a setter to reach the screen.
 */
#include "battleview/hud/draw_something.h"

#include "battleview/objects/battle_part.h"
#include "engine/math_util.h"
#include "sprite/billboard_texture_cache.h"

namespace {

const char kBtlTex00[] = "btltex00";
const char kBtlTex05[] = "btltex05";

// The btltex00 sheets differ only in their texture row.
DIGITSHEET HudSheet(float row) {
  return DIGITSHEET{kBtlTex00, {2.0f, row}, {12.0f, 18.0f}, {16.0f, 0.0f}, 9.0f, 10, {0.0f, 0.0f}, {160.0f, 0.0f}};
}

}  // namespace

const DIGITSHEET g_HudDigitSheets[4] = {HudSheet(7.0f), HudSheet(39.0f), HudSheet(71.0f), HudSheet(103.0f)};
const DIGITSHEET g_DamageDigitSheetA = {kBtlTex05, {1.0f, 2.0f},   {14.0f, 20.0f}, {16.0f, 0.0f},
                                        12.0f,     7,              {0.0f, 48.0f},  {0.0f, 96.0f}};
const DIGITSHEET g_DamageDigitSheetB = {kBtlTex05, {1.0f, 26.0f},  {14.0f, 20.0f}, {16.0f, 0.0f},
                                        12.0f,     7,              {0.0f, 48.0f},  {0.0f, 72.0f}};

// z = 0.5 gives -6998, and larger z gives lower keys.
int32_t HudDepthKey(float z) {
  // In single precision, as the key of z = 0.8 must come out at -7148.
  const float scaled = (z - 0.5f) * 500.0f;
  return -6998 - FloatToInt(scaled);
}

// ---------------------------------------------------------------------------------------
// DRAWSOMETHING

DRAWSOMETHING::DRAWSOMETHING() = default;
DRAWSOMETHING::~DRAWSOMETHING() = default;

const char* DRAWSOMETHING::GetClassName() const { return "DRAWSOMETHING"; }

// The quad list is drawn even when Layout fails, with whatever it then holds.
bool DRAWSOMETHING::Render() {
  if (m_LayoutNeeded) Layout();
  m_Quads.Draw();
  return true;
}

bool DRAWSOMETHING::Layout() { return false; }

void DRAWSOMETHING::SetPosition(float x, float y, float z) {
  // Exact comparison: an unchanged position keeps the cached layout.
  if (m_Position.x == x && m_Position.y == y && m_Position.z == z) return;
  m_Position = D3DXVECTOR3(x, y, z);
  m_PositionChanged = true;
  m_LayoutNeeded = true;
}

void DRAWSOMETHING::SetPosition2D(const D3DXVECTOR2& xy, float z) { SetPosition(xy.x, xy.y, z); }

void DRAWSOMETHING::SetAlpha(int32_t alpha) {
  // Clamped before comparing, so 300 and 255 count as the same value.
  alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  if (m_Alpha == alpha) return;
  m_Alpha = alpha;
  m_AlphaChanged = true;
  m_LayoutNeeded = true;
}

void DRAWSOMETHING::SetAlignX(int32_t align) {
  if (m_AlignX == align) return;
  m_AlignX = align;
  // The alignment changes the offset from the position, hence a position change.
  m_PositionChanged = true;
  m_LayoutNeeded = true;
}

void DRAWSOMETHING::SetAlignY(int32_t align) {
  if (m_AlignY == align) return;
  m_AlignY = align;
  m_PositionChanged = true;
  m_LayoutNeeded = true;
}

void DRAWSOMETHING::SetClampToScreen(bool clamp) {
  if (m_ClampToScreen == clamp) return;
  m_ClampToScreen = clamp;
  m_PositionChanged = true;
  m_LayoutNeeded = true;
}

bool DRAWSOMETHING::EnsureTexture(const char* name) {
  // A texture is named only once; switching needs ReleaseTexture first, as SetPart and the sheet,
  // table and style setters do.
  if (!m_Quads.GetTexture()) m_Quads.SetTexture(name);
  BBTextureEntry* entry = m_Quads.GetTexture();
  // A missing texture empties the quad list and fails the layout; as Layout cleared m_LayoutNeeded
  // beforehand, it is tried again only after another setter.
  if (!entry || !entry->GetD3DTexture()) {
    m_Quads.Clear();
    return false;
  }
  return true;
}

void DRAWSOMETHING::PlaceOnScreen(float dx, float dy) {
  // The draw position is the anchor plus the alignment offset; the screen clamp applies only when
  // asked for.
  m_DrawPosition = D3DXVECTOR2(m_Position.x + dx, m_Position.y + dy);
  if (!m_ClampToScreen) return;
  if (m_DrawPosition.x + m_Size.x > kHudScreenWidth) m_DrawPosition.x = kHudScreenWidth - m_Size.x;
  if (m_DrawPosition.y + m_Size.y > kHudScreenHeight) m_DrawPosition.y = kHudScreenHeight - m_Size.y;
  // Something wider than the screen sticks to its left (or top) edge.
  if (m_DrawPosition.x < 0.0f) m_DrawPosition.x = 0.0f;
  if (m_DrawPosition.y < 0.0f) m_DrawPosition.y = 0.0f;
}

namespace {

// Alignment of numbers and bars: 1 centres, 2 puts the right (bottom) edge at the position.
float AlignOffset(int32_t align, float extent) {
  // E.g. a 36-wide bar aligned 1 starts 18 left of the position; any other value keeps its left
  // (top) edge there.
  if (align == 1) return -extent / 2.0f;
  if (align == 2) return -extent;
  return 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ICON

ICON::ICON(int32_t part) : m_Part(part) {
  // Icons default to the part's hotspot on both axes rather than centring.
  m_AlignX = 1;
  m_AlignY = 1;
}

const char* ICON::GetClassName() const { return "ICON"; }

void ICON::SetPart(int32_t part) {
  if (m_Part == part) return;
  m_Part = part;
  // Drops the cached entry so GetPart looks the new part up.
  m_pPart = nullptr;
  // The new part may lie on another texture.
  m_Quads.ReleaseTexture();
  m_ContentsChanged = true;
  m_LayoutNeeded = true;
}

const BTLPART* ICON::GetPart() {
  if (m_pPart) return m_pPart;
  // Valid parts run from 1 to kBattlePartCount - 1; an entry without a texture name is not cached
  // and is looked up again on each call.
  if (m_Part >= 1 && m_Part < kBattlePartCount) {
    const BTLPART* entry = GetBattlePart(m_Part);
    if (entry->texture && *entry->texture) {
      m_pPart = entry;
      m_ContentsChanged = true;
      m_LayoutNeeded = true;
    }
  }
  return m_pPart;
}

bool ICON::Layout() {
  m_LayoutNeeded = false;
  const BTLPART* part = GetPart();
  if (!part) {
    m_Quads.Clear();
    m_ContentsChanged = true;
    m_LayoutNeeded = false;
    return false;
  }
  if (!EnsureTexture(part->texture)) return false;
  if (m_PositionChanged) {
    m_Size = D3DXVECTOR2(part->source.Width(), part->source.Height());
    // Alignment 1 uses the part's hotspot, 2 puts the right (bottom) edge at the position, other
    // values the left (top) edge.
    const float dx = m_AlignX == 1 ? part->hotspot.x : m_AlignX == 2 ? -m_Size.x : 0.0f;
    const float dy = m_AlignY == 1 ? part->hotspot.y : m_AlignY == 2 ? -m_Size.y : 0.0f;
    PlaceOnScreen(dx, dy);
  }
  // The quad is rebuilt on any of the three changes, and all three flags are cleared together.
  if (m_ContentsChanged || m_PositionChanged || m_AlphaChanged) {
    m_ContentsChanged = m_PositionChanged = m_AlphaChanged = false;
    const FRECT& s = part->source;
    MakePartQuad(m_Quads.AddQuad(&m_Quad), m_DrawPosition, m_DrawPosition + m_Size, s.left, s.top, s.right, s.bottom,
                 QuadColour(), m_Position.z, 1.0f, &m_Quads);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// NUMBER

NUMBER::NUMBER(const DIGITSHEET* sheet, int32_t value) : m_Value(value), m_pSheet(sheet) {}
NUMBER::NUMBER(const DIGITTABLE* table, int32_t value) : m_Value(value), m_pTable(table) {}

const char* NUMBER::GetClassName() const { return "NUMBER"; }

void NUMBER::SetValue(int32_t value) {
  if (m_Value == value) return;
  m_Value = value;
  m_ContentsChanged = true;
  m_LayoutNeeded = true;
}

void NUMBER::SetDigitSheet(const DIGITSHEET* sheet) {
  // A sheet and a table exclude each other; switching drops the texture and forces a full
  // re-layout.
  if (m_pSheet == sheet && !m_pTable) return;
  m_Quads.ReleaseTexture();
  m_pSheet = sheet;
  m_pTable = nullptr;
  m_LayoutNeeded = m_ContentsChanged = m_PositionChanged = true;
}

void NUMBER::SetDigitTable(const DIGITTABLE* table) {
  if (m_pTable == table && !m_pSheet) return;
  m_Quads.ReleaseTexture();
  m_pTable = table;
  m_pSheet = nullptr;
  m_LayoutNeeded = m_ContentsChanged = m_PositionChanged = true;
}

D3DXVECTOR2 NUMBER::MeasureDigits() const {
  if (m_pSheet) {
    const float n = (float)m_Digits.size();
    // Sheet digits sit a fixed pitch apart, so only the last adds its full glyph width.
    return D3DXVECTOR2((n - 1.0f) * m_pSheet->pitch + m_pSheet->glyph.x, m_pSheet->glyph.y);
  }
  D3DXVECTOR2 size(0.0f, 0.0f);
  for (int32_t d : m_Digits) {
    const FRECT& r = m_pTable->digits[d];
    // E.g. widths 64 and 80 with spacing -4 measure 60 + 76 = 136.
    size.x += r.Width() + m_pTable->spacing;  // after the last digit too
    if (r.Height() > size.y) size.y = r.Height();
  }
  return size;
}

bool NUMBER::Layout() {
  m_LayoutNeeded = false;
  if (!m_pSheet && !m_pTable) return false;
  if (m_ContentsChanged) {
    const size_t before = m_Digits.size();
    m_Digits.clear();
    // Values below 1 show a single 0; 305 yields 3, 0, 5, most significant first.
    if (m_Value < 1) {
      m_Digits.push_front(0);
    } else {
      for (int32_t v = m_Value; v > 0; v /= 10) m_Digits.push_front(v % 10);
    }
    // The size follows the digit count; also a change of sheet or table, or of the digits
    // of a table (whose digits differ in width), moves the aligned number.
    const D3DXVECTOR2 size = MeasureDigits();
    if (m_Digits.size() != before || size.x != m_Size.x || size.y != m_Size.y) {
      m_Size = size;
      m_PositionChanged = true;
    }
  }
  // Numbers are placed by AlignOffset, so alignment 1 centres them instead of using a hotspot.
  if (m_PositionChanged) PlaceOnScreen(AlignOffset(m_AlignX, m_Size.x), AlignOffset(m_AlignY, m_Size.y));
  if (m_ContentsChanged || m_PositionChanged || m_AlphaChanged) {
    m_ContentsChanged = m_PositionChanged = m_AlphaChanged = false;
    // The texture is checked only once quads must be redone, and the list is then rebuilt from
    // scratch.
    if (!EnsureTexture(m_pSheet ? m_pSheet->texture : m_pTable->texture)) return false;
    m_Quads.Clear();
    m_DigitQuads.assign(m_Digits.size(), -1);
    D3DXVECTOR2 pen = m_DrawPosition;
    const uint32_t colour = QuadColour();
    for (size_t i = 0; i < m_Digits.size(); ++i) {
      const int32_t d = m_Digits[i];
      TLVertex* q = m_Quads.AddQuad(&m_DigitQuads[i]);
      if (m_pSheet) {
        const DIGITSHEET& s = *m_pSheet;
        // Digits from perRow upward continue on the second row: with perRow 7, digit 8 uses origin
        // + step x 1 + secondRow.
        D3DXVECTOR2 corner = d < s.perRow ? s.origin + s.step * (float)d
                                          : s.origin + s.step * (float)(d - s.perRow) + s.secondRow;
        MakePartQuad(q, pen, pen + s.glyph, corner.x, corner.y, corner.x + s.glyph.x, corner.y + s.glyph.y, colour,
                     m_Position.z, 1.0f, &m_Quads);
        pen.x += s.pitch;
      } else {
        const FRECT& r = m_pTable->digits[d];
        const float source[4] = {r.left, r.top, r.right, r.bottom};
        // Table digits advance by their own width plus the spacing, matching MeasureDigits.
        LayoutPartQuad(q, pen, source, colour, m_Position.z, 1.0f, &m_Quads);
        pen.x += r.Width() + m_pTable->spacing;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// BAR

BAR::BAR(const BARSTYLE* style, float ratio) : m_Ratio(ratio), m_pStyle(style) {}

const char* BAR::GetClassName() const { return "BAR"; }

void BAR::SetRatio(float ratio) {
  // Clamped before comparing, so 1.4 and 1 are the same ratio.
  ratio = ratio < 0.0f ? 0.0f : ratio > 1.0f ? 1.0f : ratio;
  if (m_Ratio == ratio) return;
  m_Ratio = ratio;
  m_ContentsChanged = true;
  m_LayoutNeeded = true;
}

void BAR::SetStyle(const BARSTYLE* style) {
  if (m_pStyle == style) return;
  m_Quads.ReleaseTexture();
  m_pStyle = style;
  m_Ratio = m_Ratio < 0.0f ? 0.0f : m_Ratio > 1.0f ? 1.0f : m_Ratio;
  m_LayoutNeeded = m_ContentsChanged = m_PositionChanged = true;
}

bool BAR::Layout() {
  m_LayoutNeeded = false;
  if (!m_pStyle) return false;
  if (!EnsureTexture(m_pStyle->texture)) return false;
  const BARSTYLE& s = *m_pStyle;
  if (m_PositionChanged) {
    m_Size = D3DXVECTOR2(s.frame.Width(), s.frame.Height());
    PlaceOnScreen(AlignOffset(m_AlignX, m_Size.x), AlignOffset(m_AlignY, m_Size.y));
  }
  const uint32_t colour = QuadColour();
  // A new frame quad forces the fill to be redone as well; m_AlphaChanged stays set for the fill
  // step to clear.
  if (m_PositionChanged || m_AlphaChanged) {
    m_PositionChanged = false;
    const float frame[4] = {s.frame.left, s.frame.top, s.frame.right, s.frame.bottom};
    LayoutPartQuad(m_Quads.AddQuad(&m_FrameQuad), m_DrawPosition, frame, colour, m_Position.z, 1.0f, &m_Quads);
    m_ContentsChanged = true;
  }
  if (m_ContentsChanged || m_AlphaChanged) {
    m_ContentsChanged = m_AlphaChanged = false;
    // The fill's source rectangle is cut at the ratio: a 32-wide fill at 0.375 ends 12 past its
    // left edge.
    const float fill[4] = {s.fill.left, s.fill.top, s.fill.left + s.fill.Width() * m_Ratio, s.fill.bottom};
    LayoutPartQuad(m_Quads.AddQuad(&m_FillQuad), m_DrawPosition + s.fillOffset, fill, colour, m_Position.z, 1.0f,
                   &m_Quads);
  }
  return true;
}
