/*
 * Implements the life cycle and frame loop of SCENE_BASE. Construction sets the virtual screen's
 * real size and the windowed flag. Enter switches the game mode and arms a deferred SetupView,
 * which the next Frame, DrawOnly or WindowMessage runs to copy the global scene environment into
 * both environment copies and the view. Frame adds the clamped frame time to an accumulator and
 * spends it in fixed steps, each calling Step (camera, field map, update manager), samples input
 * once per frame and renders once; a false step ends the frame with no picture. LoadField and
 * UnloadField own the field map and collision mesh, and Finalize, run by Finish and by the
 * destructor, undoes what Enter and LoadField set up.
 */
#include "scene/scene_base.h"

#include <cfloat>
#include <cmath>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/input.h"
#include "effects/effect_tasks.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "scene/virtual_screen.h"
#include "engine/settings.h"
#include "field/collision.h"
#include "field/field_map_mesh.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "sprite/bbcontrol_body.h"

namespace {

// The virtual keys sampled once per frame, in key-record order.
constexpr int kSampledKeys[SCENE_KEY_COUNT] = {0x0D, 0x1B, 1, 2, 4};

// Builds the next record from the current state and the previous DOWN bit: previous 4 (down) with
// the key now up gives UP|RELEASED = 8|2 = 10, and previous 10 with the key still up gives 8, so
// each edge bit lasts one sample.
uint8_t NextKeyRecord(uint8_t record, bool down) {
  uint8_t next = down ? SCENE_KEY_DOWN : SCENE_KEY_UP;
  // A record never sampled has no previous state, so its first sample reports no edge.
  if (record != 0) {
    const bool wasDown = (record & SCENE_KEY_DOWN) != 0;
    if (down && !wasDown) next |= SCENE_KEY_PRESSED;
    if (!down && wasDown) next |= SCENE_KEY_RELEASED;
  }
  return next;
}

// Takes the 8-bit channel at shift, scales it by b and puts it back at the same position; channel
// 128 with b 1.5 gives 192, with b 3 gives 384 clamped to 255, and any negative b gives 0.
uint32_t ScaleChannel(uint32_t colour, int shift, float b) {
  const float v = static_cast<float>((colour >> shift) & 0xFF) * b;
  // Truncated toward zero, then clamped to a byte.
  const float t = std::trunc(v);
  const uint32_t c = t <= 0.0f ? 0u : (t >= 255.0f ? 255u : static_cast<uint32_t>(t));
  return c << shift;
}

// Scales all four components, alpha included, with no clamping, so b above 1 can give components
// above 1.0.
D3DCOLORVALUE ScaleColour(const D3DCOLORVALUE& c, float b) { return D3DCOLORVALUE{c.r * b, c.g * b, c.b * b, c.a * b}; }

// Substitutes a readable label for a null or empty name in log lines.
const char* NameForLog(const char* name) { return name && name[0] ? name : "no name"; }

}  // namespace

// m_Accumulator starts at DBL_MAX so the first Frame can recognise it and run exactly one step.
SCENE_BASE::SCENE_BASE(CAMERA* camera)
    : m_pCamera(camera),
      m_View(g_PerspectiveDefaults),
      m_Sounds(&g_Main.SoundVolume, 16),
      m_Update("mainSystem"),
      m_Opaque("drawOpaqueSystem"),
      m_Alpha("drawAlphaSystem"),
      m_Add("drawAddSystem"),
      m_2D("draw2DSystem"),
      m_Accumulator(DBL_MAX) {
  GetVirtualScreen().SetRealSize(SIZE{800, 600});
  UpdateWindowedFlag();
}

SCENE_BASE::~SCENE_BASE() { Finalize(); }

// Ends the object's own life with delete, so the scene must have come from new and the caller must
// not touch it afterwards.
int32_t SCENE_BASE::Release() {
  delete this;
  return 0;
}

// Reads windowed unless an application object and its device both exist and the present parameters
// say full-screen.
void SCENE_BASE::UpdateWindowedFlag() {
  const bool windowed = !g_D3DApplication || !g_D3DApplication->m_pDevice || g_D3DApplication->m_PresentParams.Windowed;
  g_Windowed = windowed ? 1 : 0;
}

// Counts nested enables per switch; the switch is on while the count is above zero, so after Enter
// sets 1, two disables give -1 and two enables are needed to turn it back on. i must be 0, 1 or 2.
int32_t SCENE_BASE::EnableAdvance(int i, bool on) {
  m_AdvanceCount[i] += on ? 1 : -1;
  m_FrameTime.advance[i] = m_AdvanceCount[i] > 0;
  return m_AdvanceCount[i];
}

