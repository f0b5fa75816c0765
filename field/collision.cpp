// The collision interface functions on the global collision mesh.
#include "field/collision.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "device/d3d_application.h"
#include "engine/file.h"
#include "engine/log.h"
#include "field/mesh_vertex.h"
#include "platform/d3d9/dxerr.h"
#include "platform/win32/memory.h"

// The single mesh that every Collision_ function below works on.
COLLISION_MESH g_CollisionMesh;

namespace {

// What Collision_Add has gathered for Collision_Apply.
ID3DXMesh* g_AddedMesh = nullptr;
// Its size before a file's records are appended is the count that MESH_Merge receives along with
// the gathered mesh.
std::vector<D3DXMATERIAL> g_AddedMaterials;

// Reads a collision mesh file: the mesh and its material records (or a failure, logged under
// the prefix).
HRESULT ReadMesh(const char* prefix, const char* path, ID3DXMesh** mesh, ID3DXBuffer** materials, DWORD* count,
                 bool* missing) {
  uint32_t size = 0;
  // A null path is treated like a missing file.
  void* data = path ? LoadFile(path, &size, 0) : nullptr;
  *missing = !data;
  if (!data) {
    char line[600];
    snprintf(line, sizeof(line), "loading error. %s", path ? path : "");
    Collision_Log("Collision: %s: %s", prefix, line);
    return E_FAIL;
  }
  // The bytes are parsed from memory into a system-memory mesh on the current device; the file
  // buffer is freed right after, whether parsing succeeded or not.
  HRESULT hr = D3DXLoadMeshFromXInMemory(data, size, D3DXMESH_SYSTEMMEM, D3D_GetDevice(), nullptr, materials, nullptr,
                                         count, mesh);
  LocalFree(data);
  return hr;
}

// A null buffer gives null records, which are passed on together with the count.
const D3DXMATERIAL* Records(ID3DXBuffer* b) {
  return b ? static_cast<const D3DXMATERIAL*>(b->GetBufferPointer()) : nullptr;
}

}  // namespace

void Collision_Log(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text longer than 1023 characters is cut.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // Passed as an argument rather than as the format, so a percent sign in the text prints
  // literally.
  WriteLog("%s", text);
}

HRESULT Collision_Load(const char* path) {
  static const char kPrefix[] = "Collision_Load: ";
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  bool missing = false;
  HRESULT hr = ReadMesh(kPrefix, path, &mesh, &materials, &count, &missing);
  // A missing file returns here, leaving the global mesh untouched.
  if (missing) return hr;
  if (SUCCEEDED(hr)) {
    hr = g_CollisionMesh.SetCollisionFromMesh(mesh, Records(materials), count);
    if (FAILED(hr)) g_CollisionMesh.Clear();
  }
  // The loaded mesh and materials are released on every path that got past the file read.
  if (materials) materials->Release();
  if (mesh) mesh->Release();
  if (FAILED(hr)) Collision_Log("Collision: %s: %s", kPrefix, DXGetErrorString9A(hr));
  return hr;
}

void Collision_Clear() {
  g_CollisionMesh.Clear();
  // Also drops whatever Collision_Add gathered and no Apply used.
  if (g_AddedMesh) g_AddedMesh->Release();
  g_AddedMesh = nullptr;
  g_AddedMaterials.clear();
}

HRESULT Collision_Add(const char* path, const D3DXMATRIX* matrix) {
  static const char kPrefix[] = "Collision_Add: ";
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  bool missing = false;
  HRESULT hr = ReadMesh(kPrefix, path, &mesh, &materials, &count, &missing);
  if (missing) return hr;
  // Vertices are transformed before merging, so each file lands in the shared mesh in its placed
  // position.
  if (SUCCEEDED(hr) && matrix) hr = MESH_TransformVertices(mesh, matrix);
  if (SUCCEEDED(hr)) {
    if (!g_AddedMesh) {
      // The first file's mesh is kept as it is; mesh is nulled so the release below leaves it
      // alone.
      g_AddedMesh = mesh;
      mesh = nullptr;
    } else {
      ID3DXMesh* merged = nullptr;
      // On a failed merge the gathered mesh stays as it was and this file's records are not
      // appended.
      hr = MESH_Merge(&merged, D3DXMESH_SYSTEMMEM, 0.1f, g_AddedMesh, (DWORD)g_AddedMaterials.size(), mesh);
      if (SUCCEEDED(hr)) {
        g_AddedMesh->Release();
        g_AddedMesh = merged;
      }
    }
  }
  if (SUCCEEDED(hr)) {
    const D3DXMATERIAL* r = Records(materials);
    // Appended only after success, keeping the records in step with the gathered mesh.
    for (DWORD k = 0; r && k < count; ++k) g_AddedMaterials.push_back(r[k]);
  }
  if (materials) materials->Release();
  if (mesh) mesh->Release();
  if (FAILED(hr)) Collision_Log("Collision: %s: %s", kPrefix, DXGetErrorString9A(hr));
  return hr;
}

