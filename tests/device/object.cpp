// D3DObject and D3DMesh on the headless device: loading and naming, the transform record,
// skinning at chosen animation times, track switches and cross-fades, animation events,
// render modes, a lit textured mesh read back, the resource report, and damaged files.
#include "device/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "device/resource_report.h"
#include "device/texture.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/game_folder.h"
#include "support/image_builder.h"
#include "support/xfile_fixtures.h"

namespace {

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::vector<uint8_t> Png(uint32_t argb) { return BuildPng(2, 2, std::vector<uint32_t>(4, argb), PngKind::kRgb); }

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    D3D_SetTextureDivisor(1);
  }
  void StartDevice() {
    ASSERT_TRUE(D3D_CreateApplication());
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44), S_OK);
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    D3D_DestroyAllObjects();
    if (g_D3DApplication) {
      D3D_DestroyAll();
      g_D3DApplication = nullptr;
    }
    delete folder_;
  }
  // Writes an X file (and its textures) below mesh\obj and answers its game path.
  std::string Put(const std::string& name, const std::string& text) {
    folder_->Write("mesh/obj/" + name, text);
    return folder_->Game("mesh\\obj\\" + name);
  }
  D3DObject* Make(const std::string& name, const std::string& text) {
    D3DObject* o = nullptr;
    EXPECT_EQ(D3D_CreateObject(Put(name, text).c_str(), &o, D3DXMESH_MANAGED), S_OK);
    return o;
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> px(64 * 64);
    UINT w = 64, h = 64;
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    return px;
  }
  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
};

TEST_F(ObjectTest, NamedByItsFileAndFoundIgnoringCase) {
  StartDevice();
  folder_->Write("mesh/obj/skin.png", Png(0xFFFFFFFF));
  D3DObject* o = Make("tree01.x", kSkinnedX);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->GetName(nullptr), "tree01.x");
  EXPECT_EQ(D3D_FindObject("TREE01.X"), o);
  EXPECT_EQ(o->m_RefCount, 1u);  // finding adds no reference
  EXPECT_EQ(D3D_FindObject("tree02.x"), nullptr);
  // The file's own names: frames found ignoring case, first in frame, sibling, child order.
  EXPECT_STREQ(o->FindFrame("bone1")->Name, "Bone1");
  EXPECT_EQ(o->FindFrame("nothing"), nullptr);
  // The container took the texture from beside the X file.
  D3DMesh* body = static_cast<D3DMesh*>(o->m_pRootFrame->pMeshContainer);
  ASSERT_NE(body->m_ppTextures[0], nullptr);
  EXPECT_EQ(body->pMaterials[0].pTextureFilename, nullptr);
  EXPECT_EQ(body->pMaterials[0].MatD3D.Ambient.g, 0.6f);
  o->Release();
  EXPECT_TRUE(g_D3DObjectList.empty());
  EXPECT_TRUE(g_D3DMeshList.empty());
}

TEST_F(ObjectTest, MissingTextureLeavesNoTextureBehind) {
  StartDevice();
  // No "skin.png" beside the file: the material goes without, and once the object is gone no
  // texture of the failed load stays alive.
  D3DObject* o = Make("bare.x", kSkinnedX);
  ASSERT_NE(o, nullptr);
  D3DMesh* body = static_cast<D3DMesh*>(o->m_pRootFrame->pMeshContainer);
  EXPECT_EQ(body->m_ppTextures[0], nullptr);
  o->Release();
  EXPECT_TRUE(g_D3DTextureList.empty());
}

TEST_F(ObjectTest, MissingFileIsHandedOutEmptyAndDoesNothing) {
  StartDevice();
  D3DObject* o = nullptr;
  EXPECT_EQ(D3D_CreateObject(folder_->Game("mesh\\obj\\none.x").c_str(), &o, D3DXMESH_MANAGED), E_FAIL);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->m_pRootFrame, nullptr);
  EXPECT_EQ(o->Advance(0.1), S_OK);
  EXPECT_EQ(o->Render(0), S_OK);
  EXPECT_NE(folder_->Log().find("D3DObject::Load: E_FAIL"), std::string::npos);
  o->Release();
}

