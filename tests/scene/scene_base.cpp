// A test scene derived from SCENE_BASE with systems in each manager: fixed steps from varied
// frame times, the passes in order under their state tables (read back from the device), the
// picture they draw, the field map's callbacks, the sampled input, brightness, the advance
// switches and the clean end with the game mode restored.
#include "scene/scene_base.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "device/cursor.h"
#include "device/input.h"
#include "effects/framework/effect_task.h"
#include "engine/app_state.h"
#include "engine/system_base.h"
#include "engine/test_hooks.h"
#include "field/collision.h"
#include "field/field_map_mesh.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "scene_fixture.h"

namespace {

struct DrawCall {
  std::string system;
  int pass;
  bool flag;
  bool operator==(const DrawCall& o) const { return system == o.system && pass == o.pass && flag == o.flag; }
};
void PrintTo(const DrawCall& c, std::ostream* os) { *os << c.system << "(" << c.pass << "," << c.flag << ")"; }

// The device states a pass runs under, as read back inside the pass.
struct PassStates {
  DWORD alphaRef, cull, lighting, zEnable, zWrite, alphaTest, alphaFunc, dither, fogEnable;
  DWORD stage1ColorOp, sampler0AddressU, minFilter0, minFilter1, magFilter1, maxAniso1;
};

class TestScene;

// Records the steps it is updated in and the passes it is drawn in; draws a pre-transformed
// square of one colour at one depth, in the blend mode given (-1: the device's blending).
class RecordingSystem : public SYSTEM_BASE {
 public:
  RecordingSystem(TestScene* scene, const char* name, RECT rect, D3DCOLOR colour, float z, int blendMode)
      : scene_(scene), name_(name), rect_(rect), colour_(colour), z_(z), blendMode_(blendMode) {}
  bool OnUpdate(const FRAMETIME& t) override;
  bool OnDraw(int pass, bool flag) override;

  std::vector<FRAMETIME> steps;
  std::vector<PassStates> states;
  bool answer = true;

 private:
  TestScene* scene_;
  std::string name_;
  RECT rect_;
  D3DCOLOR colour_;
  float z_;
  int blendMode_;
};

std::vector<DrawCall> g_draws;

class TestScene : public SCENE_BASE {
 public:
  explicit TestScene(CAMERA* camera) : SCENE_BASE(camera) {}
  bool Render() override {
    ++renders;
    return SCENE_BASE::Render();
  }
  void ForgetBillboardPassMode() { m_BBPassMode = SCENE_BBPASS_NONE; }
  int renders = 0;
};

bool RecordingSystem::OnUpdate(const FRAMETIME& t) {
  steps.push_back(t);
  return answer;
}

DWORD Sampler(IDirect3DDevice9* dev, DWORD s, D3DSAMPLERSTATETYPE type) {
  DWORD v = 0;
  dev->GetSamplerState(s, type, &v);
  return v;
}

bool RecordingSystem::OnDraw(int pass, bool flag) {
  g_draws.push_back(DrawCall{name_, pass, flag});
  IDirect3DDevice9* dev = D3D_GetDevice();
  PassStates s{};
  const std::pair<D3DRENDERSTATETYPE, DWORD*> rs[] = {
      {D3DRS_ALPHAREF, &s.alphaRef},         {D3DRS_CULLMODE, &s.cull},           {D3DRS_LIGHTING, &s.lighting},
      {D3DRS_ZENABLE, &s.zEnable},           {D3DRS_ZWRITEENABLE, &s.zWrite},     {D3DRS_ALPHATESTENABLE, &s.alphaTest},
      {D3DRS_ALPHAFUNC, &s.alphaFunc},       {D3DRS_DITHERENABLE, &s.dither},     {D3DRS_FOGENABLE, &s.fogEnable}};
  for (const auto& [state, out] : rs) dev->GetRenderState(state, out);
  dev->GetTextureStageState(1, D3DTSS_COLOROP, &s.stage1ColorOp);
  s.sampler0AddressU = Sampler(dev, 0, D3DSAMP_ADDRESSU);
  s.minFilter0 = Sampler(dev, 0, D3DSAMP_MINFILTER);
  s.minFilter1 = Sampler(dev, 1, D3DSAMP_MINFILTER);
  s.magFilter1 = Sampler(dev, 1, D3DSAMP_MAGFILTER);
  s.maxAniso1 = Sampler(dev, 1, D3DSAMP_MAXANISOTROPY);
  states.push_back(s);

  if (blendMode_ >= 0) scene_->GetRenderState().SetBlendMode(blendMode_, false);
  // The vertex colour alone (the pass tables modulate by a texture, and none is bound).
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
  };
  const float l = (float)rect_.left, t = (float)rect_.top, r = (float)rect_.right, b = (float)rect_.bottom;
  const V quad[4] = {{l, t, z_, 1, colour_}, {r, t, z_, 1, colour_}, {l, b, z_, 1, colour_}, {r, b, z_, 1, colour_}};
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  return answer;
}

