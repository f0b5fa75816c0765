/*
 * Loads a field map from an X file plus two sibling text files, decides during loading how each
 * material is drawn and on which layer, and draws the map each frame, optionally with a mirrored
 * reflection first. Load and Append hand OnMeshContainer a CMapLoadContext for every material
 * record; the flags, trans layers and reflection point and normal it collects become the member
 * summary, layers and reflection plane. Draw calls PrepareReflection, reads device states into
 * members, renders DrawReflection into the reflection target when one exists, then DrawPasses into
 * the caller's target, and puts back the render target it saved. DrawPasses orders blend kinds and
 * layers and calls an optional callback between phases, stopping when it returns zero.
 */
#include "field/field_map_mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "device/object.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/math_util.h"
#include "engine/settings.h"
#include "field/field_environment.h"
#include "field/field_extend.h"
#include "field/mesh_vertex.h"
#include "field/scene_environment.h"
#include "field/xfile_extend.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/mbcs.h"

namespace {

// One past the last bit of a 32-bit layer mask, used as "no layer": HigherLayer ignores it, and
// DrawPasses skips a blend kind whose highest layer equals it.
constexpr uint32_t kNoLayer = 32;
// Cross-product length below which RotationBetween treats two unit vectors as parallel.
constexpr float kParallelLength = 1e-6f;
// Edge of the square reflection target at ReflectLevel 1; each further level doubles it.
constexpr UINT kReflectionBaseSize = 256;
// The clip (16) and poket (17) layers are left out because DrawPasses draws them in their own
// steps.
constexpr uint32_t kPassMask = 0x1F00FFFF;   // layers 0-15 and 24-28
constexpr uint32_t kPlainLayers = 0xFFFF;   // layers 0-15
// Layers OnMeshContainer gives to untextured (clip) and textured (poket) cut-out materials.
constexpr uint32_t kClipLayer = 16;
constexpr uint32_t kPoketLayer = 17;
// A trans material with block layer l goes to layer l + 24, so layers 0 to 4 land in kPassMask and
// any l of 8 or more gets no bit from LayerBit.
constexpr uint32_t kTransLayerBase = 24;
// Alpha-test references: 248 keeps only nearly opaque texels, 96 is set for the trans pass.
constexpr DWORD kOpaqueAlphaRef = 248;
constexpr DWORD kFadedAlphaRef = 96;
// Screen size used only for its 4:3 shape when sizing viewports, e.g. a 256-wide target gets 256 x
// 192.
constexpr LONG kScreenWidth = 800;
constexpr LONG kScreenHeight = 600;

// Null when there is no application; Draw and DrawPasses then return at once.
IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->m_pDevice : nullptr; }

// The higher of two layers where kNoLayer means absent: (32, 3) gives 3, (5, 3) gives 5, (32, 32)
// stays 32.
uint32_t HigherLayer(uint32_t word, uint32_t layer) {
  if (word == kNoLayer) return layer;
  if (layer == kNoLayer) return word;
  return word > layer ? word : layer;
}

// The layer bit of a mask; layers past the word select nothing.
uint32_t LayerBit(uint32_t layer) { return layer < 32 ? 1u << layer : 0u; }

// Packs 0..1 floats as ARGB bytes, clamping to 0..255 and truncating; NaN and negatives give 0, so
// 0.5 gives 127.
D3DCOLOR PackColor(float r, float g, float b, float a) {
  auto byte = [](float v) -> uint32_t {
    const float s = v * 255.0f;
    return !(s > 0.0f) ? 0u : s >= 255.0f ? 255u : (uint32_t)s;
  };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// The reflection image fills its square target's width at the screen's 4:3 shape, whatever the
// size: the reflection is sampled back with that layout.
void SetReflectionViewport(IDirect3DDevice9* dev, D3DTexture* target) {
  // E.g. a 512 x 512 target gets a 512 x 384 viewport, leaving the lower rows unused.
  D3DVIEWPORT9 vp = {0, 0, target->m_SurfaceWidth, target->m_SurfaceHeight * kScreenHeight / kScreenWidth, 0.0f,
                     1.0f};
  dev->SetViewport(&vp);
}

// The main image: a target narrower than the screen at the screen's shape, else the screen.
void SetViewportFor(IDirect3DDevice9* dev, D3DTexture* target) {
  D3DVIEWPORT9 vp = {0, 0, (DWORD)kScreenWidth, (DWORD)kScreenHeight, 0.0f, 1.0f};
  // A null target or one 800 wide or more uses the full 800 x 600; a 512-wide target gets 512 x
  // 384.
  if (target && target->m_SurfaceWidth < (UINT)kScreenWidth) {
    vp.Width = target->m_SurfaceWidth;
    vp.Height = target->m_SurfaceHeight * kScreenHeight / kScreenWidth;
  }
  dev->SetViewport(&vp);
}

// A point mirrored about the plane, along the normal.
D3DXVECTOR3 Mirror(const D3DXPLANE& plane, const D3DXVECTOR3& normal, const D3DXVECTOR3& point) {
  // Intersects the line from the point along the normal with the plane and steps the same distance
  // beyond it: plane y = 0, normal (0,1,0), point (1,3,2) gives (1,-3,2). A line parallel to the
  // plane yields the point unchanged.
  const D3DXVECTOR3 below = point - normal;
  D3DXVECTOR3 p;
  if (!D3DXPlaneIntersectLine(&p, &plane, &point, &below)) return point;
  return p + (p - point);
}

// The sky plane vertex: position, colour, texture coordinates (24 bytes).
struct SkyVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(SkyVertex) == 24);
constexpr DWORD kSkyFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Texture file name and scroll speeds passed through the visitor's void pointer to ScrollVisit.
struct TextureScroll {
  const char* name;
  float u, v, w;
};

