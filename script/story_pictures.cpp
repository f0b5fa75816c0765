/*
 * Keeps and draws the story's picture stack. BASE is an 800x600 render-target picture with its own
 * transform. FADE is a second 800x600 target that holds a copy of the scene for cross-fades,
 * quakes and baking. StandList holds the standing characters, and the field and battle underlays
 * are callbacks set through StoryPictures_SetUnderlays. Adv_DrawScene draws the layers each frame,
 * either to the screen or into FADE. It also moves BASE from its start values towards its targets
 * as BaseMoveTime counts down. A running cross-fade adds 1 to BusyCount, which holds up the
 * script; each path that ends or releases the fade takes that 1 back.
 */
#include "script/story_pictures.h"

#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "device/plane.h"
#include "device/texture.h"
#include "engine/log.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/math.h"
#include "script/map_select.h"
#include "script/message_window.h"
#include "script/story_menus.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "sprite/isprite.h"

D3DPlane* BasePlane = nullptr;
D3DPlane* FadePlane = nullptr;
// Milliseconds left in the running cross-fade; 0 when none runs. While it is 0, a screen draw
// without an underlay puts a FADE that exists down first, as the bottom layer.
uint32_t FadeRemainingMs = 0;
IDirect3DTexture9* BaseBackup = nullptr;
// Not 0 while a BASE transform runs. UpdateBaseTransform divides BaseMoveTime by it, and the end
// of a move sets it back to 0.
double BaseMoveDuration = 0;
int32_t BaseMoveEase = 0;
// Picked in SetBaseBlend: kBlendAdd and kBlendInvert have their own blends, and any other value
// blends by alpha.
int32_t BaseBlend = 0;
// When set, each screen draw copies the back buffer into FADE, and the end of the move makes that
// copy the new BASE.
int32_t BaseBake = 0;
float BasePosStart[2] = {0, 0}, BasePosTarget[2] = {0, 0};
float BaseScaleStart[2] = {1, 1}, BaseScaleTarget[2] = {1, 1};
float BaseRotStart = 0, BaseRotTarget = 0;
int32_t BaseAlphaStart = 255, BaseAlphaTarget = 255;
double QuakeDuration = 0;
// Quake amplitudes in pixels, scaled down in proportion to QuakeTime / QuakeDuration.
int32_t QuakeX = 0, QuakeY = 0;
// A std::list keeps each element's address fixed, which matters because each sprite's callbacks
// hold a pointer to its own StandSprite.
std::list<StandSprite> StandList;
// Not 0 while the field underlay is drawn beneath the pictures; DrawBattleUnderScript does the
// same for the battle and clears itself when that draw ends.
uint32_t DrawFieldUnderScript = 0;
uint32_t DrawBattleUnderScript = 0;