int Channel(uint32_t c, int shift) { return (int)((c >> shift) & 255); }

class SceneBaseTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    GameMode = 1;
    g_draws.clear();
    scene_ = new TestScene(&camera_);
    opaque_ = new RecordingSystem(scene_, "opaque", RECT{100, 100, 500, 400}, 0xFFFF0000u, 0.5f, -1);
    alpha_ = new RecordingSystem(scene_, "alpha", RECT{300, 200, 700, 500}, 0x8000FF00u, 0.3f, 0);
    add_ = new RecordingSystem(scene_, "add", RECT{200, 50, 400, 550}, 0xFF000080u, 0.2f, 2);
    flat_ = new RecordingSystem(scene_, "2d", RECT{600, 50, 700, 150}, 0xFFFFFFFFu, 0.9f, 0);
    scene_->ConnectUpdate(opaque_, 0);
    scene_->ConnectOpaque(opaque_, 0);
    scene_->ConnectAlpha(alpha_, 0);
    scene_->ConnectAdd(add_, 0);
    scene_->Connect2D(flat_, 0);
  }
  void TearDown() override {
    if (scene_) scene_->Release();
    for (RecordingSystem* s : {opaque_, alpha_, add_, flat_}) delete s;
    GameMode = 9;
    DeviceFixture::TearDown();
  }
  // Step counts of consecutive frames.
  std::vector<size_t> Steps(std::initializer_list<double> dts, std::vector<bool>* last = nullptr) {
    std::vector<size_t> counts;
    for (double dt : dts) {
      const size_t before = opaque_->steps.size();
      EXPECT_TRUE(scene_->Frame(dt));
      counts.push_back(opaque_->steps.size() - before);
    }
    if (last)
      for (const FRAMETIME& t : opaque_->steps) last->push_back(t.lastStep);
    return counts;
  }

  CAMERA camera_{CAMERA_PARAMS{0.0f, 0.0f, 10.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0)}, g_CameraDefaults};
  TestScene* scene_ = nullptr;
  RecordingSystem *opaque_ = nullptr, *alpha_ = nullptr, *add_ = nullptr, *flat_ = nullptr;
};

TEST_F(SceneBaseTest, FixedStepsFromVariedFrameTimes) {
  // The first frame runs exactly one step whatever its time; 0.05 s then runs three steps of
  // which only the third is the last; 0.008 s runs none, and 0.01 s on top of it one.
  std::vector<bool> last;
  EXPECT_EQ(Steps({0.5, 0.05, 0.008, 0.01}, &last), (std::vector<size_t>{1, 3, 0, 1}));
  EXPECT_EQ(last, (std::vector<bool>{true, false, false, true, true}));
  EXPECT_EQ(scene_->renders, 4);  // every frame renders, with or without steps
  EXPECT_NEAR(scene_->GetAccumulator(), 0.018 - 1.0 / 60, 1e-12);
  // The frame time record: step index counts the frame's steps, the frame time is the clamped
  // dt and the time since the last step stands as before the first step.
  const FRAMETIME& third = opaque_->steps[3];
  EXPECT_EQ(third.stepIndex, 2);
  EXPECT_EQ(third.frameTime, 0.05);
  EXPECT_EQ(third.step, 1.0 / 60);
  EXPECT_EQ(third.sinceStep, 0.05);
  EXPECT_DOUBLE_EQ(opaque_->steps[4].sinceStep, 0.018);
  EXPECT_EQ(scene_->GetFrameTime().frameTime, 0.0);  // reset after the frame

}

