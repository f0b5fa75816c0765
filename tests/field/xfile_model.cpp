// The animated X-file model: material records with vertex lists and centres, the hierarchy
// order of its walks, immediate and depth-sorted draws by blend and layer mask, the layer
// words, and a model without files.
#include "field/xfile_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/mesh.h"
#include "device/object.h"
#include "map_fixture.h"

namespace {

// Layers and blends given at load: material i gets blend kBlends[i] and layer kLayers[i].
struct LoadPlan {
  std::vector<uint32_t> blends, layers;
  XFileMaterialCallback draw = nullptr;
};

int32_t Plan(D3DXFRAME*, D3DMesh*, CXFileMaterial* m, void* user) {
  const LoadPlan* plan = static_cast<const LoadPlan*>(user);
  if (m->index < plan->blends.size()) m->blend = plan->blends[m->index];
  if (m->index < plan->layers.size()) m->layer = plan->layers[m->index];
  m->draw = plan->draw;
  return 0;
}

std::vector<std::string> g_drawn;

// Records "container:material" and answers that the material is drawn.
int32_t Record(D3DXFRAME*, D3DMesh* c, CXFileMaterial* m, void*) {
  g_drawn.push_back(std::string(c->Name ? c->Name : "?") + ":" + std::to_string(m->index));
  return 1;
}

int32_t DefaultDraw(D3DXFRAME*, D3DMesh*, CXFileMaterial*, void*) { return 0; }

class XFileModelTest : public MapFixture {
 protected:
  void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    const D3DXVECTOR3 up(0, 1, 0);
    g_D3DApplication->SetCamera(&eye, &at, &up);
    g_D3DApplication->SetProjection(0.8f, 4.0f / 3.0f, 1.0f, 1000.0f);
  }
};

// Four upright squares facing the camera at depths 10, 30, 20 and 20.
const char kDepths[] =
    "frame Root\n"
    "mesh Quads Root\n"
    "material Near 1 1 1 1\n"
    "material Far 1 1 1 1\n"
    "material MidLeft 1 1 1 1\n"
    "material MidRight 1 1 1 1\n"
    "wall Near -1 10 1 10 -1 1 uv 1\n"
    "wall Far -1 30 1 30 -1 1 uv 1\n"
    "wall MidLeft -3 20 -1 20 -1 1 uv 1\n"
    "wall MidRight 1 20 3 20 -1 1 uv 1\n";

TEST_F(XFileModelTest, RecordsCarryTheVertexListsAndCentresOfTheirMaterials) {
  WriteModel("depths", kDepths);
  CXFileModel model;
  LoadPlan plan;
  ASSERT_EQ(model.Load(MapPath("depths").c_str(), nullptr, Plan, &plan), S_OK);
  ASSERT_EQ(model.GetFileCount(), 1);
  D3DMesh* c = static_cast<D3DMesh*>(model.GetFile(0)->m_pRootFrame->pMeshContainer);
  ASSERT_NE(c, nullptr);
  const CXFileMaterial* records = static_cast<const CXFileMaterial*>(c->m_pUserData);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(c->NumMaterials, 4u);
  ASSERT_NE(c->m_ppTextures2, nullptr);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].index, i);
    ASSERT_EQ(records[i].vertices.Count(), 4u);  // each square has its own four corners
    for (uint32_t k = 1; k < 4; ++k) EXPECT_LT(records[i].vertices[k - 1], records[i].vertices[k]);
  }
  EXPECT_EQ(records[0].centre, D3DXVECTOR3(0, 0, 10));
  EXPECT_EQ(records[1].centre, D3DXVECTOR3(0, 0, 30));
  EXPECT_EQ(records[2].centre, D3DXVECTOR3(-2, 0, 20));
}

TEST_F(XFileModelTest, SortedDrawsGoFarToNearKeepingCollectionOrderForEqualDepths) {
  WriteModel("depths", kDepths);
  CXFileModel model;
  LoadPlan plan{{1, 1, 1, 1}, {0, 0, 0, 0}, Record};
  ASSERT_EQ(model.Load(MapPath("depths").c_str(), nullptr, Plan, &plan), S_OK);
  Look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
  g_drawn.clear();
  EXPECT_EQ(model.DrawMaterialsSorted(1, 1, 1, nullptr), S_OK);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"Quads:1", "Quads:2", "Quads:3", "Quads:0"}));
  g_drawn.clear();
  model.DrawMaterialsSorted(0, 1, 1, nullptr);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"Quads:0", "Quads:3", "Quads:2", "Quads:1"}));
  // Seen from behind, the order turns round.
  Look(D3DXVECTOR3(0, 0, 40), D3DXVECTOR3(0, 0, 0));
  g_drawn.clear();
  model.DrawMaterialsSorted(1, 1, 1, nullptr);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"Quads:0", "Quads:2", "Quads:3", "Quads:1"}));
}

