// The xmodel tool: the demo's descriptions written in every form load into identical meshes,
// hierarchies, skinning, vertex colours and events; the collision floor keeps its shared corners; a bad
// description names its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/mesh.h"
#include "device/object.h"
#include "support/game_folder.h"

namespace {

std::string Tool() {
  // Takes the tool's folder from KARVO_TOOLS, or the current folder when that is unset.
  const char* tools = std::getenv("KARVO_TOOLS");
  return std::string(tools ? tools : ".") + "/xmodel";
}

// KARVO_SOURCE_DIR has to be defined when this is compiled; the demo's model descriptions are read
// from under it.
std::string Model(const std::string& rel) { return std::string(KARVO_SOURCE_DIR) + "/tools/demo/models/" + rel; }

int RunTool(const std::string& desc, const std::string& out, const std::string& form, std::string* err = nullptr) {
  // The description and output paths are single-quoted for the shell; stderr goes to the output
  // path plus ".err", which is read back only when err is given.
  std::string cmd = Tool() + " '" + desc + "' '" + out + "' " + form + " 2>" + out + ".err";
  // std::system returns the shell's raw status, so the tests only compare it with 0.
  int rc = std::system(cmd.c_str());
  if (err) {
    std::ifstream in(out + ".err");
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return rc;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  // Binary mode keeps the bytes untranslated; a missing file gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test runs the tool once for each of these four forms and expects the same result from all
// of them.
const char* kForms[] = {"text", "bin", "tzip", "bzip"};

TEST(XModelTool, CollisionFloorLoadsAlikeInEveryFormWithSharedCorners) {
  GameFolder folder;
  std::vector<uint8_t> first;
  for (const char* form : kForms) {
    std::string out = folder.Linux(std::string("way.") + form);
    ASSERT_EQ(RunTool(Model("map/plazaway.txt"), out, form), 0) << form;
    std::vector<uint8_t> bytes = ReadAll(out);
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_SYSTEMMEM, nullptr, nullptr,
                                        &materials, nullptr, &count, &mesh),
              D3D_OK)
        << form;
    ASSERT_EQ(count, 6u);
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_EQ(m[1].MatD3D.Diffuse.r, 1.0f);  // slope: magenta
    EXPECT_EQ(m[1].MatD3D.Diffuse.g, 0.0f);
    EXPECT_EQ(m[1].MatD3D.Diffuse.b, 1.0f);
    // 17 rectangles, 34 triangles; corners shared: the 8 floor squares of a 5 x 3 grid use 15
    // corners, not 32.
    EXPECT_EQ(mesh->GetNumFaces(), 34u);
    // 34 faces with unshared corners would need 102 vertices; fewer than 40 shows that corners are
    // merged.
    EXPECT_LT(mesh->GetNumVertices(), 40u);
    std::vector<DWORD> adj(mesh->GetNumFaces() * 3);
    // Adjacency holds three entries per face, 0xFFFFFFFF for an edge with no neighbour, so more
    // than 40 of the 102 entries being real shows that faces share edges.
    mesh->GenerateAdjacency(0.0f, adj.data());
    int shared = 0;
    for (DWORD a : adj) shared += a != 0xFFFFFFFFu;
    EXPECT_GT(shared, 40);
    void* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &v);
    std::vector<uint8_t> vb((uint8_t*)v, (uint8_t*)v + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
    mesh->UnlockVertexBuffer();
    // The first form's vertex bytes become the reference, and every later form must match them
    // byte for byte.
    if (first.empty()) first = vb;
    else EXPECT_EQ(vb, first) << form;
    materials->Release();
    mesh->Release();
  }
}

struct Seen {
  std::vector<std::string> events;
};

// Records "set type" for each event, or "set end" when the event pointer is null.
void Note(D3DObject*, const char* set, const D3DObjectEventData* e, void* user) {
  static_cast<Seen*>(user)->events.push_back(std::string(set) + (e ? " " + std::to_string(e->type) : " end"));
}

TEST(XModelTool, SkinnedObjectAnimatesAlikeInEveryForm) {
  GameFolder folder;
  std::vector<float> firstVertices;
  for (const char* form : kForms) {
    std::string out = folder.Linux(std::string("dancer.") + form);
    ASSERT_EQ(RunTool(Model("obj/dancer.txt"), out, form), 0) << form;
    std::vector<uint8_t> bytes = ReadAll(out);
    D3DObject* o = new D3DObject();
    Seen seen;
    // The callback is set before loading so that every event of the animations reaches `seen`.
    o->SetEventCallback(Note, &seen);
    ASSERT_EQ(o->LoadFromMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_MANAGED), S_OK) << form;
    EXPECT_EQ(o->m_AnimSetCount, 2u);
    ASSERT_EQ(o->SetAnimation("wave", 0.0), S_OK);
    o->Advance(0.25);
    o->Advance(1.0);
    // wave plays once: events at ticks 10 and 30, then its end.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"wave 1", "wave 2", "wave end"})) << form;
    // Restarting at time 0 and advancing 0.25 s puts the arm halfway through its swing.
    ASSERT_EQ(o->SetAnimation("wave", 0.0), S_OK);
    o->Advance(0.25);  // tick 7.5 of the swing to 60 degrees at tick 15: 30 degrees
    D3DObjectFrame* arm = o->FindFrame("Arm");
    // cos 30 degrees is 0.8660254 and sin 30 degrees is 0.5.
    EXPECT_NEAR(arm->TransformationMatrix._11, 0.8660254f, 1e-5f);
    EXPECT_NEAR(arm->TransformationMatrix._12, 0.5f, 1e-5f);
    EXPECT_NEAR(arm->TransformationMatrix._42, 2.0f, 1e-6f);  // keeps its own place
    // The skinned vertices, computed in software (no device: the mesh lives in memory).
    D3DMesh* c = static_cast<D3DMesh*>(o->m_pRootFrame->pMeshContainer);
    ASSERT_NE(c->pSkinInfo, nullptr);
    std::vector<D3DXMATRIX> bones(c->pSkinInfo->GetNumBones());
    for (size_t b = 0; b < bones.size(); ++b)
      D3DXMatrixMultiply(&bones[b], &c->m_pBoneOffsets[b], c->m_ppBoneMatrixPtrs[b]);
    void* src = nullptr;
    c->m_pSourceMesh->LockVertexBuffer(D3DLOCK_READONLY, &src);
    // Sized in floats: vertex count times bytes per vertex, divided by 4.
    std::vector<float> out2(c->m_pSourceMesh->GetNumVertices() * c->m_pSourceMesh->GetNumBytesPerVertex() / 4);
    c->pSkinInfo->UpdateSkinnedMesh(bones.data(), nullptr, src, out2.data());
    c->m_pSourceMesh->UnlockVertexBuffer();
    // Vertex 10 (2, 2.2, 0.25) on the arm: (2, 0.2) about the shoulder (0, 2) turned 30 degrees.
    UINT stride = c->m_pSourceMesh->GetNumBytesPerVertex() / 4;
    // Rotating (2, 0.2) by 30 degrees about the shoulder gives x = 1.732 - 0.1 = 1.632 and y = 2 +
    // 1 + 0.1732 = 3.1732.
    EXPECT_NEAR(out2[10 * stride + 0], 2.0f * 0.8660254f - 0.2f * 0.5f, 1e-5f);
    EXPECT_NEAR(out2[10 * stride + 1], 2.0f + 2.0f * 0.5f + 0.2f * 0.8660254f, 1e-5f);
    // Skinned vertices from later forms must equal the first form's exactly.
    if (firstVertices.empty()) firstVertices = out2;
    else EXPECT_EQ(out2, firstVertices) << form;
    o->Release();
  }
}