// Always scales from m_BaseEnv, so repeated calls do not compound: b 0.5 twice still gives half
// the base ambient.
void SCENE_BASE::SetBrightness(float b) {
  m_Brightness = b;
  const D3DCOLOR base = m_BaseEnv.GetAmbient();
  m_CurrentEnv.SetAmbient(ScaleChannel(base, 24, b) | ScaleChannel(base, 16, b) | ScaleChannel(base, 8, b) |
                          ScaleChannel(base, 0, b));
  if (m_BaseEnv.GetLightEnable()) {
    // The light is copied from the current environment so fields other than the three colours keep
    // their current values.
    D3DLIGHT9 light = *m_CurrentEnv.GetLight();
    const D3DLIGHT9& baseLight = *m_BaseEnv.GetLight();
    light.Diffuse = ScaleColour(baseLight.Diffuse, b);
    light.Specular = ScaleColour(baseLight.Specular, b);
    light.Ambient = ScaleColour(baseLight.Ambient, b);
    m_CurrentEnv.SetLight(light);
    m_CurrentEnv.SetLightEnable(1);
  } else {
    m_CurrentEnv.SetLightEnable(0);
  }
}

// When the mode switch refuses, nothing else changes; the view itself is only set up at the next
// Frame, DrawOnly or WindowMessage, through m_SetupPending.
bool SCENE_BASE::Enter(int32_t mode) {
  if (!m_ModeSwitch.Enter(mode)) return false;
  m_View.SaveDeviceProjection();
  for (int i = 0; i < 3; ++i) {
    m_AdvanceCount[i] = 1;
    m_FrameTime.advance[i] = true;
  }
  m_TotalTime = 0.0;
  m_SetupPending = true;
  return true;
}

// Clears the per-frame timing after each picture or aborted frame; lastStep and the advance
// switches keep their values.
void SCENE_BASE::ResetFrameTimes() {
  m_FrameTime.frameTime = 0.0;
  m_FrameTime.step = 0.0;
  m_FrameTime.sinceStep = 0.0;
  m_FrameTime.stepIndex = 0;
}

// Index i of m_Keys follows kSampledKeys, which is in the order of the SCENE_KEY enum.
void SCENE_BASE::SampleInput() {
  GetClientCursorPos(g_hWnd, &m_Cursor);
  for (int i = 0; i < SCENE_KEY_COUNT; ++i) m_Keys[i] = NextKeyRecord(m_Keys[i], IsKeyOrButtonDown(kSampledKeys[i]));
}

// With an empty accumulator, dt 0.04 runs two steps (0.04, then 0.0233, leaving 0.0067 for the
// next frame) and the second has lastStep true; dt 0.01 runs no step but still renders.
bool SCENE_BASE::Frame(double dt) {
  // The scene clock takes dt before the first-frame replacement and the clamp, so it keeps
  // counting time that is not stepped.
  AdvanceClock(dt);
  if (m_SetupPending) SetupView(0.0);
  if (m_Accumulator == DBL_MAX) {
    // The first frame after construction runs exactly one step.
    m_Accumulator = 0.0;
    m_SinceStep = 0.0;
    dt = kSceneStep;
  }
  // Caps a long stall at one second, so one frame runs at most about 60 steps.
  if (dt > kSceneMaxFrame) dt = kSceneMaxFrame;
  m_Accumulator += dt;
  m_SinceStep += dt;
  m_FrameTime.frameTime = dt;
  m_FrameTime.sinceStep = m_SinceStep;
  m_FrameTime.stepIndex = 0;
  m_FrameTime.step = kSceneStep;

  // The billboard singleton gets one RequestAdvance per frame and one Advance per step; both exits
  // below set it as advanced elsewhere and clear the per-frame wheel flag.
  BBControl_Body* billboards = BBControl_Body::Instance();
  billboards->RequestAdvance();
  while (m_Accumulator >= kSceneStep) {
    // A frame with no step samples nothing, so the key records, edges included, stay as the last
    // stepping frame left them.
    if (m_FrameTime.stepIndex == 0) SampleInput();
    m_Accumulator -= kSceneStep;
    m_SinceStep = 0.0;
    // True once the remainder drops below one step, meaning no further step follows in this frame.
    m_FrameTime.lastStep = m_Accumulator < kSceneStep;
    billboards->Advance(kSceneStep);
    // A false step stops the steps and skips the picture; the remainder stays in the accumulator
    // for the next frame.
    if (!Step(m_FrameTime)) {
      billboards->SetAdvancedElsewhere(true);
      m_Wheel.movedThisFrame = false;
      ResetFrameTimes();
      return false;
    }
    ++m_FrameTime.stepIndex;
  }
  Render();
  billboards->SetAdvancedElsewhere(true);
  m_Wheel.movedThisFrame = false;
  ResetFrameTimes();
  return true;
}

