/*
 * Writes the field's environment settings into the shared SCENE_ENVIRONMENT and keeps one title
 * record. SetTitle stores colours and font fields first, then builds a D3D font and measures the
 * text with a GDI font made from the same LOGFONT; a failure at either step clears the title. A
 * font is deleted only while the device layer still lists it.
 */
#include "field/field_environment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/font.h"
#include "field/scene_environment.h"
#include "platform/win32/mbcs.h"

namespace {
constexpr int kTitleGlyphCache = 256;
constexpr LONG kBoldWeight = 700;
constexpr LONG kNormalWeight = 400;

D3DCOLOR ColorFromBytes(int32_t r, int32_t g, int32_t b) {
  // Each component keeps only its low byte, so 300 becomes 44 and 256 becomes 0; alpha is always
  // 0xFF.
  return 0xFF000000u | (((uint32_t)r & 0xFF) << 16) | (((uint32_t)g & 0xFF) << 8) | ((uint32_t)b & 0xFF);
}

// Deletes a font unless the device layer already destroyed it with all the others.
void DeleteTitleFont(D3DFont*& font) {
  if (font && std::find(g_D3DFontList.begin(), g_D3DFontList.end(), font) != g_D3DFontList.end()) delete font;
  font = nullptr;
}
}  // namespace

FIELD_TITLE::FIELD_TITLE() : logFont(g_DefaultLogFont) {}

FIELD_TITLE* Field_GetTitle() {
  // The font is left to the device layer at exit: D3D_DestroyAllFonts deletes every font.
  static FIELD_TITLE* title = new FIELD_TITLE();
  return title;
}

void Field_SetSky(const char* texture, float u, float v) {
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  env->SetSkyTexture(texture);
  env->SetSkyScroll(u, v);
}

void Field_SetSkyLayer(const char* texture, int32_t alpha, float u, float v) {
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  env->SetLayerTexture(texture);
  env->SetLayerAlpha(alpha);
  env->SetLayerScroll(u, v);
}

void Field_SetFog(int32_t start, int32_t end, int32_t r, int32_t g, int32_t b) {
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  // A negative value wraps through the unsigned cast: -1 becomes about 4.29e9.
  env->SetFogRange((float)(uint32_t)start, (float)(uint32_t)end);
  const D3DCOLOR color = ColorFromBytes(r, g, b);
  env->SetFogColor(color);
  // Any colour whose bytes all mask to zero turns fog off: (0, 0, 0) and (256, 0, 0) alike.
  env->SetFogEnable(color != 0xFF000000u ? 1 : 0);
}

void Field_SetAmbient(int32_t r, int32_t g, int32_t b) { GetSceneEnvironment()->SetAmbient(ColorFromBytes(r, g, b)); }

void Field_SetLight(int32_t r, int32_t g, int32_t b, float azimuth, float elevation) {
  SCENE_ENVIRONMENT* env = GetSceneEnvironment();
  D3DLIGHT9* light = env->GetLight();
  // Unlike fog and ambient, these components are not cut to a byte: 510 gives 2.0.
  const D3DCOLORVALUE color = {(float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f, 1.0f};
  light->Diffuse = color;
  light->Specular = color;
  const float ce = std::cos(elevation);
  D3DXVECTOR3 direction(std::cos(azimuth) * ce, std::sin(elevation), std::sin(azimuth) * ce);
  D3DXVec3Normalize(&direction, &direction);
  light->Direction = direction;
  env->SetLightEnable(1);
}

// Colours, position, number and LOGFONT stay for the next title.
void Field_ClearTitle() {
  FIELD_TITLE* title = Field_GetTitle();
  title->text.clear();
  title->textSize[0] = title->textSize[1] = 0;
  DeleteTitleFont(title->font);
}

int32_t Field_SetTitle(const char* text, uint32_t color, int32_t x, int32_t y, int32_t height, uint32_t color2,
                       int32_t number, int32_t bold, int32_t italic, const char* face) {
  FIELD_TITLE* title = Field_GetTitle();
  title->color = color;
  title->color2 = color2;
  title->number = number;
  title->x = x;
  title->y = y;
  title->logFont.lfHeight = height;
  title->logFont.lfWeight = bold ? kBoldWeight : kNormalWeight;
  title->logFont.lfItalic = (BYTE)italic;
  // A null face keeps the previous face name.
  if (face) {
    // At most 31 bytes, cut before a double-byte character that would not fit whole.
    size_t n = 0;
    while (face[n]) {
      // A lead byte followed by the terminator counts as one byte.
      const size_t step = (IsDBCSLeadByte((BYTE)face[n]) && face[n + 1]) ? 2 : 1;
      // LF_FACESIZE is 32: thirty single bytes followed by a double-byte character stop at 30.
      if (n + step > LF_FACESIZE - 1) break;
      n += step;
    }
    std::memcpy(title->logFont.lfFaceName, face, n);
    title->logFont.lfFaceName[n] = 0;
  }
  // The fields above are already stored even when the title is cleared here.
  if (!text || !*text) {
    Field_ClearTitle();
    return 1;
  }
  title->text = text;
  D3DFont* font = nullptr;
  if (FAILED(D3D_CreateFont(&font, &title->logFont, kTitleGlyphCache))) {
    delete font;
    Field_ClearTitle();
    return 0;
  }
  DeleteTitleFont(title->font);
  title->font = font;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT gdiFont = dc ? CreateFontIndirectA(&title->logFont) : nullptr;
  SIZE size = {0, 0};
  bool measured = false;
  if (gdiFont) {
    HFONT old = SelectObject(dc, gdiFont);
    measured = GetTextExtentPoint32A(dc, title->text.c_str(), (int)title->text.size(), &size) != FALSE;
    // The old object goes back before the GDI font is deleted, since a selected object must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(gdiFont);
  }
  if (dc) DeleteDC(dc);
  // Without a DC, a GDI font or an extent, the new D3D font is dropped as well and the answer is
  // 0.
  if (!measured) {
    Field_ClearTitle();
    return 0;
  }
  title->textSize[0] = size.cx;
  title->textSize[1] = size.cy;
  return 1;
}
