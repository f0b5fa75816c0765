// X-file loading: Mesh objects read and checked into plain arrays, turned into D3DX meshes,
// merged into one mesh, or built into a frame hierarchy with mesh containers, skin
// information and an animation controller.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9/anim.h"
#include "platform/d3dx9/mesh.h"
#include "platform/d3dx9/mesh_internal.h"
#include "platform/d3dx9/xfile.h"

namespace {

using xfile::DataObject;
using xfile::Document;

// Logs the reason to stderr and returns false, so bool readers can write `return Reject(...)`.
// HRESULT paths ignore the result and return D3DXERR_INVALIDDATA themselves.
bool Reject(const char* what) {
  fprintf(stderr, "D3DX: X file: %s\n", what);
  return false;
}

// ---- member access --------------------------------------------------------------------------
bool ReadDword(const Document& doc, const DataObject& o, const char* name, DWORD* v) {
  // Succeeds only when the member exists and is exactly 4 bytes. On failure *v is left untouched.
  uint32_t size = 0;
  const uint8_t* p = doc.Member(o, name, &size);
  if (!p || size != 4) return false;
  memcpy(v, p, 4);
  return true;
}

// The bytes of an array member that must hold exactly count elements of elemSize bytes.
const uint8_t* ReadArray(const Document& doc, const DataObject& o, const char* name, uint64_t count, uint32_t elemSize) {
  // The product is formed in 64 bits, so a huge count read from the file cannot wrap around to
  // match a small size. For example, count 0x40000000 with 4-byte elements gives 2^32, which no
  // uint32_t size equals.
  uint32_t size = 0;
  const uint8_t* p = doc.Member(o, name, &size);
  if (!p || (uint64_t)size != count * elemSize) return nullptr;
  return p;
}

// Tolerates a null object, so callers can pass a child pointer without checking it first.
bool IsType(const Document& doc, const DataObject* o, const GUID& g) { return o && doc.TypeOf(*o) == g; }

// The first object of a template with that name, anywhere in the file, in file order.
const DataObject* FindNamed(const Document& doc, const DataObject* o, const std::string& name, const GUID& type) {
  // Depth-first pre-order: an object is tested before its children, which gives the first match in
  // file order.
  if (o->name == name && doc.TypeOf(*o) == type) return o;
  for (const xfile::Child& c : o->children) {
    if (!c.object) continue;
    if (const DataObject* f = FindNamed(doc, c.object.get(), name, type)) return f;
  }
  return nullptr;
}
// Searches the top-level objects in file order, each one depth-first.
const DataObject* FindNamed(const Document& doc, const std::string& name, const GUID& type) {
  for (const auto& o : doc.Objects())
    if (const DataObject* f = FindNamed(doc, o.get(), name, type)) return f;
  return nullptr;
}

// A child as an object of a template: the object itself, or the object a reference names.
const DataObject* ChildOf(const Document& doc, const xfile::Child& c, const GUID& type) {
  // A child takes one of three forms: an embedded object, a reference by name (resolved by
  // searching the whole file), or an already resolved target. A type mismatch yields null rather
  // than an error, so callers simply skip that child.
  if (c.object) return doc.TypeOf(*c.object) == type ? c.object.get() : nullptr;
  if (!c.refName.empty()) return FindNamed(doc, c.refName, type);
  return c.target && doc.TypeOf(*c.target) == type ? c.target : nullptr;
}

// ---- one Mesh object in plain arrays ---------------------------------------------------------
struct Material {
  // Ambient mirrors Diffuse in both DefaultMaterial and ReadMaterial.
  D3DMATERIAL9 mat;
  std::string texture;
  // Tells an absent texture apart from a texture whose name is empty (a null name pointer is
  // stored as an empty string with this flag set).
  bool hasTexture = false;
};

struct Bone {
  // The name of the frame whose transform drives these vertices. vertices and weights are parallel
  // arrays of equal length.
  std::string name;
  std::vector<DWORD> vertices;
  std::vector<float> weights;
  D3DXMATRIX offset;
};

struct MeshData {
  // The per-vertex arrays pos, uv, color and normal share one index. The has* flags say which of
  // the optional ones carry file data.
  std::string name;
  std::vector<D3DXVECTOR3> pos;
  std::vector<D3DXVECTOR3> normal;
  std::vector<D3DXVECTOR2> uv;
  std::vector<DWORD> color;
  bool hasNormals = false, hasUv = false, hasColor = false;
  std::vector<uint16_t> tri;  // three per triangle, file order
  std::vector<DWORD> attr;    // one per triangle
  std::vector<Material> materials;
  std::vector<Bone> bones;
  // Only embedded children of unrecognised templates are kept here. Unrecognised references are
  // dropped.
  std::vector<const DataObject*> extra;  // children for LoadMeshChildData
};

// Opaque white diffuse and ambient, black specular and emissive with alpha 1, and power 0 from the
// memset. Used for every material a list declares but does not supply.
Material DefaultMaterial() {
  Material m;
  memset(&m.mat, 0, sizeof(m.mat));
  m.mat.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  m.mat.Ambient = m.mat.Diffuse;
  m.mat.Specular = D3DCOLORVALUE{0, 0, 0, 1};
  m.mat.Emissive = D3DCOLORVALUE{0, 0, 0, 1};
  return m;
}

// Each member must have its exact byte size: faceColor 16 (RGBA floats), power 4, specularColor
// and emissiveColor 12 (RGB, with alpha forced to 1). Ambient copies the face colour.
bool ReadMaterial(const Document& doc, const DataObject& o, Material* out) {
  *out = DefaultMaterial();
  float face[4], power, specular[3], emis[3];
  uint32_t n = 0;
  const uint8_t* p = doc.Member(o, "faceColor", &n);
  if (!p || n != 16) return Reject("bad material colour");
  memcpy(face, p, 16);
  p = doc.Member(o, "power", &n);
  if (!p || n != 4) return Reject("bad material power");
  memcpy(&power, p, 4);
  p = doc.Member(o, "specularColor", &n);
  if (!p || n != 12) return Reject("bad material specular colour");
  memcpy(specular, p, 12);
  p = doc.Member(o, "emissiveColor", &n);
  if (!p || n != 12) return Reject("bad material emissive colour");
  memcpy(emis, p, 12);
  out->mat.Diffuse = D3DCOLORVALUE{face[0], face[1], face[2], face[3]};
  out->mat.Ambient = out->mat.Diffuse;
  out->mat.Specular = D3DCOLORVALUE{specular[0], specular[1], specular[2], 1.0f};
  out->mat.Emissive = D3DCOLORVALUE{emis[0], emis[1], emis[2], 1.0f};
  out->mat.Power = power;
  // Only the first TextureFilename child counts, because of the break below. Other children are
  // ignored.
  for (const xfile::Child& c : o.children) {
    const DataObject* t = ChildOf(doc, c, TID_D3DRMTextureFilename);
    if (!t) continue;
    // A string member is stored in the document as a pointer value, so its size must equal the
    // pointer size and the pointer itself is copied out.
    const uint8_t* s = doc.Member(*t, "filename", &n);
    if (!s || n != sizeof(const char*)) return Reject("bad texture file name");
    const char* text;
    memcpy(&text, s, sizeof(text));
    out->texture = text ? text : "";
    out->hasTexture = true;
    break;
  }
  return true;
}

// Polygons of a MeshFace array: walks the packed {count, indices} records.
bool ReadFaces(const uint8_t* p, uint32_t size, DWORD count, std::vector<std::vector<DWORD>>* faces) {
  // Each record is a DWORD corner count followed by that many DWORD indices. at never exceeds
  // size, so `size - at` cannot underflow.
  uint32_t at = 0;
  faces->clear();
  for (DWORD f = 0; f < count; ++f) {
    if (size - at < 4) return false;
    DWORD n;
    memcpy(&n, p + at, 4);
    at += 4;
    // Divides instead of multiplying so that n * 4 cannot overflow. Example: size 16, count 1, n 3
    // gives at 4, 3 <= 12/4, then at becomes 16 and the final check passes.
    if (n > (size - at) / 4) return false;
    std::vector<DWORD> face(n);
    if (n) memcpy(face.data(), p + at, (size_t)n * 4);
    at += n * 4;
    faces->push_back(std::move(face));
  }
  // Trailing bytes after the last record make the whole array invalid.
  return at == size;
}

// Gives every vertex its normal from the face corners, splitting a vertex whose corners carry
// different normals: the file's vertex keeps the normal of its first corner (in file order);
// each further normal gets a copy of the vertex (position, texture coordinates, colour and
// skin weights), appended in the order of first use, and the corners with that normal use the
// copy. Corners with equal normals share one vertex. Hard edges thus stay hard.
bool SplitByNormals(MeshData* md, std::vector<std::vector<DWORD>>* faces,
                    const std::vector<std::vector<D3DXVECTOR3>>& cornerNormals) {
  // Every vertex starts with a zero normal. Vertices that no face corner uses keep it.
  const size_t nv = md->pos.size();
  md->normal.assign(nv, D3DXVECTOR3(0, 0, 0));
  std::vector<bool> set(nv, false);
  // Parallel to the appended vertices: copyOf[i] is the original of vertex nv + i.
  std::vector<DWORD> copyOf;                 // original vertex of each copy (index - nv)
  std::vector<std::vector<DWORD>> copies(nv);  // copies of each original vertex
  // Exact bit comparison. Normals that differ only by rounding, or only in the sign of a zero,
  // count as different and produce separate vertices.
  auto same = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return memcmp(&a, &b, sizeof a) == 0; };
  for (size_t f = 0; f < faces->size(); ++f) {
    std::vector<DWORD>& poly = (*faces)[f];
    for (size_t k = 0; k < poly.size(); ++k) {
      const DWORD v = poly[k];
      const D3DXVECTOR3& n = cornerNormals[f][k];
      // The first corner to use a vertex claims it for its normal.
      if (!set[v]) {
        md->normal[v] = n;
        set[v] = true;
        continue;
      }
      if (same(md->normal[v], n)) continue;
      DWORD use = 0xFFFFFFFFu;
      // Reuses an earlier copy that already carries this normal. Example: vertex 5 used with
      // normals A, B, A gives 5, a new copy at nv, then 5 again.
      for (DWORD c : copies[v])
        if (same(md->normal[c], n)) {
          use = c;
          break;
        }
      if (use == 0xFFFFFFFFu) {
        // Indices are 16-bit, so the vertex count is capped at 65535 before each copy is appended.
        if (md->pos.size() >= 65535) return Reject("mesh has more than 65535 vertices once split by its normals");
        use = (DWORD)md->pos.size();
        md->pos.push_back(md->pos[v]);
        md->normal.push_back(n);
        if (md->hasUv) md->uv.push_back(md->uv[v]);
        if (md->hasColor) md->color.push_back(md->color[v]);
        copies[v].push_back(use);
        copyOf.push_back(v);
      }
      poly[k] = use;
    }
  }
  // Without copies the bones need no change.
  if (copyOf.empty()) return true;
  // Each influence on an original vertex is repeated, with the same weight, for every copy of that
  // vertex. Only the first n entries are scanned, so appended entries are not revisited. Their
  // vertex indices were range-checked in ReadMesh.
  for (Bone& b : md->bones) {
    const size_t n = b.vertices.size();
    for (size_t i = 0; i < n; ++i)
      for (DWORD c : copies[b.vertices[i]]) {
        b.vertices.push_back(c);
        b.weights.push_back(b.weights[i]);
      }
  }
  return true;
}

