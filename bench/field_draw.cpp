// Drawing the demo field map: the plaza (built into a temporary program folder by the project's
// xmodel and maptex tools with its two description files) drawn whole at 800x600 through the
// map's pass table, with the water reflection (a 256-pixel reflection target) and without.
// Run headless with SDL_VIDEODRIVER=offscreen on the software renderer; the last line reports
// milliseconds per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/d3d_application.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/test_hooks.h"
#include "field/field_map_mesh.h"
#include "field/scene_environment.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/win32/path.h"

namespace {

double g_msWith = 0, g_msWithout = 0;

std::string ToolsFolder() {
  char exe[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? (size_t)n : 0);
  path = path.substr(0, path.rfind('/'));  // <build>/bench
  return path.substr(0, path.rfind('/')) + "/tools";
}

// The demo map in a temporary program folder, the device, the loaded map.
struct World {
  std::string root;
  CFieldMapMesh map;
  bool ready = false;

  World() {
    char pattern[] = "/tmp/karvo-field-draw-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root = pattern;
    const std::string tools = ToolsFolder(), src = std::string(KARVO_SOURCE_DIR) + "/tools/demo";
    const std::string out = root + "/mesh/map";
    const std::string cmd = "mkdir -p '" + out + "' && '" + tools + "/xmodel' '" + src + "/models/map/plaza.txt' '" +
                            out + "/plaza.x' text && '" + tools + "/maptex' '" + out + "' && cp '" + src +
                            "/fieldmap/plaza.txt' '" + src + "/fieldmap/plaza_env.txt' '" + out + "/'";
    if (std::system(cmd.c_str()) != 0) return;
    Win32_SetProgramFolder(root.c_str());
    FileLayer_Reset();
    if (!D3D_CreateApplication()) return;
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (FAILED(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING)))
      return;
    ready = map.Load((root + "\\mesh\\map\\plaza.x").c_str());
    SCENE_ENVIRONMENT* env = GetSceneEnvironment();
    env->SetCamera(CAMERA_RECORD(D3DXVECTOR3(2.5f, 1.0f, 1.0f), 0.0f, 0.34906587f, 24.0f));
  }
  ~World() {
    map.Release();
    if (g_D3DApplication) {
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
    }
    if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
  }
  void Frame() {
    SCENE_ENVIRONMENT* env = GetSceneEnvironment();
    env->Apply();
    g_D3DApplication->m_pDevice->BeginScene();
    map.AdvanceTime(1.0 / 60.0);
    map.Draw(nullptr, env);
    g_D3DApplication->m_pDevice->EndScene();
    // Waits for the renderer by reading one pixel back.
    uint32_t px = 0;
    IDirect3DSurface9* back = nullptr;
    g_D3DApplication->m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    RECT r = {0, 0, 1, 1};
    D3D9_ReadSurface(back, &r, &px);
    back->Release();
  }
};

void BM_DrawPlaza(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the demo map could not be built or loaded");
    return;
  }
  const bool reflect = state.range(0) != 0;
  g_Main.ReflectLevel = reflect ? 1 : 0;
  world.Frame();  // programs and textures made before timing
  int64_t frames = 0;
  const double start = GetTime();
  for (auto _ : state) {
    world.Frame();
    ++frames;
  }
  const double ms = frames ? (GetTime() - start) * 1000.0 / (double)frames : 0.0;
  (reflect ? g_msWith : g_msWithout) = ms;
  state.counters["ms_per_frame"] = ms;
}

}  // namespace

BENCHMARK(BM_DrawPlaza)->ArgName("reflection")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("field_draw: %.2f ms per frame with reflection, %.2f ms per frame without (800x600)\n", g_msWith,
              g_msWithout);
  return 0;
}