namespace {

STORY_FIELD_UNDERLAY g_fieldUnderlay = nullptr;
STORY_BATTLE_UNDERLAY g_battleUnderlay = nullptr;

constexpr UINT kScreenWidth = 800;
constexpr UINT kScreenHeight = 600;
constexpr RECT kScreenRect = {0, 0, (LONG)kScreenWidth, (LONG)kScreenHeight};
constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr uint32_t kStandFlags = 25;  // visible, playing
constexpr int kStandY = 600;
// A character alone on the stage stands at the centre, whatever its slot.
constexpr int kStandAloneX = 400;

template <typename T>
void ReleasePlane(T*& plane) {
  // Clears the pointer as well, so that a second release does nothing.
  if (plane) plane->Release();
  plane = nullptr;
}

// A new 800x600 render-target picture named `name`, filled with argb; null when it cannot be
// made (the half-made plane is released).
HRESULT NewScreenPlane(const char* name, uint32_t argb, D3DPlane** out) {
  *out = nullptr;
  D3DPlane* plane = nullptr;
  HRESULT hr = D3D_CreatePlaneTexture(kScreenWidth, kScreenHeight, &plane, D3DUSAGE_RENDERTARGET,
                                      D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
  // A success that leaves no plane or no texture counts as a failure.
  if (SUCCEEDED(hr) && (!plane || !plane->GetTexture())) hr = E_FAIL;
  if (FAILED(hr)) {
    if (plane) plane->Release();
    return hr;
  }
  // The new texture is filled before any drawing, so it starts as a solid colour.
  plane->GetTexture()->ColorFill(nullptr, argb);
  plane->SetName(name);
  plane->GetTexture()->SetName(name);
  *out = plane;
  return hr;
}

// Copies the 800x600 screen area of one surface into another, without filtering.
HRESULT CopyScreen(IDirect3DSurface9* dest, IDirect3DSurface9* source) {
  // Both rectangles are the full screen, so nothing is scaled.
  return D3DXLoadSurfaceFromSurface(dest, nullptr, &kScreenRect, source, nullptr, &kScreenRect,
                                    D3DX_FILTER_NONE, 0);
}

// Level 0 of a plane's texture, with a reference the caller releases.
IDirect3DSurface9* PlaneSurface(D3DPlane* plane) {
  // Null when any link is missing or the level cannot be read; a surface that is returned must be
  // released.
  if (!plane || !plane->GetTexture() || !plane->GetTexture()->GetTexture()) return nullptr;
  IDirect3DSurface9* level = nullptr;
  if (FAILED(plane->GetTexture()->GetTexture()->GetSurfaceLevel(0, &level))) return nullptr;
  return level;
}

}  // namespace

void ResetBaseTransform() {
  // The untransformed state: position 0, scale 1, rotation 0, alpha 255.
  BasePosStart[0] = BasePosStart[1] = BasePosTarget[0] = BasePosTarget[1] = 0;
  BaseScaleStart[0] = BaseScaleStart[1] = BaseScaleTarget[0] = BaseScaleTarget[1] = 1;
  BaseRotStart = BaseRotTarget = 0;
  BaseAlphaStart = BaseAlphaTarget = 255;
  BaseMoveTime = 0;
  BaseMoveDuration = 0;
}

namespace {

// With start equal to target, any ease weight gives the target values.
void SettleTransform() {
  BasePosStart[0] = BasePosTarget[0];
  BasePosStart[1] = BasePosTarget[1];
  BaseScaleStart[0] = BaseScaleTarget[0];
  BaseScaleStart[1] = BaseScaleTarget[1];
  BaseRotStart = BaseRotTarget;
  BaseAlphaStart = BaseAlphaTarget;
}

void SetBlend(IDirect3DDevice9* device, DWORD source, DWORD dest) {
  device->SetRenderState(D3DRS_SRCBLEND, source);
  device->SetRenderState(D3DRS_DESTBLEND, dest);
}

// The 2D states of the picture stack: identity world, point sampling with clamped addressing,
// no depth and no culling, blending on, texture times vertex colour.
void Set2DStates(IDirect3DDevice9* device) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform((D3DTRANSFORMSTATETYPE)256, &identity);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// A FADE released while its cross-fade runs ends the fade, so that the script is not held up
// by a fade that can no longer finish.
void ReleaseFade() {
  // Takes back only the count that StartCrossFade added, that is, only while the fade's update is
  // still CrossFade_Update.
  if (FadePlane && FadePlane->m_Update == CrossFade_Update) BusyCount -= 1;
  ReleasePlane(FadePlane);
  FadeRemainingMs = 0;
}

// A random offset in [-a, a) that cannot overflow for any amplitude.
int QuakeOffset(int a) {
  constexpr int kMaxAmplitude = 1 << 29;
  // The clamp keeps 2 * a within int. With a = 3, Random(6) - 3 gives the offset.
  a = a < -kMaxAmplitude ? -kMaxAmplitude : a > kMaxAmplitude ? kMaxAmplitude : a;
  return Random(2 * a) - a;
}

// Drawing into FADE needs FADE to exist; Adv_DrawScene makes it before the first call.
void SetTarget(int toScreen) { SetRenderTarget(toScreen ? nullptr : FadePlane->GetTexture()); }

int32_t Stand_OnUpdate(ISprite*, uint32_t ms, uintptr_t user) {
  StandSprite* stand = reinterpret_cast<StandSprite*>(user);
  // Counts the wink delay down by each update's milliseconds, stopping at 0.
  stand->winkDelay = stand->winkDelay > ms ? stand->winkDelay - ms : 0;
  return 1;
}

int32_t Stand_OnAnimEnd(ISprite* sprite, uint32_t, uintptr_t user) {
  StandSprite* stand = reinterpret_cast<StandSprite*>(user);
  // Once the delay has run out, the character winks and a new delay of (Random(4) + 2) seconds
  // starts; Random(4) = 1 gives 3000 ms. Until then, each animation end returns to "stand".
  if (stand->winkDelay == 0) {
    if (!sprite->SetAnime("wink", kStandFlags, 0)) {
      const char* wink = Random(3) != 0 ? "wink1" : "wink2";
      if (!sprite->SetAnime(wink, kStandFlags, 0)) {
        // A sprite without winks stands for good.
        sprite->SetUpdateProc(nullptr, 0);
        sprite->SetEndProc(nullptr, 0);
        sprite->SetAnime("stand", kStandFlags, 0);
      }
    }
    stand->winkDelay = (uint32_t)(Random(4) + 2) * 1000u;
  } else {
    sprite->SetAnime("stand", kStandFlags, 0);
  }
  return 1;
}

void ReleaseStand(StandSprite& stand) {
  if (stand.sprite) stand.sprite->Release();
  stand.sprite = nullptr;
}

}  // namespace

void StoryPictures_SetUnderlays(STORY_FIELD_UNDERLAY field, STORY_BATTLE_UNDERLAY battle) {
  g_fieldUnderlay = field;
  g_battleUnderlay = battle;
}

// ---- BASE and FADE ---------------------------------------------------------------------------

void CreateBase(uint32_t argb) {
  // The old BASE goes first. On failure BasePlane stays null, and GetBase then tries again with
  // black.
  ReleasePlane(BasePlane);
  D3DPlane* plane = nullptr;
  if (FAILED(NewScreenPlane("BASE", argb, &plane))) return;
  BasePlane = plane;
  ResetBaseTransform();
  BasePlane->SetFilter(D3DTEXF_POINT);
}

void ReleaseBase() { ReleasePlane(BasePlane); }

D3DPlane* GetBase() {
  if (!BasePlane) CreateBase(kBlack);
  return BasePlane;
}

D3DTexture* GetBaseTexture() {
  D3DPlane* base = GetBase();
  return base ? base->GetTexture() : nullptr;
}

HRESULT CaptureBase(D3DTexture* texture) {
  // The standing characters are cleared and a fresh black BASE is made before the copy, so a
  // failed copy leaves a black BASE with no characters. A null texture copies the back buffer.
  Stand_Clear();
  CreateBase(kBlack);
  IDirect3DDevice9* device = D3D_GetDevice();
  IDirect3DSurface9* dest = PlaneSurface(BasePlane);
  if (!device || !dest) return E_FAIL;
  IDirect3DSurface9* source = nullptr;
  HRESULT hr;
  if (texture) {
    hr = texture->GetTexture() ? texture->GetTexture()->GetSurfaceLevel(0, &source) : E_FAIL;
  } else {
    hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &source);
  }
  if (SUCCEEDED(hr)) hr = CopyScreen(dest, source);
  if (source) source->Release();
  dest->Release();
  return hr;
}

