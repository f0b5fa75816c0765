// X-file loading: one mesh with the file's vertex indices, sorted faces and one range per
// material; merged meshes; frame hierarchies with containers, materials, skin information and
// user data; the animation controller of a file; refusals of malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/anim.h"
#include "platform/d3dx9/mesh.h"
#include "support/xfile_fixtures.h"

namespace {

// Adjacency entries hold this value for an edge that no other face shares; the short name keeps
// the expected adjacency vectors readable.
const DWORD X = 0xFFFFFFFFu;

// Holds the result of one single-mesh load. hr starts as a failure and the pointers start null, so
// the destructor releases only what the loader filled in. It also runs when an ASSERT leaves a
// test early.
struct Loaded {
  HRESULT hr = E_FAIL;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  DWORD numMaterials = 0;
  ~Loaded() {
    if (mesh) mesh->Release();
    if (materials) materials->Release();
    if (adjacency) adjacency->Release();
  }
};

// Passes the whole byte vector to the in-memory loader. It asks for a system-memory mesh with no
// device, and requests adjacency, materials and their count but no effect instances.
void Load(const std::vector<uint8_t>& bytes, Loaded* out) {
  out->hr = D3DXLoadMeshFromXInMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_SYSTEMMEM, nullptr, &out->adjacency,
                                      &out->materials, nullptr, &out->numMaterials, &out->mesh);
}

// Copies a locked index or vertex buffer into a vector of T. Indices are sized as 6 bytes per
// face, three 16-bit indices, so 4 faces give 24 bytes and 12 uint16_t. Vertices are sized as
// count times stride, so 9 vertices of 36 bytes give 324 bytes and 9 QuadVertex. The memcpy is
// skipped when the buffer is empty, as for the empty mesh.
template <class T>
std::vector<T> Lock(ID3DXMesh* m, bool indices) {
  void* p = nullptr;
  size_t bytes = indices ? (size_t)m->GetNumFaces() * 6 : (size_t)m->GetNumVertices() * m->GetNumBytesPerVertex();
  if (indices) m->LockIndexBuffer(D3DLOCK_READONLY, &p);
  else m->LockVertexBuffer(D3DLOCK_READONLY, &p);
  std::vector<T> v(bytes / sizeof(T));
  if (bytes) memcpy(v.data(), p, bytes);
  if (indices) m->UnlockIndexBuffer();
  else m->UnlockVertexBuffer();
  return v;
}

// Mirrors XYZ|NORMAL|DIFFUSE|TEX1 in FVF order: six floats, a DWORD colour and two floats, 36
// bytes. The stride check before Lock<QuadVertex> relies on this layout.
struct QuadVertex {
  float x, y, z, nx, ny, nz;
  DWORD c;
  float u, v;
};