// Reads counts, positions and polygons, then the first child of each known kind, then splits
// vertices by normals, and finally triangulates into md->tri and md->attr.
bool ReadMesh(const Document& doc, const DataObject& o, MeshData* md) {
  md->name = o.name;
  DWORD nv, nf;
  if (!ReadDword(doc, o, "nVertices", &nv) || !ReadDword(doc, o, "nFaces", &nf)) return Reject("bad mesh counts");
  // Tri indices are uint16_t, so larger meshes cannot be indexed.
  if (nv > 65535) return Reject("mesh has more than 65535 vertices");
  const uint8_t* vp = ReadArray(doc, o, "vertices", nv, 12);
  if (!vp) return Reject("mesh vertices do not match their count");
  md->pos.resize(nv);
  if (nv) memcpy(md->pos.data(), vp, (size_t)nv * 12);
  uint32_t fsize = 0;
  const uint8_t* fp = doc.Member(o, "faces", &fsize);
  std::vector<std::vector<DWORD>> faces;
  if (!fp || !ReadFaces(fp, fsize, nf, &faces)) return Reject("mesh faces do not match their count");
  for (const auto& f : faces) {
    // A polygon must have at least three corners, because the fan below would emit no triangle for
    // fewer.
    if (f.size() < 3) return Reject("mesh face with fewer than three corners");
    for (DWORD v : f)
      if (v >= nv) return Reject("mesh face index beyond the vertices");
  }
  // Faces not covered by a material list use attribute 0.
  std::vector<DWORD> polyAttr(faces.size(), 0);
  std::vector<std::vector<D3DXVECTOR3>> cornerNormals;  // per polygon corner, with MeshNormals
  bool haveMaterialList = false, haveNormals = false, haveUv = false, haveColors = false;
  for (const xfile::Child& c : o.children) {
    const DataObject* ch = c.Get();
    if (!ch) continue;
    const GUID& t = doc.TypeOf(*ch);
    if (t == TID_D3DRMMeshMaterialList) {
      // Only the first child of each recognised kind is used. Later duplicates are skipped, while
      // every SkinWeights child adds a bone.
      if (haveMaterialList) continue;
      haveMaterialList = true;
      DWORD nm, ni;
      if (!ReadDword(doc, *ch, "nMaterials", &nm) || !ReadDword(doc, *ch, "nFaceIndexes", &ni))
        return Reject("bad material list counts");
      const uint8_t* ip = ReadArray(doc, *ch, "faceIndexes", ni, 4);
      if (!ip) return Reject("material list indexes do not match their count");
      std::vector<DWORD> idx(ni);
      if (ni) memcpy(idx.data(), ip, (size_t)ni * 4);
      for (DWORD i : idx)
        if (i >= nm) return Reject("material index beyond the materials");
      // faceIndexes may be shorter than the face list, in which case its last entry repeats.
      // Example: {2,1} with four faces gives 2,1,1,1. An empty list gives 0 for all faces.
      for (size_t f = 0; f < faces.size(); ++f) polyAttr[f] = idx.empty() ? 0 : idx[std::min(f, idx.size() - 1)];
      // Bounds how many default materials a declared count can create: at most 4096 beyond the
      // children actually present.
      if (nm > ch->children.size() + 4096) return Reject("material list declares too many materials");
      for (const xfile::Child& mc : ch->children) {
        // Extra material children beyond nMaterials are ignored. Children that are not materials
        // are skipped without counting.
        if (md->materials.size() >= nm) break;
        const DataObject* mo = ChildOf(doc, mc, TID_D3DRMMaterial);
        if (!mo) continue;
        Material m;
        if (!ReadMaterial(doc, *mo, &m)) return false;
        md->materials.push_back(std::move(m));
      }
      while (md->materials.size() < nm) md->materials.push_back(DefaultMaterial());
    } else if (t == TID_D3DRMMeshNormals) {
      if (haveNormals) continue;
      haveNormals = true;
      DWORD nn, nfn;
      if (!ReadDword(doc, *ch, "nNormals", &nn) || !ReadDword(doc, *ch, "nFaceNormals", &nfn))
        return Reject("bad normal counts");
      const uint8_t* np = ReadArray(doc, *ch, "normals", nn, 12);
      if (!np) return Reject("normals do not match their count");
      uint32_t fns = 0;
      const uint8_t* fnp = doc.Member(*ch, "faceNormals", &fns);
      std::vector<std::vector<DWORD>> fn;
      if (!fnp || !ReadFaces(fnp, fns, nfn, &fn)) return Reject("normal faces do not match their count");
      // Normal faces must match the mesh faces one for one, and each face corner by corner
      // (checked next), so that every corner gets exactly one normal.
      if (nfn != nf) return Reject("normal faces differ from the mesh faces");
      cornerNormals.assign(faces.size(), {});
      for (size_t f = 0; f < faces.size(); ++f) {
        if (fn[f].size() != faces[f].size()) return Reject("normal face differs from its mesh face");
        cornerNormals[f].resize(faces[f].size());
        for (size_t k = 0; k < faces[f].size(); ++k) {
          DWORD ni = fn[f][k];
          if (ni >= nn) return Reject("normal index beyond the normals");
          memcpy(&cornerNormals[f][k], np + (size_t)ni * 12, 12);
        }
      }
      md->hasNormals = true;
    } else if (t == TID_D3DRMMeshTextureCoords) {
      if (haveUv) continue;
      haveUv = true;
      DWORD nt;
      if (!ReadDword(doc, *ch, "nTextureCoords", &nt)) return Reject("bad texture coordinate count");
      const uint8_t* tp = ReadArray(doc, *ch, "textureCoords", nt, 8);
      if (!tp) return Reject("texture coordinates do not match their count");
      // Coordinates beyond nVertices are ignored.
      if (nt < nv) return Reject("fewer texture coordinates than vertices");
      md->uv.resize(nv);
      if (nv) memcpy(md->uv.data(), tp, (size_t)nv * 8);
      md->hasUv = true;
    } else if (t == TID_D3DRMMeshVertexColors) {
      if (haveColors) continue;
      haveColors = true;
      DWORD nc;
      if (!ReadDword(doc, *ch, "nVertexColors", &nc)) return Reject("bad vertex colour count");
      const uint8_t* cp = ReadArray(doc, *ch, "vertexColors", nc, 20);
      if (!cp) return Reject("vertex colours do not match their count");
      // Vertices without a colour entry stay opaque white. A later entry for the same vertex
      // overwrites an earlier one.
      md->color.assign(nv, 0xFFFFFFFFu);
      for (DWORD k = 0; k < nc; ++k) {
        DWORD v;
        float rgba[4];
        // Each record is 20 bytes: a DWORD vertex index followed by four floats RGBA. D3DXCOLOR
        // packs these into a D3DCOLOR DWORD.
        memcpy(&v, cp + (size_t)k * 20, 4);
        memcpy(rgba, cp + (size_t)k * 20 + 4, 16);
        if (v >= nv) return Reject("vertex colour index beyond the vertices");
        md->color[v] = (DWORD)D3DXCOLOR(rgba[0], rgba[1], rgba[2], rgba[3]);
      }
      md->hasColor = true;
    } else if (t == DXFILEOBJ_SkinWeights) {
      Bone b;
      uint32_t n = 0;
      const uint8_t* sp = doc.Member(*ch, "transformNodeName", &n);
      if (!sp || n != sizeof(const char*)) return Reject("bad skin bone name");
      const char* text;
      memcpy(&text, sp, sizeof(text));
      b.name = text ? text : "";
      DWORD nw;
      if (!ReadDword(doc, *ch, "nWeights", &nw)) return Reject("bad skin weight count");
      const uint8_t* vi = ReadArray(doc, *ch, "vertexIndices", nw, 4);
      const uint8_t* wi = ReadArray(doc, *ch, "weights", nw, 4);
      // matrixOffset must be exactly one 4x4 float matrix (64 bytes).
      const uint8_t* mo = ReadArray(doc, *ch, "matrixOffset", 1, 64);
      if (!vi || !wi || !mo) return Reject("skin weights do not match their count");
      b.vertices.resize(nw);
      b.weights.resize(nw);
      if (nw) {
        memcpy(b.vertices.data(), vi, (size_t)nw * 4);
        memcpy(b.weights.data(), wi, (size_t)nw * 4);
      }
      for (DWORD v : b.vertices)
        if (v >= nv) return Reject("skin vertex index beyond the vertices");
      memcpy(&b.offset, mo, 64);
      md->bones.push_back(std::move(b));
    } else if (t == DXFILEOBJ_XSkinMeshHeader || t == DXFILEOBJ_VertexDuplicationIndices) {
      // Informational only.
    } else if (c.object) {
      md->extra.push_back(ch);
    }
  }
  // The split must run before triangulation, because it rewrites polygon corners and its normals
  // are indexed per polygon corner.
  if (md->hasNormals && !SplitByNormals(md, &faces, cornerNormals)) return false;
  // Triangles: each polygon as a fan from its first corner.
  for (size_t f = 0; f < faces.size(); ++f) {
    const std::vector<DWORD>& poly = faces[f];
    // A polygon of n corners yields n-2 triangles sharing its first corner. Example: quad a,b,c,d
    // gives (a,b,c) and (a,c,d), both with the polygon's attribute.
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
      md->tri.push_back((uint16_t)poly[0]);
      md->tri.push_back((uint16_t)poly[k]);
      md->tri.push_back((uint16_t)poly[k + 1]);
      md->attr.push_back(polyAttr[f]);
    }
  }
  // Keeps faces × 6, the byte size of their 16-bit indices, within 0x7FFFFFFF.
  if (md->attr.size() > 0x7FFFFFFFu / 6) return Reject("mesh has too many faces");
  return true;
}