TEST(XModelTool, VertexColoursLoadAlikeInEveryForm) {
  // The space ring: every vertex coloured, the inner edge (0.85, 0.8, 1, 1), the outer one
  // (0.55, 0.35, 0.9, 0.3).
  GameFolder folder;
  for (const char* form : kForms) {
    std::string out = folder.Linux(std::string("ring.") + form);
    ASSERT_EQ(RunTool(Model("obj/last_space_onlyRing.txt"), out, form), 0) << form;
    std::vector<uint8_t> bytes = ReadAll(out);
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_SYSTEMMEM, nullptr, nullptr,
                                        &materials, nullptr, &count, &mesh),
              D3D_OK)
        << form;
    const DWORD fvf = mesh->GetFVF();
    ASSERT_TRUE(fvf & D3DFVF_DIFFUSE) << form;
    // The colour's byte offset inside each vertex, computed from the vertex format.
    const UINT offset = D3DXGetFVFVertexSize(fvf & 0x403E);
    void* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &v);
    const uint8_t* vb = static_cast<const uint8_t*>(v);
    std::vector<uint32_t> colours;
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
      uint32_t c;
      // memcpy reads the colour without relying on its alignment.
      std::memcpy(&c, vb + i * mesh->GetNumBytesPerVertex() + offset, 4);
      colours.push_back(c);
    }
    mesh->UnlockVertexBuffer();
    // 0.85 x 255 = 216.75, 0.8 x 255 = 204, 0.55 x 255 = 140.25, 0.35 x 255 = 89.25,
    // 0.9 x 255 = 229.5, 0.3 x 255 = 76.5: the channels as the loader rounds them.
    int inner = 0, outer = 0;
    for (uint32_t c : colours) {
      // Alpha 0xFF marks the inner edge (alpha 1); the outer edge's alpha 0.3 rounds to about 77.
      if ((c >> 24) == 0xFF) {
        ++inner;
        EXPECT_NEAR((int)((c >> 16) & 0xFF), 217, 1) << form;
        EXPECT_NEAR((int)((c >> 8) & 0xFF), 204, 1) << form;
        EXPECT_EQ(c & 0xFF, 0xFFu) << form;
      } else {
        ++outer;
        EXPECT_NEAR((int)(c >> 24), 77, 1) << form;
        EXPECT_NEAR((int)((c >> 16) & 0xFF), 140, 1) << form;
      }
    }
    // 33 vertices on each edge, 66 in all.
    EXPECT_EQ(inner, 33) << form;
    EXPECT_EQ(outer, 33) << form;
    materials->Release();
    mesh->Release();
  }
}

TEST(XModelTool, BadDescriptionNamesItsLine) {
  GameFolder folder;
  folder.Write("bad.txt", "frame A\nmesh M A\nface 0 0 1 2\n");
  std::string err;
  EXPECT_NE(RunTool(folder.Linux("bad.txt"), folder.Linux("bad.x"), "text", &err), 0);
  EXPECT_NE(err.find("line 3: face needs a known material"), std::string::npos) << err;
}

}  // namespace