TEST(XFileMeshLoad, QuadKeepsFileIndicesSortsFacesAndCoversThemByRanges) {
  // Each form is the same document in another encoding. The vertex bytes of form 0 are kept, and
  // every later form must produce identical bytes.
  std::vector<std::vector<uint8_t>> forms = XAllForms(kQuadX);
  std::vector<uint8_t> firstVertices;
  for (size_t f = 0; f < forms.size(); ++f) {
    Loaded l;
    Load(forms[f], &l);
    // Streaming f names the form that failed.
    ASSERT_EQ(l.hr, D3D_OK) << f;
    ID3DXMesh* m = l.mesh;
    EXPECT_EQ(m->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(m->GetNumBytesPerVertex(), 36u);
    // Vertices 1, 2 and 5 have corners facing up and down: the copies 6 (of 1, down), 7 (of 2,
    // down) and 8 (of 5, up) follow the file's six, in the order the faces first need them.
    ASSERT_EQ(m->GetNumVertices(), 9u);
    ASSERT_EQ(m->GetNumFaces(), 4u);
    // The quadrangle (0,3,2,1) on material 1 became (0,3,2) and (0,2,1); faces sorted by
    // material, file order kept within one.
    EXPECT_EQ(Lock<uint16_t>(m, true), (std::vector<uint16_t>{6, 7, 5, 0, 3, 2, 0, 2, 1, 1, 8, 4}));
    DWORD* a = nullptr;
    m->LockAttributeBuffer(D3DLOCK_READONLY, &a);
    // One attribute per face after sorting: the single material-0 face first, then the three
    // material-1 faces.
    EXPECT_EQ(std::vector<DWORD>(a, a + 4), (std::vector<DWORD>{0, 1, 1, 1}));
    m->UnlockAttributeBuffer();
    // Four entries are enough because there can be no more ranges than faces; n receives how many
    // were written.
    D3DXATTRIBUTERANGE t[4];
    DWORD n = 0;
    m->GetAttributeTable(t, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(t[0].AttribId, 0u);
    EXPECT_EQ(t[0].FaceStart, 0u);
    EXPECT_EQ(t[0].FaceCount, 1u);
    // A range's vertices span the lowest to highest index its faces use. Face (6,7,5) gives 5 to
    // 7, so start 5 and count 3. The other three faces use 0 through 8, so start 0 and count 9.
    EXPECT_EQ(t[0].VertexStart, 5u);
    EXPECT_EQ(t[0].VertexCount, 3u);
    EXPECT_EQ(t[1].AttribId, 1u);
    EXPECT_EQ(t[1].FaceStart, 1u);
    EXPECT_EQ(t[1].FaceCount, 3u);
    EXPECT_EQ(t[1].VertexStart, 0u);
    EXPECT_EQ(t[1].VertexCount, 9u);
    std::vector<QuadVertex> v = Lock<QuadVertex>(m, false);
    EXPECT_EQ(v[5].ny, -1.0f);  // first given by the triangle (1,2,5)
    EXPECT_EQ(v[1].ny, 1.0f);   // the quadrangle came first
    EXPECT_EQ(v[4].ny, 1.0f);
    // The copies: their vertex's position, colour and texture coordinates, their own normal.
    EXPECT_EQ(v[6].x, 1.0f);
    EXPECT_EQ(v[6].z, 0.0f);
    EXPECT_EQ(v[6].ny, -1.0f);
    EXPECT_EQ(v[6].c, 0xFFFFFFFFu);
    EXPECT_EQ(v[7].z, 1.0f);
    EXPECT_EQ(v[7].ny, -1.0f);
    EXPECT_EQ(v[7].u, 1.0f);
    EXPECT_EQ(v[7].v, 1.0f);
    // Copy 8 comes from vertex 5, so it has x = 2 and u = 2 but faces up.
    EXPECT_EQ(v[8].x, 2.0f);
    EXPECT_EQ(v[8].ny, 1.0f);
    EXPECT_EQ(v[8].u, 2.0f);
    // Colours stay on the file's own vertex numbers: red on 0, a half-transparent blue on 4.
    EXPECT_EQ(v[0].c, 0xFFFF0000u);
    EXPECT_EQ(v[4].c, 0x800000FFu);
    EXPECT_EQ(v[1].c, 0xFFFFFFFFu);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
    EXPECT_EQ(v[5].x, 2.0f);
    // Materials exactly as written, ambient = diffuse.
    ASSERT_EQ(l.numMaterials, 2u);
    // The buffer holds numMaterials consecutive D3DXMATERIAL records.
    const D3DXMATERIAL* mat = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_EQ(mat[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_EQ(mat[0].MatD3D.Ambient.r, 1.0f);
    EXPECT_EQ(mat[0].MatD3D.Specular.g, 0.5f);
    EXPECT_EQ(mat[0].MatD3D.Specular.a, 1.0f);
    EXPECT_EQ(mat[0].MatD3D.Power, 5.0f);
    ASSERT_NE(mat[0].pTextureFilename, nullptr);
    // The C++ literal yields two backslashes at each separator; the loaded name must match it
    // character for character.
    EXPECT_STREQ(mat[0].pTextureFilename, "C:\\\\art\\\\leaf.png");
    EXPECT_EQ(mat[1].MatD3D.Diffuse.a, 0.5f);
    EXPECT_EQ(mat[1].MatD3D.Ambient.g, 1.0f);
    EXPECT_EQ(mat[1].MatD3D.Ambient.a, 0.5f);
    EXPECT_EQ(mat[1].MatD3D.Emissive.b, 0.25f);
    // A material with no texture gives a null filename, not an empty string.
    EXPECT_EQ(mat[1].pTextureFilename, nullptr);
    // Adjacency: faces meet where their positions meet, copies included.
    const DWORD* adj = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
    // There are three entries per face, in sorted face order, one per edge. For example, face 0's
    // first edge 6–7 is a copy of positions 1–2, so it meets face 2's edge 2–1, and the entry is
    // 2. Face 1 (0,3,2) meets only face 2, on its third edge 2–0.
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 12), (std::vector<DWORD>{2, X, 3, X, X, 2, 1, 0, X, 0, X, X}));
    // Raw bytes are compared so every field of every vertex must agree across forms.
    std::vector<uint8_t> bytes = Lock<uint8_t>(m, false);
    if (f == 0) firstVertices = bytes;
    else EXPECT_EQ(bytes, firstVertices) << f;
  }
}

// A cube of eight positions whose six faces each carry their own normal: every corner of the
// cube has three normals, so the mesh has 24 vertices, four per face, each with its face's
// normal (hard edges); the eight file vertices keep their place, the copies follow.
TEST(XFileMeshLoad, ACubeWithFaceNormalsKeepsItsEdgesHard) {
  const char cube[] = R"(xof 0303txt 0032
Mesh Cube {
 8;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
 6;
 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;
 MeshNormals {
  6; 0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;
  6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
 }
 MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0.5;, 1;0.5;, 1;0.25;, 0;0.25;; }
}
)";
  // Layout for XYZ|NORMAL|TEX1: eight floats, 32 bytes, which the stride assertion checks.
  struct V {
    float x, y, z, nx, ny, nz, u, v;
  };
  // The file's six normals in order; quad i uses normal i for all four corners.
  const float faceNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::vector<std::vector<uint8_t>> forms = XAllForms(cube);
  for (size_t form = 0; form < forms.size(); ++form) {
    SCOPED_TRACE(form);
    Loaded l;
    Load(forms[form], &l);
    ASSERT_EQ(l.hr, D3D_OK);
    ID3DXMesh* m = l.mesh;
    ASSERT_EQ(m->GetNumBytesPerVertex(), (DWORD)sizeof(V));
    // 8 corners × 3 distinct normals give 24 vertices; the six quads each become two triangles.
    ASSERT_EQ(m->GetNumVertices(), 24u);
    ASSERT_EQ(m->GetNumFaces(), 12u);
    const std::vector<uint16_t> idx = Lock<uint16_t>(m, true);
    const std::vector<V> v = Lock<V>(m, false);
    // The file's vertices stay where they were, with the normal of their first corner: the
    // first face (z = 0, facing -z) takes 0 to 3 as they are.
    EXPECT_EQ(v[2].x, 1.0f);
    EXPECT_EQ(v[2].y, 1.0f);
    EXPECT_EQ(v[2].nz, -1.0f);
    EXPECT_EQ(v[4].nz, 1.0f);  // first used by the second face
    // Every triangle's three vertices carry its face's normal; every vertex is used by one face.
    std::vector<int> faceOf(24, -1);
    for (size_t t = 0; t < 12; ++t) {
      const int face = (int)t / 2;  // one material: faces stay in file order, two per quad
      for (int k = 0; k < 3; ++k) {
        const V& c = v[idx[t * 3 + k]];
        EXPECT_EQ(c.nx, faceNormals[face][0]) << t;
        EXPECT_EQ(c.ny, faceNormals[face][1]) << t;
        EXPECT_EQ(c.nz, faceNormals[face][2]) << t;
        int& owner = faceOf[idx[t * 3 + k]];
        EXPECT_TRUE(owner == -1 || owner == face) << "vertex " << idx[t * 3 + k] << " shared by faces";
        owner = face;
      }
    }
    // The last face (x = 1) uses copies of 1, 2, 6 and 5 with their texture coordinates.
    const uint16_t last = idx[10 * 3 + 1];  // (1,2,6) -> its second corner is a copy of 2
    // The quad (1,2,6,5) splits into (1,2,6) and (1,6,5), so triangle 10's second corner is vertex
    // 2's position. Vertex 2 already belongs to the -z face, so this corner must be a copy at
    // index 8 or above.
    EXPECT_GE(last, 8u);
    EXPECT_EQ(v[last].x, 1.0f);
    EXPECT_EQ(v[last].y, 1.0f);
    EXPECT_EQ(v[last].z, 0.0f);
    // The copy keeps vertex 2's texture coordinates (1,1).
    EXPECT_EQ(v[last].u, 1.0f);
    EXPECT_EQ(v[last].v, 1.0f);
    EXPECT_EQ(v[last].nx, 1.0f);
  }
}