TEST_F(ObjectTest, TransformRecordAndOwnTransformMakeTheWorldMatrix) {
  D3DObject* o = Make("t.x", kSkinnedX);  // no device: meshes in memory
  // Base = scale 2 then a quarter turn about Y (single-precision pi / 180).
  EXPECT_NEAR(o->m_BaseMatrix._13, -2.0f, 1e-6f);
  EXPECT_NEAR(o->m_BaseMatrix._31, 2.0f, 1e-6f);
  EXPECT_NEAR(o->m_BaseMatrix._11, 0.0f, 1e-6f);
  EXPECT_EQ(o->m_BaseMatrix._22, 2.0f);
  // Untouched, the world stays identity.
  o->Advance(0);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&o->m_World));
  // Two positions before one advance: one rebuild with the last; scale 3 after the base 2.
  D3DXVECTOR3 first(1, 2, 3);
  o->SetPosition(&first);
  o->SetPositionXYZ(4, 5, 6);
  o->SetScale(3, 3, 3);
  o->Advance(0);
  EXPECT_EQ(o->m_World._41, 4.0f);
  EXPECT_EQ(o->m_World._43, 6.0f);
  EXPECT_NEAR(o->m_World._22, 6.0f, 1e-5f);
  EXPECT_NEAR(o->m_World._13, -6.0f, 1e-5f);
  EXPECT_EQ(o->m_Flags & D3DOBJECT_FLAG_WORLD_DIRTY, 0u);
  // A world matrix written directly stays while the object's transform is untouched.
  o->m_World._42 = 100;
  o->Advance(0);
  EXPECT_EQ(static_cast<D3DObjectFrame*>(o->m_pRootFrame)->CombinedTransformationMatrix._42, 100.0f);
  o->Release();
}

TEST_F(ObjectTest, SkinnedVerticesAtAChosenTime) {
  StartDevice();
  D3DObject* o = Make("s.x", kSkinnedX);
  EXPECT_EQ(o->m_AnimSetCount, 2u);
  EXPECT_EQ(o->FindAnimationSet("WAVE"), 0);
  EXPECT_EQ(o->FindAnimationSet("slide"), 1);
  ASSERT_EQ(o->SetAnimation("wave", 0.0), S_OK);
  o->Advance(0.5);  // tick 15 of 30: Bone1 turned 45 degrees about Z
  D3DObjectFrame* root = o->m_pRootFrame;
  D3DMesh* body = static_cast<D3DMesh*>(root->pMeshContainer);
  ASSERT_EQ(o->UpdateMeshContainer(root, body), S_OK);
  ASSERT_GE(o->m_BoneMatrixCount, 2u);
  EXPECT_EQ((uintptr_t)o->m_pBoneMatrices % 16, 0u);
  // Bone 1: offset (0,-1,0), turn, back up by (0,1,0).
  const D3DXMATRIX& b1 = o->m_pBoneMatrices[1];
  EXPECT_NEAR(b1._11, 0.70710678f, 1e-6f);
  EXPECT_NEAR(b1._21, -0.70710678f, 1e-6f);
  EXPECT_NEAR(b1._41, 0.70710678f, 1e-6f);
  EXPECT_NEAR(b1._42, 1.0f - 0.70710678f, 1e-6f);
  float* v = nullptr;
  ASSERT_EQ(body->MeshData.pMesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v), S_OK);
  UINT stride = body->MeshData.pMesh->GetNumBytesPerVertex() / 4;
  EXPECT_NEAR(v[1 * stride + 1], 1.0f, 1e-6f);           // half on each bone: still (0, 1, 0)
  EXPECT_NEAR(v[2 * stride + 0], -0.70710678f, 1e-6f);   // (0, 2, 0) turned about (0, 1, 0)
  EXPECT_NEAR(v[2 * stride + 1], 1.70710678f, 1e-6f);
  EXPECT_NEAR(v[3 * stride + 0], 0.0f, 1e-6f);           // (1, 2, 0)
  EXPECT_NEAR(v[3 * stride + 1], 2.41421356f, 1e-6f);
  body->MeshData.pMesh->UnlockVertexBuffer();
  // The source mesh is untouched.
  body->m_pSourceMesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v);
  EXPECT_EQ(v[2 * stride + 1], 2.0f);
  body->m_pSourceMesh->UnlockVertexBuffer();
  o->Release();
}