HRESULT CreateFade(uint32_t argb) {
  // Replacing FADE ends any running fade first, so BusyCount stays in step.
  ReleaseFade();
  D3DPlane* plane = nullptr;
  HRESULT hr = NewScreenPlane("FADE", argb, &plane);
  if (SUCCEEDED(hr)) FadePlane = plane;
  return hr;
}

void StartCrossFade(uint32_t ms) {
  // Under skip, or without FADE, no fade starts and the script is not held.
  if (SkipActive || !FadePlane) return;
  // A fade started over a running one restarts it; the script waits for one fade only.
  if (FadePlane->m_Update != CrossFade_Update) BusyCount += 1;
  // A white vertex colour shows the texture as it is; the alpha counts down from the full value.
  FadePlane->SetColor(kWhite);
  // The total duration travels in the callback's user pointer.
  FadePlane->SetUpdateProc(CrossFade_Update, reinterpret_cast<void*>((uintptr_t)ms));
  FadeRemainingMs = ms;
}

BOOL CrossFade_Update(D3DPlane* plane, double elapsed, void* user) {
  // The alpha is the share of time left: with a total of 1000 ms and 400 ms left, it is 400 * 255
  // / 1000 = 102. The fade ends under skip, when the step passes what is left, or when the total
  // is 0.
  const uint32_t total = (uint32_t)reinterpret_cast<uintptr_t>(user);
  const uint32_t ms = (uint32_t)(int64_t)(elapsed * 1000.0);
  if (SkipActive || FadeRemainingMs < ms || total == 0) {
    plane->SetUpdateProc(nullptr, nullptr);
    FadeRemainingMs = 0;
    BusyCount -= 1;
  } else {
    FadeRemainingMs -= ms;
    plane->SetAlpha((int)(FadeRemainingMs * 255u / total));
  }
  return TRUE;
}

void SetBaseBlend() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  switch (BaseBlend) {
    case kBlendAdd: SetBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_ONE); break;
    case kBlendInvert: SetBlend(device, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO); break;
    default: SetBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA); break;
  }
}