TEST_F(SceneBaseTest, AShortFirstFrameAfterAnEmptyAccumulatorRunsNoStepButRenders) {
  Steps({0.2});  // the first frame's single step empties the accumulator
  EXPECT_EQ(Steps({0.001, 0.001}), (std::vector<size_t>{0, 0}));
  EXPECT_EQ(scene_->renders, 3);
  // A frame of 5 s after an emptied accumulator is clamped to 1 s: the total time still grows
  // by 5, and 59 steps fit (in double arithmetic the remainder of almost 1/60 s waits for the
  // next frame).
  TestScene other(&camera_);
  RecordingSystem counter(&other, "counter", RECT{0, 0, 1, 1}, 0, 0.5f, -1);
  other.ConnectUpdate(&counter, 0);
  other.Frame(0.2);
  EXPECT_EQ(other.GetAccumulator(), 0.0);
  other.Frame(5.0);
  EXPECT_EQ(counter.steps.size(), 60u);  // 1 + 59
  EXPECT_EQ(other.GetTotalTime(), 5.2);
  EXPECT_GT(other.GetAccumulator(), 1.0 / 60 - 1e-6);
  EXPECT_LT(other.GetAccumulator(), 1.0 / 60);
  EXPECT_EQ(counter.steps.back().frameTime, 1.0);
  EXPECT_EQ(counter.steps.back().stepIndex, 58);
  other.DisconnectUpdate(&counter);

  // A failing step ends the frame without a picture.
  opaque_->answer = false;
  EXPECT_FALSE(scene_->Frame(0.05));
  EXPECT_EQ(scene_->renders, 3);
  EXPECT_EQ(scene_->GetFrameTime().stepIndex, 0);
}