TEST_F(ObjectTest, MissingBoneFrameLeavesItsInfluenceOutAndEveryContainerIsLinked) {
  StartDevice();
  // Bone1's weights name a frame that does not exist; a second skinned mesh in the same frame.
  std::string text = Replace(kSkinnedX, "SkinWeights { \"Bone1\";", "SkinWeights { \"Ghost\";");
  size_t at = text.find(" Mesh Body {");
  size_t end = text.find("\n }\n}\nAnimationSet");
  end += 3;  // the mesh's own closing brace
  std::string second = Replace(text.substr(at, end - at), "Mesh Body", "Mesh Body2");
  text.insert(end, "\n" + second);
  D3DObject* o = Make("ghost.x", text);
  ASSERT_NE(o->m_pRootFrame, nullptr);
  EXPECT_NE(folder_->Log().find("D3DObject::LinkBones: D3DERR_NOTFOUND (Ghost)"), std::string::npos);
  D3DMesh* body = static_cast<D3DMesh*>(o->m_pRootFrame->pMeshContainer);
  ASSERT_NE(body->pNextMeshContainer, nullptr);
  D3DMesh* body2 = static_cast<D3DMesh*>(body->pNextMeshContainer);
  ASSERT_NE(body2->m_ppBoneMatrixPtrs, nullptr);
  EXPECT_NE(body2->m_ppBoneMatrixPtrs[0], nullptr);
  EXPECT_EQ(body->m_ppBoneMatrixPtrs[1], nullptr);
  o->Advance(0);
  ASSERT_EQ(o->UpdateMeshContainer(o->m_pRootFrame, body), S_OK);
  float* v = nullptr;
  body->MeshData.pMesh->LockVertexBuffer(D3DLOCK_READONLY, (void**)&v);
  UINT stride = body->MeshData.pMesh->GetNumBytesPerVertex() / 4;
  EXPECT_EQ(v[1 * stride + 1], 0.5f);  // only Bone0's half is left
  EXPECT_EQ(v[2 * stride + 1], 0.0f);  // only the missing bone: nothing
  body->MeshData.pMesh->UnlockVertexBuffer();
  EXPECT_EQ(o->Render(0), S_OK);
  o->Release();
}

TEST_F(ObjectTest, MeshLoadedByItself) {
  StartDevice();
  folder_->Write("mesh/obj/leaf.png", Png(0xFF00FF00));
  Put("quad.x", kQuadX);
  D3DMesh* m = nullptr;
  ASSERT_EQ(D3D_CreateMesh(folder_->Game("mesh\\obj\\quad.x").c_str(), &m, D3DXMESH_MANAGED), S_OK);
  EXPECT_STREQ(m->GetName(nullptr), "quad.x");
  EXPECT_EQ(m->NumMaterials, 2u);
  EXPECT_NE(m->m_ppTextures[0], nullptr);  // "C:\\art\\leaf.png" found beside the file
  EXPECT_EQ(m->m_ppTextures[1], nullptr);
  EXPECT_STREQ(m->GetTypeName(), "Mesh");
  dev_->BeginScene();
  EXPECT_EQ(m->Draw(0), S_OK);
  dev_->EndScene();
  D3DMesh* missing = nullptr;
  EXPECT_EQ(D3D_CreateMesh(folder_->Game("mesh\\obj\\none.x").c_str(), &missing, 0), E_FAIL);
  EXPECT_NE(folder_->Log().find("D3DMesh::Load: E_FAIL"), std::string::npos);
  missing->Release();
  m->Release();
}