// For a record whose texture's file name, without folder, matches the requested name
// case-insensitively, copies the scroll speeds and period into its user data; a mode of 0 becomes
// 1 and any other mode is kept. Returns 1 in every case.
int32_t ScrollVisit(D3DXFRAME*, D3DMesh* container, CXFileMaterial* record, void* user) {
  const TextureScroll* s = static_cast<const TextureScroll*>(user);
  CMaterialUserData* x = record->userData;
  D3DTexture* t = container->m_ppTextures && record->index < container->NumMaterials
                      ? container->m_ppTextures[record->index]
                      : nullptr;
  // Records without user data, texture or texture path are left alone.
  if (!x || !t || !t->m_pFilePath) return 1;
  if (CompareNoCase(D3D_FileNamePart(t->m_pFilePath), s->name) != 0) return 1;
  if (x->scroll.mode == 0) x->scroll.mode = 1;
  x->scroll.speedU = s->u;
  x->scroll.speedV = s->v;
  x->scroll.period = s->w;
  return 1;
}

}  // namespace

// Axis and angle turning a onto b, with both taken as unit vectors: the cross length is read as
// the sine, clamped to 1 against rounding. Since asin gives only 0 to pi/2, a negative dot turns
// the angle into pi minus it. For parallel vectors the angle is 0 (pi if opposite) and the axis is
// any perpendicular: a = (0,1,0), b = (0,-1,0) gives up x a = 0, so forward x a = (-1,0,0), and
// angle pi.
void RotationBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVec3Cross(axis, &a, &b);
  const float length = D3DXVec3Length(axis);
  if (length < kParallelLength) {
    *angle = 0.0f;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
    D3DXVec3Cross(axis, &up, &a);
    if (D3DXVec3Length(axis) < kParallelLength) D3DXVec3Cross(axis, &forward, &a);
  } else {
    *angle = std::asin(length > 1.0f ? 1.0f : length);
  }
  if (D3DXVec3Dot(&a, &b) < 0.0f) *angle = 3.14159265f - *angle;
}

// Swaps the map file's extension for suffix plus extension: "C:\maps\town.x", "_env", "txt" gives
// "C:\maps\town_env.txt". A name without a dot keeps all of it, an empty extension adds no dot,
// and a null path yields just suffix and extension.
std::string Field_SiblingPath(const char* mapPath, const char* suffix, const char* extension) {
  const std::string path = mapPath ? mapPath : "";
  // Drive "X:", then the folder up to the last separator, then the name up to its last dot.
  size_t nameStart = 0, lastDot = std::string::npos;
  // A leading "X:" is kept as part of the folder and is not scanned.
  const size_t driveEnd = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (size_t i = driveEnd; i < path.size();) {
    const char c = path[i];
    if (c == '\\' || c == '/') {
      nameStart = i + 1;
      // A dot in a folder name is forgotten once a later separator starts a new name.
      lastDot = std::string::npos;
    } else if (c == '.') {
      lastDot = i;
    }
    // A trail byte of a double-byte character is never a separator or a dot.
    i += IsDBCSLeadByte((BYTE)c) && i + 1 < path.size() ? 2 : 1;
  }
  // With a drive but no separator, e.g. "C:town.x", the name starts after "C:".
  if (nameStart < driveEnd) nameStart = driveEnd;
  const size_t nameEnd = lastDot == std::string::npos ? path.size() : lastDot;
  std::string out = path.substr(0, nameStart);
  out += path.substr(nameStart, nameEnd - nameStart);
  out += suffix ? suffix : "";
  if (extension && *extension) {
    if (*extension != '.') out += '.';
    out += extension;
  }
  return out;
}

// ---- loading --------------------------------------------------------------------------------
CFieldMapMesh::CFieldMapMesh() = default;

CFieldMapMesh::~CFieldMapMesh() { Release(); }

// Clears the title first, even when no "_env.txt" exists, then reads that file with a local
// CFieldExtend; false when it is missing or the reader fails, and Load ignores the result.
bool CFieldMapMesh::LoadEnvironment(const char* mapPath) {
  const std::string path = Field_SiblingPath(mapPath, "_env", "txt");
  Field_ClearTitle();
  if (!FileExists(path.c_str())) return false;
  CFieldExtend reader;
  return reader.Load(path.c_str());
}

// Returns the reader only when the ".txt" file exists and loads; a null return can still leave
// partly read content in the reader.
CXFileExtend* CFieldMapMesh::LoadMaterialText(const char* mapPath, CXFileExtend* reader) {
  if (!reader) return nullptr;
  const std::string path = Field_SiblingPath(mapPath, "", "txt");
  if (!FileExists(path.c_str())) return nullptr;
  return reader->Load(path.c_str()) ? reader : nullptr;
}

// Each pointer is nulled after freeing, so a repeated call only clears the title again.
void CFieldMapMesh::Release() {
  delete m_pModel;
  m_pModel = nullptr;
  if (m_pReflectionTarget) {
    m_pReflectionTarget->Release();
    m_pReflectionTarget = nullptr;
  }
  if (m_pSkyTexture) {
    m_pSkyTexture->Release();
    m_pSkyTexture = nullptr;
  }
  Field_ClearTitle();
}