TEST_F(SceneBaseTest, PassesRunInOrderUnderTheirStateTablesAndDrawTheirPicture) {
  g_Main.TextureFilterMin = 3;  // anisotropic, 2^2
  g_Main.TextureFilterMag = 1;  // linear
  scene_->SetClearColor(0xFF4080C0u);
  ASSERT_TRUE(scene_->Enter(3));
  ASSERT_TRUE(scene_->Frame(0.02));
  const std::vector<DrawCall> order = {{"opaque", 0, false}, {"alpha", 1, false}, {"add", 2, false}, {"2d", 3, false}};
  EXPECT_EQ(g_draws, order);

  ASSERT_EQ(opaque_->states.size(), 1u);
  const PassStates& o = opaque_->states[0];
  EXPECT_EQ(o.alphaRef, 96u);
  EXPECT_EQ(o.cull, (DWORD)D3DCULL_CCW);
  EXPECT_EQ(o.lighting, (DWORD)TRUE);
  EXPECT_EQ(o.zEnable, (DWORD)TRUE);
  EXPECT_EQ(o.zWrite, (DWORD)TRUE);
  EXPECT_EQ(o.alphaTest, (DWORD)TRUE);
  EXPECT_EQ(o.alphaFunc, (DWORD)D3DCMP_GREATEREQUAL);
  EXPECT_EQ(o.dither, (DWORD)FALSE);
  EXPECT_EQ(o.stage1ColorOp, (DWORD)D3DTOP_DISABLE);
  EXPECT_EQ(o.sampler0AddressU, (DWORD)D3DTADDRESS_CLAMP);
  EXPECT_EQ(o.minFilter0, (DWORD)D3DTEXF_ANISOTROPIC);
  EXPECT_EQ(o.minFilter1, (DWORD)D3DTEXF_ANISOTROPIC);
  EXPECT_EQ(o.magFilter1, (DWORD)D3DTEXF_LINEAR);
  EXPECT_EQ(o.maxAniso1, 4u);
  EXPECT_EQ(alpha_->states[0].alphaRef, 16u);
  EXPECT_EQ(add_->states[0].alphaRef, 16u);
  const PassStates& f = flat_->states[0];
  EXPECT_EQ(f.alphaRef, 0u);
  EXPECT_EQ(f.lighting, (DWORD)FALSE);
  EXPECT_EQ(f.zEnable, (DWORD)FALSE);
  EXPECT_EQ(f.zWrite, (DWORD)FALSE);
  EXPECT_EQ(f.alphaTest, (DWORD)FALSE);
  EXPECT_EQ(f.alphaFunc, (DWORD)D3DCMP_ALWAYS);
  EXPECT_EQ(f.fogEnable, (DWORD)FALSE);
  EXPECT_EQ(f.minFilter0, (DWORD)D3DTEXF_POINT);

  // The picture: the opaque square first, the half-transparent one blended over it (and over
  // the clear colour), the additive one adding blue, the 2D square over all.
  const std::vector<uint32_t> px = ReadBack();
  IDirect3DSurface9* back = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::string png = std::string(KARVO_BINARY_DIR) + "/scene_base_passes.png";
  EXPECT_EQ(D3DXSaveSurfaceToFileA(png.c_str(), D3DXIFF_PNG, back, nullptr, nullptr), D3D_OK);
  back->Release();
  struct Probe {
    int x, y, r, g, b;
  } probes[] = {
      {50, 50, 0x40, 0x80, 0xC0},   // clear colour
      {150, 150, 0xFF, 0, 0},       // opaque only
      {450, 250, 0x7F, 0x80, 0},    // green at alpha 0.5 over red
      {350, 300, 0x7F, 0x80, 0x80}, // ... plus the additive blue
      {650, 450, 0x20, 0xBF, 0x60}, // green at 0.5 over the clear colour
      {250, 80, 0x40, 0x80, 0xFF},  // blue added to the clear colour, saturated
      {650, 100, 0xFF, 0xFF, 0xFF}, // the 2D square above everything
  };
  for (const Probe& p : probes) {
    const uint32_t c = At(px, p.x, p.y);
    EXPECT_NEAR(Channel(c, 16), p.r, 2) << p.x << "," << p.y << std::hex << " " << c;
    EXPECT_NEAR(Channel(c, 8), p.g, 2) << p.x << "," << p.y << std::hex << " " << c;
    EXPECT_NEAR(Channel(c, 0), p.b, 2) << p.x << "," << p.y << std::hex << " " << c;
  }
}

TEST_F(SceneBaseTest, DrawPassesPutsTheDeviceBackAndSkipsUnknownPasses) {
  dev_->SetRenderState(D3DRS_ALPHAREF, 7);
  dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFF123456u);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  EXPECT_TRUE(scene_->DrawPasses(-1, false));
  EXPECT_EQ(g_draws.size(), 3u);
  EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 7u);
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), (DWORD)TRUE);
  EXPECT_EQ(RenderState(D3DRS_ZFUNC), (DWORD)D3DCMP_ALWAYS);
  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), (DWORD)D3DBLEND_ONE);  // the alpha system's blend mode undone
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), (DWORD)D3DBLEND_ONE);
  EXPECT_EQ(RenderState(D3DRS_AMBIENT), 0xFF123456u);
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), (DWORD)FALSE);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
  DWORD op = 0;
  dev_->GetTextureStageState(1, D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, (DWORD)D3DTOP_ADD);

  g_draws.clear();
  EXPECT_TRUE(scene_->DrawPasses(5, true));
  EXPECT_TRUE(g_draws.empty());
  EXPECT_TRUE(scene_->DrawPasses(2, true));
  EXPECT_EQ(g_draws, (std::vector<DrawCall>{{"add", 2, true}}));
  EXPECT_EQ(scene_->GetBillboardPassMode(), SCENE_BBPASS_REFLECTION);

  // An opaque system answering false keeps that pass's billboards from being drawn (the pass
  // mode is not set); the alpha and additive passes still run.
  opaque_->answer = false;
  scene_->ForgetBillboardPassMode();
  g_draws.clear();
  scene_->DrawPasses(0, false);
  EXPECT_EQ(scene_->GetBillboardPassMode(), SCENE_BBPASS_NONE);
  scene_->DrawPasses(-1, false);
  EXPECT_EQ(g_draws, (std::vector<DrawCall>{{"opaque", 0, false}, {"opaque", 0, false}, {"alpha", 1, false}, {"add", 2, false}}));
  opaque_->answer = true;
  scene_->DrawPasses(0, false);
  EXPECT_EQ(scene_->GetBillboardPassMode(), SCENE_BBPASS_MAIN);
}