TEST_F(ObjectTest, TracksAlternateAndCrossFadeSpeed) {
  D3DObject* o = Make("c.x", kSkinnedX);
  ASSERT_EQ(o->SetAnimation("wave", 0.0), S_OK);
  EXPECT_EQ(o->m_CurrentTrack, 1u);
  o->Advance(0.5);
  // "Slide" fades in over one second on track 0 while "wave" slows to a stop on track 1.
  ASSERT_EQ(o->SetAnimation(1, 1.0), S_OK);
  EXPECT_EQ(o->m_CurrentTrack, 0u);
  EXPECT_EQ(o->m_TrackActive[1], 0u);
  EXPECT_EQ(o->m_TrackActive[0], 1u);
  o->Advance(0.5);
  // wave: 0.5 s + the integral of speed 1 -> 0.5 over half a second = 0.875 s = 78.75 degrees.
  const D3DXMATRIX& b1 = o->FindFrame("Bone1")->TransformationMatrix;
  EXPECT_NEAR(b1._11, 0.19509032f, 1e-5f);
  EXPECT_NEAR(b1._12, 0.98078528f, 1e-5f);
  // Slide at 0.5 s of its 2 s: x = 0.5.
  EXPECT_NEAR(o->FindFrame("Bone0")->TransformationMatrix._41, 0.5f, 1e-6f);
  D3DXTRACK_DESC d;
  o->m_pAnimController->GetTrackDesc(1, &d);
  EXPECT_NEAR(d.Weight, 0.5f, 1e-6f);
  EXPECT_NEAR(d.Speed, 0.5f, 1e-6f);
  o->Advance(0.5);
  o->m_pAnimController->GetTrackDesc(1, &d);
  EXPECT_FALSE(d.Enable);  // the old track is switched off at the end of the fade
  EXPECT_EQ(o->SetAnimation("nothing", 0.0), E_FAIL);
  EXPECT_EQ(o->m_CurrentTrack, 0u);
  o->Release();
}

struct Recorded {
  std::string set;
  bool end;
  LONG type, value;
};

void Record(D3DObject*, const char* set, const D3DObjectEventData* e, void* user) {
  static_cast<std::vector<Recorded>*>(user)->push_back(
      Recorded{set, e == nullptr, e ? e->type : -1, e ? e->value : -1});
}

TEST_F(ObjectTest, EventsFireAtTheirTicksAndAPlayOnceSetEndsOnce) {
  // A third event: a sound (type 0) that cannot be made without a sound device goes to the
  // callback like any other.
  std::string text = Replace(kSkinnedX, "AnimationEvents { \"wave\"; 1; 2; 15,5,7, 30,6,0;; }",
                             "AnimationEvents { \"wave\"; 1; 3; 15,5,7, 20,0,3, 30,6,0;; }");
  D3DObject* o = Make("e.x", text);
  std::vector<Recorded> got;
  o->SetEventCallback(Record, &got);
  o->Advance(1.0);  // nothing is dispatched before the first SetAnimation
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(o->SetAnimation(0, 0.0), S_OK);
  o->Advance(0.45);
  EXPECT_TRUE(got.empty());
  o->Advance(0.1);  // past tick 15 (0.5 s)
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, 5);
  EXPECT_EQ(got[0].value, 7);
  EXPECT_EQ(got[0].set, "wave");
  o->Advance(0.3);  // past tick 20
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].type, 0);
  EXPECT_EQ(got[1].value, 3);
  o->Advance(0.1);  // 0.95 s: tick 30 is one second into the set
  EXPECT_EQ(got.size(), 2u);
  o->Advance(0.1);  // tick 30, then the end of the set
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2].type, 6);
  EXPECT_TRUE(got[3].end);
  EXPECT_EQ(o->m_TrackActive[1], 0u);
  o->Advance(3.0);
  EXPECT_EQ(got.size(), 4u);
  // "Slide" has no event table: it loops, and reports its end at every pass (2 s).
  ASSERT_EQ(o->SetAnimation("Slide", 0.0), S_OK);
  o->Advance(4.5);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[4].set, "Slide");
  EXPECT_TRUE(got[4].end);
  EXPECT_TRUE(got[5].end);
  o->Advance(1.3);  // 5.8 s
  // Switching away while "Slide" slows down past its third end: that end is not dispatched,
  // the new track's event is.
  ASSERT_EQ(o->SetAnimation("wave", 1.0), S_OK);
  o->Advance(0.6);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[6].set, "wave");
  EXPECT_EQ(got[6].type, 5);
  o->Release();
}