// Replaces any previous model. On failure Release also drops the reflection target and sky
// texture; on success the first animation set of file 0 starts at time 0, with the set named
// "field" tried if that fails.
bool CFieldMapMesh::Load(const char* path) {
  LoadEnvironment(path);
  CXFileExtend reader;
  LoadMaterialText(path, &reader);  // what it read is used even after an error
  CMapLoadContext context;
  context.parser = &reader;
  delete m_pModel;
  m_pModel = new (std::nothrow) CXFileModel();
  if (!m_pModel || FAILED(m_pModel->Load(path, nullptr, OnMeshContainer, &context))) {
    Release();
    return false;
  }
  if (m_pModel->HasAnimeSet(0) && FAILED(m_pModel->SetAnimeByIndex(0, 0.0, 0)))
    m_pModel->SetAnimeByName("field", 0.0, 0);
  // Replaces the summary, so flags from maps loaded earlier are dropped.
  m_Summary = context.flags | kMapLoaded;
  m_TransCopyLayer = context.transCopyLayer;
  m_TransAntiLayer = context.transAntiLayer;
  m_ReflectionPoint = context.reflectionPoint;
  m_ReflectionNormal = context.reflectionNormal;
  // The plane is rebuilt here because DrawReflection mirrors the camera about it and clips with
  // it.
  D3DXPlaneFromPointNormal(&m_ReflectionPlane, &m_ReflectionPoint, &m_ReflectionNormal);
  return true;
}

// Adds another X file to the current model with the given world transform, creating a model if
// none exists; a failure frees model, reflection target and sky texture but leaves the title.
bool CFieldMapMesh::Append(const char* path, const D3DXMATRIX* world) {
  if (!m_pModel) {
    m_pModel = new (std::nothrow) CXFileModel();
    if (!m_pModel) return false;
  }
  CXFileExtend reader;
  LoadMaterialText(path, &reader);
  CMapLoadContext context;
  context.parser = &reader;
  if (FAILED(m_pModel->Load(path, world, OnMeshContainer, &context))) {
    delete m_pModel;
    m_pModel = nullptr;
    if (m_pReflectionTarget) {
      m_pReflectionTarget->Release();
      m_pReflectionTarget = nullptr;
    }
    if (m_pSkyTexture) {
      m_pSkyTexture->Release();
      m_pSkyTexture = nullptr;
    }
    return false;
  }
  // The last file index is the one just loaded; its animation is started as in Load.
  const int last = m_pModel->GetFileCount() - 1;
  if (last >= 0 && m_pModel->HasAnimeSet(last) && FAILED(m_pModel->SetAnimeByIndex(0, 0.0, last)))
    m_pModel->SetAnimeByName("field", 0.0, last);
  // Flags accumulate and trans layers keep the higher, while point and normal are averaged
  // pairwise: y 0 then 2 gives 1, and a third map at 2 gives 1.5.
  m_Summary |= context.flags | kMapLoaded;
  m_TransCopyLayer = HigherLayer(m_TransCopyLayer, context.transCopyLayer);
  m_TransAntiLayer = HigherLayer(m_TransAntiLayer, context.transAntiLayer);
  m_ReflectionPoint = (m_ReflectionPoint + context.reflectionPoint) / 2.0f;
  m_ReflectionNormal = (m_ReflectionNormal + context.reflectionNormal) / 2.0f;
  D3DXPlaneFromPointNormal(&m_ReflectionPlane, &m_ReflectionPoint, &m_ReflectionNormal);
  return true;
}

