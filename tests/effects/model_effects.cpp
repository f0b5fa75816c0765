// The model effects: the space ring's fades (the rules of their start, a fade of no time, a null
// ring) and its opacity through its vertex colours and, for a model without them, through its
// materials, seen on the screen; the ring with its stone stream; the stream keeping some forty
// stones in the air; rising stones, clipped ones and the ivy sprout along their paths.
#include <cmath>
#include <string>

#include "device/object.h"
#include "effect_fixture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/model_effects.h"
#include "support/game_folder.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
const D3DXVECTOR3 kRingAt(0.0f, 3.0f, 16.0f);

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

class ModelEffectTest : public EffectTest {
 protected:
  // The sum of the colour channels of the screen around the point (its 5 x 5 pixels) in a frame
  // of effects alone, drawn without an update.
  int Brightness(const D3DXVECTOR3& point) {
    EffectsFrame(0.0f);
    const CD3DXInfo* info = CD3DXInfo::Instance();
    D3DXVECTOR4 c;
    D3DXVec3Transform(&c, &point, &info->GetViewProjection());
    const int x = (int)((c.x / c.w + 1.0f) * info->GetHalfWidth()), y = (int)((1.0f - c.y / c.w) * info->GetHalfHeight());
    const std::vector<uint32_t> px = ReadBack();
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const uint32_t p = At(px, x + dx, y + dy);
        sum += Red(p) + Green(p) + Blue(p);
      }
    return sum;
  }
  // A point in the middle of the ring's band (radius 4.5 to 6, facing -z).
  static D3DXVECTOR3 OnTheBand() { return kRingAt + D3DXVECTOR3(0.0f, -5.25f, 0.0f); }

  // The diffuse alphas of the first mesh below the model's root, and its materials' alphas.
  static std::vector<uint8_t> VertexAlphas(D3DObject* model) {
    std::vector<uint8_t> out;
    D3DXMESHCONTAINER* c = FirstMesh(model->m_pRootFrame);
    if (!c || !(c->MeshData.pMesh->GetFVF() & D3DFVF_DIFFUSE)) return out;
    ID3DXMesh* mesh = c->MeshData.pMesh;
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, &data))) return out;
    const UINT offset = D3DXGetFVFVertexSize(mesh->GetFVF() & 0x403E);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
      out.push_back(static_cast<uint8_t*>(data)[i * mesh->GetNumBytesPerVertex() + offset + 3]);
    mesh->UnlockVertexBuffer();
    return out;
  }
  static std::vector<float> MaterialAlphas(D3DObject* model) {
    std::vector<float> out;
    if (D3DXMESHCONTAINER* c = FirstMesh(model->m_pRootFrame))
      for (DWORD m = 0; m < c->NumMaterials; ++m) out.push_back(c->pMaterials[m].MatD3D.Diffuse.a);
    return out;
  }
  static D3DXMESHCONTAINER* FirstMesh(D3DXFRAME* frame) {
    for (; frame; frame = frame->pFrameSibling) {
      if (frame->pMeshContainer) return frame->pMeshContainer;
      if (D3DXMESHCONTAINER* c = FirstMesh(frame->pFrameFirstChild)) return c;
    }
    return nullptr;
  }
};

TEST_F(ModelEffectTest, FadesStartFromWhereTheLastCompletedFadeEnded) {
  EXPECT_FALSE(CSpaceRing::FadeTo(nullptr, 0.5f, 1.0f));
  CSpaceRing* ring = new CSpaceRing(kRingAt);
  ASSERT_NE(ring->m_pModel, nullptr);
  EXPECT_EQ(ring->m_Layer, kEffectLayerOverlay);
  // A fade of no time never runs.
  EXPECT_TRUE(CSpaceRing::FadeTo(ring, 0.2f, 0.0f));
  EXPECT_TRUE(ring->Update(0.5f));
  EXPECT_EQ(ring->m_Brightness, 1.0f);
  // Half-way through a fade to 0.5 the ring stands at 0.75...
  EXPECT_TRUE(CSpaceRing::FadeTo(ring, 0.5f, 1.0f));
  ring->Update(0.25f);
  ring->Update(0.25f);
  EXPECT_FLOAT_EQ(ring->m_Brightness, 0.75f);
  // ...and a second fade, to 0 over 0.5 s, starts again from 1.0, not from 0.75.
  EXPECT_TRUE(CSpaceRing::FadeTo(ring, 0.0f, 0.5f));
  EXPECT_EQ(ring->m_FadeElapsed, 0.0f);
  ring->Update(0.25f);
  EXPECT_FLOAT_EQ(ring->m_Brightness, 0.5f);
  // Completed, it holds its target, which the next fade starts from.
  ring->Update(0.3f);
  EXPECT_EQ(ring->m_Brightness, 0.0f);
  EXPECT_EQ(ring->m_FadeTime, 0.0f);
  EXPECT_EQ(ring->m_FadeStart, 0.0f);
  CSpaceRing::FadeTo(ring, 1.0f, 1.0f);
  ring->Update(0.25f);
  EXPECT_FLOAT_EQ(ring->m_Brightness, 0.25f);
}

