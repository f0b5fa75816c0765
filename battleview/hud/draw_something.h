// The battle HUD's drawables: DRAWSOMETHING, a reference-counted 2D drawable that turns a few
// settings (position, alignment, alpha, what to show) into screen quads of one QUADBATCH, and
// its three kinds: ICON (one entry of the battle UI part table), NUMBER (a non-negative integer
// from digit pictures) and BAR (a frame with a fill showing a ratio). The records they read
// (digit sheets, digit tables, bar styles) are plain static data; the drawable only points to
// them.
//
// Layout is lazy: setters store the value and raise dirty flags; the drawable rebuilds its
// quads at its next Render, and only what changed. Positions are logical pixels of the 800x600
// screen; z is a depth in [0, 1] that goes into the quads and into the depth key.
//
// A drawable appears on screen when a drawer system holds it (draw_something_system.h); the
// factories below make both at once. The battle flow's names: SetParamA is SetAlignX,
// SetParamB is SetAlignY, SetFlag5 is SetClampToScreen.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "battle/frect.h"
#include "battleview/objects/quad_batch.h"
#include "engine/refcount.h"
#include "platform/d3dx9/math.h"

class BATTLEMAIN;
class DRAWSOMETHING2D;
class DRAWSOMETHING3D;
class POPUP;
struct BTLPART;
struct POPUPTIMING;

// The logical screen the HUD is laid out on.
constexpr float kHudScreenWidth = 800.0f;
constexpr float kHudScreenHeight = 600.0f;

// Digits cut from one texture at a fixed pitch.
struct DIGITSHEET {
  const char* texture;     // "bmp\<texture>.png"
  D3DXVECTOR2 origin;      // texel of the top-left of digit 0
  D3DXVECTOR2 glyph;       // texels
  D3DXVECTOR2 step;        // from one digit to the next, texels
  float pitch;             // screen advance from one digit to the next
  int32_t perRow;          // digits in the first row; the rest are in the second
  D3DXVECTOR2 secondRow;   // offset of the second row, texels
  D3DXVECTOR2 spare;       // from digit 0 to the glyph after the digits (a separator)
};

// One rectangle per digit.
struct DIGITTABLE {
  const char* texture;
  float spacing;           // added after every digit (negative: digits overlap)
  FRECT digits[10];
};

struct BARSTYLE {
  const char* texture;
  FRECT fill;
  FRECT frame;
  D3DXVECTOR2 fillOffset;  // of the fill from the frame's top-left, screen pixels
};

// The HUD's four digit sheets on "btltex00", by texture row: 7, 39, 71 and 103.
extern const DIGITSHEET g_HudDigitSheets[4];
// The battle's two damage-figure sheets on "btltex05": layout A at texture row 2, layout B at
// row 26; their digits 7 to 9 are in a second row 48 texels lower.
extern const DIGITSHEET g_DamageDigitSheetA;
extern const DIGITSHEET g_DamageDigitSheetB;

// The depth key of the 2D pass for a depth: -6998 - trunc((z - 0.5) x 500).
int32_t HudDepthKey(float z);

class DRAWSOMETHING : public REFCOUNT_BASE {
 public:
  DRAWSOMETHING();
  ~DRAWSOMETHING() override;

  virtual const char* GetClassName() const;
  // Lays out when needed, then draws the quads; true.
  virtual bool Render();
  // Rebuilds what changed; the base does nothing (false).
  virtual bool Layout();

  void SetPosition(float x, float y, float z);
  void SetPosition2D(const D3DXVECTOR2& xy, float z);
  const D3DXVECTOR3& GetPosition() const { return m_Position; }
  // Clamped to 0..255.
  void SetAlpha(int32_t alpha);
  int32_t GetAlpha() const { return m_Alpha; }
  void SetAlignX(int32_t align);
  void SetAlignY(int32_t align);
  int32_t GetAlignX() const { return m_AlignX; }
  int32_t GetAlignY() const { return m_AlignY; }
  void SetClampToScreen(bool clamp);
  bool GetClampToScreen() const { return m_ClampToScreen; }
  int32_t DepthKey() const { return HudDepthKey(m_Position.z); }

  bool IsLayoutNeeded() const { return m_LayoutNeeded; }
  const D3DXVECTOR2& GetSize() const { return m_Size; }
  const D3DXVECTOR2& GetDrawPosition() const { return m_DrawPosition; }
  QUADBATCH& GetQuads() { return m_Quads; }

