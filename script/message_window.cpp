/*
 * Lays script message text out one line at a time into a shared render-target picture and shows it
 * through three planes over a gradient band, with an optional face picture. ShowMessageText
 * expands the "#n" words once into a static buffer, records the result in the backlog and passes
 * it to MsgShowExpanded, which calls MsgRenderLine until the text is used up. Each line runs
 * MsgLayoutLine, then draws its ruby and its text twice into the picture through MsgDrawText. The
 * picture, planes and fonts are made on first need and rebuilt after MsgWindow_ReleasePictures.
 * Each frame the update procs turn MsgWindowFade and MsgWindowVisible into greys, offsets and band
 * alpha, and MsgWindow_Draw composites the planes in several blend passes.
 */
#include "script/message_window.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/font.h"
#include "device/plane.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "platform/win32/mbcs.h"
#include "rules/action_records.h"
#include "rules/bt_table.h"
#include "rules/text_format.h"
#include "script/backlog.h"
#include "script/message_layout.h"
#include "script/story_mode.h"
#include "script/script_machine.h"
#include "script/story_state.h"

namespace {

// The message font is made by the first line drawn; the ruby font only when a line has ruby marks.
constexpr int kMessageFontHeight = 26;
constexpr int kRubyFontHeight = 10;

// Where the three text planes take their pictures from and where they stand.
constexpr RECT kUpperBand = {0, 0, 800, kMsgBandHeight};
// The lower band begins kMsgBandHeight down, the same offset MsgDrawText gives the coloured copy.
// The shadow and mask planes therefore show the grey copy, and the word plane shows the coloured
// copy at the same screen spot.
constexpr RECT kLowerBand = {0, kMsgBandHeight, 800, 2 * kMsgBandHeight};
// The shadow stands 2 pixels right of and 2 pixels below the text planes (431 against 429).
constexpr float kShadowX = 2, kShadowY = 431;
constexpr float kTextX = 0, kTextY = 429;

// The band: transparent at its top edge, solid from kBandSolidTop down.
constexpr float kBandTop = 397, kBandSolidTop = 429, kBandBottom = 600, kBandWidth = 800;

// Black leaves the screen unchanged in both text passes of MsgWindow_Draw: it multiplies by 1 in
// the darkening pass and adds 0 in the additive pass, so the cleared parts of the picture are
// invisible.
constexpr uint32_t kBlack = 0xFF000000u;

// Big enough for any message with its ruby marks; a longer one is cut.
char g_Expanded[2048];
// Returned by GetGlobalWord and overwritten by its next call.
char g_Word[96];

// The program's text-font record (the Japanese face, Shift-JIS, antialiased) at a height.
LOGFONTA MessageLogFont(int height) {
  // Starts from g_DefaultLogFont so that the face is inherited; only the height, weight, charset
  // and quality are set here.
  LOGFONTA lf = g_DefaultLogFont;
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  return lf;
}

// The pointer is nulled so that a second release does nothing and the Ensure functions see the
// object as absent.
template <typename T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// Closed-ness of the window: 0 fully open, 1 fully closed.
float WindowClosedness() {
  // With MsgWindowFade at 0 this gives 0 when visible and 1 when hidden. At 0.1 it gives 0.5
  // either way (0.1 / 0.2).
  const float f = MsgWindowFade / kMsgFadeSeconds;
  return MsgWindowVisible ? f : 1.0f - f;
}

// The old plane is released first. The user value selects the branch of MsgPlane_Update, and
// Update(0) applies the current fade at once.
bool CreateTextPlane(D3DPlane** plane, const RECT& rect, int user, float x, float y, const char* name) {
  SafeRelease(*plane);
  HRESULT hr = D3D_CreatePlaneFromTextureRect(MsgTexture, plane, &rect, 0, D3DPOOL_SYSTEMMEM);
  if (FAILED(hr)) {
    SafeRelease(*plane);
    return false;
  }
  (*plane)->SetUpdateProc(MsgPlane_Update, reinterpret_cast<void*>((intptr_t)user));
  (*plane)->SetPos(x, y);
  (*plane)->SetName(name);
  (*plane)->Update(0);
  return true;
}

// The text picture and its planes; false when the picture cannot be made.
bool EnsureTextPicture() {
  // An existing texture returns true without rebuilding its planes.
  if (MsgTexture) return true;
  if (FAILED(D3D_CreateTexture(&MsgTexture, kMsgTextureSize, kMsgTextureSize, D3DUSAGE_RENDERTARGET,
                               D3DFMT_UNKNOWN, D3DPOOL_DEFAULT)) ||
      !MsgTexture || FAILED(MsgTexture->ColorFill(nullptr, kBlack))) {
    // On any failure the texture is released and nulled, so the next line tries again.
    SafeRelease(MsgTexture);
    return false;
  }
  MsgTexture->SetName("MSG");
  // The results are not checked; Refresh and Draw skip null planes.
  CreateTextPlane(&MsgShadowPlane, kUpperBand, MSG_PLANE_SHADOW, kShadowX, kShadowY, "MSG SHADOW");
  CreateTextPlane(&MsgMaskPlane, kUpperBand, MSG_PLANE_MASK, kTextX, kTextY, "MSG MASK");
  CreateTextPlane(&MsgWordPlane, kLowerBand, MSG_PLANE_WORD, kTextX, kTextY, "MSG WORD");
  return true;
}

void EnsureFont(D3DFont** font, int height) {
  if (*font) return;
  const LOGFONTA lf = MessageLogFont(height);
  // On failure the font is deleted and nulled, so the next line tries again.
  if (FAILED(D3D_CreateFont(font, &lf, 256))) {
    delete *font;
    *font = nullptr;
  }
}

}  // namespace