void UpdateBaseTransform() {
  // w runs from 1 at the start of a move down to 0, and each value is target + (start - target) *
  // w. With a start of 0, a target of 100 and w = 0.25, the position is 75. The easing curves
  // remap w; kEaseSine turns 0.5 into about 0.707.
  float w = BaseMoveDuration != 0 ? (float)(BaseMoveTime / BaseMoveDuration) : 0.0f;
  const float pi = (float)M_PI;
  switch (BaseMoveEase) {
    case kEaseSine: w = std::sin(w * pi / 2); break;
    case kEaseOneMinusCos: w = 1 - std::cos(w * pi / 2); break;
    case kEaseHalfCos: w = (1 - std::cos(w * pi)) / 2; break;
    default: break;
  }
  if (BasePlane) {
    BasePlane->SetPos(BasePosTarget[0] + (BasePosStart[0] - BasePosTarget[0]) * w,
                      BasePosTarget[1] + (BasePosStart[1] - BasePosTarget[1]) * w);
    BasePlane->SetScale(BaseScaleTarget[0] + (BaseScaleStart[0] - BaseScaleTarget[0]) * w,
                        BaseScaleTarget[1] + (BaseScaleStart[1] - BaseScaleTarget[1]) * w);
    BasePlane->SetRotation(BaseRotTarget + (BaseRotStart - BaseRotTarget) * w);
    BasePlane->SetAlpha((int)((float)(BaseAlphaStart - BaseAlphaTarget) * w + (float)BaseAlphaTarget));
  }
  // At w = 0 the targets become the new start values.
  if (w == 0.0f) SettleTransform();
}

// ---- Standing characters ---------------------------------------------------------------------

bool Stand_Show(const char* file, int32_t slot) {
  ISprite* sprite = nullptr;
  int32_t newSlot = kStandLeft;
  // An empty or null file name only removes a character.
  if (file && *file) {
    sprite = new ISprite();
    if (!sprite->Init(file)) {
      sprite->Release();
      return false;
    }
  }
  if (!StandList.empty()) {
    auto chosen = StandList.end();
    // Slot 0 replaces the last character added and takes over its slot. Any other slot replaces
    // the character in that slot, if there is one.
    if (slot == 0) {
      chosen = std::prev(StandList.end());
      newSlot = chosen->slot;
    } else {
      newSlot = slot;
      for (auto it = StandList.begin(); it != StandList.end(); ++it)
        if (it->slot == slot) {
          chosen = it;
          break;
        }
    }
    if (chosen != StandList.end()) {
      ReleaseStand(*chosen);
      StandList.erase(chosen);
    }
  }
  // The first character takes the left slot whatever slot was asked: stories rely on which
  // character a later one replaces.
  if (!sprite) return true;

  // A wink delay of 0 lets the first animation end wink at once.
  StandList.push_back(StandSprite{sprite, newSlot, 0});
  StandSprite& stand = StandList.back();
  // Plays "begin" when the sprite has it, and "stand" otherwise.
  if (!sprite->SetAnime("begin", kStandFlags, 0)) sprite->SetAnime("stand", kStandFlags, 0);
  // The callbacks hold this list element's address, which stays valid until the element is erased.
  sprite->SetUpdateProc(Stand_OnUpdate, reinterpret_cast<uintptr_t>(&stand));
  sprite->SetEndProc(Stand_OnAnimEnd, reinterpret_cast<uintptr_t>(&stand));

  // Every character is placed again: one alone at x 400, otherwise left at 200, right at 600 and
  // centre at 400. Other slots keep their x, and each y is 600.
  for (StandSprite& s : StandList) {
    int x, y;
    s.sprite->GetPos(&x, &y);
    if (StandList.size() == 1) {
      x = kStandAloneX;
    } else if (s.slot == kStandLeft) {
      x = 200;
    } else if (s.slot == kStandRight) {
      x = 600;
    } else if (s.slot == kStandCentre) {
      x = 400;
    }
    s.sprite->SetPos(x, kStandY);
  }
  return true;
}

void Stand_Clear() {
  for (StandSprite& stand : StandList) ReleaseStand(stand);
  StandList.clear();
}

// ---- The scene -------------------------------------------------------------------------------

