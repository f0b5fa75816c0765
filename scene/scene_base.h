// SCENE_BASE: the base of a 3D scene (the battle scene derives from it). It owns what a scene
// needs besides its content: a perspective view, the five system managers through which the
// scene's objects are updated ("mainSystem") and drawn ("drawOpaqueSystem", "drawAlphaSystem",
// "drawAddSystem", "draw2DSystem"), two copies of the field's scene environment (current and
// base), the optional field map with its collision mesh, a scoped switch of GameMode, sampled
// input, a brightness factor and the clear colour.
//
// Frame turns the main loop's variable frame time into fixed steps of 1/60 s: each step
// advances the billboards, the camera and the field map and walks the update manager (input is
// sampled on the frame's first step); after the steps the scene renders once. Render draws the
// 3D content in three passes (opaque, alpha-tested, additive) with the billboards between
// them, then the effects, then the 2D pass. With a field map the map draws itself and calls
// the scene back between its own parts, for its reflection picture and for the main picture.
#pragma once
#include <cstdint>

#include "engine/frametime.h"
#include "engine/refcount.h"
#include "scene/finish_base.h"
#include "scene/render_state.h"
#include "scene/view.h"
#include "engine/system_manager.h"
#include "field/scene_environment.h"
#include "platform/win32/types.h"
#include "sprite/bbrender_param.h"
#include "sprite/billboard_sound_cache.h"

class CFieldMapMesh;
class SYSTEM_BASE;

// The fixed step of a scene.
constexpr double kSceneStep = 1.0 / 60.0;
// The longest frame a scene steps through.
constexpr double kSceneMaxFrame = 1.0;
// Menu command of the full-screen switch.
constexpr WPARAM kSceneFullScreenCommand = 40100;

// A window message as a scene receives it.
struct SCENE_MESSAGE {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Key record bits: pressed (down now, up at the previous sample), released, down, up. A record
// never sampled is 0, so its first sample reports neither edge.
enum : uint8_t { SCENE_KEY_PRESSED = 1, SCENE_KEY_RELEASED = 2, SCENE_KEY_DOWN = 4, SCENE_KEY_UP = 8 };
enum { SCENE_KEY_ENTER, SCENE_KEY_ESCAPE, SCENE_KEY_LBUTTON, SCENE_KEY_RBUTTON, SCENE_KEY_MBUTTON, SCENE_KEY_COUNT };

struct SCENE_WHEEL {
  float notches = 0.0f;
  bool movedThisFrame = false;
  bool moved = false;  // until cleared by its reader
};

// Billboard pass modes: none yet this picture, drawing with flag false, with flag true.
enum { SCENE_BBPASS_NONE = 0, SCENE_BBPASS_MAIN = 1, SCENE_BBPASS_REFLECTION = 2 };

class SCENE_BASE : public OBJECT_BASE, public FINISH_BASE {
 public:
  explicit SCENE_BASE(CAMERA* camera);
  // Finalize; then the members in reverse order (the managers from "draw2DSystem" to
  // "mainSystem", each emptied).
  ~SCENE_BASE() override;

  // Deletes the scene; 0.
  int32_t Release() override;
  void Finish() override { Finalize(); }