bool ShowMessageText(const char* text) {
  // Null is treated as empty text: the backlog gets an empty page, and the layout still runs once.
  if (!text) text = "";
  StoryLog("message of %u bytes", (unsigned)std::strlen(text));
  // The backlog keeps the page as it is shown now: read later, "#0" would give variable 9's
  // value of that moment, and other words other line breaks.
  const char* expanded = ExpandGlobalWords(text);
  GetBacklog().Add(expanded);
  return MsgShowExpanded(expanded);
}

void SetSpeakerName(const char* text) {
  const TEXT_ARG arg(text);
  // The name goes in as an argument, so a '%' in it is copied literally.
  FormatDataText(SpeakerName, "%s", &arg, 1);
}

// Unlike ShowMessageText, this adds nothing to the backlog.
bool MsgShow(const char* text) { return MsgShowExpanded(ExpandGlobalWords(text)); }

bool MsgShowExpanded(const char* expanded) {
  if (SpeakerName[0]) MsgRenderLine(SpeakerName, nullptr, nullptr);
  const uint32_t length = (uint32_t)std::strlen(expanded);
  uint32_t consumed = 0;
  // do-while: an empty text still lays out one line.
  do {
    const uint32_t before = consumed;
    MsgRenderLine(nullptr, expanded + consumed, &consumed);
    if (consumed <= before) break;  // every line uses at least one byte; never loop in place
  } while (consumed < length);
  return true;
}

void MsgRenderLine(const char* speaker, const char* text, uint32_t* consumed) {
  // The layout runs whether or not the picture can be made, so that the page and its timing
  // move on (and a message always ends) even without a device.
  const bool picture = EnsureTextPicture();
  EnsureFont(&MsgFont, kMessageFontHeight);

  // MsgLine and MsgAutoWait are copied in and back out, so the line count and the auto wait carry
  // from line to line and message to message.
  MSG_LAYOUT_STATE state;
  state.line = MsgLine;
  state.autoWait = MsgAutoWait;
  MSG_LAYOUT_OPTIONS options;
  options.face = FacePlane != nullptr;
  options.browsing = GetBacklog().IsBrowsing();
  options.useRuby = g_Main.MsgUseRuby != 0;
  options.autoInterval = g_Main.MsgAutoInterval;
  options.globalWord = GetGlobalWord;
  // One static result is reused; it is valid only until the next call.
  static MSG_LINE_LAYOUT line;
  MsgLayoutLine(speaker, text, consumed, &state, options, &line);
  MsgLine = state.line;
  MsgAutoWait = state.autoWait;

  // Without a picture the layout state has still advanced; only the drawing is skipped.
  if (!picture) return;
  // The whole picture, both bands, goes black even when this line draws nothing.
  if (line.clearPage) MsgTexture->ColorFill(nullptr, kBlack);
  if (!line.drawn && line.rubyCount == 0) return;

  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  // The render target is switched only past the early returns, and it is restored to the default
  // at the end.
  SetRenderTarget(MsgTexture);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Ruby is drawn before its line, in the line's colour.
  if (line.rubyCount > 0) {
    EnsureFont(&RubyFont, kRubyFontHeight);
    for (int i = 0; i < line.rubyCount; ++i)
      MsgDrawText(line.ruby[i].x, line.ruby[i].y, RubyFont, line.color, line.ruby[i].text);
  }
  if (line.drawn) MsgDrawText(line.x, line.y, MsgFont, line.color, line.text);
  SetRenderTarget(nullptr);
}