// advance[0] gates only the camera and field-map time; the update manager runs on every step and
// receives t with its advance flags.
bool SCENE_BASE::Step(const FRAMETIME& t) {
  if (m_FrameTime.advance[0]) {
    if (m_pCamera) m_pCamera->Update(t.step, 0);
    if (m_pFieldMap && m_pFieldMap->IsLoaded()) m_pFieldMap->AdvanceTime(t.step);
  }
  return UpdateSystems(t);
}

bool SCENE_BASE::UpdateSystems(const FRAMETIME& t) { return m_Update.Update(t); }

// Draws with zeroed step timing and lastStep true, without sampling input or touching the
// accumulator or the clock.
bool SCENE_BASE::DrawOnly() {
  if (m_SetupPending) SetupView(0.0);
  ResetFrameTimes();
  m_FrameTime.lastStep = true;
  return Render();
}

// Overwrites both copies with the global environment, so brightness applied earlier no longer
// shows in m_CurrentEnv until SetBrightness runs again; the projection record becomes both the
// current and the default perspective.
bool SCENE_BASE::SetupView(double) {
  m_SetupPending = false;
  const SCENE_ENVIRONMENT* global = GetSceneEnvironment();
  m_CurrentEnv = *global;
  m_BaseEnv = *global;
  const PROJECTION_RECORD& p = m_BaseEnv.GetProjection();
  const PERSPECTIVE_PARAMS params{p.zNear, p.zFar, p.fov, p.aspect};
  m_View.SetParams(params);
  m_View.SetDefaults(params);
  return true;
}

// Answers 0 only when a scene is given and its DrawPasses answers false; a null scene answers 1.
int32_t SCENE_BASE::FieldDrawCallback(int32_t which, int32_t flag, void* scene) {
  if (scene && !static_cast<SCENE_BASE*>(scene)->DrawPasses(which, flag != 0)) return 0;
  return 1;
}

// Any earlier field is unloaded first, so a failed load leaves no field at all; both parts are
// tried even when the map fails, so each failure gets its own log line.
bool SCENE_BASE::LoadField(const char* name, int32_t arg1, int32_t arg2) {
  const char* safeName = name ? name : "";
  m_View.SaveDeviceProjection();
  UnloadField();
  m_pFieldMap = new CFieldMapMesh();
  const bool mapLoaded = m_pFieldMap->Load(MakePath(11, safeName, arg1, arg2));
  if (mapLoaded)
    m_pFieldMap->SetDrawCallback(FieldDrawCallback, this);
  else
    WriteLog("Can't load field. %s", NameForLog(name));
  // Collision_Load reports failure with a negative result.
  const bool collisionLoaded = Collision_Load(MakePath(12, safeName)) >= 0;
  if (!collisionLoaded) WriteLog("Can't load collision. %s", NameForLog(name));
  if (!mapLoaded || !collisionLoaded) {
    UnloadField();
    return false;
  }
  return true;
}

// Light 0 is switched off before the map is deleted; the collision mesh is cleared even when no
// map is loaded.
bool SCENE_BASE::UnloadField() {
  if (m_pFieldMap) {
    if (IDirect3DDevice9* device = D3D_GetDevice()) device->LightEnable(0, FALSE);
    delete m_pFieldMap;
    m_pFieldMap = nullptr;
  }
  Collision_Clear();
  return true;
}

// Also puts back the projection saved by the last SaveDeviceProjection.
void SCENE_BASE::Finalize() {
  m_ModeSwitch.Leave();
  InitEffectTasks();
  UnloadField();
  BBControl_Body::Instance()->ClearSounds();
  m_View.RestoreDeviceProjection();
}

bool SCENE_BASE::WindowMessage(const SCENE_MESSAGE* message) {
  if (m_SetupPending) SetupView(0.0);
  switch (message->message) {
    case WM_MOUSEMOVE:
      // Each mouse move re-applies the scene's cursor shape.
      SetCursorShape(m_CursorShape);
      break;
    case WM_GETMINMAXINFO:
      UpdateWindowedFlag();
      break;
    case WM_COMMAND:
      if (LOWORD(message->wParam) == kSceneFullScreenCommand) UpdateWindowedFlag();
      break;
    case WM_MOUSEWHEEL:
      // HIWORD of wParam holds the signed wheel delta and 120 is one notch, so -240 gives -2.0;
      // movedThisFrame is cleared at the end of Frame while moved stays set until its reader
      // clears it.
      m_Wheel.notches = static_cast<float>(static_cast<int16_t>(HIWORD(message->wParam))) / 120.0f;
      m_Wheel.movedThisFrame = true;
      m_Wheel.moved = true;
      break;
    default:
      break;
  }
  return true;
}