// ---- D3DX objects from plain arrays ----------------------------------------------------------
HRESULT BuildMesh(const MeshData& md, DWORD options, IDirect3DDevice9* device, ID3DXMesh** out) {
  // Position is always present. Normal, diffuse colour and one 2D texture set are added only when
  // the mesh has them, in the order Layout places them.
  DWORD fvf = D3DFVF_XYZ | (md.hasNormals ? D3DFVF_NORMAL : 0) | (md.hasColor ? D3DFVF_DIFFUSE : 0) |
              (md.hasUv ? D3DFVF_TEX1 : 0);
  DWORD faces = (DWORD)md.attr.size(), verts = (DWORD)md.pos.size();
  ID3DXMesh* mesh = nullptr;
  HRESULT hr = d3dxmesh::D3DXCreateMeshFVFAllowEmpty(faces, verts, options, fvf, device, &mesh);
  if (FAILED(hr)) return hr;
  d3dxmesh::FvfLayout l = d3dxmesh::Layout(fvf);
  uint8_t* v = d3dxmesh::MeshVertices(mesh);
  for (DWORD i = 0; i < verts; ++i) {
    // Offsets from Layout place each component inside the stride, and absent components are never
    // written.
    uint8_t* d = v + (size_t)i * l.stride;
    memcpy(d, &md.pos[i], 12);
    if (md.hasNormals) memcpy(d + l.normal, &md.normal[i], 12);
    if (md.hasColor) memcpy(d + l.diffuse, &md.color[i], 4);
    if (md.hasUv) memcpy(d + l.tex[0], &md.uv[i], 8);
  }
  // Faces sorted by attribute id, file order kept within an id.
  std::vector<DWORD> order(faces);
  for (DWORD f = 0; f < faces; ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return md.attr[a] < md.attr[b]; });
  uint16_t* idx = d3dxmesh::MeshIndices(mesh);
  DWORD* attr = d3dxmesh::MeshAttributes(mesh);
  std::vector<D3DXATTRIBUTERANGE> table;
  for (DWORD k = 0; k < faces; ++k) {
    DWORD f = order[k];
    // Copies the face's three 16-bit indices (6 bytes).
    memcpy(idx + (size_t)k * 3, md.tri.data() + (size_t)f * 3, 6);
    attr[k] = md.attr[f];
    DWORD lo = std::min({idx[k * 3], idx[k * 3 + 1], idx[k * 3 + 2]});
    DWORD hi = std::max({idx[k * 3], idx[k * 3 + 1], idx[k * 3 + 2]});
    // Starts a new range when the id changes. Otherwise the range's vertex span widens to cover
    // the face. Example: span 10..20 plus a face using 5..8 becomes start 5, count 16.
    if (table.empty() || table.back().AttribId != attr[k]) {
      table.push_back(D3DXATTRIBUTERANGE{attr[k], k, 0, lo, hi - lo + 1});
    } else {
      D3DXATTRIBUTERANGE& r = table.back();
      DWORD end = std::max(r.VertexStart + r.VertexCount - 1, hi);
      r.VertexStart = std::min(r.VertexStart, lo);
      r.VertexCount = end - r.VertexStart + 1;
    }
    ++table.back().FaceCount;
  }
  d3dxmesh::MeshSetTable(mesh, table);
  // The vertices, indices and attributes were written directly, so the device buffers must be
  // marked for upload.
  d3dxmesh::MeshTouch(mesh);
  *out = mesh;
  return D3D_OK;
}