TEST_F(ModelEffectTest, TheRingFadesThroughItsVertexColours) {
  CSpaceRing* ring = new CSpaceRing(kRingAt);
  ASSERT_NE(ring->m_pModel, nullptr);
  EffectsFrame(kStep);
  const int full = Brightness(OnTheBand());
  EXPECT_GT(full, 25 * 3 * 60);
  const std::vector<uint8_t> before = VertexAlphas(ring->m_pModel);
  ASSERT_FALSE(before.empty());
  const std::vector<float> materials = MaterialAlphas(ring->m_pModel);

  CSpaceRing::FadeTo(ring, 0.25f, 0.5f);
  for (int i = 0; i < 40; ++i) EffectsFrame(kStep);
  EXPECT_EQ(ring->m_Brightness, 0.25f);
  // Every vertex takes the alpha 0.25 x 255, truncated; the materials stay as they were.
  for (uint8_t a : VertexAlphas(ring->m_pModel)) EXPECT_EQ(a, 63);
  EXPECT_EQ(MaterialAlphas(ring->m_pModel), materials);
  // Drawn additively, the band now adds about a quarter of its light.
  const int faded = Brightness(OnTheBand());
  EXPECT_GT(faded, full / 8);
  EXPECT_LT(faded, full * 3 / 8);
}

TEST_F(ModelEffectTest, ARingWithoutVertexColoursFadesThroughItsMaterials) {
  // The ring's file replaced by a model of materials only (a stone).
  GameFolder* files = stage_->Files();
  const std::string ringFile = files->Read("mesh/obj/last_space_onlyRing.x");
  files->Write("mesh/obj/last_space_onlyRing.x", files->Read("mesh/obj/space_stone01.x"));
  CSpaceRing* ring = new CSpaceRing(kRingAt);
  const bool loaded = ring->m_pModel != nullptr;
  if (loaded) {
    EXPECT_TRUE(VertexAlphas(ring->m_pModel).empty());
    EffectsFrame(kStep);
    const int full = Brightness(kRingAt);
    EXPECT_GT(full, 25 * 3 * 20);
    CSpaceRing::FadeTo(ring, 0.5f, 0.25f);
    for (int i = 0; i < 20; ++i) EffectsFrame(kStep);
    for (float a : MaterialAlphas(ring->m_pModel)) EXPECT_EQ(a, 0.5f);
    const int faded = Brightness(kRingAt);
    EXPECT_GT(faded, full / 4);
    EXPECT_LT(faded, full * 3 / 4);
  }
  ResetEffectTasks();
  files->Write("mesh/obj/last_space_onlyRing.x", ringFile);
  ASSERT_TRUE(loaded);
}

TEST_F(ModelEffectTest, ARingWithoutItsModelEndsAtItsFirstUpdate) {
  GameFolder* files = stage_->Files();
  const std::string ringFile = files->Read("mesh/obj/last_space_onlyRing.x");
  files->Write("mesh/obj/last_space_onlyRing.x", std::string("xof 0303txt 0032\nnot a mesh"));
  ForgetFailedEffectLoads();
  CSpaceRing* ring = new CSpaceRing(kRingAt);
  EXPECT_EQ(ring->m_pModel, nullptr);
  EXPECT_TRUE(CSpaceRing::FadeTo(ring, 0.5f, 1.0f));
  EffectsFrame(kStep);
  EXPECT_FALSE(HasEffectTasks());
  files->Write("mesh/obj/last_space_onlyRing.x", ringFile);
  ForgetFailedEffectLoads();
}