TEST_F(ObjectTest, WithoutEventRecordsOnlyTheFirstEndIsReported) {
  std::string text = Replace(kSkinnedX, "AnimationEvents { \"wave\"; 1; 2; 15,5,7, 30,6,0;; }", "");
  D3DObject* o = Make("n.x", text);
  std::vector<Recorded> got;
  o->SetEventCallback(Record, &got);
  o->SetAnimation("wave", 0.0);
  o->Advance(3.5);  // three passes of the looping set
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].end);
  o->SetAnimation("wave", 0.0);
  o->Advance(1.5);
  EXPECT_EQ(got.size(), 2u);
  o->Release();
}

// Three quads side by side, facing the camera, on three materials: "@glow.png" (red),
// "leaf.png" (green) and none (drawn white).
const char kModesX[] = R"(xof 0303txt 0032
Frame F {
 Mesh Three {
  12;
  -1;1;0.5;, -0.34;1;0.5;, -0.34;-1;0.5;, -1;-1;0.5;,
  -0.33;1;0.5;, 0.33;1;0.5;, 0.33;-1;0.5;, -0.33;-1;0.5;,
  0.34;1;0.5;, 1;1;0.5;, 1;-1;0.5;, 0.34;-1;0.5;;
  3; 4;0,1,2,3;, 4;4,5,6,7;, 4;8,9,10,11;;
  MeshMaterialList { 3; 3; 0,1,2;;
   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "@glow.png"; } }
   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "C:\\models\\leaf.png"; } }
   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
  }
  MeshTextureCoords { 12; 0;0;,1;0;,1;1;,0;1;, 0;0;,1;0;,1;1;,0;1;, 0;0;,1;0;,1;1;,0;1;; }
 }
}
)";

TEST_F(ObjectTest, RenderModesChooseMaterialsByTheTextureName) {
  StartDevice();
  folder_->Write("mesh/obj/@glow.png", Png(0xFFFF0000));
  folder_->Write("mesh/obj/leaf.png", Png(0xFF00FF00));
  D3DObject* o = Make("modes.x", kModesX);
  o->Advance(0);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  g_D3DApplication->SetTransform(D3DTS_VIEW, &id);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &id);
  D3DXMATRIX before;
  D3DXMatrixTranslation(&before, 7, 8, 9);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &before);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  struct Case {
    int mode;
    uint32_t left, middle, right;
  } cases[] = {
      {0, 0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF},
      {1, 0xFF000000, 0xFF00FF00, 0xFFFFFFFF},
      {2, 0xFFFF0000, 0xFF000000, 0xFF000000},
  };
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
    ASSERT_EQ(o->Render(c.mode), S_OK);
    dev_->EndScene();
    std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(px[32 * 64 + 8], c.left) << c.mode;
    EXPECT_EQ(px[32 * 64 + 32], c.middle) << c.mode;
    EXPECT_EQ(px[32 * 64 + 56], c.right) << c.mode;
  }
  // The world transform the object found is put back.
  D3DXMATRIX w;
  g_D3DApplication->GetTransform(D3DTS_WORLD, &w);
  EXPECT_EQ(w, before);
  o->Release();
}