// The material records and their texture names in one buffer.
HRESULT BuildMaterials(const std::vector<Material>& mats, ID3DXBuffer** out) {
  size_t bytes = mats.size() * sizeof(D3DXMATERIAL);
  for (const Material& m : mats)
    if (m.hasTexture) bytes += m.texture.size() + 1;
  HRESULT hr = D3DXCreateBuffer((DWORD)bytes, out);
  if (FAILED(hr)) return hr;
  uint8_t* base = static_cast<uint8_t*>((*out)->GetBufferPointer());
  D3DXMATERIAL* rec = reinterpret_cast<D3DXMATERIAL*>(base);
  char* text = reinterpret_cast<char*>(base + mats.size() * sizeof(D3DXMATERIAL));
  for (size_t k = 0; k < mats.size(); ++k) {
    rec[k].MatD3D = mats[k].mat;
    // Materials without a texture get a null name. A texture with an empty name gets a pointer to
    // an empty string.
    rec[k].pTextureFilename = nullptr;
    if (mats[k].hasTexture) {
      memcpy(text, mats[k].texture.c_str(), mats[k].texture.size() + 1);
      rec[k].pTextureFilename = text;
      text += mats[k].texture.size() + 1;
    }
  }
  return D3D_OK;
}

// Without bones, *out stays null and the call still succeeds, so callers treat null as an
// unskinned mesh. The vertex count is the count after splitting by normals.
HRESULT BuildSkin(const MeshData& md, DWORD fvf, ID3DXSkinInfo** out) {
  *out = nullptr;
  if (md.bones.empty()) return D3D_OK;
  ID3DXSkinInfo* skin = nullptr;
  HRESULT hr = D3DXCreateSkinInfoFVF((DWORD)md.pos.size(), fvf, (DWORD)md.bones.size(), &skin);
  if (FAILED(hr)) return hr;
  for (DWORD b = 0; b < md.bones.size(); ++b) {
    const Bone& bone = md.bones[b];
    skin->SetBoneName(b, bone.name.c_str());
    skin->SetBoneOffsetMatrix(b, &bone.offset);
    hr = skin->SetBoneInfluence(b, (DWORD)bone.vertices.size(), bone.vertices.data(), bone.weights.data());
    // On a failed influence the partly filled skin is released and nothing is returned.
    if (FAILED(hr)) {
      skin->Release();
      return hr;
    }
  }
  *out = skin;
  return D3D_OK;
}