  virtual void SetBrightness(float b);
  virtual float GetBrightness() const { return m_Brightness; }
  // One main-loop frame of dt seconds: fixed steps, then one picture. False (and no picture)
  // when a step answered false.
  virtual bool Frame(double dt);
  // Always true.
  virtual bool WindowMessage(const SCENE_MESSAGE* message);
  // One picture without stepping.
  virtual bool DrawOnly();
  virtual void RequestEnd() { m_EndRequested = true; }
  virtual int32_t EnableAdvance0(bool on) { return EnableAdvance(0, on); }
  virtual bool IsAdvance0() const { return m_FrameTime.advance[0]; }
  virtual int32_t EnableAdvance1(bool on) { return EnableAdvance(1, on); }
  virtual bool IsAdvance1() const { return m_FrameTime.advance[1]; }
  virtual int32_t EnableAdvance2(bool on) { return EnableAdvance(2, on); }
  virtual bool IsAdvance2() const { return m_FrameTime.advance[2]; }
  // Switches GameMode (false when the switch refuses), keeps the device's projection, turns the
  // three advance switches on and arms the set-up.
  virtual bool Enter(int32_t mode);
  // The map "mesh\map\<name>.x" (the two values are further arguments of its path pattern) and
  // its collision mesh; false, with a log line for each part that failed, and no field.
  virtual bool LoadField(const char* name, int32_t arg1 = 0, int32_t arg2 = 0);
  virtual bool UnloadField();
  // The environment copies and the view's projection from the field's global environment.
  virtual bool SetupView(double unused);
  virtual bool Step(const FRAMETIME& t);
  virtual bool UpdateSystems(const FRAMETIME& t);
  virtual bool Render();
  virtual bool DrawSystems(int32_t pass, bool flag, SYSTEM_MANAGER* manager);
  virtual bool DrawOpaquePass(bool flag);
  virtual bool DrawAlphaPass(bool flag);
  virtual bool DrawAddPass(bool flag);
  virtual bool Draw2DPass();
  virtual bool ExtraHook() { return true; }
  virtual void SetStandard3DStates();
  virtual void SetStandard2DStates();
  virtual void SetBillboardPassMode(bool flag);
  // which 0 opaque, 1 alpha, 2 additive, -1 all three, under the pass state tables; anything
  // else draws nothing. Always true.
  virtual bool DrawPasses(int32_t which, bool flag);

  // Restores the game mode, resets the effects, unloads the field, clears the billboard
  // sounds and puts the device's projection back. May run more than once.
  void Finalize();

  bool ConnectUpdate(SYSTEM_BASE* system, int32_t priority) { return m_Update.Connect(system, priority); }
  bool ConnectOpaque(SYSTEM_BASE* system, int32_t priority) { return m_Opaque.Connect(system, priority); }
  bool ConnectAlpha(SYSTEM_BASE* system, int32_t priority) { return m_Alpha.Connect(system, priority); }
  bool ConnectAdd(SYSTEM_BASE* system, int32_t priority) { return m_Add.Connect(system, priority); }
  bool Connect2D(SYSTEM_BASE* system, int32_t priority) { return m_2D.Connect(system, priority); }
  bool DisconnectUpdate(SYSTEM_BASE* system) { return m_Update.Disconnect(system); }
  bool DisconnectOpaque(SYSTEM_BASE* system) { return m_Opaque.Disconnect(system); }
  bool DisconnectAlpha(SYSTEM_BASE* system) { return m_Alpha.Disconnect(system); }
  bool DisconnectAdd(SYSTEM_BASE* system) { return m_Add.Disconnect(system); }
  bool Disconnect2D(SYSTEM_BASE* system) { return m_2D.Disconnect(system); }
  bool Set2DPriority(SYSTEM_BASE* system, int32_t priority) { return m_2D.SetPriority(system, priority); }
  bool IsEndRequested() const { return m_EndRequested; }

  // The input sampled on the first step of the last frame that stepped.
  const POINT& GetCursorPosition() const { return m_Cursor; }
  uint8_t KeyState(int key) const { return m_Keys[key]; }
  uint8_t EnterKeyState() const { return m_Keys[SCENE_KEY_ENTER]; }
  uint8_t EscapeKeyState() const { return m_Keys[SCENE_KEY_ESCAPE]; }
  uint8_t MouseLeftState() const { return m_Keys[SCENE_KEY_LBUTTON]; }
  uint8_t MouseRightState() const { return m_Keys[SCENE_KEY_RBUTTON]; }
  uint8_t MouseMiddleState() const { return m_Keys[SCENE_KEY_MBUTTON]; }
  SCENE_WHEEL& Wheel() { return m_Wheel; }