// Three quads over one another, drawn without depth test: the root frame's (red), the child
// frame's (blue) and the top-level sibling frame's (green). A frame's containers come first,
// then its sibling's subtree, then its child's, so the child's quad ends on top.
TEST_F(ObjectTest, FramesDrawTheirContainersThenTheSiblingThenTheChild) {
  StartDevice();
  const char quad[] = R"( 4; -1;1;0.5;, 1;1;0.5;, 1;-1;0.5;, -1;-1;0.5;;
  1; 4;0,1,2,3;;
  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "%s.png"; } } }
)";
  auto mesh = [&](const char* name, const char* picture) {
    return std::string("Mesh ") + name + " {" + Replace(quad, "%s", picture) + "}\n";
  };
  const std::string text = "xof 0303txt 0032\nFrame Root {\n" + mesh("R", "red") + "Frame Child {\n" +
                           mesh("C", "blue") + "}\n}\nFrame Sib {\n" + mesh("S", "green") + "}\n";
  folder_->Write("mesh/obj/red.png", Png(0xFFFF0000));
  folder_->Write("mesh/obj/green.png", Png(0xFF00FF00));
  folder_->Write("mesh/obj/blue.png", Png(0xFF0000FF));
  D3DObject* o = Make("order.x", text);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->m_pRootFrame->pFrameSibling, nullptr);
  o->Advance(0);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  g_D3DApplication->SetTransform(D3DTS_VIEW, &id);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &id);
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  ASSERT_EQ(o->Render(0), S_OK);
  dev_->EndScene();
  EXPECT_EQ(Pixels()[32 * 64 + 32], 0xFF0000FFu);
  o->Release();
}

// Frame, object and animation-set names compare without case but by whole characters: two
// Shift-JIS names whose trail bytes differ only as ASCII capitals and small letters differ.
TEST_F(ObjectTest, ShiftJisNamesCompareByWholeCharacters) {
  StartDevice();
  const char text[] = "xof 0303txt 0032\n"
                      "Frame \x83\x41 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n"
                      "Frame \x82\x61" "b { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n"
                      "AnimationSet \x83\x41 { Animation { { \x83\x41 } "
                      "AnimationKey { 2; 2; 0;3;0,0,0;;, 30;3;1,0,0;;; } } }\n";
  D3DObject* o = Make("names.x", text);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->FindFrame("\x83\x41"), nullptr);
  EXPECT_EQ(o->FindFrame("\x83\x61"), nullptr);
  ASSERT_NE(o->FindFrame("\x82\x82" "B"), nullptr);  // full-width b and B: case ignored
  EXPECT_STREQ(o->FindFrame("\x82\x82" "B")->Name, "\x82\x61" "b");
  EXPECT_EQ(o->FindAnimationSet("\x83\x61"), -1);
  EXPECT_EQ(o->SetAnimation("\x83\x61", 0.0), E_FAIL);
  EXPECT_EQ(o->FindAnimationSet("\x83\x41"), 0);
  ASSERT_EQ(o->SetName("\x83\x43"), S_OK);
  EXPECT_EQ(D3D_FindObject("\x83\x43"), o);
  EXPECT_EQ(D3D_FindObject("\x83\x63"), nullptr);
  o->Release();
}

TEST_F(ObjectTest, LitTexturedMeshReadsBackTheLightingEquation) {
  StartDevice();
  // One quad facing the camera (normal -Z), textured with (255, 128, 64), material white.
  const char text[] = R"(xof 0303txt 0032
Frame F { Mesh Q {
 4; -0.5;0.5;0.5;, 0.5;0.5;0.5;, 0.5;-0.5;0.5;, -0.5;-0.5;0.5;;
 1; 4;0,1,2,3;;
 MeshNormals { 1; 0;0;-1;; 1; 4;0,0,0,0;; }
 MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
 MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "lit.png"; } } }
} }
)";
  folder_->Write("mesh/obj/lit.png", Png(0xFFFF8040));
  D3DObject* o = Make("lit.x", text);
  o->Advance(0);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  g_D3DApplication->SetTransform(D3DTS_VIEW, &id);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &id);
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 0.75f, 1.0f};
  light.Direction = D3DVECTOR{0, 0, 1};
  dev_->SetLight(0, &light);
  dev_->LightEnable(0, TRUE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  ASSERT_EQ(o->Render(0), S_OK);
  dev_->EndScene();
  uint32_t p = Pixels()[32 * 64 + 32];
  // colour = texture x (ambient 64/255 x material ambient 1 + light x material diffuse 1 x N.L 1)
  const double a = 64.0 / 255;
  int r = (int)(((p >> 16) & 0xFF)), g = (int)((p >> 8) & 0xFF), b = (int)(p & 0xFF);
  EXPECT_NEAR(r, (a + 0.5) * 1.0 * 255, 2);
  EXPECT_NEAR(g, (a + 0.25) * (128.0 / 255) * 255, 2);
  EXPECT_NEAR(b, std::min(1.0, a + 0.75) * (64.0 / 255) * 255, 2);
  EXPECT_EQ(Pixels()[2 * 64 + 2], 0xFF000000u);  // outside the quad
  o->Release();
}