// ---- every mesh of a file as one ------------------------------------------------------------
struct Placed {
  MeshData mesh;
  // The product of the transforms of every enclosing frame, innermost first.
  D3DXMATRIX matrix;
};

// Only the first embedded transform child is used, and references are ignored. A frame without one
// gets identity.
bool FrameMatrix(const Document& doc, const DataObject& frame, D3DXMATRIX* m) {
  D3DXMatrixIdentity(m);
  for (const xfile::Child& c : frame.children) {
    const DataObject* t = c.object ? c.object.get() : nullptr;
    if (!IsType(doc, t, TID_D3DRMFrameTransformMatrix)) continue;
    const uint8_t* p = ReadArray(doc, *t, "frameMatrix", 1, 64);
    if (!p) return Reject("bad frame matrix");
    memcpy(m, p, 64);
    return true;
  }
  return true;
}

// Appends meshes in depth-first file order. Top-level objects that are neither frames nor meshes
// are passed over without error.
bool CollectMeshes(const Document& doc, const DataObject& o, const D3DXMATRIX& parent, std::vector<Placed>* out) {
  if (doc.TypeOf(o) == TID_D3DRMMesh) {
    Placed p;
    if (!ReadMesh(doc, o, &p.mesh)) return false;
    p.matrix = parent;
    out->push_back(std::move(p));
    return true;
  }
  if (doc.TypeOf(o) != TID_D3DRMFrame) return true;
  D3DXMATRIX local, combined;
  if (!FrameMatrix(doc, o, &local)) return false;
  // Row-vector convention: local is applied first, then the parent's combined transform.
  D3DXMatrixMultiply(&combined, &local, &parent);
  for (const xfile::Child& c : o.children) {
    // Embedded children recurse whatever their type. Referenced children are followed only when
    // they name a mesh.
    const DataObject* ch = c.object ? c.object.get() : ChildOf(doc, c, TID_D3DRMMesh);
    if (ch && !CollectMeshes(doc, *ch, combined, out)) return false;
  }
  return true;
}

bool Merge(std::vector<Placed>& parts, MeshData* out) {
  // A single untransformed part is moved over unchanged, keeping its own flags and arrays.
  if (parts.size() == 1 && D3DXMatrixIsIdentity(&parts[0].matrix)) {
    *out = std::move(parts[0].mesh);
    return true;
  }
  // The merged mesh has each optional component if any part has it. Parts lacking it get zero
  // normals, zero UVs or white colours below.
  for (const Placed& p : parts) {
    out->hasNormals |= p.mesh.hasNormals;
    out->hasUv |= p.mesh.hasUv;
    out->hasColor |= p.mesh.hasColor;
  }
  for (Placed& p : parts) {
    const MeshData& m = p.mesh;
    size_t base = out->pos.size();
    if (base + m.pos.size() > 65535) return Reject("merged mesh has more than 65535 vertices");
    D3DXMATRIX inv, normalMatrix;
    // Normals use the inverse transpose so that non-uniform scale keeps them perpendicular to the
    // surface. A singular matrix falls back to the matrix itself.
    if (D3DXMatrixInverse(&inv, nullptr, &p.matrix)) D3DXMatrixTranspose(&normalMatrix, &inv);
    else normalMatrix = p.matrix;
    for (size_t i = 0; i < m.pos.size(); ++i) {
      D3DXVECTOR3 q;
      D3DXVec3TransformCoord(&q, &m.pos[i], &p.matrix);
      out->pos.push_back(q);
      D3DXVECTOR3 n(0, 0, 0);
      if (m.hasNormals) {
        D3DXVec3TransformNormal(&n, &m.normal[i], &normalMatrix);
        // Renormalised because the transform changes length.
        D3DXVec3Normalize(&n, &n);
      }
      out->normal.push_back(n);
      out->uv.push_back(m.hasUv ? m.uv[i] : D3DXVECTOR2(0, 0));
      out->color.push_back(m.hasColor ? m.color[i] : 0xFFFFFFFFu);
    }
    // Attribute ids are shifted by the count of materials from earlier parts, so each part's faces
    // still refer to its own materials.
    DWORD attrBase = (DWORD)out->materials.size();
    // base + v fits in 16 bits because of the 65535 check above.
    for (uint16_t v : m.tri) out->tri.push_back((uint16_t)(v + base));
    for (DWORD a : m.attr) out->attr.push_back(a + attrBase);
    out->materials.insert(out->materials.end(), m.materials.begin(), m.materials.end());
  }
  return true;
}