TEST(XFileMeshLoad, MeshesOfAFileAreMergedInPlace) {
  const char* text = R"(xof 0303txt 0032
Frame A {
 Mesh M1 { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material MA { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }
}
Frame B {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Frame C {
  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,5,0,1;; }
  Mesh M2 { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,2,1;;
   MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }
   MeshMaterialList { 2; 1; 1;;
    Material MB0 { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }
    Material MB1 { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } } }
 }
}
)";
  Loaded l;
  Load(XText(text), &l);
  ASSERT_EQ(l.hr, D3D_OK);
  // The merged mesh holds the first mesh's three vertices followed by the second mesh's three.
  ASSERT_EQ(l.mesh->GetNumVertices(), 6u);
  // Only the second mesh has normals, yet the merged mesh carries them for every vertex.
  ASSERT_EQ(l.mesh->GetFVF(), (DWORD)(D3DFVF_XYZ | D3DFVF_NORMAL));
  // Six floats per vertex here, so vertex k starts at k*6 and its normal z is at k*6+5.
  std::vector<float> v = Lock<float>(l.mesh, false);
  // Vertex 4 of the file's second mesh (1,0,0): scaled by 2, moved by (0,5,0) then (10,0,0).
  EXPECT_EQ(v[4 * 6 + 0], 12.0f);
  EXPECT_EQ(v[4 * 6 + 1], 5.0f);
  EXPECT_EQ(v[4 * 6 + 5], 1.0f);  // the normal renormalised after the scale
  EXPECT_EQ(v[0 * 6 + 5], 0.0f);  // the first mesh had no normals
  // The second mesh's indices are shifted by the first mesh's 3 vertices: (0,2,1) becomes (3,5,4).
  EXPECT_EQ(Lock<uint16_t>(l.mesh, true), (std::vector<uint16_t>{0, 1, 2, 3, 5, 4}));
  DWORD* a = nullptr;
  l.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a);
  EXPECT_EQ(a[1], 2u);  // material 1 of the second mesh follows the first mesh's one
  l.mesh->UnlockAttributeBuffer();
  // One material from the first mesh plus two from the second.
  ASSERT_EQ(l.numMaterials, 3u);
  const D3DXMATERIAL* mat = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
  // MB1, the second mesh's material 1, lands at index 1 + 1 = 2; its green diffuse identifies it.
  EXPECT_EQ(mat[2].MatD3D.Diffuse.g, 1.0f);
}