// Runs for each material record of each loaded mesh container and returns 0 on every path. Records
// that already have a draw function or user data are skipped, so each is set up once. The
// extension block is found by the texture's file name without its folder.
int32_t CFieldMapMesh::OnMeshContainer(D3DXFRAME*, D3DMesh* container, CXFileMaterial* r, void* user) {
  CMapLoadContext* c = static_cast<CMapLoadContext*>(user);
  const uint32_t i = r->index;
  if (r->draw || r->userData || !c || i >= container->NumMaterials || !container->pMaterials) return 0;
  D3DMATERIAL9& m = container->pMaterials[i].MatD3D;
  D3DTexture* t = container->m_ppTextures ? container->m_ppTextures[i] : nullptr;
  const CMaterialExtend* block = nullptr;
  if (t && t->m_pFilePath && c->parser) block = c->parser->Find(kExtendKindTexture, D3D_FileNamePart(t->m_pFilePath));
  CMaterialUserData* x = new (std::nothrow) CMaterialUserData();
  // The user data is attached before the null check; failed allocation leaves the record
  // unclassified.
  r->userData = x;
  if (!x) return 0;
  // Without a block the record keeps its loaded blend and layer and the user data its defaults.
  if (block) {
    r->blend = (uint32_t)block->blend;
    r->layer = block->layer;
    x->flags = block->flags;
    x->bump = block->bump;
    x->multi = block->multi;
    x->scroll = block->scroll;
    x->trans = block->trans;
  }
  // Classification.
  const float alpha = m.Diffuse.a;
  // Checks run in order: trans with zero diffuse alpha, then poket or clip flag or any zero alpha,
  // then water, then plain. A trans material with block layer 2 goes on layer 26; anti blend
  // raises the anti trans layer and any other blend becomes copy and raises the copy trans layer.
  if ((x->flags & kMaterialTrans) && alpha == 0.0f) {
    const uint32_t l = block ? block->layer : 0;
    c->flags |= kMaterialTrans;
    if (r->blend == (uint32_t)kBlendAnti) {
      c->transAntiLayer = HigherLayer(c->transAntiLayer, l);
    } else {
      c->transCopyLayer = HigherLayer(c->transCopyLayer, l);
      r->blend = kBlendCopy;
    }
    r->draw = MapMaterial_DrawTrans;
    r->layer = l + kTransLayerBase;
    // Zero alpha only marked the material; it is drawn with full alpha from here on.
    m.Diffuse.a = 1.0f;
    x->trans.baseAlpha = 1.0f;
  } else if ((x->flags & (kMaterialPoket | kMaterialClip)) || alpha == 0.0f) {
    // A textured cut-out becomes poket on layer 17, an untextured one clip on layer 16, and both
    // blend as copy.
    if (t) {
      c->flags |= kMaterialPoket;
      r->layer = kPoketLayer;
      r->draw = MapMaterial_DrawPoket;
      x->flags |= kMaterialPoket;
    } else {
      c->flags |= kMaterialClip;
      r->layer = kClipLayer;
      r->draw = MapMaterial_DrawClip;
      x->flags |= kMaterialClip;
    }
    r->blend = kBlendCopy;
    m.Diffuse.a = 1.0f;
  } else if (x->flags & kMaterialWater) {
    c->flags |= kMaterialWater;
    r->draw = MapMaterial_DrawWater;
  } else {
    r->draw = MapMaterial_Draw;
  }
  if (x->flags & kMaterialReflect) c->flags |= kMaterialReflect;
  if (x->flags & kMaterialMulti) {
    c->flags |= kMaterialMulti;
    // The second texture's path is built from the first texture's path and the block's file name;
    // on failure the slot is cleared.
    if (t && t->m_pFilePath && container->m_ppTextures2) {
      D3DTexture*& second = container->m_ppTextures2[i];
      const std::string path = MakeSiblingPath(t->m_pFilePath, x->multi.texture.c_str());
      if (FAILED(D3D_CreateTextureFromFile(path.c_str(), &second, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE)) &&
          second) {
        second->Release();
        second = nullptr;
      }
    }
  }
  if (x->flags & kMaterialBump) c->flags |= kMaterialBump;
  // Keeps the final blend in the user data, after the forced copy above.
  x->blend = (int32_t)r->blend;

  // Meshes that reflect, bump or carry a second texture get the converted vertex layout.
  if ((x->flags & (kMaterialReflect | kMaterialBump | kMaterialMulti)) && container->MeshData.pMesh) {
    ID3DXMesh* mesh = container->MeshData.pMesh;
    // Read before conversion: the converted layout has a colour at byte 24, and a mesh without
    // colours gets opaque white in every vertex.
    const bool hadColours = (mesh->GetFVF() & D3DFVF_DIFFUSE) != 0;
    ID3DXMesh* converted = nullptr;
    uint8_t* vertices = nullptr;
    // On success the container owns the converted mesh and the old one is released.
    if (SUCCEEDED(MESH_CloneFVF(&converted, mesh, kMapVertexFVF)) && converted) {
      mesh->Release();
      container->MeshData.pMesh = mesh = converted;
      if (SUCCEEDED(mesh->LockVertexBuffer(0, (void**)&vertices))) {
        // Byte offsets within each 44-byte converted vertex: position at 0, colour, first and
        // second texture pairs.
        constexpr size_t kStride = 44, kColour = 24, kTex0 = 28, kTex1 = 36;
        const DWORD count = mesh->GetNumVertices();
        if (!hadColours) {
          const uint32_t white = 0xFFFFFFFF;
          for (DWORD v = 0; v < count; ++v) std::memcpy(vertices + v * kStride + kColour, &white, 4);
        }
        // Bump keeps a copy of every vertex colour; at least one element is allocated for an empty
        // mesh, and the count is 0 if allocation fails.
        if (x->flags & kMaterialBump) {
          delete[] x->savedColors;
          x->savedColors = new (std::nothrow) uint32_t[count ? count : 1];
          x->savedColorCount = x->savedColors ? count : 0;
          for (DWORD v = 0; v < x->savedColorCount; ++v)
            std::memcpy(&x->savedColors[v], vertices + v * kStride + kColour, 4);
        }
        // Only vertices of this record get a second pair, the first scaled by the multi scale:
        // (0.5, 0.25) with scale (4, 2) gives (2, 0.5). Indices past the vertex count are skipped.
        for (uint32_t k = 0; k < r->vertices.Count(); ++k) {
          const uint16_t v = r->vertices[k];
          if (v >= count) continue;
          float uv[2];
          std::memcpy(uv, vertices + v * kStride + kTex0, 8);
          uv[0] *= x->multi.scaleU;
          uv[1] *= x->multi.scaleV;
          std::memcpy(vertices + v * kStride + kTex1, uv, 8);
        }
        if ((x->flags & kMaterialReflect) && g_D3DApplication) {
          D3DXMATRIX world;
          g_D3DApplication->GetTransform(D3DTS_WORLD, &world);
          D3DXVECTOR3 p;
          D3DXVec3TransformCoord(&p, &r->centre, &world);
          // Once reflectionCount is 1, each further reflecting material sets the point to the mean
          // of the old point and its own: y 0 then 4 gives 2, a further 4 gives 3.
          c->reflectionPoint = (c->reflectionPoint + p) / (float)(c->reflectionCount + 1);
          c->reflectionCount = 1;
          const uint16_t* indices = nullptr;
          if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, (void**)&indices))) {
            const DWORD faces = mesh->GetNumFaces();
            for (DWORD a = 0; a < container->m_AttributeCount && container->m_pAttributeTable; ++a) {
              const D3DXATTRIBUTERANGE& range = container->m_pAttributeTable[a];
              // Only ranges of this material that have faces inside the 16-bit index buffer count;
              // indices past the vertex count are skipped too.
              if (range.AttribId != i || range.FaceCount == 0 || range.FaceStart >= faces) continue;
              const uint16_t i0 = indices[range.FaceStart * 3], i1 = indices[range.FaceStart * 3 + 1];
              if (i0 >= count || i1 >= count) continue;
              // From the range's first face, the cross of its first two vertex positions, each
              // normalized as a vector from the origin, is turned into world space and added to
              // the running normal, which is normalized again.
              D3DXVECTOR3 p0, p1, n;
              std::memcpy(&p0, vertices + i0 * kStride, 12);
              std::memcpy(&p1, vertices + i1 * kStride, 12);
              D3DXVec3Normalize(&p0, &p0);
              D3DXVec3Normalize(&p1, &p1);
              D3DXVec3Cross(&n, &p0, &p1);
              D3DXVec3TransformNormal(&n, &n, &world);
              D3DXVECTOR3 sum = c->reflectionNormal + n;
              D3DXVec3Normalize(&c->reflectionNormal, &sum);
            }
            mesh->UnlockIndexBuffer();
          }
        }
        mesh->UnlockVertexBuffer();
      }
    } else if (converted) {
      converted->Release();
    }
  }

  // The shape the occlusion fade tests.
  if (x->flags & kMaterialTrans) {
    HRESULT hr = S_OK;
    CMaterialTrans& trans = x->trans;
    // Modes 0 and 1 store a capsule, two end points and radii; non-finite results fall back to a
    // box held in pointA and pointB. Mode 2 is always a box, and other modes keep the loaded
    // shape.
    if (trans.mode == 0 || trans.mode == 1) {
      D3DXVECTOR3 a, b;
      float ra = 0.0f, rb = 0.0f;
      hr = MESH_GetSubsetCapsule(container, i, r->vertices, r->centre, &a, &b, &ra, &rb);
      const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) &&
                          std::isfinite(b.y) && std::isfinite(b.z) && std::isfinite(ra) && std::isfinite(rb);
      if (SUCCEEDED(hr) && finite) {
        trans.pointA = a;
        trans.pointB = b;
        trans.radiusA = ra;
        trans.radiusB = rb;
      } else if (SUCCEEDED(hr)) {
        // A degenerate capsule (all vertices on one side of the centre): the box instead.
        hr = MESH_GetSubsetBox(container, i, r->vertices, r->centre, &trans.pointA, &trans.pointB);
      }
    } else if (trans.mode == 2) {
      hr = MESH_GetSubsetBox(container, i, r->vertices, r->centre, &trans.pointA, &trans.pointB);
    }
    // Without a shape the trans flag is cleared and the material draws plainly, while its layer,
    // blend and the context's trans flags stay as set above.
    if (FAILED(hr)) {
      x->flags &= ~kMaterialTrans;
      r->draw = MapMaterial_Draw;
    }
  }

  // Adds normals to the layout and points them all opposite the scene light's direction; if the
  // clone fails the mesh stays as it was.
  if (x->flags & kMaterialNormalLight) {
    ID3DXMesh* mesh = container->MeshData.pMesh;
    ID3DXMesh* converted = nullptr;
    if (!mesh || FAILED(MESH_CloneFVF(&converted, mesh, mesh->GetFVF() | D3DFVF_NORMAL)) || !converted) {
      if (converted) converted->Release();
      return 0;
    }
    mesh->Release();
    container->MeshData.pMesh = converted;
    D3DXVECTOR3 n = GetSceneEnvironment()->GetLight()->Direction;
    D3DXVec3Normalize(&n, &n);
    n = -n;
    MapMaterial_SetNormals(container, r->vertices, n);
  }
  return 0;
}