void MsgDrawText(int x, int y, D3DFont* font, uint32_t color, const char* text) {
  if (!font || !text) return;
  // Clipping is at the picture's edges only. For a line at y 10, the grey copy lands at 10 in the
  // upper band and the coloured copy at 181 in the lower band.
  const RECT whole = {0, 0, kMsgTextureSize, kMsgTextureSize};
  font->SetColor(kMsgGrey);
  // Grey copy first; the colour is set again before every draw, so the caller's font colour does
  // not matter.
  font->Draw(x, y, text, &whole);
  font->SetColor(color);
  font->Draw(x, y + kMsgBandHeight, text, &whole);
}

const char* ExpandGlobalWords(const char* text) {
  // The output is bounded by the buffer's size, and the pointer stays valid only until the next
  // call.
  MsgExpandWords(text, g_Expanded, sizeof g_Expanded, GetGlobalWord);
  return g_Expanded;
}

const char* GetGlobalWord(int n) {
  // Every case that writes nothing, such as a missing record or an unknown n, gives an empty word.
  g_Word[0] = 0;
  // Names are formatted through "%s", so they are copied literally, never read as a format.
  auto copy = [](const char* s) {
    const TEXT_ARG arg(s);
    FormatDataText(g_Word, "%s", &arg, 1);
  };
  switch (n) {
    case 0:
      std::snprintf(g_Word, sizeof g_Word, "%d", (int32_t)GetVar(STORY_VAR_RESULT));
      break;
    case 1:
      if (const BtEquip* e = GetBtEquipTable().Find((int32_t)GetVar(STORY_VAR_ITEM_DATA))) copy(e->head.name);
      break;
    case 2:
    case 3:
      // n 2 takes the gem's short name, n 3 its full name.
      if (const BtGem* g = GetBtGemTable().Find((int32_t)GetVar(STORY_VAR_ITEM_DATA))) copy(n == 2 ? g->shortName : g->name);
      break;
    default:
      WriteLog("GetGlobalWord: error. no(%d)", n);
      break;
  }
  return g_Word;
}

bool IsDoubleByteChar(const char* p) {
  if (!p) return false;
  // CharNextA steps by the system ANSI code page. At the string's end it returns p itself, so 0 >
  // 1 is false.
  const char* next = CharNextA(p);
  // If CharNextA returns null, the character counts as two bytes when both p[0] and p[1] are
  // non-zero.
  if (!next) return p[0] && p[1] != 0;
  return next - p > 1;
}

void SetFacePicture(const char* name) {
  SafeRelease(FacePlane);
  // The old face is always released first; null or '*' just leaves none.
  if (!name || name[0] == '*') return;
  const char* path = MakePath(PATH_BMP, name);
  if (!path || !*path) return;
  if (FAILED(D3D_CreatePlaneFromFile(path, &FacePlane, TRUE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED))) {
    SafeRelease(FacePlane);
    return;
  }
  // The centre at the bottom-left corner puts the picture's bottom edge on y 600. FacePlane_Update
  // then slides x from 0 to minus the width as the window closes.
  FacePlane->SetCenter(0, (float)FacePlane->m_Height);
  FacePlane->SetPos(0, 600);
  FacePlane->SetUpdateProc(FacePlane_Update, nullptr);
}

void MsgWindow_Refresh() {
  // The update procs recompute everything from the fade state; null planes are skipped.
  for (D3DPlane* p : {MsgShadowPlane, MsgMaskPlane, MsgWordPlane, MsgBackPlane})
    if (p) p->Update(0);
}

void MsgWindow_Hide(bool restCursor) {
  // Hidden with fade 0 means fully closed at once. Refresh applies it: black text planes 4 pixels
  // out, band alpha 0, transparent face.
  MsgWindowVisible = 0;
  MsgWindowFade = 0;
  MsgWindow_Refresh();
  AutoIndicator_Show(false);
  if (restCursor) SetCursorShape(0);
}

void ReleaseMessageBack() { SafeRelease(MsgBackPlane); }