TEST(XFileMeshLoad, EmptyMeshLoadsAndAFileWithoutMeshDoesNot) {
  Loaded empty;
  // Zero vertices and zero faces still count as a mesh.
  Load(XText("xof 0303txt 0032\nMesh E { 0;; 0;; }\n"), &empty);
  ASSERT_EQ(empty.hr, D3D_OK);
  EXPECT_EQ(empty.mesh->GetNumFaces(), 0u);
  EXPECT_EQ(empty.mesh->GetNumVertices(), 0u);
  // Without a material list no materials buffer is returned.
  EXPECT_EQ(empty.materials, nullptr);
  Loaded none;
  Load(XText("xof 0303txt 0032\nFrame F { }\n"), &none);
  // A document with a frame but no mesh is refused with this code and yields no mesh.
  EXPECT_EQ(none.hr, D3DXERR_LOADEDMESHASNODATA);
  EXPECT_EQ(none.mesh, nullptr);
}

TEST(XFileMeshLoad, MalformedMeshesAreRefusedWithALogLine) {
  // 65536 vertices is one more than 16-bit indices can address (0 to 65535); the text then closes
  // the list and gives zero faces.
  std::string big = "xof 0303txt 0032\nMesh Big { 65536;\n";
  for (int i = 0; i < 65536; ++i) big += "0;0;0;,";
  big += "; 0;; }\n";
  std::string head = "xof 0303txt 0032\n";
  // A valid triangle with its closing brace left off, so each case appends one child object and
  // closes the mesh.
  std::string tri = "Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"more than 65535 vertices", big},
      {"face index beyond the vertices", head + "Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
      {"face of two corners", head + "Mesh T { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }"},
      {"material index beyond the materials", head + tri + " MeshMaterialList { 1; 1; 1;; } }"},
      {"normal index beyond the normals", head + tri + " MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
      {"normal faces differ", head + tri + " MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }"},
      {"too few texture coordinates", head + tri + " MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
      {"colour index beyond the vertices", head + tri + " MeshVertexColors { 1; 3;1;1;1;1;;; } }"},
      {"skin index beyond the vertices",
       head + tri + " SkinWeights { \"B\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
  };
  for (const Case& c : cases) {
    // Stderr is captured so the refusal's log line can be checked and stays out of the test
    // output.
    testing::internal::CaptureStderr();
    Loaded l;
    Load(XText(c.text.c_str()), &l);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.hr, D3DXERR_INVALIDDATA) << c.what;
    // Every refusal must write a line beginning with this prefix.
    EXPECT_NE(err.find("D3DX: X file: "), std::string::npos) << c.what;
  }
}

// ---- hierarchies -------------------------------------------------------------------------
char* Copy(const char* s) {
  // Copies with new[] so the Destroy methods can free with delete[]; null stays null, as for an
  // unnamed frame.
  if (!s) return nullptr;
  char* c = new char[strlen(s) + 1];
  strcpy(c, s);
  return c;
}

// An allocator that keeps what the loader hands over and counts what is alive.
class Alloc : public ID3DXAllocateHierarchy {
 public:
  // The frame starts at identity. A1's test reads its file translation of 4, so the loader writes
  // the file matrix afterwards where one exists. The log names unnamed frames "(null)".
  HRESULT CreateFrame(const char* name, LPD3DXFRAME* out) override {
    D3DXFRAME* f = new D3DXFRAME();
    f->Name = Copy(name);
    D3DXMatrixIdentity(&f->TransformationMatrix);
    *out = f;
    ++frames;
    log.push_back(std::string("frame ") + (name ? name : "(null)"));
    return S_OK;
  }
  // Logs first, then can fail on request without building a container. Otherwise it copies the
  // materials and their texture names into memory this class frees. It takes its own reference on
  // the mesh and on any skin, and DestroyMeshContainer releases both.
  HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                              const D3DXEFFECTINSTANCE* effects, DWORD numMaterials, const DWORD* adjacency,
                              LPD3DXSKININFO skin, LPD3DXMESHCONTAINER* out) override {
    log.push_back(std::string("mesh ") + (name ? name : "(null)"));
    if (FAILED(failContainers)) return failContainers;
    // The loader is expected to pass no effect instances but always an adjacency array.
    EXPECT_EQ(effects, nullptr);
    EXPECT_NE(adjacency, nullptr);
    D3DXMESHCONTAINER* c = new D3DXMESHCONTAINER();
    c->Name = Copy(name);
    c->MeshData = *data;
    c->MeshData.pMesh->AddRef();
    c->NumMaterials = numMaterials;
    c->pMaterials = new D3DXMATERIAL[numMaterials ? numMaterials : 1];
    for (DWORD k = 0; k < numMaterials; ++k) {
      c->pMaterials[k] = materials[k];
      c->pMaterials[k].pTextureFilename = Copy(materials[k].pTextureFilename);
    }
    c->pSkinInfo = skin;
    if (skin) skin->AddRef();
    *out = c;
    ++containers;
    return S_OK;
  }
  HRESULT DestroyFrame(LPD3DXFRAME f) override {
    delete[] f->Name;
    delete f;
    --frames;
    return S_OK;
  }
  HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER c) override {
    for (DWORD k = 0; k < c->NumMaterials; ++k) delete[] c->pMaterials[k].pTextureFilename;
    delete[] c->pMaterials;
    delete[] c->Name;
    c->MeshData.pMesh->Release();
    if (c->pSkinInfo) c->pSkinInfo->Release();
    delete c;
    --containers;
    return S_OK;
  }
  // Both counters rise on create and fall on destroy; zero after destroy or a failed load means
  // every created object was given back exactly once.
  int frames = 0, containers = 0;
  HRESULT failContainers = S_OK;
  std::vector<std::string> log;
};