// ---- time and scroll --------------------------------------------------------------------------
HRESULT CFieldMapMesh::SetAnime(const char* name, double start) {
  // Affects the animation of file 0 only; E_FAIL with no model.
  return m_pModel ? m_pModel->SetAnimeByName(name, start, 0) : E_FAIL;
}

void CFieldMapMesh::AdvanceTime(double seconds) {
  if (m_pModel) m_pModel->AdvanceTime(seconds);
}

double CFieldMapMesh::GetTime() const { return m_pModel ? m_pModel->GetTime() : 0.0; }

// Visits every mesh container; only records whose texture file name matches change, so pass a name
// without folder.
void CFieldMapMesh::SetTextureScroll(const char* textureName, float u, float v, float w) {
  if (!m_pModel || !textureName) return;
  TextureScroll scroll = {textureName, u, v, w};
  m_pModel->ForEachMeshContainer(ScrollVisit, &scroll);
}

// ---- drawing ----------------------------------------------------------------------------------
void CFieldMapMesh::PrepareReflection(SCENE_ENVIRONMENT* environment) {
  // Reflection resources are kept only when reflection is enabled and a loaded material reflects.
  if (g_Main.ReflectLevel != 0 && (m_Summary & kMaterialReflect)) {
    const char* sky = environment ? environment->GetSkyTexture() : nullptr;
    if ((m_Summary & kMapLoaded) && sky && !m_pSkyTexture) {
      if (FAILED(D3D_CreateTextureFromFile(MakePath(11, sky), &m_pSkyTexture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE))) {
        if (m_pSkyTexture) m_pSkyTexture->Release();
        m_pSkyTexture = nullptr;
        // Clearing kMapLoaded is also what stops the sky texture from being requested each frame.
        m_Summary &= ~kMapLoaded;  // not tried again
      }
    }
    // 256 x 2^(level - 1); levels beyond any texture size fail like a refused creation.
    const uint32_t level = g_Main.ReflectLevel;
    // Level 1 gives 256, level 3 gives 1024, level 17 or more gives 0; level 0 never reaches here.
    const UINT size = level <= 16 ? kReflectionBaseSize << (level - 1) : 0;
    // The target is rebuilt when the level changes its size; any failure turns reflection off, and
    // the block below then frees both textures.
    if (!m_pReflectionTarget || m_pReflectionTarget->m_ImageWidth != size) {
      if (m_pReflectionTarget) m_pReflectionTarget->Release();
      m_pReflectionTarget = nullptr;
      if (size == 0 || FAILED(D3D_CreateTexture(&m_pReflectionTarget, size, size, D3DUSAGE_RENDERTARGET,
                                                D3DFMT_UNKNOWN, D3DPOOL_DEFAULT))) {
        if (m_pReflectionTarget) m_pReflectionTarget->Release();
        m_pReflectionTarget = nullptr;
        g_Main.ReflectLevel = 0;  // for the rest of the run
      } else {
        m_pReflectionTarget->SetName("REFLECT");
      }
    }
  }
  // With reflection off the target is null, so Draw skips the reflection image.
  if (g_Main.ReflectLevel == 0) {
    if (m_pSkyTexture) m_pSkyTexture->Release();
    m_pSkyTexture = nullptr;
    if (m_pReflectionTarget) m_pReflectionTarget->Release();
    m_pReflectionTarget = nullptr;
  }
}