// ---- hierarchies ---------------------------------------------------------------------------
class HierarchyLoader {
 public:
  // Keeps a reference to the document, so the document must outlive the loader. The interface
  // pointers are used without taking references.
  HierarchyLoader(const Document& doc, DWORD options, IDirect3DDevice9* device, ID3DXAllocateHierarchy* alloc,
                  ID3DXLoadUserData* user)
      : doc_(doc), options_(options), device_(device), alloc_(alloc), user_(user) {}

  // Sets the links and matrix itself after CreateFrame, so FillFrame appends to an empty frame. On
  // failure, destroying the frame also frees every child and container already linked to it.
  HRESULT LoadFrame(const DataObject& o, LPD3DXFRAME* out) {
    *out = nullptr;
    LPD3DXFRAME frame = nullptr;
    HRESULT hr = alloc_->CreateFrame(o.name.empty() ? nullptr : o.name.c_str(), &frame);
    if (FAILED(hr)) return hr;
    // A successful CreateFrame that returns no frame is treated as out of memory.
    if (!frame) return E_OUTOFMEMORY;
    frame->pMeshContainer = nullptr;
    frame->pFrameSibling = nullptr;
    frame->pFrameFirstChild = nullptr;
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    hr = FillFrame(o, frame);
    if (FAILED(hr)) {
      D3DXFrameDestroy(frame, alloc_);
      return hr;
    }
    *out = frame;
    return D3D_OK;
  }

  // A top-level mesh in an unnamed frame of its own.
  HRESULT LoadLooseMesh(const DataObject& o, LPD3DXFRAME* out) {
    *out = nullptr;
    LPD3DXFRAME frame = nullptr;
    HRESULT hr = alloc_->CreateFrame(nullptr, &frame);
    if (FAILED(hr)) return hr;
    if (!frame) return E_OUTOFMEMORY;
    frame->pMeshContainer = nullptr;
    frame->pFrameSibling = nullptr;
    frame->pFrameFirstChild = nullptr;
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    hr = AddMesh(o, frame);
    if (FAILED(hr)) {
      D3DXFrameDestroy(frame, alloc_);
      return hr;
    }
    *out = frame;
    return D3D_OK;
  }

 private:
  // Processes children in file order. Referenced children are followed only as meshes, so a
  // referenced frame adds nothing.
  HRESULT FillFrame(const DataObject& o, LPD3DXFRAME frame) {
    bool haveMatrix = false;
    LPD3DXFRAME lastChild = nullptr;
    for (const xfile::Child& c : o.children) {
      if (!c.object) {
        if (const DataObject* m = ChildOf(doc_, c, TID_D3DRMMesh)) {
          HRESULT hr = AddMesh(*m, frame);
          if (FAILED(hr)) return hr;
        }
        continue;
      }
      const DataObject& ch = *c.object;
      const GUID& t = doc_.TypeOf(ch);
      if (t == TID_D3DRMFrameTransformMatrix) {
        // Only the first transform matrix applies. Later ones are skipped.
        if (haveMatrix) continue;
        const uint8_t* p = ReadArray(doc_, ch, "frameMatrix", 1, 64);
        if (!p) {
          Reject("bad frame matrix");
          return D3DXERR_INVALIDDATA;
        }
        memcpy(&frame->TransformationMatrix, p, 64);
        haveMatrix = true;
      } else if (t == TID_D3DRMMesh) {
        HRESULT hr = AddMesh(ch, frame);
        if (FAILED(hr)) return hr;
      } else if (t == TID_D3DRMFrame) {
        LPD3DXFRAME child = nullptr;
        HRESULT hr = LoadFrame(ch, &child);
        if (FAILED(hr)) return hr;
        // lastChild keeps children in file order as a sibling chain.
        if (lastChild) lastChild->pFrameSibling = child;
        else frame->pFrameFirstChild = child;
        lastChild = child;
      } else if (user_) {
        IDirectXFileData* data = XFile_WrapObject(&doc_, &ch);
        HRESULT hr = user_->LoadFrameChildData(frame, data);
        data->Release();
        if (FAILED(hr)) return hr;
      }
    }
    return D3D_OK;
  }

  HRESULT AddMesh(const DataObject& o, LPD3DXFRAME frame) {
    MeshData md;
    // md owns the material and texture strings that mats points into, and it lives until this
    // method returns.
    if (!ReadMesh(doc_, o, &md)) return D3DXERR_INVALIDDATA;
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = BuildMesh(md, options_, device_, &mesh);
    if (FAILED(hr)) return hr;
    std::vector<D3DXMATERIAL> mats(md.materials.size());
    for (size_t k = 0; k < mats.size(); ++k) {
      mats[k].MatD3D = md.materials[k].mat;
      mats[k].pTextureFilename = md.materials[k].hasTexture ? const_cast<char*>(md.materials[k].texture.c_str()) : nullptr;
    }
    std::vector<DWORD> adjacency((size_t)mesh->GetNumFaces() * 3 + 1);
    // Epsilon 0 treats only bitwise-equal positions as shared.
    mesh->GenerateAdjacency(0.0f, adjacency.data());
    ID3DXSkinInfo* skin = nullptr;
    hr = BuildSkin(md, mesh->GetFVF(), &skin);
    if (FAILED(hr)) {
      mesh->Release();
      return hr;
    }
    D3DXMESHDATA data;
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = mesh;
    LPD3DXMESHCONTAINER container = nullptr;
    // The loader's references to the mesh and skin are dropped right after this call, whatever its
    // result. An allocator that keeps them must hold its own references.
    hr = alloc_->CreateMeshContainer(md.name.empty() ? nullptr : md.name.c_str(), &data,
                                     mats.empty() ? nullptr : mats.data(), nullptr, (DWORD)mats.size(),
                                     adjacency.data(), skin, &container);
    mesh->Release();
    if (skin) skin->Release();
    if (FAILED(hr)) return hr;
    if (!container) return E_OUTOFMEMORY;
    container->pNextMeshContainer = nullptr;
    // Appends at the end of the frame's container list, keeping file order.
    LPD3DXMESHCONTAINER* link = &frame->pMeshContainer;
    while (*link) link = &(*link)->pNextMeshContainer;
    *link = container;
    // User mesh data is passed only after the container is linked, so a callback failure still
    // leaves the container to be freed with the frame.
    if (user_) {
      for (const DataObject* x : md.extra) {
        IDirectXFileData* xd = XFile_WrapObject(&doc_, x);
        hr = user_->LoadMeshChildData(container, xd);
        xd->Release();
        if (FAILED(hr)) return hr;
      }
    }
    return D3D_OK;
  }