TEST_F(XFileModelTest, PassesSelectByBlendAndLayerBitAndKeepTheLayerWords) {
  WriteModel("depths", kDepths);
  CXFileModel model;
  LoadPlan plan{{0, 0, 6, 0}, {3, 16, 2, 25}, Record};
  ASSERT_EQ(model.Load(MapPath("depths").c_str(), nullptr, Plan, &plan), S_OK);
  Look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(model.GetMaxLayer(0), 3u);   // layers 16 and 25 do not count
  EXPECT_EQ(model.GetMaxLayer(6), 2u);
  EXPECT_EQ(model.GetMaxLayer(1), 32u);
  EXPECT_EQ(model.GetMaxLayer(9), 32u);
  struct Case {
    uint32_t blend, mask;
    std::vector<std::string> drawn;
  } cases[] = {
      {0, 0x1F00FFFF, {"Quads:0", "Quads:3"}},
      {0, 1u << 16, {"Quads:1"}},
      {0, 0xFFFF, {"Quads:0"}},
      {6, 1u << 2, {"Quads:2"}},
      {6, 1u << 3, {}},
      {3, 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    g_drawn.clear();
    EXPECT_EQ(model.DrawMaterials(c.blend, c.mask, nullptr), S_OK);
    EXPECT_EQ(g_drawn, c.drawn) << c.blend << " " << std::hex << c.mask;
  }
  model.Clear();
  EXPECT_EQ(model.GetFileCount(), 0);
  for (uint32_t b = 0; b < 7; ++b) EXPECT_EQ(model.GetMaxLayer(b), 32u);
}

// Frames A (mesh a) with child B (mesh b), then the top-level sibling C (mesh c): a frame's
// containers, then its sibling's subtree, then its child's subtree.
TEST_F(XFileModelTest, WalksVisitContainersSiblingSubtreesThenChildSubtrees) {
  WriteModel("tree",
             "frame A\nframe B A\nframe C\n"
             "mesh a A\nmaterial M 1 1 1 1\nrect M 0 0 1 1 0\n"
             "mesh b B\nmaterial M 1 1 1 1\nmaterial N 1 1 1 1\nrect M 0 0 1 1 0\nrect N 2 0 3 1 0\n"
             "mesh c C\nmaterial M 1 1 1 1\nrect M 0 0 1 1 0\n");
  CXFileModel model;
  LoadPlan plan;
  ASSERT_EQ(model.Load(MapPath("tree").c_str(), nullptr, Plan, &plan), S_OK);
  g_drawn.clear();
  EXPECT_EQ(model.ForEachMeshContainer(Record, nullptr), 1u);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"a:0", "c:0", "b:0", "b:1"}));
  // A visit answering 0 ends the walk.
  static int left;
  left = 2;
  EXPECT_EQ(model.ForEachMeshContainer(
                [](D3DXFRAME*, D3DMesh*, CXFileMaterial*, void*) -> int32_t { return --left > 0 ? 1 : 0; }, nullptr),
            0u);
  EXPECT_EQ(left, 0);
}

// A file (or frame) without a mesh container neither ends the visit nor changes its answer: the
// answer is the last callback's, 1 only when no material exists at all.
TEST_F(XFileModelTest, TheVisitPassesOverFilesWithoutMeshContainers) {
  WriteModel("bare", "frame Empty\nframe Child Empty\n");
  WriteModel("one", "frame R\nmesh q R\nmaterial M 1 1 1 1\nmaterial N 1 1 1 1\nrect M 0 0 1 1 0\nrect N 2 0 3 1 0\n");
  CXFileModel model;
  LoadPlan plan;
  ASSERT_EQ(model.Load(MapPath("bare").c_str(), nullptr, Plan, &plan), S_OK);
  g_drawn.clear();
  EXPECT_EQ(model.ForEachMeshContainer(Record, nullptr), 1u);  // no material at all
  EXPECT_TRUE(g_drawn.empty());
  ASSERT_EQ(model.Load(MapPath("one").c_str(), nullptr, Plan, &plan), S_OK);
  ASSERT_EQ(model.Load(MapPath("bare").c_str(), nullptr, Plan, &plan), S_OK);
  ASSERT_EQ(model.GetFileCount(), 3);
  static std::vector<std::string> seen;
  seen.clear();
  EXPECT_EQ(model.ForEachMeshContainer(
                [](D3DXFRAME*, D3DMesh* c, CXFileMaterial* m, void*) -> int32_t {
                  seen.push_back(std::string(c->Name) + ":" + std::to_string(m->index));
                  return 7 + (int32_t)m->index;
                },
                nullptr),
            8u);  // the last material's answer, though a bare file follows
  EXPECT_EQ(seen, (std::vector<std::string>{"q:0", "q:1"}));
}

TEST_F(XFileModelTest, ARoutineAnsweringNonzeroReplacesTheDefaultDrawing) {
  WritePicture("red.png", 0xFFFF0000);
  WriteModel("red", "frame Root\nmesh Q Root\nmaterial Red 1 1 1 1 texture red.png\nwall Red -5 10 5 10 -5 5 uv 1\n");
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  for (bool replace : {true, false}) {
    CXFileModel model;
    LoadPlan plan{{0}, {0}, replace ? Record : DefaultDraw};
    ASSERT_EQ(model.Load(MapPath("red").c_str(), nullptr, Plan, &plan), S_OK);
    Look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    model.DrawMaterials(0, 1, nullptr);
    EXPECT_EQ(At(ReadBack(), 400, 300), replace ? 0xFF000000u : 0xFFFF0000u);
  }
}

TEST_F(XFileModelTest, AModelWithoutFiles) {
  CXFileModel model;
  EXPECT_EQ(model.DrawMaterials(0, 0xFFFFFFFF, nullptr), S_OK);
  EXPECT_EQ(model.DrawMaterialsSorted(1, 0, 0xFFFFFFFF, nullptr), S_OK);
  EXPECT_FALSE(model.HasAnimeSet(0));
  EXPECT_EQ(model.SetAnimeByIndex(0, 2.5, 0), E_FAIL);
  EXPECT_EQ(model.GetTime(), 2.5);
  EXPECT_EQ(model.AdvanceTime(0.5), S_OK);
  EXPECT_EQ(model.GetTime(), 3.0);
  EXPECT_EQ(model.Load(MapPath("missing").c_str(), nullptr, Plan, nullptr) < 0, true);
  EXPECT_EQ(model.GetFileCount(), 0);
}

}  // namespace