// No callback means carry on; otherwise a non-zero result carries on. DrawPasses uses phases 6, 0,
// 1 and 2 and passes 1 during the reflection.
bool CFieldMapMesh::Callback(int32_t phase, int32_t reflectionPass) {
  return !m_pfnCallback || m_pfnCallback(phase, reflectionPass, m_pCallbackContext) != 0;
}

// Returns 0 in every case. The order matters: reflection resources are prepared before the state
// read-back, the reflection image is drawn before the main image, and the saved render target is
// restored last.
int32_t CFieldMapMesh::Draw(D3DTexture* target, SCENE_ENVIRONMENT* environment) {
  IDirect3DDevice9* dev = Device();
  if (!dev || !m_pModel) return 0;
  IDirect3DSurface9* saved = nullptr;
  D3D_GetRenderTarget(&saved);
  PrepareReflection(environment);
  SetTextureFilter(0, 1, g_Main.TextureFilterMin, g_Main.TextureFilterMag);
  // Sets an identity bump matrix (1, 0, 0, 1) with scale 1 and offset 0; the floats go in as their
  // bit patterns because the state takes a DWORD.
  if (g_Main.BumpMap && (m_Summary & kMaterialBump)) {
    const float one = 1.0f, zero = 0.0f;
    DWORD bits1, bits0;
    std::memcpy(&bits1, &one, 4);
    std::memcpy(&bits0, &zero, 4);
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits1);
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, bits0);
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, bits0);
    dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, bits1);
    dev->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, bits1);
    dev->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, bits0);
  }
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev->SetRenderState(D3DRS_ALPHAREF, kOpaqueAlphaRef);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  for (DWORD stage = 0; stage < 2; ++stage) {
    dev->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  }
  // These read-backs feed DrawReflection, which restores them after the sky and mixes the sky
  // colour from ambient and light colour.
  dev->GetRenderState(D3DRS_LIGHTING, &m_Lighting);
  dev->GetRenderState(D3DRS_AMBIENT, &m_Ambient);
  dev->GetRenderState(D3DRS_FOGENABLE, &m_FogEnable);
  dev->GetRenderState(D3DRS_FOGCOLOR, &m_FogColor);
  m_LightColor = 0xFFFFFFFF;
  BOOL lightOn = FALSE;
  D3DLIGHT9 light;
  // The light colour stays white unless lighting is on and light 0 is enabled and readable.
  if (m_Lighting && SUCCEEDED(dev->GetLightEnable(0, &lightOn)) && lightOn && SUCCEEDED(dev->GetLight(0, &light)))
    m_LightColor = PackColor(light.Diffuse.r, light.Diffuse.g, light.Diffuse.b, light.Diffuse.a);
  // Saved because DrawReflection moves the camera; it is put back with world up (0,1,0), not an up
  // read from the device.
  const D3DXVECTOR3 eye = g_D3DApplication->m_Eye, lookAt = g_D3DApplication->m_LookAt;
  CMapDrawContext context = {this, 0, m_pReflectionTarget};
  // Both images are cleared to the fog colour when fog is on, else to opaque black.
  const D3DCOLOR clear = m_FogEnable ? m_FogColor : 0xFF000000;
  if (m_pReflectionTarget) {
    SetRenderTarget(m_pReflectionTarget);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    SetReflectionViewport(dev, m_pReflectionTarget);
    DrawReflection(&context, environment);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    g_D3DApplication->SetCamera(&eye, &lookAt, &up);
  }
  SetRenderTarget(target);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
  SetViewportFor(dev, target);
  // Cleared so DrawPasses runs as the main pass, phase argument 0.
  context.flags = 0;
  DrawPasses(&context);
  // Leaves destination blending at inverse source alpha after the additive pass set it to one.
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  if (saved) {
    D3D_SetRenderTargetSurface(saved);
    saved->Release();
  }
  return 0;
}