TEST_F(SceneBaseTest, EnterAdvanceSwitchesAndTheCleanEnd) {
  EXPECT_FALSE(scene_->Enter(9));
  EXPECT_EQ(GameMode, 1);
  ASSERT_TRUE(scene_->Enter(3));
  EXPECT_EQ(GameMode, 3);
  EXPECT_FALSE(scene_->Enter(2));
  EXPECT_EQ(GameMode, 3);
  EXPECT_TRUE(scene_->IsSetupPending());
  EXPECT_TRUE(scene_->IsAdvance0() && scene_->IsAdvance1() && scene_->IsAdvance2());
  EXPECT_EQ(scene_->EnableAdvance0(false), 0);
  EXPECT_EQ(scene_->EnableAdvance0(false), -1);
  EXPECT_FALSE(scene_->IsAdvance0());
  scene_->EnableAdvance0(true);
  EXPECT_FALSE(scene_->IsAdvance0());
  EXPECT_EQ(scene_->EnableAdvance0(true), 1);
  EXPECT_TRUE(scene_->IsAdvance0());
  // Switch 1 off: the steps see it.
  scene_->EnableAdvance1(false);
  scene_->Frame(0.02);
  EXPECT_FALSE(opaque_->steps.back().advance[1]);
  EXPECT_TRUE(opaque_->steps.back().advance[0]);
  EXPECT_FALSE(scene_->IsSetupPending());
  EXPECT_FALSE(scene_->IsEndRequested());
  scene_->RequestEnd();
  EXPECT_TRUE(scene_->IsEndRequested());

  // The end: the game mode comes back, the managers are emptied, the kept projection is back.
  D3DXMATRIX before;
  g_D3DApplication->GetTransform(D3DTS_PROJECTION, &before);
  scene_->Finalize();
  EXPECT_EQ(GameMode, 1);
  scene_->Finalize();  // again: nothing more
  EXPECT_EQ(GameMode, 1);
  scene_->Release();
  scene_ = nullptr;
  EXPECT_EQ(GameMode, 1);
  EXPECT_TRUE(opaque_->GetManagers().empty());
  EXPECT_TRUE(flat_->GetManagers().empty());
}

TEST_F(SceneBaseTest, BrightnessScalesTheBaseAmbientAndLight) {
  SCENE_ENVIRONMENT* global = GetSceneEnvironment();
  global->SetAmbient(0x80808080u);
  global->SetLightEnable(1);
  D3DLIGHT9 light = *global->GetLight();
  light.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
  global->SetLight(light);
  global->SetProjection(PROJECTION_RECORD{0.5f, 2.0f, 3.0f, 300.0f});
  ASSERT_TRUE(scene_->Enter(3));
  scene_->DrawOnly();  // the set-up copies the environment and the projection
  EXPECT_EQ(scene_->GetView().GetParams().fov, 0.5f);
  EXPECT_EQ(scene_->GetView().GetDefaults().zFar, 300.0f);
  scene_->SetBrightness(0.5f);
  EXPECT_EQ(scene_->CurrentEnvironment().GetAmbient(), 0x40404040u);
  EXPECT_EQ(scene_->CurrentEnvironment().GetLight()->Diffuse.r, 0.25f);
  EXPECT_EQ(scene_->CurrentEnvironment().GetLight()->Diffuse.a, 0.5f);
  scene_->SetBrightness(2.0f);
  EXPECT_EQ(scene_->CurrentEnvironment().GetAmbient(), 0xFFFFFFFFu);
  EXPECT_EQ(scene_->CurrentEnvironment().GetLight()->Diffuse.b, 2.0f);
  EXPECT_EQ(scene_->GetBrightness(), 2.0f);
  EXPECT_EQ(scene_->BaseEnvironment().GetAmbient(), 0x80808080u);
  scene_->BaseEnvironment().SetLightEnable(0);
  scene_->SetBrightness(1.0f);
  EXPECT_EQ(scene_->CurrentEnvironment().GetLightEnable(), 0);
}

