/*
 * Sets up a small world once and replays effect scenes in it frame by frame. Open makes a
 * GameFolder and fills it with the effectart output and the xmodel-converted models. It then
 * creates the global application with an 800x600 X8R8G8B8 device, sets the camera, projection and
 * a sun, and builds the ground grid in memory. Run calls Begin to reset the effects, the seed and
 * the pinned calendar, and lets the scene start its effect. It then calls Frame up to each capture
 * time and hands ReadBack's pixels to the caller; Close undoes Open and also runs from the
 * destructor and at the start of each Open.
 */
#include "support/effect_stage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "device/d3d_application.h"
#include "effects/effect_tasks.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/timer.h"
#include "support/game_folder.h"

namespace {

// The ground spans -12 to 12 on x and z in 40 cells of 0.6, so 41 x 41 = 1681 vertices, within
// reach of the 16-bit indices used to draw it.
constexpr float kGroundHalf = 12.0f;
constexpr int kGroundCells = 40;
constexpr uint32_t kGroundColor = 0xFF8C8C80u;
constexpr uint32_t kMarkColor = 0xFF505A78u;
constexpr uint32_t kCasterColor = 0xFF785050u;
constexpr D3DCOLOR kSky = 0xFF101828u;
// The calendar the stage's runs start at (seconds since 1970), pinned as a replayable run pins
// it, so that effects reseeding a generator with the time draw alike in every run.
constexpr int64_t kCalendarStart = 1700000000;
const char* const kEffectModels[] = {"last_space_onlyRing", "space_stone01", "space_stone02", "Binta_stop",
                                     "mononohu0",           "mononohu1",     "mononohu2",     "mononohu3",
                                     "mononohu4",           "mononohu5",     "mononohu6"};

}  // namespace

EffectStage::EffectStage() = default;

EffectStage::~EffectStage() { Close(); }

D3DXVECTOR3 EffectStage::Target(int i) const {
  static const D3DXVECTOR3 targets[kTargetCount] = {D3DXVECTOR3(-3.5f, 0.0f, 3.0f), D3DXVECTOR3(0.0f, 0.0f, 4.0f),
                                                    D3DXVECTOR3(3.5f, 0.0f, 3.0f)};
  // Wraps any index, negatives too, into 0..2: -1 gives (-1 % 3 + 3) % 3 = 2, the right target.
  return targets[(i % kTargetCount + kTargetCount) % kTargetCount];
}

// Needs an Open since the last Close; before that m_pFolder is null.
const std::string& EffectStage::Folder() const { return m_pFolder->Root(); }

bool EffectStage::Open(const std::string& toolsFolder, std::string* error) {
  // Drops any earlier world first, so Open can be called again on the same stage.
  Close();
  m_pFolder = new GameFolder();
  const std::string command = "'" + toolsFolder + "/effectart' '" + m_pFolder->Root() + "'";
  // A non-zero exit status from the shell command fails Open; the folder made above stays until
  // Close.
  if (std::system(command.c_str()) != 0) {
    if (error) *error = "effectart failed: " + command;
    return false;
  }
  // The effect models, written by the model tool from the demo's descriptions.
  std::filesystem::create_directories(m_pFolder->Root() + "/mesh/obj");
  for (const char* model : kEffectModels) {
    // Each model's text description becomes mesh/obj/<model>.x in the program folder; the source
    // path is joined into the string literal at compile time.
    const std::string make = "'" + toolsFolder + "/xmodel' '" KARVO_SOURCE_DIR "/tools/demo/models/obj/" +
                             std::string(model) + ".txt' '" + m_pFolder->Root() + "/mesh/obj/" + model + ".x' tzip";
    if (std::system(make.c_str()) != 0) {
      if (error) *error = "xmodel failed: " + make;
      return false;
    }
  }
  g_Main = MainSettings();
  if (!D3D_CreateApplication()) {
    if (error) *error = "no Direct3D object";
    return false;
  }
  D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
  pp.BackBufferWidth = kWidth;
  pp.BackBufferHeight = kHeight;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (FAILED(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING))) {
    if (error) *error = "no device";
    return false;
  }
  // Set only once the device exists, so Close tears down effects and device only after this point
  // was reached.
  m_Open = true;

  const D3DXVECTOR3 eye(0.0f, 7.0f, -12.0f), at(0.0f, 0.5f, 2.0f), up(0.0f, 1.0f, 0.0f);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  // A 45-degree field of view (pi/4) at the back buffer's 4:3 aspect.
  g_D3DApplication->SetProjection(0.7853982f, (float)kWidth / (float)kHeight, 0.5f, 200.0f);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);

  // A dim sun in light slot 0; flashes take the next free slots.
  IDirect3DDevice9* device = g_D3DApplication->m_pDevice;
  D3DLIGHT9 sun;
  std::memset(&sun, 0, sizeof sun);
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = D3DCOLORVALUE{0.45f, 0.45f, 0.45f, 1.0f};
  sun.Direction = D3DVECTOR{0.3f, -1.0f, 0.5f};
  device->SetLight(0, &sun);
  device->LightEnable(0, TRUE);

  // The ground: a grid fine enough for point lights (lit per vertex) to show, the caster and
  // the targets marked by darker cells.
  m_Ground.clear();
  m_GroundIndices.clear();
  const float cell = 2.0f * kGroundHalf / kGroundCells;
  // Vertices within 0.7 of a place on both axes take its colour; for the middle target (0, 4) that
  // is x in {-0.6, 0, 0.6} and z in {3.6, 4.2}, six vertices.
  auto near = [&](float x, float z, const D3DXVECTOR3& p) { return std::fabs(x - p.x) < 0.7f && std::fabs(z - p.z) < 0.7f; };
  for (int j = 0; j <= kGroundCells; ++j)
    for (int i = 0; i <= kGroundCells; ++i) {
      const float x = -kGroundHalf + cell * (float)i, z = -kGroundHalf + cell * (float)j;
      uint32_t color = kGroundColor;
      for (int t = 0; t < kTargetCount; ++t)
        if (near(x, z, Target(t))) color = kMarkColor;
      // Tested after the targets, so the caster's colour wins wherever both apply.
      if (near(x, z, Caster())) color = kCasterColor;
      m_Ground.push_back(GroundVertex{x, 0.0f, z, 0.0f, 1.0f, 0.0f, color});
    }
  for (int j = 0; j < kGroundCells; ++j)
    for (int i = 0; i < kGroundCells; ++i) {
      // a is vertex i of row j, b the next along x, c and d the same two in row j + 1; the last
      // quad's d is 1680, the final vertex.
      const uint16_t a = (uint16_t)(j * (kGroundCells + 1) + i), b = (uint16_t)(a + 1),
                     c = (uint16_t)(a + kGroundCells + 1), d = (uint16_t)(c + 1);
      // Clockwise seen from above, as the default culling keeps.
      const uint16_t quad[6] = {a, c, b, b, c, d};
      m_GroundIndices.insert(m_GroundIndices.end(), quad, quad + 6);
    }
  return true;
}