  const Document& doc_;
  DWORD options_;
  IDirect3DDevice9* device_;
  ID3DXAllocateHierarchy* alloc_;
  ID3DXLoadUserData* user_;
};

// ---- animation -----------------------------------------------------------------------------
void NamedFrames(LPD3DXFRAME f, std::vector<LPD3DXFRAME>* out) {
  for (; f; f = f->pFrameSibling) {
    if (f->Name && f->Name[0]) out->push_back(f);
    NamedFrames(f->pFrameFirstChild, out);
  }
}

struct Keys {
  // Matrix keys add one entry to each of the three lists at the same time.
  std::vector<D3DXKEY_VECTOR3> scale, translation;
  std::vector<D3DXKEY_QUATERNION> rotation;
};

// keyType 0 is a rotation (4 floats), 1 a scale and 2 a translation (3 floats each), and 3 and 4
// are matrices (16 floats). Each key is a DWORD time, a DWORD value count, then the floats.
bool ReadAnimationKey(const Document& doc, const DataObject& k, Keys* keys) {
  DWORD type, n;
  if (!ReadDword(doc, k, "keyType", &type) || !ReadDword(doc, k, "nKeys", &n)) return Reject("bad animation key counts");
  uint32_t size = 0;
  const uint8_t* p = doc.Member(k, "keys", &size);
  if (!p) return Reject("animation key without keys");
  DWORD want;
  switch (type) {
    case 0: want = 4; break;
    case 1: case 2: want = 3; break;
    case 3: case 4: want = 16; break;
    default: return Reject("unknown animation key type");
  }
  uint32_t at = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (size - at < 8) return Reject("animation keys do not match their count");
    DWORD time, nv;
    memcpy(&time, p + at, 4);
    memcpy(&nv, p + at + 4, 4);
    at += 8;
    if (nv != want) return Reject("animation key of the wrong size");
    // nv already equals want (at most 16), so it fits v, and the product cannot overflow.
    if (size - at < nv * 4) return Reject("animation keys do not match their count");
    float v[16];
    memcpy(v, p + at, (size_t)nv * 4);
    at += nv * 4;
    float t = (float)time;
    // Types 3 and 4 both reach the default branch.
    switch (type) {
      case 0:
        // (w, x, y, z) of the inverse rotation.
        keys->rotation.push_back(D3DXKEY_QUATERNION{t, D3DXQUATERNION(-v[1], -v[2], -v[3], v[0])});
        break;
      case 1: keys->scale.push_back(D3DXKEY_VECTOR3{t, D3DXVECTOR3(v[0], v[1], v[2])}); break;
      case 2: keys->translation.push_back(D3DXKEY_VECTOR3{t, D3DXVECTOR3(v[0], v[1], v[2])}); break;
      default: {
        D3DXMATRIX m(v);
        D3DXVECTOR3 s, tr;
        D3DXQUATERNION r;
        // A matrix that D3DXMatrixDecompose cannot split rejects the whole key list.
        if (FAILED(D3DXMatrixDecompose(&s, &r, &tr, &m))) return Reject("animation matrix key without scale");
        keys->scale.push_back(D3DXKEY_VECTOR3{t, s});
        keys->rotation.push_back(D3DXKEY_QUATERNION{t, r});
        keys->translation.push_back(D3DXKEY_VECTOR3{t, tr});
        break;
      }
    }
  }
  // Bytes left after the last key make the list invalid.
  if (at != size) return Reject("animation keys do not match their count");
  return true;
}

// The controller gets one output per named frame, one slot per set, 2 tracks and 64 events.
// Outputs point at the frames' TransformationMatrix, so the frames must outlive the controller.
HRESULT BuildController(const Document& doc, const std::vector<const DataObject*>& sets, double tps,
                        LPD3DXFRAME root, ID3DXAnimationController** out) {
  std::vector<LPD3DXFRAME> frames;
  NamedFrames(root, &frames);
  ID3DXAnimationController* ctl = nullptr;
  HRESULT hr = D3DXCreateAnimationController((UINT)frames.size(), (UINT)sets.size(), 2, 64, &ctl);
  if (FAILED(hr)) return hr;
  for (LPD3DXFRAME f : frames) ctl->RegisterAnimationOutput(f->Name, &f->TransformationMatrix, nullptr, nullptr, nullptr);
  for (const DataObject* so : sets) {
    struct Anim {
      std::string target;
      Keys keys;
    };
    std::vector<Anim> anims;
    for (const xfile::Child& c : so->children) {
      // Animations may be embedded in the set or referenced by name.
      const DataObject* ao = ChildOf(doc, c, TID_D3DRMAnimation);
      if (!ao) continue;
      Anim a;
      bool targeted = false;
      for (const xfile::Child& ac : ao->children) {
        if (!ac.object) {
          // The first reference child names the target frame. Animations without one are dropped.
          if (!targeted && !ac.refName.empty()) {
            a.target = ac.refName;
            targeted = true;
          }
          continue;
        }
        // Keys from all AnimationKey children of one animation accumulate in the same lists. One
        // bad key list fails the whole controller.
        if (doc.TypeOf(*ac.object) == TID_D3DRMAnimationKey && !ReadAnimationKey(doc, *ac.object, &a.keys)) {
          ctl->Release();
          return D3DXERR_INVALIDDATA;
        }
      }
      if (targeted) anims.push_back(std::move(a));
    }
    ID3DXKeyframedAnimationSet* set = nullptr;
    // Every set loops and uses the file's tick rate. It reserves one slot per targeted animation.
    hr = D3DXCreateKeyframedAnimationSet(so->name.c_str(), tps, D3DXPLAY_LOOP, (UINT)anims.size(), 0, nullptr, &set);
    if (FAILED(hr)) {
      ctl->Release();
      return hr;
    }
    for (const Anim& a : anims) {
      // A second animation of the same frame in one set is left out.
      set->RegisterAnimationSRTKeys(a.target.c_str(), (UINT)a.keys.scale.size(), (UINT)a.keys.rotation.size(),
                                    (UINT)a.keys.translation.size(), a.keys.scale.data(), a.keys.rotation.data(),
                                    a.keys.translation.data(), nullptr);
    }
    ctl->RegisterAnimationSet(set);
    // The controller now holds the set, so the local reference is dropped.
    set->Release();
  }
  ID3DXAnimationSet* first = nullptr;
  // The first registered set, if any, is placed on track 0.
  if (SUCCEEDED(ctl->GetAnimationSet(0, &first))) {
    ctl->SetTrackAnimationSet(0, first);
    first->Release();
  }
  *out = ctl;
  return D3D_OK;
}

}  // namespace