void Button(bool down) {
  Win32_InjectMouseButton(1, down);
  Win32_PumpEvents();
}

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The input is read from the main window's platform state.
class SceneInputTest : public SceneBaseTest {
 protected:
  void SetUp() override {
    SceneBaseTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "SceneInputTest";
    RegisterClassA(&wc);
    g_hWnd = CreateWindowExA(0, "SceneInputTest", "scene", WS_CAPTION | WS_SYSMENU, 100, 50, 206, 129, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(g_hWnd, nullptr);
    ShowWindow(g_hWnd, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(g_hWnd);
    g_hWnd = nullptr;
    UnregisterClassA("SceneInputTest", nullptr);
    Win32_ShutdownWindows();
    SceneBaseTest::TearDown();
  }
};

TEST_F(SceneInputTest, InputIsSampledOnceAFrameWithEdges) {
  Win32_InjectMouseMove(10, 20);
  // Held at the very first sample: down without pressed.
  Button(true);
  scene_->Frame(0.02);
  EXPECT_EQ(scene_->MouseLeftState(), SCENE_KEY_DOWN);
  EXPECT_EQ(scene_->GetCursorPosition().x, 10);
  EXPECT_EQ(scene_->GetCursorPosition().y, 20);
  Button(false);
  scene_->Frame(0.02);
  EXPECT_EQ(scene_->MouseLeftState(), SCENE_KEY_UP | SCENE_KEY_RELEASED);
  Button(true);
  scene_->Frame(0.05);  // three steps, one sample
  EXPECT_EQ(scene_->MouseLeftState(), SCENE_KEY_DOWN | SCENE_KEY_PRESSED);
  scene_->Frame(0.02);
  EXPECT_EQ(scene_->MouseLeftState(), SCENE_KEY_DOWN);
  Button(false);
  scene_->Frame(0.001);  // no step, no sample
  EXPECT_EQ(scene_->MouseLeftState(), SCENE_KEY_DOWN);
  EXPECT_EQ(scene_->EscapeKeyState(), SCENE_KEY_UP);

  // The wheel: notches from the message, the frame's flag cleared by the next frame.
  SCENE_MESSAGE wheel{nullptr, WM_MOUSEWHEEL, (WPARAM)((uint32_t)(uint16_t)(int16_t)-240 << 16), 0};
  EXPECT_TRUE(scene_->WindowMessage(&wheel));
  EXPECT_EQ(scene_->Wheel().notches, -2.0f);
  EXPECT_TRUE(scene_->Wheel().movedThisFrame);
  scene_->Frame(0.02);
  EXPECT_FALSE(scene_->Wheel().movedThisFrame);
  EXPECT_TRUE(scene_->Wheel().moved);

  // A mouse move shows the scene's cursor shape; the min/max query and the full-screen command
  // take the windowed flag from the device again.
  scene_->SetCursorShapeOfScene(3);
  SCENE_MESSAGE move{g_hWnd, WM_MOUSEMOVE, 0, 0};
  scene_->WindowMessage(&move);
  EXPECT_EQ(GetCursorShape(), 3);
  for (SCENE_MESSAGE m : {SCENE_MESSAGE{g_hWnd, WM_GETMINMAXINFO, 0, 0}, SCENE_MESSAGE{g_hWnd, WM_COMMAND, 40100, 0}}) {
    g_Windowed = 0;
    scene_->WindowMessage(&m);
    EXPECT_EQ(g_Windowed, 1) << m.message;  // the test device runs windowed
  }
  g_Windowed = 0;
  SCENE_MESSAGE other{g_hWnd, WM_COMMAND, 40101, 0};
  scene_->WindowMessage(&other);
  EXPECT_EQ(g_Windowed, 0);
  g_Windowed = 1;
}

// A scene with a field map: the map draws itself and calls the passes back.
class SceneFieldTest : public SceneBaseTest {
 protected:
  static std::string Tool(const char* name) {
    const char* tools = std::getenv("KARVO_TOOLS");
    return std::string(tools ? tools : ".") + "/" + name;
  }
  // The demo plaza (its pool reflects), made by the tools as the demo folder makes it.
  void WritePlaza() {
    const std::string src = std::string(KARVO_SOURCE_DIR) + "/tools/demo";
    const std::string map = folder_->Linux("mesh/map");
    folder_->Write("mesh/map/.keep", "");
    const std::string cmds[] = {
        "'" + Tool("xmodel") + "' '" + src + "/models/map/plaza.txt' '" + map + "/plaza.x' text",
        "'" + Tool("xmodel") + "' '" + src + "/models/map/plazaway.txt' '" + map + "/plazaway.x' text",
        "'" + Tool("maptex") + "' '" + map + "'",
        "cp '" + src + "/fieldmap/plaza.txt' '" + src + "/fieldmap/plaza_env.txt' '" + map + "/'",
    };
    for (const std::string& cmd : cmds) ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void WriteModel(const std::string& name, const std::string& description) {
    folder_->Write(name + ".desc", description);
    folder_->Write("mesh/map/.keep", "");
    const std::string cmd = "'" + Tool("xmodel") + "' '" + folder_->Linux(name + ".desc") + "' '" +
                            folder_->Linux("mesh/map/" + name + ".x") + "' text";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
};

TEST_F(SceneFieldTest, TheMapCallsThePassesBackBetweenItsParts) {
  // A grey floor (drawn by the map) and its collision mesh.
  WriteModel("yard", "frame R\nmesh M R\nmaterial A 0.5 0.5 0.5 1\nrect A -50 -50 50 50 0\n");
  WriteModel("yardway", "frame R\nmesh M R\nmaterial A 1 1 1 1\nrect A -50 -50 50 50 0\n");
  GetSceneEnvironment()->SetLightEnable(0);
  GetSceneEnvironment()->SetAmbient(0xFFFFFFFFu);
  GetSceneEnvironment()->SetProjection(PROJECTION_RECORD{0.8f, 4.0f / 3.0f, 1.0f, 1000.0f});
  ASSERT_TRUE(scene_->Enter(3));
  ASSERT_TRUE(scene_->LoadField("yard"));
  ASSERT_NE(scene_->GetFieldMap(), nullptr);
  EXPECT_TRUE(scene_->GetFieldMap()->IsLoaded());
  // Looking down at the floor from above.
  camera_.SetPitch(1.2f);
  camera_.SetDistance(60.0f);
  scene_->Frame(0.02);
  // Phase 6 draws nothing; a map without background materials calls 0, 1 and 2 once.
  EXPECT_EQ(g_draws, (std::vector<DrawCall>{{"opaque", 0, false}, {"alpha", 1, false}, {"add", 2, false}, {"2d", 3, false}}));
  const std::vector<uint32_t> px = ReadBack();
  const uint32_t floor = At(px, 40, 560);  // outside every square: the map's floor
  EXPECT_NE(floor & 0xFFFFFF, 0x4080C0u);
  EXPECT_NEAR(Channel(floor, 16), Channel(floor, 0), 8);  // grey
  EXPECT_EQ(At(px, 150, 150) & 0xFFFFFF, 0xFF0000u);  // the opaque square over the map
  EXPECT_EQ(At(px, 650, 100) & 0xFFFFFF, 0xFFFFFFu);

  // Unloading switches light 0 off and empties the collision mesh.
  dev_->LightEnable(0, TRUE);
  scene_->Finalize();
  EXPECT_EQ(scene_->GetFieldMap(), nullptr);
  BOOL on = TRUE;
  dev_->GetLightEnable(0, &on);
  EXPECT_FALSE(on);
  EXPECT_EQ(GameMode, 1);
}

TEST_F(SceneFieldTest, AReflectingMapDrawsThePassesForItsMirrorImageFirst) {
  WritePlaza();
  if (HasFatalFailure()) return;
  g_Main.ReflectLevel = 1;
  ASSERT_TRUE(scene_->Enter(3));
  ASSERT_TRUE(scene_->LoadField("plaza"));
  ASSERT_TRUE(scene_->Frame(0.02));
  ASSERT_NE(scene_->GetFieldMap()->GetReflectionTarget(), nullptr);
  // The mirror image (flag true) first, then the main picture, each with its three passes (the
  // plaza has no background materials, which would add an early opaque and alpha pass); the 2D
  // pass last.
  const std::vector<DrawCall> expected = {{"opaque", 0, true},  {"alpha", 1, true},  {"add", 2, true},
                                          {"opaque", 0, false}, {"alpha", 1, false}, {"add", 2, false},
                                          {"2d", 3, false}};
  EXPECT_EQ(g_draws, expected);
  // The billboards were prepared again when the flag changed; the picture ends in main mode.
  EXPECT_EQ(scene_->GetBillboardPassMode(), SCENE_BBPASS_MAIN);
}

// An effect task that counts its draws.
class CountingEffect : public CEffectTask {
 public:
  explicit CountingEffect(int* draws) : CEffectTask(kEffectLayerDepth), draws_(draws) {}
  bool Update(float) override { return true; }
  bool Draw() override {
    ++*draws_;
    return true;
  }

 private:
  int* draws_;
};

TEST_F(SceneFieldTest, EffectsDrawOncePerPictureUnderAReflectingMap) {
  // The map's callback runs the scene's passes (for the mirror image and the picture) but not
  // the effects: the scene draws them once, after the map.
  WritePlaza();
  if (HasFatalFailure()) return;
  g_Main.ReflectLevel = 1;
  ASSERT_TRUE(scene_->Enter(3));
  ASSERT_TRUE(scene_->LoadField("plaza"));
  int draws = 0;
  new CountingEffect(&draws);  // the task list owns it; the scene's end resets the effects
  std::vector<int> perFrame;
  for (int i = 0; i < 4; ++i) {
    const int before = draws;
    SetEffectFrameTime(0.02f);
    ASSERT_TRUE(scene_->Frame(0.02));
    perFrame.push_back(draws - before);
  }
  ASSERT_NE(scene_->GetFieldMap()->GetReflectionTarget(), nullptr);
  // Every picture draws it once.
  EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 1, 1}));
  scene_->Finalize();
  EXPECT_FALSE(HasEffectTasks());
}

TEST_F(SceneFieldTest, AFieldThatCannotBeLoadedLogsBothPartsAndLeavesNoField) {
  Log_ResetRun();
  EXPECT_FALSE(scene_->LoadField(""));
  EXPECT_EQ(scene_->GetFieldMap(), nullptr);
  const std::string log = folder_->Log();
  EXPECT_NE(log.find("Can't load field. no name"), std::string::npos) << log;
  EXPECT_NE(log.find("Can't load collision. no name"), std::string::npos) << log;
  // A map without its collision mesh is not kept either.
  WriteModel("lonely", "frame R\nmesh M R\nmaterial A 1 1 1 1\nrect A -5 -5 5 5 0\n");
  EXPECT_FALSE(scene_->LoadField("lonely"));
  EXPECT_EQ(scene_->GetFieldMap(), nullptr);
  EXPECT_NE(folder_->Log().find("Can't load collision. lonely"), std::string::npos);
}

}  // namespace