void EffectStage::Close() {
  // Unpinned on every call, so a calendar pinned by Begin is released even when no device was
  // made.
  Win32_PinCalendarClock(nullptr);
  if (m_Open) {
    // Effects are ended while the device still exists, before it is destroyed.
    ResetEffectTasks();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    m_Open = false;
  }
  // The folder goes even after a failed Open, which made it before failing.
  delete m_pFolder;
  m_pFolder = nullptr;
}

void EffectStage::Begin() {
  ResetEffectTasks();
  // Each run draws the same random numbers and starts at the same calendar second, so captures
  // repeat exactly.
  SetFixedRandomSeed(kSeed);
  const FILETIME start = Win32_FileTimeFromUnix(kCalendarStart, 0);
  Win32_PinCalendarClock(&start);
  m_Time = 0.0;
}

void EffectStage::DrawGround() {
  IDirect3DDevice9* device = g_D3DApplication->m_pDevice;
  D3DMATERIAL9 material;
  std::memset(&material, 0, sizeof material);
  // A white material with diffuse and ambient taken from the vertex colour (COLOR1) lights each
  // cell's own colour; the 0x38 ambient keeps cells that no light reaches from going black.
  material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  device->SetMaterial(&material);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  // Set again on every frame, so the ground draws the same whatever states were left from the
  // previous frame.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF383838u);
  device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // D3DCULL_CCW drops counter-clockwise triangles, keeping the clockwise quads built in Open.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetTexture(0, nullptr);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  // 1681 vertices and 9600 / 3 = 3200 triangles.
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)m_Ground.size(), (UINT)m_GroundIndices.size() / 3,
                                 m_GroundIndices.data(), D3DFMT_INDEX16, m_Ground.data(), sizeof(GroundVertex));
}

void EffectStage::Frame(double step) {
  IDirect3DDevice9* device = g_D3DApplication->m_pDevice;
  // The effects' frame time is set before the scene is drawn; the calendar and stage clock move on
  // only after it, so m_Time counts the steps already drawn.
  SetEffectFrameTime((float)step);
  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSky, 1.0f, 0);
  DrawGround();
  RenderEffectTasks();
  device->EndScene();
  Win32_AdvanceCalendarClock(step);
  m_Time += step;
}

void EffectStage::Run(const EffectStageScene& scene,
                      const std::function<void(const std::string&, const std::vector<uint32_t>&)>& capture) {
  Begin();
  scene.start(*this);
  bool drawn = false;
  for (double at : scene.captures) {
    // At least one frame is drawn before the first capture, even one at 0 s. Frames then run until
    // the clock reaches the capture time, with 1e-9 slack so a sum of steps rounding just below
    // it, as six 1/60 steps for 0.1 may, adds no frame; at 1/15 s a capture at 0.5 comes after
    // eight frames, at 0.533 s.
    while (!drawn || m_Time < at - 1e-9) {
      Frame(scene.step);
      drawn = true;
    }
    char label[128];
    // Milliseconds rounded and zero-padded to at least four digits: 0.05 s in the light-flash
    // scene gives light-flash-0050.
    std::snprintf(label, sizeof label, "%s-%04ld", scene.name, std::lround(at * 1000.0));
    capture(label, ReadBack());
  }
}

std::vector<uint32_t> EffectStage::ReadBack() const {
  UINT w = 0, h = 0;
  // The first call, with no buffer, is used only to learn the width and height.
  D3D9_ReadBackBuffer(g_D3DApplication->m_pDevice, nullptr, &w, &h);
  std::vector<uint32_t> pixels((size_t)w * h);
  D3D9_ReadBackBuffer(g_D3DApplication->m_pDevice, pixels.data(), &w, &h);
  return pixels;
}