TEST_F(ObjectTest, ResourceReportListsMeshesObjectsAndFrameTrees) {
  StartDevice();
  folder_->Write("mesh/obj/skin.png", Png(0xFFFFFFFF));
  D3DObject* o = Make("report.x", kSkinnedX);
  D3D_DumpResources(0x70);
  std::string log = folder_->Log();
  EXPECT_NE(log.find("\nMesh Count: 1\r\n"), std::string::npos);
  EXPECT_NE(log.find("Ptr        Ref   Type       Faces   Vertices   Material   Option       Name"), std::string::npos);
  char line[160];
  snprintf(line, sizeof(line), "%08x     1   Mesh           2          4          1   0x00000220   Body",
           (unsigned)(uintptr_t)o->m_pRootFrame->pMeshContainer);
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find("\nFrame Count: 1\r\n"), std::string::npos);
  snprintf(line, sizeof(line), "%08x     1   report.x                            2", (unsigned)(uintptr_t)o);
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find("\r\n                 |-Root\r\n                   |-Bone0\r\n                     |-Bone1\r\n"),
            std::string::npos)
      << log;
  o->Release();
}

// A small object with both records, for the damaged-file test (binary: flips hit counts).
const char kRecordsX[] = R"(xof 0303txt 0032
template ObjectTransform { <DC2BED6E-02A4-41C5-98E9-A38269DE0459> Vector Scale; Vector Rotate; Vector Position; }
template AnimationEvents {
 <46787183-A277-4CCB-B4FB-FA4ECA5676F6> STRING Name; DWORD Playback; DWORD Events; array DWORD Data[Events][3];
}
AnimTicksPerSecond { 30; }
ObjectTransform { 2;2;2;; 0;90;0;; 0;0;0;; }
AnimationEvents { "a"; 1; 2; 15,5,7, 30,6,0;; }
Frame B { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { "B"; 1; 1; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }
AnimationSet a { Animation { { B } AnimationKey { 2; 2; 0;3;0,0,0;;, 30;3;1,0,0;;; } } }
)";

TEST_F(ObjectTest, DamagedFilesLoadOrFailWithoutHarm) {
  // Without a device: the object's reader and its records meet every prefix and every changed
  // byte, through the whole object (load, animation, events, advance).
  std::vector<uint8_t> full = XForm(kRecordsX, xfile::Form::kBinary);
  std::vector<Recorded> got;
  auto load = [&](const std::vector<uint8_t>& bytes) {
    D3DObject* o = new D3DObject();
    o->SetEventCallback(Record, &got);
    if (SUCCEEDED(o->LoadFromMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_MANAGED)) && o->m_AnimSetCount) {
      o->SetAnimation(0, 0.0);
      o->Advance(1.1);
    }
    o->Release();
  };
  testing::internal::CaptureStderr();
  load(full);
  EXPECT_EQ(got.size(), 3u);  // the undamaged file: two events and the end
  for (size_t n = 0; n < full.size(); ++n) load(std::vector<uint8_t>(full.begin(), full.begin() + (long)n));
  for (size_t i = 0; i < full.size(); ++i) {
    std::vector<uint8_t> f = full;
    f[i] ^= 0xFF;
    load(f);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_D3DObjectList.empty());
  EXPECT_TRUE(g_D3DMeshList.empty());
  // The whole road from a file, once damaged: refused with the object's log line.
  std::string path = Put("d.x", std::string(full.begin(), full.begin() + 100));
  D3DObject* o = nullptr;
  EXPECT_EQ(D3D_CreateObject(path.c_str(), &o, D3DXMESH_MANAGED), D3DXERR_INVALIDDATA);
  EXPECT_NE(folder_->Log().find("D3DObject::Load: D3DXERR_INVALIDDATA"), std::string::npos);
  o->Release();
}

}  // namespace