class UserData : public ID3DXLoadUserData {
 public:
  HRESULT LoadTopLevelData(LPDIRECTXFILEDATA d) override { return Note("top", d); }
  // Logs the owning frame's name, or "?" for an unnamed frame.
  HRESULT LoadFrameChildData(LPD3DXFRAME f, LPDIRECTXFILEDATA d) override {
    return Note(std::string("frame child of ") + (f->Name ? f->Name : "?"), d);
  }
  HRESULT LoadMeshChildData(LPD3DXMESHCONTAINER c, LPDIRECTXFILEDATA d) override {
    return Note(std::string("mesh child of ") + (c->Name ? c->Name : "?"), d);
  }
  // Reads the data object's name into a 64-byte buffer, where n goes in as the buffer size, and
  // logs it with where it was met. It returns fail, so setting that one field makes every callback
  // fail.
  HRESULT Note(const std::string& where, LPDIRECTXFILEDATA d) {
    char name[64];
    DWORD n = sizeof(name);
    d->GetName(name, &n);
    log.push_back(where + " " + name);
    return fail;
  }
  std::vector<std::string> log;
  HRESULT fail = S_OK;
};

TEST(XFileHierarchy, FramesContainersSkinAndUserDataInFileOrder) {
  const char* text = R"(xof 0303txt 0032
template Note { <11111111-2222-3333-4444-555555555555> DWORD v; }
Note first { 1; }
Frame A {
 Note inA { 2; }
 Frame A1 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,5,1;; } }
 Mesh MA { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; Note inMesh { 3; } }
 Frame A2 { }
 Mesh MB { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
}
Mesh Loose { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Frame B { }
Note last { 4; }
)";
  // Every form must build the same tree.
  for (const std::vector<uint8_t>& bytes : XAllForms(text)) {
    Alloc alloc;
    UserData user;
    LPD3DXFRAME root = nullptr;
    ID3DXAnimationController* ctl = nullptr;
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_SYSTEMMEM, nullptr,
                                                 &alloc, &user, &root, &ctl),
              D3D_OK);
    EXPECT_EQ(ctl, nullptr);
    ASSERT_NE(root, nullptr);
    // Root is the first top-level frame A. Its siblings are the frame made for the loose mesh and
    // then B, in file order.
    EXPECT_STREQ(root->Name, "A");
    ASSERT_NE(root->pFrameSibling, nullptr);
    EXPECT_EQ(root->pFrameSibling->Name, nullptr);  // the loose mesh's frame
    EXPECT_STREQ(root->pFrameSibling->pMeshContainer->Name, "Loose");
    EXPECT_STREQ(root->pFrameSibling->pFrameSibling->Name, "B");
    LPD3DXFRAME a1 = root->pFrameFirstChild;
    EXPECT_STREQ(a1->Name, "A1");
    // _42 is row 4, column 2: A1's translation in y, taken from its matrix.
    EXPECT_EQ(a1->TransformationMatrix._42, 4.0f);
    EXPECT_STREQ(a1->pFrameSibling->Name, "A2");
    EXPECT_STREQ(root->pMeshContainer->Name, "MA");
    // A frame's meshes are chained through pNextMeshContainer in file order.
    EXPECT_STREQ(root->pMeshContainer->pNextMeshContainer->Name, "MB");
    // The top-level Notes are reported as top, inA as a frame child and inMesh as a mesh child.
    // Frames, meshes and transform matrices themselves are not reported.
    EXPECT_EQ(user.log, (std::vector<std::string>{"top first", "frame child of A inA", "mesh child of MA inMesh",
                                                  "top last"}));
    EXPECT_EQ(D3DXFrameFind(root, "A2"), a1->pFrameSibling);
    // Name lookup is case-sensitive.
    EXPECT_EQ(D3DXFrameFind(root, "a2"), nullptr);
    // Destroying the tree through the allocator must bring both counters back to zero.
    D3DXFrameDestroy(root, &alloc);
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
  }
}

