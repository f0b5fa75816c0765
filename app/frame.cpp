#include "app/frame.h"

#include "battle/battle_mode.h"
#include "device/d3d_application.h"
#include "device/movie.h"
#include "device/plane.h"
#include "device/texture.h"
#include "effects/effect_tasks.h"
#include "engine/app_state.h"
#include "device/cursor.h"
#include "engine/frame_step.h"
#include "engine/log.h"
#include "field/field_mode.h"
#include "platform/automation/automation.h"
#include "platform/win32/sdl_window.h"
#include "script/story.h"
#include "sprite/frame_services.h"

namespace {

double g_LastFrameTime = 0;
int g_FrameCount = 1;
int g_ShownFrameCount = 1;
double g_FpsPeriodStart = 0;
double g_FpsPeriodLength = 0;
double g_LastStep = -1;

void RunModeFrame(int mode, double step) {
  switch (mode) {
    case 1: Adv_Frame(step); break;
    case 2: Field_Frame(step, nullptr); break;
    case 3: BattleFrame(step); break;
    case 4: StaffRoll_Frame(step); break;
    case 6: Title_Frame(step); break;
    case 7: Status_Frame(step); break;
    case 8: MapSelect_Frame(step); break;
    default:
      // 5 has no function and 9 runs nothing (before the first script, or when there is none):
      // the picture is black rather than what earlier frames left in the back buffer.
      if (g_D3DApplication && g_D3DApplication->m_pDevice)
        g_D3DApplication->m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      break;
  }
}

bool MoviePlays() { return DSMovie_IsPlaying() || DSMovie9_IsPlaying(); }

// The frame label of a movie's pictures (game modes are 0 and up).
constexpr int kMovieFrameLabel = -1;

}  // namespace

double GetLastFrameStep() { return g_LastStep; }

void RunFrame(uint32_t runGame) {
  const int modeAtEntry = GameMode;
  g_LastStep = -1;
  double now = (double)GetTime();
  if (g_LastFrameTime == 0 || !g_Active || g_Paused) g_LastFrameTime = now;
  double step = now - g_LastFrameTime;
  g_LastFrameTime = now;
  step = ClampFrameStep(step);
  // A replayable run (automation's "framestep") advances by the same step every frame.
  if (const double fixed = Automation_FrameStep(); fixed > 0) step = fixed;

  if (MoviePlays() || !g_D3DApplication || !g_D3DApplication->m_pDevice || IsIconic(g_hWnd)) return;
  if (g_DialogBoxMode || g_Paused || !runGame) step = 0;
  if (g_SingleStep) {
    g_Paused = 1;
    step = kSingleFrameStep;
  }

  IDirect3DDevice9* device = g_D3DApplication->m_pDevice;
  HRESULT coop = device->TestCooperativeLevel();
  if (FAILED(coop) || g_ResetRequest) {
    if (coop == D3DERR_DEVICELOST) return;
    if (FAILED(g_D3DApplication->Reset(&g_D3DPresentParameters))) return;
    g_ResetRequest = 0;
    SetCursorShape(5);
  }
  g_LastStep = step;

  ISprite_UpdateAll((int)(step * 1000.0));
  BBControl_Body::Instance()->Update(step, false);
  SetEffectFrameTime((float)step);
  D3D_UpdatePlanes(step);
  MenuWindow_UpdateAll(step);

  device->BeginScene();
  RunModeFrame(GameMode, step);
  // Frame times are told by game mode; a movie started by this frame presents its own pictures
  // at its own pace until it ends, and those are told apart.
  Automation_SetFrameLabel(MoviePlays() ? kMovieFrameLabel : GameMode);
  if (MoviePlays()) {
    device->EndScene();
    SetDialogBoxMode(1);
    SetDialogBoxMode(0);
    return;
  }

  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  D3D_DrawPlanes();
  ISprite_DrawAll(0);
  MenuWindow_DrawAll();

  if (GameMode != modeAtEntry && GameMode == 1) CaptureBase(nullptr);
  g_SingleStep = 0;

  if (g_FpsPeriodStart == 0) g_FpsPeriodStart = now;
  DrawFpsOverlay(g_ShownFrameCount, g_FpsPeriodLength);
  if (now - g_FpsPeriodStart > 1.0) {
    g_FpsPeriodLength = now - g_FpsPeriodStart;
    g_FpsPeriodStart = now;
    g_ShownFrameCount = g_FrameCount;
    g_FrameCount = 1;
  } else {
    ++g_FrameCount;
  }

  UpdateCursor();
  UpdateCursorAutoMove(step);

  if (!g_DialogBoxMode) {
    POINT p;
    GetCursorPos(&p);
    if (g_D3DPresentParameters.Windowed || !g_D3DApplication->m_pDevice) ScreenToClient(g_hWnd, &p);
    D3DTexture* cursor = GetSoftwareCursorTexture();
    if (p.x >= 0 && p.y >= 0 && cursor) {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      cursor->Draw((int)p.x, (int)p.y, nullptr, 0xFFFFFFFF);
    }
  }

  device->EndScene();
  // The menu bar draws into the framebuffer the device has bound, which copies between
  // surfaces (the cursor's) may have changed: clearing an empty rectangle binds the render
  // target again and changes no pixel.
  const D3DRECT nothing{0, 0, 0, 0};
  device->Clear(1, &nothing, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // The menu bar and the automation's captures see the finished picture.
  Win32_BeforePresent(g_hWnd, device);
  if (g_D3DApplication->Present() == D3DERR_DRIVERINTERNALERROR) g_D3DApplication->Reset(&g_D3DPresentParameters);
}