void Adv_DrawScene(int toScreen, double dt) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  // A draw not meant for the screen goes into FADE, which is made in black when missing.
  if (!toScreen) {
    if (!FadePlane && FAILED(CreateFade(kBlack))) return;
    // A moved plane's vertices lie half a pixel further up and left than an unmoved one's;
    // half a pixel down and right puts FADE's texels back onto the pixels.
    FadePlane->SetPos(0.5f, 0.5f);
  }
  SetTarget(toScreen);

  const bool fieldDrawn = DrawFieldUnderScript != 0;
  bool underlay = false;
  // A set field flag counts as an underlay even when no callback is installed. The battle underlay
  // ends, and its flag clears, when the callback is missing or returns 0.
  if (fieldDrawn) {
    if (g_fieldUnderlay) g_fieldUnderlay(dt, toScreen ? nullptr : FadePlane->GetTexture());
    underlay = true;
  } else if (DrawBattleUnderScript) {
    if (!g_battleUnderlay || g_battleUnderlay(dt) == 0) {
      DrawBattleUnderScript = 0;
    } else {
      underlay = true;
    }
  }
  if (!underlay) {
    // Opaque whatever blend the last drawing left behind.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    D3D_ColorFill(nullptr, kBlack);
  }

  Set2DStates(device);
  SetTarget(toScreen);
  // Opaque copying for the bottom layers.
  SetBlend(device, D3DBLEND_ONE, D3DBLEND_ZERO);

  // The transform is updated only while a move runs.
  if (BaseMoveDuration != 0) UpdateBaseTransform();

  if (toScreen && !underlay && FadePlane && FadeRemainingMs == 0) FadePlane->Draw();

  // A quake draws FADE alone, at a random offset that shrinks over time: QuakeX 20 at half the
  // duration gives offsets in [-10, 10). BASE and the characters are not drawn in that frame.
  if (toScreen && QuakeTime != 0 && QuakeDuration > 0 && FadePlane) {
    const int ax = (int)(QuakeX * QuakeTime / QuakeDuration);
    const int ay = (int)(QuakeY * QuakeTime / QuakeDuration);
    const int x = QuakeOffset(ax);
    FadePlane->SetPos((float)x, (float)QuakeOffset(ay));
    FadePlane->Draw();
  } else {
    // Over an underlay, BASE is drawn only while it moves.
    if (BasePlane && (!underlay || BaseMoveDuration != 0)) {
      SetBaseBlend();
      BasePlane->Draw();
    }
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    for (StandSprite& stand : StandList)
      if (stand.sprite) stand.sprite->Draw();
    // A running cross-fade is drawn over everything else, blended by its alpha.
    if (toScreen && FadePlane && FadeRemainingMs != 0) {
      SetBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      FadePlane->Draw();
    }
  }

  // While baking, each screen frame copies the back buffer into FADE.
  if (toScreen && BaseBake && FadePlane) {
    SetBlend(device, D3DBLEND_ONE, D3DBLEND_ZERO);
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* fade = PlaneSurface(FadePlane);
    if (fade && SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
      device->StretchRect(back, &kScreenRect, fade, &kScreenRect, D3DTEXF_NONE);
    if (back) back->Release();
    if (fade) fade->Release();
  }

  // A move ends when BaseMoveTime reaches 0. A baked move then makes the FADE copy the new BASE,
  // and the blend, the bake flag and the duration go back to their resting values.
  if (toScreen && BaseMoveDuration != 0 && BaseMoveTime == 0) {
    if (BaseBake) {
      CreateBase(kBlack);
      IDirect3DSurface9* base = PlaneSurface(BasePlane);
      IDirect3DSurface9* fade = PlaneSurface(FadePlane);
      if (base && fade) CopyScreen(base, fade);
      if (base) base->Release();
      if (fade) fade->Release();
    }
    BaseBlend = 1;
    BaseBake = 0;
    BaseMoveDuration = 0;
    SettleTransform();
  }
  // The map-selection screen's sprites (none unless that screen is active).
  MapSelect_DrawSprites();
}

// releaseBase 0 keeps BASE, so the background survives while everything else is released.
void Adv_ClearPictures(int releaseBase) {
  Stand_Clear();
  MsgWindow_ReleasePictures();
  ReleaseFade();
  if (BaseBackup) BaseBackup->Release();
  BaseBackup = nullptr;
  if (releaseBase) ReleasePlane(BasePlane);
  AutoIndicator_Release();
  StoryBalloon_Release();
}

void StoryPictures_Reset() {
  // Back to the resting values: blend 1, no baking and no underlays.
  BaseBlend = 1;
  BaseBake = 0;
  DrawFieldUnderScript = 0;
  DrawBattleUnderScript = 0;
}