// A skinned vertex split by its normals: the copy carries its vertex's bone weights.
TEST(XFileHierarchy, CopiesOfSplitVerticesKeepTheirSkinWeights) {
  std::string text = kSkinnedX;
  // The exact text in kSkinnedX; the assertion stops the test if the fixture no longer contains
  // it.
  const std::string normals = "MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }";
  const size_t at = text.find(normals);
  ASSERT_NE(at, std::string::npos);
  // The second triangle (1, 2, 3) faces +z: 1 and 3 (first met facing -z) are copied as 4 and 5.
  text.replace(at, normals.size(), "MeshNormals { 2; 0;0;-1;, 0;0;1;; 2; 3;0,0,0;, 3;1,1,1;; }");
  Alloc alloc;
  LPD3DXFRAME root = nullptr;
  std::vector<uint8_t> bytes(text.begin(), text.end());
  ASSERT_EQ(D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_SYSTEMMEM, nullptr,
                                               &alloc, nullptr, &root, nullptr),
            D3D_OK);
  LPD3DXMESHCONTAINER body = root->pMeshContainer;
  ASSERT_NE(body, nullptr);
  // The four file vertices plus the two copies.
  EXPECT_EQ(body->MeshData.pMesh->GetNumVertices(), 6u);
  ID3DXSkinInfo* skin = body->pSkinInfo;
  ASSERT_NE(skin, nullptr);
  struct Case {
    DWORD bone;
    std::vector<DWORD> vertices;
    std::vector<float> weights;
  } cases[] = {
      {0, {0, 1, 4}, {1.0f, 0.5f, 0.5f}},
      {1, {1, 2, 3, 4, 5}, {0.5f, 1.0f, 1.0f, 0.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(skin->GetNumBoneInfluences(c.bone), (DWORD)c.vertices.size()) << c.bone;
    std::vector<DWORD> v(c.vertices.size());
    std::vector<float> w(c.vertices.size());
    skin->GetBoneInfluence(c.bone, v.data(), w.data());
    EXPECT_EQ(v, c.vertices) << c.bone;
    EXPECT_EQ(w, c.weights) << c.bone;
  }
  D3DXFrameDestroy(root, &alloc);
}

TEST(XFileHierarchy, SkinnedObjectGivesBonesAndAController) {
  Alloc alloc;
  LPD3DXFRAME root = nullptr;
  ID3DXAnimationController* ctl = nullptr;
  std::vector<uint8_t> bytes = XText(kSkinnedX);
  ASSERT_EQ(D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), (DWORD)bytes.size(), D3DXMESH_SYSTEMMEM, nullptr,
                                               &alloc, nullptr, &root, &ctl),
            D3D_OK);
  LPD3DXMESHCONTAINER body = root->pMeshContainer;
  ASSERT_NE(body, nullptr);
  // The body's single material, with its texture name kept.
  ASSERT_EQ(body->NumMaterials, 1u);
  EXPECT_EQ(body->pMaterials[0].MatD3D.Diffuse.g, 0.6f);
  EXPECT_STREQ(body->pMaterials[0].pTextureFilename, "skin.png");
  ID3DXSkinInfo* skin = body->pSkinInfo;
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->GetNumBones(), 2u);
  EXPECT_STREQ(skin->GetBoneName(0), "Bone0");
  EXPECT_STREQ(skin->GetBoneName(1), "Bone1");
  // Bone1's offset moves by -1 in y, against the bone's own translation of 1 checked after
  // AdvanceTime.
  EXPECT_EQ(skin->GetBoneOffsetMatrix(1)->_42, -1.0f);
  ASSERT_EQ(skin->GetNumBoneInfluences(1), 3u);
  DWORD v[3];
  float w[3];
  skin->GetBoneInfluence(1, v, w);
  EXPECT_EQ(v[0], 1u);
  EXPECT_EQ(w[0], 0.5f);
  // The skin's vertex format follows the loaded mesh's.
  EXPECT_EQ(skin->GetFVF(), body->MeshData.pMesh->GetFVF());

  ASSERT_NE(ctl, nullptr);
  ASSERT_EQ(ctl->GetNumAnimationSets(), 2u);
  ID3DXAnimationSet* s = nullptr;
  // The set handed out holds a reference, released once its name and period are read.
  ctl->GetAnimationSet(1, &s);
  EXPECT_STREQ(s->GetName(), "Slide");
  EXPECT_DOUBLE_EQ(s->GetPeriod(), 2.0);  // 60 ticks at 30 per second
  s->Release();
  // Track 0 starts with "wave", not with set 0 by name order.
  ctl->GetTrackAnimationSet(0, &s);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->GetName(), "wave");
  s->Release();
  // Half way through "wave": Bone1 turned 45 degrees about Z, keeping its own translation.
  ctl->AdvanceTime(0.5, nullptr);
  LPD3DXFRAME bone1 = D3DXFrameFind(root, "Bone1");
  const D3DXMATRIX& m = bone1->TransformationMatrix;
  // For a 45° turn about Z in row-vector form, _11 = _22 = cos 45° and _12 = -_21 = sin 45°, both
  // 0.70710678.
  EXPECT_NEAR(m._11, 0.70710678f, 1e-6f);
  EXPECT_NEAR(m._12, 0.70710678f, 1e-6f);
  EXPECT_NEAR(m._21, -0.70710678f, 1e-6f);
  EXPECT_NEAR(m._22, 0.70710678f, 1e-6f);
  EXPECT_NEAR(m._42, 1.0f, 1e-6f);
  // Bone0 ends at identity half way through "wave".
  EXPECT_TRUE(D3DXMatrixIsIdentity(&D3DXFrameFind(root, "Bone0")->TransformationMatrix));
  // The controller is released before the frames it animates are destroyed.
  ctl->Release();
  D3DXFrameDestroy(root, &alloc);
  EXPECT_EQ(alloc.frames, 0);
  EXPECT_EQ(alloc.containers, 0);
}