HRESULT D3DXLoadMeshFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh) {
  // Outputs are cleared first, so they read null or zero on every failure path.
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effectInstances) *effectInstances = nullptr;
  if (numMaterials) *numMaterials = 0;
  if (!mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  Document doc;
  if (!doc.Parse(data, size)) return D3DXERR_INVALIDDATA;
  std::vector<Placed> parts;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (const auto& o : doc.Objects())
    if (!CollectMeshes(doc, *o, identity, &parts)) return D3DXERR_INVALIDDATA;
  // A file with no meshes reports that it loaded nothing.
  if (parts.empty()) return D3DXERR_LOADEDMESHASNODATA;
  MeshData md;
  if (!Merge(parts, &md)) return D3DXERR_INVALIDDATA;
  ID3DXMesh* m = nullptr;
  HRESULT hr = BuildMesh(md, options, device, &m);
  if (FAILED(hr)) return hr;
  // With no materials the materials buffer stays null and numMaterials is 0.
  if (materials && !md.materials.empty()) {
    hr = BuildMaterials(md.materials, materials);
    if (FAILED(hr)) {
      m->Release();
      return hr;
    }
  }
  if (adjacency) {
    // Three DWORD neighbour entries per face, 4 bytes each.
    hr = D3DXCreateBuffer(m->GetNumFaces() * 3 * 4, adjacency);
    if (SUCCEEDED(hr) && m->GetNumFaces()) m->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
  }
  if (numMaterials) *numMaterials = (DWORD)md.materials.size();
  *mesh = m;
  return D3D_OK;
}

// Top-level frames and loose meshes become a sibling chain in file order. Animation sets are built
// only after the loop, once every frame exists for their outputs to bind to.
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* data, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userData,
                                           LPD3DXFRAME* rootFrame, ID3DXAnimationController** controller) {
  if (controller) *controller = nullptr;
  if (!rootFrame || !alloc) return D3DERR_INVALIDCALL;
  *rootFrame = nullptr;
  Document doc;
  if (!doc.Parse(data, size)) return D3DXERR_INVALIDDATA;
  HierarchyLoader loader(doc, options, device, alloc, userData);
  LPD3DXFRAME root = nullptr, last = nullptr;
  std::vector<const DataObject*> sets;
  // The default of 4800 ticks per second is replaced by a positive AnimTicksPerSecond value, even
  // one that appears after the sets.
  double tps = 4800;
  HRESULT hr = D3D_OK;
  for (const auto& op : doc.Objects()) {
    const DataObject& o = *op;
    const GUID& t = doc.TypeOf(o);
    LPD3DXFRAME frame = nullptr;
    if (t == TID_D3DRMFrame) {
      hr = loader.LoadFrame(o, &frame);
    } else if (t == TID_D3DRMMesh) {
      hr = loader.LoadLooseMesh(o, &frame);
    } else if (t == TID_D3DRMAnimationSet) {
      sets.push_back(&o);
    } else if (t == DXFILEOBJ_AnimTicksPerSecond) {
      DWORD v;
      if (ReadDword(doc, o, "AnimTicksPerSecond", &v) && v > 0) tps = v;
    } else if (userData) {
      IDirectXFileData* d = XFile_WrapObject(&doc, &o);
      hr = userData->LoadTopLevelData(d);
      d->Release();
    }
    // Stops at the first failure. The failed object contributes no frame.
    if (FAILED(hr)) break;
    if (frame) {
      if (last) last->pFrameSibling = frame;
      else root = frame;
      last = frame;
    }
  }
  if (SUCCEEDED(hr) && !root) hr = D3DXERR_LOADEDMESHASNODATA;
  // A controller is built only when one is asked for and the file has animation sets.
  if (SUCCEEDED(hr) && controller && !sets.empty()) hr = BuildController(doc, sets, tps, root, controller);
  if (FAILED(hr)) {
    // Frees everything already chained from root, so the caller gets nothing on failure.
    if (root) D3DXFrameDestroy(root, alloc);
    return hr;
  }
  *rootFrame = root;
  return D3D_OK;
}

// Recurses into children but walks siblings in a loop. Each sibling link is saved before
// DestroyFrame frees the frame holding it, and containers are freed before their frame.
HRESULT D3DXFrameDestroy(LPD3DXFRAME frame, ID3DXAllocateHierarchy* alloc) {
  if (!frame || !alloc) return D3DERR_INVALIDCALL;
  while (frame) {
    LPD3DXFRAME sibling = frame->pFrameSibling;
    if (frame->pFrameFirstChild) D3DXFrameDestroy(frame->pFrameFirstChild, alloc);
    LPD3DXMESHCONTAINER c = frame->pMeshContainer;
    while (c) {
      LPD3DXMESHCONTAINER next = c->pNextMeshContainer;
      alloc->DestroyMeshContainer(c);
      c = next;
    }
    alloc->DestroyFrame(frame);
    frame = sibling;
  }
  return D3D_OK;
}

// Depth-first pre-order search that returns the first frame with that exact name. A null name
// matches nothing.
LPD3DXFRAME D3DXFrameFind(const D3DXFRAME* root, const char* name) {
  for (const D3DXFRAME* f = root; f; f = f->pFrameSibling) {
    if (f->Name && name && strcmp(f->Name, name) == 0) return const_cast<LPD3DXFRAME>(f);
    if (LPD3DXFRAME found = D3DXFrameFind(f->pFrameFirstChild, name)) return found;
  }
  return nullptr;
}
