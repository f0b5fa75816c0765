// Frames of the headless effect stage (800x600, the lit ground, the effect pass) with 100, 1000
// and 4000 live effect sprites: camera-facing sprites with a position and an alpha track, half
// of them additive soft balls, a quarter darkening smoke puffs and a quarter overlay rings, so
// that every frame updates them all and draws them as batches. Run headless with
// SDL_VIDEODRIVER=offscreen on the software renderer; the last line reports milliseconds per
// frame: "effects_ms sprites100 A sprites1000 B sprites4000 C".
// The heaviest single effects run whole, from their request to the end of everything they made,
// at the fixed step: the storm of 200 armour pieces (id 77) and the four summons (ids 46, 47,
// 49, 52); the last line reports their mean milliseconds per frame, the summon's being the
// heaviest of the four: "effects_heavy_ms id77 A summon B".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "device/d3d_application.h"
#include "effects/effect_tasks.h"
#include "effects/framework/effect_request.h"
#include "effects/framework/effect_sprite.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/sprite_batch.h"
#include "engine/log.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/effect_stage.h"

namespace {

std::map<int, double> g_ms;

std::string ToolsFolder() {
  char exe[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? (size_t)n : 0);
  path = path.substr(0, path.rfind('/'));  // <build>/bench
  return path.substr(0, path.rfind('/')) + "/tools";
}

EffectStage* Stage() {
  static EffectStage* stage = [] {
    auto* s = new EffectStage();
    std::string error;
    if (!s->Open(ToolsFolder(), &error)) std::fprintf(stderr, "effects: %s\n", error.c_str());
    return s;
  }();
  return stage;
}

// Sprites spread over the ground in a fixed pattern, living far longer than the run.
void MakeSprites(int count) {
  for (int i = 0; i < count; ++i) {
    const float x = -9.0f + 18.0f * (float)((i * 37) % 101) / 100.0f;
    const float z = -4.0f + 14.0f * (float)((i * 53) % 97) / 96.0f;
    const float y = 0.3f + 2.0f * (float)((i * 29) % 31) / 30.0f;
    const int kind = i % 4;
    const int32_t layer = kind < 2 ? kEffectLayerAdd : (kind == 2 ? kEffectLayerDarken : kEffectLayerOverlay);
    const char* picture = kind < 2 ? "ball_03" : (kind == 2 ? "smoke_00" : "circle_02");
    auto* s = new CEffectSprite(MakeSpriteDesc(D3DXVECTOR3(x, y, z), D3DXVECTOR2(0.3f, 0.3f), 0.0f, 0xC0FFC080u,
                                               FullTextureRect()),
                                1.0e6f, layer);
    SetTrack(&s->m_PositionTrack, D3DXVECTOR3(0.0f, 0.01f, 0.0f), EaseLinear, Vec3Add);
    SetTrack(&s->m_AlphaTrack, 0.5f, EaseLinear, FloatLerp);
    AddSpriteWithTexture(picture, s);
  }
}

// One stage frame, waiting for the renderer by reading one pixel back.
void Frame(EffectStage* stage) {
  stage->Frame();
  IDirect3DSurface9* back = nullptr;
  g_D3DApplication->m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  RECT r = {0, 0, 1, 1};
  uint32_t px = 0;
  D3D9_ReadSurface(back, &r, &px);
  back->Release();
}

void BM_EffectSprites(benchmark::State& state) {
  EffectStage* stage = Stage();
  if (!stage->IsOpen()) {
    state.SkipWithError("the effect stage could not be opened");
    return;
  }
  const int count = (int)state.range(0);
  stage->Begin();
  MakeSprites(count);
  Frame(stage);  // programs and textures made before timing
  int64_t frames = 0;
  const double start = GetTime();
  for (auto _ : state) {
    Frame(stage);
    ++frames;
  }
  const double ms = frames ? (GetTime() - start) * 1000.0 / (double)frames : 0.0;
  g_ms[count] = ms;
  state.counters["ms_per_frame"] = ms;
  ResetEffectTasks();
}

std::map<int, double> g_heavyMs;

// Runs the effect id's stage scene (its request for the stage's three targets) to its end, once
// per iteration: the mean time of its frames.
void BM_WholeEffect(benchmark::State& state) {
  EffectStage* stage = Stage();
  if (!stage->IsOpen()) {
    state.SkipWithError("the effect stage could not be opened");
    return;
  }
  const int id = (int)state.range(0);
  char name[16];
  std::snprintf(name, sizeof name, "id-%02d", id);
  const EffectStageScene* scene = nullptr;
  for (const EffectStageScene& s : EffectStageScenes())
    if (std::string(s.name) == name) scene = &s;
  if (!scene) {
    state.SkipWithError("no stage scene for the id");
    return;
  }
  int64_t frames = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    stage->Begin();
    scene->start(*stage);
    const double start = GetTime();
    for (int n = 0; HasEffectTasks() && n < 60 * 15; ++n) {
      Frame(stage);
      ++frames;
    }
    seconds += GetTime() - start;
    ResetEffectTasks();
  }
  const double ms = frames ? seconds * 1000.0 / (double)frames : 0.0;
  g_heavyMs[id] = ms;
  state.counters["ms_per_frame"] = ms;
  state.counters["frames"] = (double)frames / (double)state.iterations();
}

}  // namespace

BENCHMARK(BM_WholeEffect)->ArgName("id")->Arg(77)->Arg(46)->Arg(47)->Arg(49)->Arg(52)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectSprites)->ArgName("sprites")->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete Stage();
  int heaviest = 46;
  for (int id : {47, 49, 52})
    if (g_heavyMs[id] > g_heavyMs[heaviest]) heaviest = id;
  std::printf("effects_ms sprites100 %.2f sprites1000 %.2f sprites4000 %.2f\n", g_ms[100], g_ms[1000], g_ms[4000]);
  std::printf("heaviest summon: id %d (46 %.2f, 47 %.2f, 49 %.2f, 52 %.2f)\n", heaviest, g_heavyMs[46], g_heavyMs[47],
              g_heavyMs[49], g_heavyMs[52]);
  std::printf("effects_heavy_ms id77 %.2f summon %.2f\n", g_heavyMs[77], g_heavyMs[heaviest]);
  return 0;
}