TEST(XFileHierarchy, FailingCallbacksUndoTheWholeLoad) {
  std::vector<uint8_t> bytes = XText(kSkinnedX);
  {
    Alloc alloc;
    // Every container request fails. The load returns that code, destroys the frames already made,
    // and leaves root null.
    alloc.failContainers = E_OUTOFMEMORY;
    LPD3DXFRAME root = nullptr;
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), (DWORD)bytes.size(), 0, nullptr, &alloc, nullptr,
                                                 &root, nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(alloc.frames, 0);
  }
  {
    Alloc alloc;
    UserData user;
    // The first user-data callback returns E_ABORT; the load passes it back after destroying
    // frames and containers.
    user.fail = E_ABORT;
    LPD3DXFRAME root = nullptr;
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), (DWORD)bytes.size(), 0, nullptr, &alloc, &user, &root,
                                                 nullptr),
              E_ABORT);
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
  }
  {
    // A bad animation key refuses the file after the frames were built.
    std::string text = std::string(kSkinnedX) + "AnimationSet Bad { Animation { { Bone0 } AnimationKey { 2; 1; 0;2;1,1;;; } } }\n";
    Alloc alloc;
    LPD3DXFRAME root = nullptr;
    ID3DXAnimationController* ctl = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXInMemory(text.data(), (DWORD)text.size(), 0, nullptr, &alloc, nullptr, &root,
                                                 &ctl),
              D3DXERR_INVALIDDATA);
    // The refusal's log line names the animation key.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("animation key"), std::string::npos);
    // No controller is returned, and the frames built before the key was read are destroyed as
    // well.
    EXPECT_EQ(ctl, nullptr);
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
  }
}