 protected:
  // The texture of the record, loaded when the quads have none. False (all quads cleared)
  // when there is no texture or no device texture.
  bool EnsureTexture(const char* name);
  // Draw position from the position moved by (dx, dy), then kept on the screen when clamping.
  void PlaceOnScreen(float dx, float dy);
  // (alpha << 24) | white.
  uint32_t QuadColour() const { return (uint32_t)m_Alpha << 24 | 0xFFFFFFu; }

  // Fields, in order.
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
  int32_t m_AlignX = 0;
  int32_t m_AlignY = 0;
  int32_t m_Alpha = 255;
  bool m_LayoutNeeded = true;
  bool m_ContentsChanged = true;
  bool m_PositionChanged = true;
  bool m_AlphaChanged = true;
  bool m_ClampToScreen = true;
  D3DXVECTOR2 m_Size{0.0f, 0.0f};
  D3DXVECTOR2 m_DrawPosition{0.0f, 0.0f};
  QUADBATCH m_Quads;
};

// One part of the battle UI part table, centred on its position by default (alignment 1 moves
// by the part's hotspot).
class ICON : public DRAWSOMETHING {
 public:
  explicit ICON(int32_t part);
  const char* GetClassName() const override;
  bool Layout() override;

  void SetPart(int32_t part);
  int32_t GetPartId() const { return m_Part; }
  // The entry of the id (1 to 111, on a named texture), or null.
  const BTLPART* GetPart();

  static DRAWSOMETHING2D* Create2D(BATTLEMAIN* battle, int32_t part, ICON** out);
  static DRAWSOMETHING3D* CreateIn3D(BATTLEMAIN* battle, int32_t part, ICON** out);
  static POPUP* CreatePopup(BATTLEMAIN* battle, int32_t part, ICON** out, const POPUPTIMING& timing);

 private:
  int32_t m_Part;
  const BTLPART* m_pPart = nullptr;
  int32_t m_Quad = -1;
};

// A non-negative integer from a digit sheet or a digit table (exactly one is set); values
// below 1 show as "0".
class NUMBER : public DRAWSOMETHING {
 public:
  NUMBER(const DIGITSHEET* sheet, int32_t value);
  NUMBER(const DIGITTABLE* table, int32_t value);
  const char* GetClassName() const override;
  bool Layout() override;

  void SetValue(int32_t value);
  int32_t GetValue() const { return m_Value; }
  void SetDigitSheet(const DIGITSHEET* sheet);
  void SetDigitTable(const DIGITTABLE* table);
  const std::deque<int32_t>& GetDigits() const { return m_Digits; }

  static DRAWSOMETHING2D* Create2D(BATTLEMAIN* battle, const DIGITSHEET* sheet, NUMBER** out);
  static DRAWSOMETHING2D* CreateTable2D(BATTLEMAIN* battle, const DIGITTABLE* table, NUMBER** out);
  static DRAWSOMETHING3D* CreateIn3D(BATTLEMAIN* battle, const DIGITSHEET* sheet, NUMBER** out);
  static DRAWSOMETHING3D* CreateTableIn3D(BATTLEMAIN* battle, const DIGITTABLE* table, NUMBER** out);
  static POPUP* CreatePopup(BATTLEMAIN* battle, const DIGITSHEET* sheet, NUMBER** out, const POPUPTIMING& timing);
  static POPUP* CreateTablePopup(BATTLEMAIN* battle, const DIGITTABLE* table, NUMBER** out,
                                 const POPUPTIMING& timing);

 private:
  // The size of the current digits.
  D3DXVECTOR2 MeasureDigits() const;

  int32_t m_Value;
  const DIGITSHEET* m_pSheet = nullptr;
  const DIGITTABLE* m_pTable = nullptr;
  std::deque<int32_t> m_Digits;
  std::vector<int32_t> m_DigitQuads;
};

// A frame with a fill that shows a ratio in [0, 1] from the left.
class BAR : public DRAWSOMETHING {
 public:
  // The ratio is stored as given until the style is set again.
  BAR(const BARSTYLE* style, float ratio);
  const char* GetClassName() const override;
  bool Layout() override;

  // Clamped to [0, 1].
  void SetRatio(float ratio);
  float GetRatio() const { return m_Ratio; }
  void SetStyle(const BARSTYLE* style);

  static DRAWSOMETHING2D* Create2D(BATTLEMAIN* battle, const BARSTYLE* style, BAR** out);
  static DRAWSOMETHING3D* CreateIn3D(BATTLEMAIN* battle, const BARSTYLE* style, BAR** out);

 private:
  float m_Ratio;
  const BARSTYLE* m_pStyle;
  int32_t m_FrameQuad = -1;
  int32_t m_FillQuad = -1;
};