HRESULT Collision_Apply() {
  // Nothing was added: the global mesh is left as it was.
  if (!g_AddedMesh) return E_FAIL;
  HRESULT hr = g_CollisionMesh.SetCollisionFromMesh(g_AddedMesh, g_AddedMaterials.empty() ? nullptr
                                                                                            : g_AddedMaterials.data(),
                                                    (uint32_t)g_AddedMaterials.size());
  if (FAILED(hr)) g_CollisionMesh.Clear();
  // The gathered mesh and records are dropped whatever the result, so the next Add starts a new
  // set.
  g_AddedMesh->Release();
  g_AddedMesh = nullptr;
  g_AddedMaterials.clear();
  if (FAILED(hr)) Collision_Log("Collision: %s: %s", "Collision_Apply: ", DXGetErrorString9A(hr));
  return hr;
}

bool Collision_Place(COLLISION_QUERY* query, const D3DXVECTOR3* position, float radius) {
  D3DXVECTOR3 out;
  // A result of -1 leaves the query's position and face as they were and answers false.
  int32_t f = g_CollisionMesh.PlaceQuery(&out, *position, radius, &query->hold);
  if (f == -1) return false;
  query->position = out;
  query->face = f;
  return true;
}

bool Collision_Move(COLLISION_QUERY* query, const D3DXVECTOR3* motion, float radius) {
  D3DXVECTOR3 out;
  // Starts from the query's stored position and face, such as those an earlier Place wrote.
  int32_t f = g_CollisionMesh.MoveQuery(&out, query->position, *motion, radius, query->face, &query->hold);
  if (f == -1) return false;
  query->position = out;
  query->face = f;
  return true;
}

bool Collision_DrawShadow(COLLISION_QUERY* query, float yaw, const D3DXVECTOR2* halfSizes, float lift) {
  int32_t f = g_CollisionMesh.DrawShadow(query->position, yaw, *halfSizes, lift, query->face);
  if (f == -1) return false;
  query->face = f;
  return true;
}

bool Collision_DrawShadowFaces(COLLISION_QUERY* query, float yaw, const D3DXVECTOR2* halfSizes, float lift) {
  int32_t f = g_CollisionMesh.DrawShadowFaces(query->position, yaw, *halfSizes, lift, query->face);
  if (f == -1) return false;
  query->face = f;
  return true;
}

D3DCOLORVALUE* Collision_GetFaceColor(D3DCOLORVALUE* out, int32_t face) {
  *out = g_CollisionMesh.GetFaceColor(face);
  return out;
}

bool Collision_SetFaceColor(int32_t face, float r, float g, float b, float a) {
  return g_CollisionMesh.SetFaceColor(face, D3DCOLORVALUE{r, g, b, a});
}

D3DXVECTOR3* Collision_GetFaceNormal(D3DXVECTOR3* out, int32_t face) {
  *out = g_CollisionMesh.GetFaceNormal(face);
  return out;
}

bool Collision_SetSlopeColor(uint32_t argb) {
  g_CollisionMesh.SetSlopeColor(argb);
  return true;
}

D3DXVECTOR3* ScreenToWalkDirection(D3DXVECTOR3* out, const D3DXVECTOR3* position, const POINT* screen) {
  *out = D3DXVECTOR3(0, 0, 0);
  IDirect3DDevice9* device = D3D_GetDevice();
  D3DVIEWPORT9 vp;
  // Without a device or viewport the zero vector already in out is returned.
  if (!device || FAILED(device->GetViewport(&vp))) return out;
  D3DXVECTOR3 projected;
  D3DXVec3Project(&projected, position, &vp, &g_D3DApplication->m_Projection, &g_D3DApplication->m_View, nullptr);
  // Screen y grows downward, so it is subtracted the other way; e.g. a point 30 pixels right of
  // and 40 above the projection gives (30, 0, 40), normalised to (0.6, 0, 0.8).
  D3DXVECTOR3 d((float)screen->x - projected.x, 0, projected.y - (float)screen->y);
  D3DXVec3Normalize(&d, &d);
  const D3DXMATRIX& view = g_D3DApplication->m_View;
  // The camera's yaw from the view matrix's _31 and _11; turning d by −yaw carries the
  // screen-aligned direction into world space.
  float yaw = std::atan2(view._31, view._11);
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, -yaw);
  D3DXVec3TransformNormal(out, &d, &turn);
  return out;
}