// Runs a load on every prefix and every single-byte change of a file.
template <class Load>
void CutAndFlip(const std::vector<uint8_t>& full, Load load) {
  // Prefixes run from zero bytes to the whole file. A 100-byte file gives 101 cut loads and then
  // 100 flipped ones.
  for (size_t n = 0; n <= full.size(); ++n) load(std::vector<uint8_t>(full.begin(), full.begin() + (long)n));
  for (size_t i = 0; i < full.size(); ++i) {
    std::vector<uint8_t> flipped = full;
    // XOR with 0xFF changes every bit of one byte, so each position gets a value it never had.
    flipped[i] ^= 0xFF;
    load(flipped);
  }
}

TEST(XFileHierarchy, CutAndFlippedFilesLoadOrAreRefusedCleanly) {
  // The reader's own test covers every form; here the loaders meet every damaged document:
  // the skinned object (text and binary, whose flips hit counts) through the hierarchy
  // loader, the quad (binary) through the one-mesh loader.
  testing::internal::CaptureStderr();
  // On success the controller is advanced once, so damaged keys that loaded are also played. Then
  // it is released and the tree destroyed. Either way the allocator must end with nothing alive.
  auto hierarchy = [](const std::vector<uint8_t>& bytes) {
    Alloc alloc;
    LPD3DXFRAME root = nullptr;
    ID3DXAnimationController* ctl = nullptr;
    if (SUCCEEDED(D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), (DWORD)bytes.size(), 0, nullptr, &alloc, nullptr,
                                                     &root, &ctl))) {
      if (ctl) {
        ctl->AdvanceTime(0.4, nullptr);
        ctl->Release();
      }
      D3DXFrameDestroy(root, &alloc);
    }
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
  };
  // The same damage runs over the text and binary encodings of the skinned object.
  CutAndFlip(XForm(kSkinnedX, xfile::Form::kText), hierarchy);
  CutAndFlip(XForm(kSkinnedX, xfile::Form::kBinary), hierarchy);
  // The one-mesh loader must only return; Loaded's destructor releases whatever a surviving load
  // produced.
  CutAndFlip(XForm(kQuadX, xfile::Form::kBinary), [](const std::vector<uint8_t>& bytes) {
    Loaded l;
    Load(bytes, &l);
  });
  // The log lines the damaged files produced are discarded.
  testing::internal::GetCapturedStderr();
}

}  // namespace