void CFieldMapMesh::DrawReflection(CMapDrawContext* context, SCENE_ENVIRONMENT* environment) {
  IDirect3DDevice9* dev = Device();
  // The camera mirrored about the reflection plane; its up vector turned by twice the angle
  // between the vertical and the plane's normal (unchanged for a horizontal mirror).
  const D3DXVECTOR3 eye = g_D3DApplication->m_Eye, lookAt = g_D3DApplication->m_LookAt;
  const D3DXVECTOR3 mirroredEye = Mirror(m_ReflectionPlane, m_ReflectionNormal, eye);
  const D3DXVECTOR3 mirroredLookAt = Mirror(m_ReflectionPlane, m_ReflectionNormal, lookAt);
  const D3DXVECTOR3 vertical(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 axis;
  float angle = 0.0f;
  // E.g. a horizontal mirror with normal (0,1,0) gives angle 0, so the turn is identity and up
  // stays vertical.
  RotationBetween(&axis, &angle, vertical, m_ReflectionNormal);
  D3DXMATRIX turn;
  D3DXMatrixRotationAxis(&turn, &axis, 2.0f * angle);
  D3DXVECTOR3 up;
  D3DXVec3TransformNormal(&up, &vertical, &turn);
  g_D3DApplication->SetCamera(&mirroredEye, &mirroredLookAt, &up);

  if (m_pSkyTexture && environment) {
    const SKY_SETTINGS& sky = environment->GetSky();
    const double time = m_pModel ? m_pModel->GetTime() : 0.0;
    // Texture coordinates scroll by elapsed model time times the sky speeds and repeat rep times
    // across the quad.
    const float u = (float)(time * sky.skyScroll[0]), v = (float)(time * sky.skyScroll[1]);
    const float w = sky.halfWidth, h = sky.height, d = sky.halfDepth, rep = sky.repeat;
    // Per-channel mean of ambient and light colour: ambient 0xFF404040 with white light gives
    // 0xFF9F9F9F.
    auto half = [](DWORD a, DWORD b, int shift) { return ((((a >> shift) & 255) + ((b >> shift) & 255)) / 2) & 255; };
    const D3DCOLOR colour = (half(m_Ambient, m_LightColor, 24) << 24) | (half(m_Ambient, m_LightColor, 16) << 16) |
                            (half(m_Ambient, m_LightColor, 8) << 8) | half(m_Ambient, m_LightColor, 0);
    SkyVertex quad[4] = {{-w, h, -d, colour, u, v},
                         {w, h, -d, colour, u + rep, v},
                         {-w, h, d, colour, u, v + rep},
                         {w, h, d, colour, u + rep, v + rep}};
    // The sky is drawn unlit, unfogged and without depth, so the map drawn next always covers it.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    D3DXMATRIX world, move;
    // Turned by the angle itself, not twice it, so the sky plane follows the mirror's tilt, then
    // moved to the reflection point.
    D3DXMatrixRotationAxis(&world, &axis, angle);
    D3DXMatrixTranslation(&move, m_ReflectionPoint.x, m_ReflectionPoint.y, m_ReflectionPoint.z);
    D3DXMatrixMultiply(&world, &world, &move);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
    m_pSkyTexture->DrawPrimitive(D3DPT_TRIANGLESTRIP, kSkyFVF, 2, quad, sizeof(SkyVertex));
    if (m_FogEnable) {
      // A half-transparent fog veil over the sky.
      for (SkyVertex& vertex : quad) vertex.color = 0x80000000u | (m_FogColor & 0xFFFFFFu);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      dev->SetTexture(0, nullptr);
      dev->SetFVF(kSkyFVF);
      dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SkyVertex));
    }
    // Depth writes stay off until DrawPasses turns them back on.
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  }
  const float plane[4] = {m_ReflectionPlane.a, m_ReflectionPlane.b, m_ReflectionPlane.c, m_ReflectionPlane.d};
  // With the fixed-function pipeline the plane is in world space, and geometry on its negative
  // side is cut from the reflection.
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
  // Restores the states read in Draw, which the sky pass changed.
  dev->SetRenderState(D3DRS_LIGHTING, m_Lighting);
  dev->SetRenderState(D3DRS_AMBIENT, m_Ambient);
  dev->SetRenderState(D3DRS_FOGENABLE, m_FogEnable);
  context->flags = kMapDrawReflection;
  DrawPasses(context);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

