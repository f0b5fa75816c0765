// Billboards per frame: N animated 3-D billboards (100, 1 000, 5 000) of one sprite file,
// advanced, prepared and drawn through the billboard manager each frame, on the device as it
// runs (the software renderer headless). Reports frames per second and milliseconds per frame;
// the last line sums them up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/path_kind.h"
#include "engine/test_hooks.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/path.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard.h"
#include "sprite/sprite_file.h"

namespace {

std::map<int, double> g_MsPerFrame;

// A program folder with one sprite file: four 32x48 pages, each of two parts (body and an
// added glow), and a looping walk.
bool MakeFolder(const std::string& root) {
  std::filesystem::create_directories(root + "/sprite");
  Win32_SetProgramFolder(root.c_str());
  ResetProgramFolder();
  FileLayer_Reset();
  IDirect3DSurface9* s = nullptr;
  if (FAILED(D3D_GetDevice()->CreateOffscreenPlainSurface(128, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr)))
    return false;
  std::vector<uint32_t> px(128 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) px[(size_t)y * 128 + x] = ((x / 8 + y / 8) & 1) ? 0xFF3080C0u : 0x80FFD040u;
  D3D9_WriteSurface(s, nullptr, px.data());
  HRESULT hr = D3DXSaveSurfaceToFileA(MakePath(PATH_SPRITE, "walk.png"), D3DXIFF_PNG, s, nullptr, nullptr);
  s->Release();
  if (FAILED(hr)) return false;
  SpriteFileData d;
  d.version = 2;
  d.is3D = true;
  d.pageCount = 4;
  d.textures = {{"walk.png", 0}, {"walk.png", 2}};
  d.points.resize(4);
  for (int p = 0; p < 4; ++p) {
    SpritePartRecord body{0, (uint16_t)p, (int16_t)(32 * p), 0, 32, 48, -16, -48};
    SpritePartRecord glow{1, (uint16_t)p, (int16_t)(32 * p), 48, 32, 16, -16, -56};
    d.parts.push_back(body);
    d.parts.push_back(glow);
  }
  d.animes = {{"walk", 0, 0, "S100P0-3"}};
  std::vector<uint8_t> bytes;
  std::string error;
  return SpriteFile_Write(d, SpriteFileLayout(), &bytes, &error) &&
         SaveFile(MakePath(PATH_SPRITE, "walk.qjx"), bytes.data(), (uint32_t)bytes.size());
}

void BM_Billboards(benchmark::State& state) {
  const int n = (int)state.range(0);
  if (!D3D_CreateApplication()) {
    state.SkipWithError("no Direct3D");
    return;
  }
  D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (FAILED(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44))) {
    state.SkipWithError("no device");
    return;
  }
  std::string root = std::filesystem::temp_directory_path().string() + "/karvo-bench-" + std::to_string(getpid());
  if (!MakeFolder(root)) {
    state.SkipWithError("no sprite folder");
    return;
  }
  D3DXVECTOR3 eye(0, 30, -60), at(0, 0, 0), up(0, 1, 0);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  g_D3DApplication->SetProjection(0.8f, 4.0f / 3.0f, 1, 500);
  BBControl_Body* m = BBControl_Body::Instance();
  std::vector<Billboard*> boards;
  for (int i = 0; i < n; ++i) {
    Billboard* b = Billboard::LoadOrDelete(new Billboard(), "walk", 0xFFFFFFFFu);
    if (!b) break;
    b->SetRenderPosition(D3DXVECTOR3((float)(i % 71) - 35.0f, 0, (float)(i / 71) * 0.5f));
    b->SetAnime("walk", 0xFFFFFFFFu, (i % 7) * 0.05);
    boards.push_back(b);
  }
  IDirect3DDevice9* dev = D3D_GetDevice();
  IDirect3DSurface9* back = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  auto frame = [&] {
    m->Update(1.0 / 60, false);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    dev->BeginScene();
    m->DrawAll(BB_LEVELS_ALL, 0);
    dev->EndScene();
    // Waits for the renderer by reading one pixel back.
    RECT r = {0, 0, 1, 1};
    uint32_t pixel;
    D3D9_ReadSurface(back, &r, &pixel);
  };
  // The first frames compile shaders, upload the texture and size the shared buffers: a cost
  // of the first frame only, left out of the figure.
  for (int i = 0; i < 3; ++i) frame();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double frames = (double)state.iterations();
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
  g_MsPerFrame[n] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
  back->Release();
  m->ReleaseAll(1);
  D3D_DestroyAll();
  g_D3DApplication = nullptr;
  std::filesystem::remove_all(root);
}

}  // namespace

BENCHMARK(BM_Billboards)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string line = "billboards:";
  for (const auto& [n, ms] : g_MsPerFrame) {
    char part[96];
    std::snprintf(part, sizeof part, " %d at %.1f fps (%.2f ms/frame);", n, ms > 0 ? 1000.0 / ms : 0.0, ms);
    line += part;
  }
  std::printf("%s\n", line.c_str());
  return 0;
}