TEST_F(ModelEffectTest, TheRingComesWithItsStreamOfStones) {
  const D3DXVECTOR3 at(0.0f, 20.0f, 100.0f), direction(0.0f, 0.0f, 1.0f);
  EXPECT_EQ(CreateSpaceRingEffect(nullptr, &direction), nullptr);
  CSpaceRing* ring = CreateSpaceRingEffect(&at, &direction);
  ASSERT_NE(ring, nullptr);
  ASSERT_NE(ring->m_pModel, nullptr);
  EXPECT_EQ(ring->m_pModel->m_Position, at);
  EXPECT_EQ(ring->m_Brightness, 1.0f);
  auto emitters = TasksOf<CSpaceStoneEmitter>();
  ASSERT_EQ(emitters.size(), 1u);
  EXPECT_EQ(emitters[0]->m_Centre, D3DXVECTOR3(0.0f, 20.0f, 460.0f));
  EXPECT_EQ(emitters[0]->m_Radius, 240.0f);
  EXPECT_EQ(emitters[0]->m_Duration, 0.0f);
  EXPECT_EQ(emitters[0]->m_Models.Models().size(), 2u);
  // The ring turns: its animation runs.
  const D3DXMATRIX before = static_cast<D3DObjectFrame*>(ring->m_pModel->m_pRootFrame->pFrameFirstChild)->TransformationMatrix;
  for (int i = 0; i < 30; ++i) EffectsFrame(kStep);
  const D3DXMATRIX after = static_cast<D3DObjectFrame*>(ring->m_pModel->m_pRootFrame->pFrameFirstChild)->TransformationMatrix;
  EXPECT_NE(before._11, after._11);
}

TEST_F(ModelEffectTest, TheStreamKeepsSomeFortyStonesInTheAir) {
  const D3DXVECTOR3 centre(0.0f, 0.0f, 400.0f);
  CSpaceStoneEmitter* emitter = CreateSpaceStoneEmitter(0.0f, &centre, 240.0f);
  ASSERT_NE(emitter, nullptr);
  // Updates alone, at 1/15 s, for 40 s: 2.5 stones a second living 15 s on the average.
  const float step = 1.0f / 15.0f;
  for (int i = 0; i < 40 * 15; ++i) {
    SetEffectFrameTime(step);
    UpdateEffectTasks();
  }
  const auto stones = TasksOf<CRisingStone>();
  EXPECT_GE(stones.size(), 32u);
  EXPECT_LE(stones.size(), 44u);
  for (CRisingStone* s : stones) {
    ASSERT_NE(s->m_pModel, nullptr);
    EXPECT_GE(s->m_Lifetime, 12.0f);
    EXPECT_LE(s->m_Lifetime, 18.0f);
    EXPECT_FLOAT_EQ(s->m_Start.y, -360.0f);
    EXPECT_LE(std::hypot(s->m_Start.x - centre.x, s->m_Start.z - centre.z), 240.0f + 1e-3f);
    EXPECT_EQ(s->m_Rise, 600.0f);
    EXPECT_EQ(s->m_Scale.x, s->m_Scale.z);
    EXPECT_GE(s->m_Scale.x, 0.6f);
    EXPECT_LE(s->m_Scale.x, 1.8f);
    EXPECT_LE(std::fabs(s->m_Spin), 6.0f * 3.14159266f);
  }
  // The stream itself keeps running, and with it both stone models.
  EXPECT_EQ(TasksOf<CSpaceStoneEmitter>().size(), 1u);
  EXPECT_NE(D3D_FindObject("space_stone01"), nullptr);
  EXPECT_NE(D3D_FindObject("space_stone02"), nullptr);
}

TEST_F(ModelEffectTest, ARisingStoneHasRisenAQuarterAtHalfItsLife) {
  const D3DXVECTOR3 scale(1.0f, 1.0f, 1.0f), start(2.0f, -4.0f, 6.0f);
  CRisingStone* stone = new CRisingStone("space_stone02", 15.0f, &scale, &start, 8.0f, 3.0f);
  ASSERT_NE(stone->m_pModel, nullptr);
  stone->m_Elapsed = 7.5f;
  EXPECT_TRUE(stone->Update(0.0f));
  EXPECT_FLOAT_EQ(stone->m_Position.y, -2.0f);
  EXPECT_EQ(stone->m_Position.x, 2.0f);
  EXPECT_FLOAT_EQ(stone->m_Angle, stone->m_StartAngle + 1.5f);
  stone->m_Elapsed = 15.0f;
  EXPECT_FALSE(stone->Update(0.0f));
  delete stone;
  // A stone without its model ends at once.
  CRisingStone* missing = new CRisingStone("no_such_stone", 15.0f, &scale, &start, 8.0f, 3.0f);
  EXPECT_EQ(missing->m_pModel, nullptr);
  EXPECT_FALSE(missing->Update(0.0f));
  delete missing;
}

