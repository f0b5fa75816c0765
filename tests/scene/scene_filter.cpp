// The texture filters of the scene's drawing passes, in a program of their own so that the
// remembered filter results start as they do in a fresh run: the first picture fills the
// sampler table from the settings whatever they are (all bits set included), and a change of
// a setting's result refreshes it.
#include <gtest/gtest.h>

#include "engine/system_base.h"
#include "scene/scene_base.h"
#include "scene_fixture.h"

namespace {

struct Filters {
  DWORD min0, min1, mag0, mag1, aniso0, aniso1;
  bool operator==(const Filters& o) const {
    return min0 == o.min0 && min1 == o.min1 && mag0 == o.mag0 && mag1 == o.mag1 && aniso0 == o.aniso0 &&
           aniso1 == o.aniso1;
  }
};

// Reads the sampler states the opaque pass runs under.
class FilterProbe : public SYSTEM_BASE {
 public:
  bool OnUpdate(const FRAMETIME&) override { return true; }
  bool OnDraw(int, bool) override {
    IDirect3DDevice9* dev = D3D_GetDevice();
    auto get = [&](DWORD s, D3DSAMPLERSTATETYPE t) {
      DWORD v = 0;
      dev->GetSamplerState(s, t, &v);
      return v;
    };
    seen = Filters{get(0, D3DSAMP_MINFILTER),     get(1, D3DSAMP_MINFILTER),     get(0, D3DSAMP_MAGFILTER),
                   get(1, D3DSAMP_MAGFILTER),     get(0, D3DSAMP_MAXANISOTROPY), get(1, D3DSAMP_MAXANISOTROPY)};
    ++draws;
    return true;
  }
  Filters seen{};
  int draws = 0;
};

class SceneFilterTest : public DeviceFixture {};

}  // namespace

TEST_F(SceneFilterTest, TheFirstPictureFillsTheFiltersWhateverTheSettings) {
  CAMERA camera{CAMERA_PARAMS{0.0f, 0.0f, 10.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0)}, g_CameraDefaults};
  SCENE_BASE* scene = new SCENE_BASE(&camera);
  FilterProbe probe;
  scene->ConnectOpaque(&probe, 0);
  const DWORD A = D3DTEXF_ANISOTROPIC, L = D3DTEXF_LINEAR, P = D3DTEXF_POINT;
  struct Case {
    uint32_t min, mag;
    Filters expected;
  } cases[] = {
      // All bits set: anisotropic, the anisotropy held at the top bit of the word.
      {0xFFFFFFFFu, 0xFFFFFFFFu, {A, A, A, A, 0x80000000u, 0x80000000u}},
      {0, 1, {P, P, L, L, 1, 1}},
      {3, 1, {A, A, L, L, 4, 4}},
      {1, 2, {L, L, A, A, 2, 2}},
      {0xFFFFFFFFu, 0, {A, A, P, P, 0x80000000u, 0x80000000u}},
  };
  for (const Case& c : cases) {
    g_Main.TextureFilterMin = c.min;
    g_Main.TextureFilterMag = c.mag;
    const int before = probe.draws;
    ASSERT_TRUE(scene->DrawPasses(0, false));
    ASSERT_EQ(probe.draws, before + 1);
    EXPECT_TRUE(probe.seen == c.expected) << std::hex << c.min << " " << c.mag << ": " << probe.seen.min0 << " "
                                          << probe.seen.mag0 << " " << probe.seen.aniso0;
  }
  scene->Release();
}