  CAMERA* GetCamera() const { return m_pCamera; }
  PERSPECTIVE_VIEW& GetView() { return m_View; }
  BBRenderParam& GetBillboardParams() { return m_BBParams; }
  BillboardSoundCache& GetSounds() { return m_Sounds; }
  RENDERSTATE& GetRenderState() { return m_RenderState; }
  SYSTEM_MANAGER& UpdateManager() { return m_Update; }
  SYSTEM_MANAGER& OpaqueManager() { return m_Opaque; }
  SYSTEM_MANAGER& AlphaManager() { return m_Alpha; }
  SYSTEM_MANAGER& AddManager() { return m_Add; }
  SYSTEM_MANAGER& Manager2D() { return m_2D; }
  SCENE_ENVIRONMENT& CurrentEnvironment() { return m_CurrentEnv; }
  SCENE_ENVIRONMENT& BaseEnvironment() { return m_BaseEnv; }
  CFieldMapMesh* GetFieldMap() const { return m_pFieldMap; }
  int32_t GetBillboardPassMode() const { return m_BBPassMode; }
  GAME_MODE_SWITCH& ModeSwitch() { return m_ModeSwitch; }
  int32_t GetCursorShape() const { return m_CursorShape; }
  void SetCursorShapeOfScene(int32_t shape) { m_CursorShape = shape; }
  D3DCOLOR GetClearColor() const { return m_ClearColor; }
  void SetClearColor(D3DCOLOR colour) { m_ClearColor = colour; }
  uint32_t GetFrameCounter() const { return m_FrameCounter; }
  // The scene clock: the frame times added up. The frame moves it; a driver that steps the
  // systems itself (a tool, a test's scheduler) moves it by the time it stepped.
  double GetTotalTime() const { return m_TotalTime; }
  void AdvanceClock(double seconds) { m_TotalTime += seconds; }
  double GetAccumulator() const { return m_Accumulator; }
  double GetTimeSinceStep() const { return m_SinceStep; }
  const FRAMETIME& GetFrameTime() const { return m_FrameTime; }
  int32_t GetAdvanceCount(int i) const { return m_AdvanceCount[i]; }
  bool IsSetupPending() const { return m_SetupPending; }

 protected:
  int32_t EnableAdvance(int i, bool on);
  void SampleInput();
  void ResetFrameTimes();
  // The global windowed flag from the device holder's state.
  static void UpdateWindowedFlag();
  // The field map's callback: the scene's DrawPasses.
  static int32_t FieldDrawCallback(int32_t which, int32_t flag, void* scene);

  // Fields, in order.
  CAMERA* m_pCamera;
  PERSPECTIVE_VIEW m_View;
  BBRenderParam m_BBParams;
  BillboardSoundCache m_Sounds;
  RENDERSTATE m_RenderState;
  SYSTEM_MANAGER m_Update;
  SYSTEM_MANAGER m_Opaque;
  SYSTEM_MANAGER m_Alpha;
  SYSTEM_MANAGER m_Add;
  SYSTEM_MANAGER m_2D;
  SCENE_ENVIRONMENT m_CurrentEnv;
  SCENE_ENVIRONMENT m_BaseEnv;
  CFieldMapMesh* m_pFieldMap = nullptr;
  float m_Brightness = 1.0f;
  int32_t m_BBPassMode = SCENE_BBPASS_NONE;
  GAME_MODE_SWITCH m_ModeSwitch;
  int32_t m_CursorShape = 1;
  D3DCOLOR m_ClearColor = 0xFF4080C0u;
  bool m_EndRequested = false;
  uint32_t m_FrameCounter = 0;
  double m_TotalTime = 0.0;
  double m_Accumulator;  // the largest double until the first frame
  double m_SinceStep = 0.0;
  FRAMETIME m_FrameTime;
  int32_t m_AdvanceCount[3] = {0, 0, 0};
  POINT m_Cursor{0, 0};
  uint8_t m_Keys[SCENE_KEY_COUNT] = {0, 0, 0, 0, 0};
  SCENE_WHEEL m_Wheel;
  bool m_SetupPending = false;
};