TEST_F(ModelEffectTest, AClippedStoneShowsNothingBelowItsGround) {
  const D3DXVECTOR3 scale(0.5f, 0.5f, 0.5f), start(0.0f, 1.0f, 4.0f);
  // The lit pixels of the frame, and how many of them lie left of the screen's middle column
  // (the stone stands on x = 0, straight ahead of the camera).
  auto drawn = [&](const D3DXPLANE* ground, int* left) {
    ResetEffectTasks();
    CRisingStone* stone = ground ? new CRisingStoneClipped("space_stone01", 15.0f, &scale, &start, 0.0f, 0.0f, ground)
                                 : new CRisingStone("space_stone01", 15.0f, &scale, &start, 0.0f, 0.0f);
    EXPECT_NE(stone->m_pModel, nullptr);
    stone->m_StartAngle = 0.5f;  // the same turn for every draw
    EffectsFrame(kStep);
    int lit = 0;
    *left = 0;
    const std::vector<uint32_t> px = ReadBack();
    for (size_t i = 0; i < px.size(); ++i)
      if ((px[i] & 0xFFFFFFu) != 0) {
        ++lit;
        if ((int)(i % EffectStage::kWidth) < EffectStage::kWidth / 2 - 2) ++*left;
      }
    return lit;
  };
  const D3DXPLANE below(0.0f, 1.0f, 0.0f, 10.0f);  // keeps y >= -10: all of it
  const D3DXPLANE above(0.0f, 1.0f, 0.0f, -10.0f);  // keeps y >= 10: nothing
  const D3DXPLANE right(1.0f, 0.0f, 0.0f, 0.0f);    // keeps x >= 0: the right half
  int left = 0;
  const int whole = drawn(nullptr, &left);
  EXPECT_GT(whole, 500);
  EXPECT_GT(left, whole / 4);
  EXPECT_EQ(drawn(&below, &left), whole);
  EXPECT_EQ(drawn(&above, &left), 0);
  const int half = drawn(&right, &left);
  EXPECT_GT(half, whole / 4);
  EXPECT_LT(half, whole * 3 / 4);
  EXPECT_EQ(left, 0);
  // The clip plane is off again for what the scene draws next.
  DWORD enabled = 1;
  dev_->GetRenderState(D3DRS_CLIPPLANEENABLE, &enabled);
  EXPECT_EQ(enabled, 0u);
}

TEST_F(ModelEffectTest, TheIvySproutsRisesAndSinksBack) {
  const D3DXVECTOR3 scale(1.0f, 2.0f, 1.0f), start(0.0f, 0.0f, 4.0f);
  CIvySprout* ivy = new CIvySprout(2.0f, &scale, &start, 0.5f, 1.0f);
  ASSERT_NE(ivy->m_pModel, nullptr);
  EXPECT_EQ(D3D_FindObject("EF_Ivy"), ivy->m_pModel);
  EXPECT_FLOAT_EQ(ivy->m_Rise, 14.5f);
  EXPECT_GE(ivy->m_Squash, 0.3f);
  EXPECT_LE(ivy->m_Squash, 0.7f);
  EXPECT_EQ(ivy->m_Ground, D3DXPLANE(0.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_EQ(ivy->m_pModel->m_Scale, D3DXVECTOR3(1.0f, 0.0f, 1.0f));
  // At the middle of its life it stands highest at full height, turned by the whole spin.
  ivy->m_Elapsed = 1.0f;
  EXPECT_TRUE(ivy->Update(0.0f));
  EXPECT_FLOAT_EQ(ivy->m_Position.y, 14.5f);
  EXPECT_FLOAT_EQ(ivy->m_HeightFactor, 1.0f);
  EXPECT_FLOAT_EQ(ivy->m_Angle, ivy->m_StartAngle + 1.0f);
  // A quarter of its life in: sin(pi/4) of the way.
  ivy->m_Elapsed = 0.5f;
  ivy->Update(0.0f);
  EXPECT_NEAR(ivy->m_Position.y, 14.5f * 0.7071068f, 1e-4f);
  EXPECT_NEAR(ivy->m_HeightFactor, 1.0f - ivy->m_Squash + 0.7071068f * ivy->m_Squash, 1e-6f);
  // It draws, clipped at its ground, and ends with its life.
  ivy->m_Elapsed = 0.0f;
  int frames = 0;
  while (HasEffectTasks() && frames < 200) EffectsFrame(kStep), ++frames;
  EXPECT_GE(frames, 120);
  EXPECT_LE(frames, 122);
}

}  // namespace