void MsgBack_Build(uint32_t color) {
  if (!MsgBackPlane) return;
  // The same RGB with alpha 0, so the band fades in from its top edge.
  const uint32_t clear = color & 0x00FFFFFFu;
  // The vertices change only with the colour: an unchanged band keeps its buffer.
  if (MsgBackPlane->m_pVB && MsgBackPlane->m_VertexCount == 6 && MsgBackPlane->m_pVertices &&
      MsgBackPlane->m_pVertices[0].color == clear && MsgBackPlane->m_pVertices[2].color == color)
    return;
  // A six-vertex strip makes two quads: a gradient from y 397 to 429, then solid colour to 600.
  const TLVertex v[6] = {
      TLVertex(0, kBandTop, clear, 0, 0),          TLVertex(kBandWidth, kBandTop, clear, 0, 0),
      TLVertex(0, kBandSolidTop, color, 0, 0),     TLVertex(kBandWidth, kBandSolidTop, color, 0, 0),
      TLVertex(0, kBandBottom, color, 0, 0),       TLVertex(kBandWidth, kBandBottom, color, 0, 0),
  };
  MsgBackPlane->CreateVB(D3DPT_TRIANGLESTRIP, sizeof(TLVertex), TLVERTEX_FVF, v, 6, 0, D3DPOOL_SYSTEMMEM);
}

void MsgBack_Ensure() {
  // Without a device there is nothing to build the band's vertices on.
  if (MsgBackPlane || !D3D_GetDevice()) return;
  // nothrow: a failed allocation leaves no band, and the next call tries again.
  MsgBackPlane = new (std::nothrow) D3DPlane();
  if (!MsgBackPlane) return;
  // Built in the full WndColor; the first update rebuilds it with the fade-scaled alpha.
  MsgBack_Build(g_Main.WndColor);
  MsgBackPlane->SetName("MSG BACK");
  MsgBackPlane->SetUpdateProc(MsgPlane_Update, reinterpret_cast<void*>((intptr_t)MSG_PLANE_BACK));
}

BOOL MsgPlane_Update(D3DPlane* plane, double, void* user) {
  const float w = WindowClosedness();
  // Goes from 255 open to 0 closed. For w 0.5, 255 × 0.5 = 127.5 becomes 127, so g is 128.
  const uint32_t g = 255u - (uint32_t)(int)(255.0f * w);
  const float d = 4.0f * w;
  // Multiplying by 0x10101 copies g into R, G and B: g 128 gives 0xFF808080.
  const uint32_t grey = 0xFF000000u + g * 0x10101u;
  switch ((int)(intptr_t)user) {
    case MSG_PLANE_SHADOW:
      plane->SetColor(grey);
      // The shadow and the text planes shift in opposite directions, by up to 4 pixels when fully
      // closed.
      plane->SetCenter(-d, -d);
      break;
    case MSG_PLANE_MASK:
    case MSG_PLANE_WORD:
      plane->SetColor(grey);
      plane->SetCenter(d, d);
      break;
    case MSG_PLANE_BACK: {
      const uint32_t color = g_Main.WndColor;
      // The band's alpha scales with g: alpha 192 with g 128 gives 96.
      const uint32_t alpha = (color >> 24) * g / 255u;
      MsgBack_Build((color & 0x00FFFFFFu) | (alpha << 24));
      break;
    }
    default:
      break;
  }
  return TRUE;
}

BOOL FacePlane_Update(D3DPlane* plane, double, void*) {
  const float w = WindowClosedness();
  // Alpha goes from 255 open to 0 closed.
  plane->SetAlpha(255 - (int)(255.0f * w));
  plane->SetPos(-((float)plane->m_Width * w), 600);
  return TRUE;
}

void MsgWindow_Draw() {
  // An empty page draws nothing, not even the band or the face.
  if (MsgLine <= 0 || !MsgTexture) return;
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  if (MsgBackPlane) MsgBackPlane->Draw();
  if (FacePlane) FacePlane->Draw();
  // When fade is 0, w is 0 or 1, so the offset d is 0 or 4 whole pixels and point sampling stays
  // sharp. During a fade the offsets are fractional, so linear sampling is used.
  const D3DTEXTUREFILTERTYPE filter = MsgWindowFade == 0.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  // Shadow and mask darken by the grey of the text; the coloured copy is added on top.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  if (MsgShadowPlane) MsgShadowPlane->Draw();
  if (MsgMaskPlane) MsgMaskPlane->Draw();
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  if (MsgWordPlane) MsgWordPlane->Draw();
  // Standard alpha blending is restored for whatever draws next.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void MsgWindow_ReleasePictures() {
  SafeRelease(MsgShadowPlane);
  SafeRelease(MsgMaskPlane);
  SafeRelease(MsgWordPlane);
  SafeRelease(FacePlane);
  SafeRelease(MsgBackPlane);
  SafeRelease(MsgTexture);
  // The ruby font is kept here; MsgWindow_Shutdown deletes it.
  delete MsgFont;
  MsgFont = nullptr;
}

void MsgWindow_Shutdown() {
  MsgWindow_ReleasePictures();
  delete RubyFont;
  RubyFont = nullptr;
}