// Returns 1 after the last step and 0 when a callback stops it; states already set are left as
// they are.
int32_t CFieldMapMesh::DrawPasses(CMapDrawContext* context) {
  IDirect3DDevice9* dev = Device();
  if (!dev || !m_pModel) return 0;
  CXFileModel* model = m_pModel;
  const int32_t pass = (context->flags & kMapDrawReflection) ? 1 : 0;
  const bool poket = (m_Summary & kMaterialPoket) != 0, clip = (m_Summary & kMaterialClip) != 0;
  auto rs = [dev](D3DRENDERSTATETYPE s, DWORD v) { dev->SetRenderState(s, v); };

  if (!Callback(6, pass)) return 0;
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ALPHABLENDENABLE, TRUE);
  rs(D3DRS_ALPHATESTENABLE, FALSE);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_SPECULARENABLE, TRUE);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  if (poket && clip) {
    // Objects first, so that the background drawn next lies behind them.
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_ALPHABLENDENABLE, FALSE);
    rs(D3DRS_ALPHATESTENABLE, TRUE);
    if (!Callback(0, pass)) return 0;
    rs(D3DRS_SPECULARENABLE, TRUE);
    rs(D3DRS_ALPHABLENDENABLE, TRUE);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
  }
  // Copy-blend materials on the poket layer, drawn sorted.
  if (poket) {
    model->DrawMaterialsSorted(1, kBlendCopy, LayerBit(kPoketLayer), context);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  }
  if (poket && clip) {
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_ZWRITEENABLE, FALSE);
    if (!Callback(1, pass)) return 0;
    rs(D3DRS_SPECULARENABLE, TRUE);
    rs(D3DRS_ZWRITEENABLE, TRUE);
  }
  // Depth is cleared so later geometry draws over the poket image; the clip shapes then write
  // depth only, hiding later materials where they lie so the poket image shows through.
  if (poket) dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (clip) {
    // Depth only: the colour stays as it is.
    rs(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
    model->DrawMaterials(kBlendCopy, LayerBit(kClipLayer), context);
  }
  rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Covers layers 0-15 and trans layers 24-28, drawn when a copy material or copy trans layer
  // exists.
  if (model->GetMaxLayer(kBlendCopy) != kNoLayer || m_TransCopyLayer != kNoLayer)
    model->DrawMaterials(kBlendCopy, kPassMask, context);
  // Anti materials draw twice: first without blending, writing only texels of alpha 248 or more
  // with depth, then after phase 1 blended, with alpha below 248 and no depth writes.
  rs(D3DRS_CULLMODE, D3DCULL_NONE);
  rs(D3DRS_ALPHABLENDENABLE, FALSE);
  rs(D3DRS_ALPHATESTENABLE, TRUE);
  rs(D3DRS_ALPHAREF, kOpaqueAlphaRef);
  rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  const bool anti = model->GetMaxLayer(kBlendAnti) != kNoLayer || m_TransAntiLayer != kNoLayer;
  if (anti) model->DrawMaterials(kBlendAnti, kPassMask, context);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  if (!Callback(0, pass)) return 0;
  rs(D3DRS_SPECULARENABLE, TRUE);
  rs(D3DRS_CULLMODE, D3DCULL_NONE);
  rs(D3DRS_ALPHABLENDENABLE, TRUE);
  rs(D3DRS_ALPHATESTENABLE, FALSE);
  rs(D3DRS_ZWRITEENABLE, FALSE);
  const uint32_t maxAlpha = model->GetMaxLayer(kBlendAlpha);
  if (maxAlpha != kNoLayer) {
    // Alpha materials go one layer per call, from 0 up to the highest, sorted, with depth writes
    // off.
    for (uint32_t i = 0; i <= maxAlpha; ++i) model->DrawMaterialsSorted(1, kBlendAlpha, LayerBit(i), context);
  }
  if (!Callback(1, pass)) return 0;
  rs(D3DRS_SPECULARENABLE, TRUE);
  rs(D3DRS_ALPHATESTENABLE, TRUE);
  rs(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  if (anti) model->DrawMaterials(kBlendAnti, kPassMask, context);
  rs(D3DRS_ALPHATESTENABLE, FALSE);
  rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  const uint32_t maxAlpha2 = model->GetMaxLayer(kBlendAlpha2);
  if (maxAlpha2 != kNoLayer) {
    for (uint32_t i = 0; i <= maxAlpha2; ++i) model->DrawMaterials(kBlendAlpha2, LayerBit(i), context);
  }
  rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Additive blending on plain layers 0-15 only.
  if (model->GetMaxLayer(kBlendAdd) != kNoLayer) model->DrawMaterials(kBlendAdd, kPlainLayers, context);
  if (!Callback(2, pass)) return 0;
  if ((m_Summary & kMaterialTrans) && (m_TransCopyLayer != kNoLayer || m_TransAntiLayer != kNoLayer)) {
    rs(D3DRS_ALPHAREF, kFadedAlphaRef);
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    uint32_t top = 0;
    if (m_TransCopyLayer != kNoLayer) top = m_TransCopyLayer;
    if (m_TransAntiLayer != kNoLayer && m_TransAntiLayer > top) top = m_TransAntiLayer;
    // Trans layers from 24 up to 24 plus the higher trans layer, stopping at 31: a top of 2 draws
    // 24, 25 and 26, a top of 9 draws 24 to 31.
    for (uint32_t i = 0; i <= top && kTransLayerBase + i < 32; ++i)
      model->DrawMaterialsSorted(1, kBlendAlpha, LayerBit(kTransLayerBase + i), context);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
  }
  return 1;
}
