// The share's half of billboard drawing: the parts of one page become vertices and index
// ranges in the manager's buffers, in one of five draw kinds, and are drawn per pass through
// the billboard's blend-mode row.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/math_util.h"
#include "platform/d3d9/d3d9.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/bbdraw.h"
#include "sprite/billboard.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "sprite/sprite_file.h"

namespace {

// Per part: screen vertices, world vertices and indices reserved by a draw kind.
const uint32_t kReserve[6][3] = {{0, 0, 0}, {0, 4, 6}, {4, 4, 6}, {4, 4, 6}, {14, 14, 24}, {4, 0, 6}};
// Corners are written in the order (0,0), (w,0), (w,h), (0,h), so this splits each quad into the
// triangles 0-2-3 and 0-1-2.
const uint16_t kQuadPattern[6] = {0, 2, 3, 0, 1, 2};
// Six vertices per part make two stacked quads: 0,1,2,3 span the top down to the bend height and
// 3,2,4,5 span from the bend to the bottom, with two triangles each.
const uint16_t kBentPattern[12] = {0, 1, 2, 2, 3, 0, 3, 2, 4, 4, 5, 3};
// Half the band within which projected corners are flattened onto the billboard's depth.
constexpr float kDepthBand = 0.0005865097045898438f;

// The blend level whose state each level uses, by the billboard's blend mode.
const int32_t kBlendModeRows[7][7] = {
    {0, 1, 2, 3, 0, 5, 0}, {1, 1, 2, 3, 1, 5, 1}, {2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3},
    {0, 1, 2, 3, 0, 5, 0}, {5, 5, 5, 5, 5, 5, 5}, {0, 1, 2, 3, 0, 5, 0},
};

// Plain entries keep the billboard colour. Other entries halve its alpha byte and leave RGB
// untouched, so 0xC0112233 becomes 0x60112233.
uint32_t Diffuse(const Billboard* b, bool plain) {
  uint32_t c = b->GetColour();
  if (!plain) c = (((c >> 24) >> 1) << 24) | (c & 0x00FFFFFFu);
  return c;
}

// The fog factor of the billboard's position in the specular alpha.
uint32_t FogSpecular(BBDrawBatch* batch, Billboard* b) {
  // Without valid fog the specular alpha is 0. Otherwise the position goes through the view and
  // then the scaled projection, and w is mapped linearly, so w at fog start gives 255 and w at fog
  // end gives 0. With start 10, end 110 and w 60 the factor is 127.5 before conversion and
  // clamping to 0..255.
  if (!batch->fog.valid) return 0;
  D3DXVECTOR3 p, q;
  b->GetRenderPosition(&p);
  D3DXVec3TransformCoord(&q, &p, batch->renderParam.GetView());
  D3DXVECTOR4 v;
  D3DXVec3Transform(&v, &q, batch->renderParam.GetScaledProjection());
  float f = (batch->fog.end - v.w) / (batch->fog.end - batch->fog.start) * 255.0f;
  int32_t i = std::clamp(FloatToInt(f), 0, 255);
  return (uint32_t)i << 24;
}

// Clamps to 0..1; a NaN fails both comparisons and gives 0.
float Clamp01(float z) { return z > 0 ? (z < 1 ? z : 1.0f) : 0.0f; }

}  // namespace

// Queues one draw entry for a page of this share without writing any geometry; vertices and
// indices come later from WriteEntry. Returns false, adding nothing, when the core has no owner,
// the page is negative or cannot be mapped, or the page is missing or empty.
bool BillboardShare::AddDrawEntry(BBDrawBatch* batch, BillboardCore* core, BillboardTextureSet* set, int32_t page,
                                  bool mapPage, bool plain) {
  Billboard* b = core ? core->GetOwner() : nullptr;
  if (!b || page < 0) return false;
  if (mapPage) {
    page = ConvertPage(page);
    if (page < 0) return false;
  }
  const BBPage* p = GetPage(page);
  if (!p || p->parts.empty()) return false;
  const uint32_t flags = b->GetFlagWord();
  int32_t kind;
  // Non-3D billboards use screen quads and 3D ones without the plane flag use projected quads.
  // Plane billboards use plane quads unless the bent flag is set and the billboard is not rotated.
  if (!b->Is3D())
    kind = BB_DRAW_SCREEN_QUADS;
  else if (!(flags & BB_FLAG_PLANE))
    kind = BB_DRAW_PROJECTED_QUADS;
  else if (!(flags & BB_FLAG_BENT) || b->IsRotated())
    kind = BB_DRAW_PLANE_QUADS;
  else
    kind = BB_DRAW_BENT_QUADS;
  const uint32_t n = (uint32_t)p->parts.size();
  // Statistics add the kind's per-part reservation times the part count. With 3 parts and a row of
  // {4, 4, 6} they grow by 12 screen vertices, 12 world vertices and 18 indices.
  batch->stats[BB_STAT_PARTS] += n;
  batch->stats[BB_STAT_SCREEN] += n * kReserve[kind][0];
  batch->stats[BB_STAT_WORLD] += n * kReserve[kind][1];
  batch->stats[BB_STAT_INDICES] += n * kReserve[kind][2];
  BBDrawEntry e;
  e.billboard = b;
  e.core = core;
  e.share = this;
  e.set = set;
  e.kind = kind;
  e.world = kind == BB_DRAW_LOCAL_QUADS ? 1 : 0;
  e.page = page;
  e.plain = plain ? 1 : 0;
  // The matrix stays identity until WriteEntry builds it, which it does for every kind except
  // screen quads.
  D3DXMatrixIdentity(&e.matrix);
  batch->entries.push_back(e);
  return true;
}

namespace {

// Appends one index range per part (indices relative to the part's first vertex) and the
// pattern's indices.
bool AppendIndices(BBDrawEntry* e, BBDrawBatch* batch, uint32_t firstVertex, uint32_t parts, uint32_t verticesPerPart,
                   uint32_t trianglesPerPart, const uint16_t* pattern) {
  // The shared index buffer is locked once; a failed lock or too little room writes nothing and
  // returns false.
  BBIndexBuffer& ib = batch->indices;
  uint16_t* out = static_cast<uint16_t*>(ib.Lock(false, false));
  if (!out) return false;
  int32_t used = ib.GetUsedCount();
  const uint32_t perPart = trianglesPerPart * 3;
  // The sum is widened to 64 bits so a large part count cannot wrap past the capacity check.
  if (used + (int64_t)parts * perPart > ib.GetCapacity()) {
    ib.Unlock(-1);
    return false;
  }
  // The entry's ranges are contiguous from firstRange, so CollectDraws finds part i at firstRange
  // + i.
  e->firstRange = (uint32_t)batch->ranges.size();
  e->rangeCount = 0;
  for (uint32_t i = 0; i < parts; ++i) {
    // Each range records its first index, triangle count, first vertex and vertex count. The
    // stored indices are the raw pattern, so drawing must offset them by the range's first vertex.
    // With 2 quad parts, used 10 and firstVertex 20, the ranges start at indices 10 and 16 over
    // vertices 20 and 24, and used ends at 22.
    batch->ranges.push_back({(uint32_t)used, trianglesPerPart, firstVertex, verticesPerPart, pattern});
    for (uint32_t k = 0; k < perPart; ++k) out[used + (int32_t)k] = pattern[k];
    used += (int32_t)perPart;
    firstVertex += verticesPerPart;
    ++e->rangeCount;
  }
  ib.Unlock(used);
  return true;
}

// Reserves `count` vertices of the buffer; null when it cannot hold them.
template <typename V>
V* ReserveVertices(BBVertexBuffer& vb, uint32_t count, uint32_t* first) {
  // On success the buffer stays locked, and the caller must Unlock it with first plus count once
  // the vertices are written. On failure it is unlocked with -1 and null is returned.
  V* base = static_cast<V*>(vb.Lock(false, false));
  if (!base) return nullptr;
  int32_t used = vb.GetUsedCount();
  if (used + (int64_t)count > vb.GetCapacity()) {
    vb.Unlock(-1);
    return nullptr;
  }
  *first = (uint32_t)used;
  return base + used;
}

template <typename V>
void FillQuad(V* v, const BBPart& part, uint32_t diffuse) {
  // Relies on uv listing the part's corners in the same order as the quad's vertices, so each
  // vertex takes its matching texture coordinate.
  for (int k = 0; k < 4; ++k) {
    v[k].diffuse = diffuse;
    v[k].u = part.uv[k][0];
    v[k].v = part.uv[k][1];
  }
}

template <typename V>
void FillBent(V* v, const BBPart& part, uint32_t diffuse) {
  // The top corners take uv[0] and uv[1], and the bend row keeps their u with v taken from
  // origin[1]. The bottom pair (w,h) and (0,h) takes uv[2] and uv[3], matching the bent vertex
  // order.
  const float uv[6][2] = {{part.uv[0][0], part.uv[0][1]}, {part.uv[1][0], part.uv[1][1]}, {part.uv[1][0], part.origin[1]},
                          {part.uv[0][0], part.origin[1]}, {part.uv[2][0], part.uv[2][1]}, {part.uv[3][0], part.uv[3][1]}};
  for (int k = 0; k < 6; ++k) {
    v[k].diffuse = diffuse;
    v[k].u = uv[k][0];
    v[k].v = uv[k][1];
  }
}

}  // namespace

// Writes one queued entry's geometry into the batch. Any failure, including a missing or empty
// page, marks the entry disabled so it draws nothing.
bool BillboardShare::WriteEntry(BBDrawEntry* e, BBWriteContext* c) {
  BBPage* page = GetPage(e->page);
  if (!page || page->parts.empty()) {
    e->kind = BB_DRAW_DISABLED;
    return false;
  }
  // Screen quads take their transform from the billboard's world matrix, so only the other kinds
  // need the core's matrix.
  if (e->kind != BB_DRAW_SCREEN_QUADS) e->core->BuildMatrices(nullptr, &e->matrix, c);
  BBDrawBatch* batch = c->GetBatch();
  // One part with blend level 1 to 5 is enough to mark the batch translucent; once it is marked,
  // later entries skip the scan.
  if (!batch->translucent)
    for (const BBPart& p : page->parts)
      if (p.blendLevel >= 1 && p.blendLevel <= 5) {
        batch->SetTranslucent();
        break;
      }
  // The used counts and the range count are saved first, so a failed write rolls back everything
  // it appended, such as vertices reserved before the index buffer proved full.
  const int32_t screen = batch->screenVertices.GetUsedCount(), world = batch->worldVertices.GetUsedCount(),
                indices = batch->indices.GetUsedCount();
  const size_t ranges = batch->ranges.size();
  bool ok = false;
  switch (e->kind) {
    case BB_DRAW_LOCAL_QUADS: ok = WriteLocalQuads(e, c); break;
    case BB_DRAW_PROJECTED_QUADS: ok = WriteProjectedQuads(e, c); break;
    case BB_DRAW_PLANE_QUADS:
    case BB_DRAW_BENT_QUADS: ok = WritePlaneQuads(e, c); break;
    case BB_DRAW_SCREEN_QUADS: ok = WriteScreenQuads(e, c); break;
    default: break;
  }
  if (!ok) {
    batch->screenVertices.SetUsedCount(screen);
    batch->worldVertices.SetUsedCount(world);
    batch->indices.SetUsedCount(indices);
    batch->ranges.resize(ranges);
    e->kind = BB_DRAW_DISABLED;
    // A zero range count also makes CollectDraws reject the entry.
    e->rangeCount = 0;
    return false;
  }
  return true;
}

// Writes each part as a w by h quad at the origin of its own space, with z 0; the positions get
// their transform at draw time because the entry is marked world.
bool BillboardShare::WriteLocalQuads(BBDrawEntry* e, BBWriteContext* c) {
  BBDrawBatch* batch = c->GetBatch();
  Billboard* b = e->billboard;
  BBPage& page = *GetPage(e->page);
  D3DXVECTOR3 p, s;
  b->GetRenderPosition(&p);
  batch->renderParam.RenderToClient(&s, &p);
  // The depth recorded is the client-space z of the billboard's render position.
  e->depth = s.z;
  const uint32_t n = (uint32_t)page.parts.size(), fogColour = FogSpecular(batch, b), diffuse = Diffuse(b, e->plain);
  uint32_t first = 0;
  BBWorldVertex* v = ReserveVertices<BBWorldVertex>(batch->worldVertices, n * 4, &first);
  if (!v) return false;
  for (uint32_t i = 0; i < n; ++i, v += 4) {
    const BBPart& part = page.parts[i];
    const float w = part.size[0], h = part.size[1];
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; ++k) {
      v[k].x = corners[k][0];
      v[k].y = corners[k][1];
      v[k].z = 0;
      v[k].specular = fogColour;
    }
    FillQuad(v, part, diffuse);
  }
  batch->worldVertices.Unlock((int32_t)(first + n * 4));
  e->vertexBuffer = &batch->worldVertices;
  e->world = 1;
  return AppendIndices(e, batch, first, n, 4, 2, kQuadPattern);
}

bool BillboardShare::WriteProjectedQuads(BBDrawEntry* e, BBWriteContext* c) {
  BBDrawBatch* batch = c->GetBatch();
  Billboard* b = e->billboard;
  BBPage& page = *GetPage(e->page);
  const bool worldBuffer = (b->GetFlagWord() & BB_FLAG_WORLD_VERTICES) != 0;
  D3DXVECTOR3 p, s;
  b->GetRenderPosition(&p);
  batch->renderParam.RenderToClient(&s, &p);
  // A non-NaN billboard depth pins every corner to that depth; otherwise the projected position's
  // depth is used and only corners close to it are flattened.
  const bool fixed = !std::isnan(b->GetDepth());
  const float depth = fixed ? b->GetDepth() : s.z;
  e->depth = depth;
  const float lo = depth - kDepthBand, hi = depth + kDepthBand;
  const uint32_t n = (uint32_t)page.parts.size(), fogColour = FogSpecular(batch, b), diffuse = Diffuse(b, e->plain);
  BBVertexBuffer& vb = worldBuffer ? (BBVertexBuffer&)batch->worldVertices : (BBVertexBuffer&)batch->screenVertices;
  uint32_t first = 0;
  void* mem = worldBuffer ? (void*)ReserveVertices<BBWorldVertex>(vb, n * 4, &first)
                          : (void*)ReserveVertices<BBScreenVertex>(vb, n * 4, &first);
  if (!mem) return false;
  for (uint32_t i = 0; i < n; ++i) {
    BBPart& part = page.parts[i];
    // Copied per part because SetWorld changes it, which leaves the batch's own parameters
    // unchanged for later entries.
    BBRenderParam rp = batch->renderParam;
    D3DXMATRIX m;
    // The part's world matrix is its own matrix followed by the entry matrix built in WriteEntry.
    D3DXMatrixMultiply(&m, &part.GetMatrix(true, e->plain != 0, false), &e->matrix);
    rp.SetWorld(m);
    const float bias = b->GetDepthBias(part.blendLevel);
    const float w = part.size[0], h = part.size[1];
    const D3DXVECTOR3 corners[4] = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(w, 0, 0), D3DXVECTOR3(w, h, 0), D3DXVECTOR3(0, h, 0)};
    D3DXVECTOR3 out[4];
    for (int k = 0; k < 4; ++k) {
      D3DXVECTOR3 q;
      rp.RenderToClient(&q, &corners[k]);
      // With a fixed depth every corner gets it; otherwise only a corner within kDepthBand of the
      // depth is snapped, which removes small depth differences between corners.
      if (q.z != depth && (fixed || (q.z > lo && q.z < hi))) q.z = depth;
      // The blend level's depth bias is added after the snap and clamped to 0..1. Depth 0.5 with
      // bias 0.01 gives 0.51, and 0.995 with 0.01 gives 1.
      if (bias != 0) q.z = Clamp01(q.z + bias);
      out[k] = q;
    }
    // With the world-vertices flag the client point is projected back into render space; otherwise
    // it is stored as a screen vertex with rhw 1.
    if (worldBuffer) {
      BBWorldVertex* v = static_cast<BBWorldVertex*>(mem) + i * 4;
      for (int k = 0; k < 4; ++k) {
        D3DXVECTOR3 r;
        rp.ClientToRender(&r, &out[k]);
        v[k].x = r.x, v[k].y = r.y, v[k].z = r.z;
        v[k].specular = fogColour;
      }
      FillQuad(v, part, diffuse);
    } else {
      BBScreenVertex* v = static_cast<BBScreenVertex*>(mem) + i * 4;
      for (int k = 0; k < 4; ++k) {
        v[k].x = out[k].x, v[k].y = out[k].y, v[k].z = out[k].z, v[k].rhw = 1.0f;
        v[k].specular = fogColour;
      }
      FillQuad(v, part, diffuse);
    }
  }
  vb.Unlock((int32_t)(first + n * 4));
  e->vertexBuffer = &vb;
  e->world = worldBuffer ? 1 : 0;
  return AppendIndices(e, batch, first, n, 4, 2, kQuadPattern);
}

// Writes the plane and bent kinds. Each vertex is projected onto the screen, then the screen ray
// through it is cast onto planes supplied by the context, so the quad lies on those planes rather
// than at its own depth.
bool BillboardShare::WritePlaneQuads(BBDrawEntry* e, BBWriteContext* c) {
  BBDrawBatch* batch = c->GetBatch();
  Billboard* b = e->billboard;
  BBPage& page = *GetPage(e->page);
  const bool bent = e->kind == BB_DRAW_BENT_QUADS;
  // The buffer that receives the vertices depends on IsFlag8, not on the world-vertices flag used
  // by projected quads.
  const bool worldBuffer = b->IsFlag8();
  BBRenderParam& rp = batch->renderParam;
  D3DXVECTOR3 p, s;
  b->GetRenderPosition(&p);
  rp.RenderToClient(&s, &p);
  const bool fixed = !std::isnan(b->GetDepth());
  const float depth = fixed ? b->GetDepth() : s.z;
  e->depth = depth;
  D3DXVECTOR3 point = p;
  // With a fixed depth, the point passed to GetPlanes is the billboard's screen position moved to
  // that depth and mapped back into render space.
  if (fixed) {
    D3DXVECTOR3 at(s.x, s.y, depth);
    rp.ClientToRender(&point, &at);
  }
  D3DXPLANE planes[2];
  // The mirror flag is passed only for bent kinds.
  c->GetPlanes(planes, b, point, bent, bent && (b->GetFlagWord() & BB_FLAG_MIRROR_Y));
  const uint32_t per = bent ? 6 : 4;
  const uint32_t n = (uint32_t)page.parts.size(), fogColour = FogSpecular(batch, b), diffuse = Diffuse(b, e->plain);
  BBVertexBuffer& vb = worldBuffer ? (BBVertexBuffer&)batch->worldVertices : (BBVertexBuffer&)batch->screenVertices;
  uint32_t first = 0;
  void* mem = worldBuffer ? (void*)ReserveVertices<BBWorldVertex>(vb, n * per, &first)
                          : (void*)ReserveVertices<BBScreenVertex>(vb, n * per, &first);
  if (!mem) return false;
  for (uint32_t i = 0; i < n; ++i) {
    BBPart& part = page.parts[i];
    const float bias = b->GetDepthBias(part.blendLevel);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &part.GetMatrix(true, e->plain != 0, false), &e->matrix);
    const float w = part.size[0], h = part.size[1];
    // The bend height g is the part's negated y offset clamped to 0..h. With h 10, an offset of -3
    // gives 3, an offset of 2 gives 0 and an offset of -15 gives 10.
    const float g = std::clamp(-part.offset[1], 0.0f, h);
    struct Pt {
      float x, y;
      int plane;
    };
    Pt pts[6];
    int count;
    if (!bent) {
      pts[0] = {0, 0, 0}, pts[1] = {w, 0, 0}, pts[2] = {w, h, 0}, pts[3] = {0, h, 0};
      count = 4;
    } else {
      // Bent vertices 0 to 3 lie on plane 0 from y 0 to g, and vertices 4 and 5 at y h lie on
      // plane 1; vertices 2 and 3 are shared by both quads of kBentPattern.
      pts[0] = {0, 0, 0}, pts[1] = {w, 0, 0}, pts[2] = {w, g, 0}, pts[3] = {0, g, 0}, pts[4] = {w, h, 1}, pts[5] = {0, h, 1};
      count = 6;
    }
    for (int k = 0; k < count; ++k) {
      D3DXVECTOR3 local(pts[k].x, pts[k].y, 0), q, sp;
      D3DXVec3TransformCoord(&q, &local, &m);
      rp.RenderToClient(&sp, &q);
      // The ray runs from client z 0 to z 1 through the projected point. D3DXPlaneIntersectLine
      // returns null when the ray is parallel to the plane, and the projected point is kept in
      // that case.
      D3DXVECTOR3 nearP(sp.x, sp.y, 0), farP(sp.x, sp.y, 1), a, z;
      rp.ClientToRender(&a, &nearP);
      rp.ClientToRender(&z, &farP);
      D3DXVECTOR3 hit;
      const bool hasHit = D3DXPlaneIntersectLine(&hit, &planes[pts[k].plane], &a, &z) != nullptr;
      D3DXVECTOR3 world, client;
      // Without bias, the plane hit gives the render position directly and is projected for the
      // screen copy. With bias, the client z is shifted and clamped, and the render position is
      // rebuilt from it.
      if (bias == 0) {
        if (hasHit) {
          world = hit;
          rp.RenderToClient(&client, &hit);
        } else {
          rp.ClientToRender(&world, &sp);
          client = sp;
        }
      } else {
        if (hasHit)
          rp.RenderToClient(&client, &hit);
        else
          client = sp;
        client.z = Clamp01(client.z + bias);
        rp.ClientToRender(&world, &client);
      }
      if (worldBuffer) {
        BBWorldVertex& v = static_cast<BBWorldVertex*>(mem)[i * per + (uint32_t)k];
        v.x = world.x, v.y = world.y, v.z = world.z;
        v.specular = fogColour;
      } else {
        BBScreenVertex& v = static_cast<BBScreenVertex*>(mem)[i * per + (uint32_t)k];
        v.x = client.x, v.y = client.y, v.z = client.z, v.rhw = 1.0f;
        v.specular = fogColour;
      }
    }
    if (worldBuffer) {
      BBWorldVertex* v = static_cast<BBWorldVertex*>(mem) + i * per;
      if (bent)
        FillBent(v, part, diffuse);
      else
        FillQuad(v, part, diffuse);
    } else {
      BBScreenVertex* v = static_cast<BBScreenVertex*>(mem) + i * per;
      if (bent)
        FillBent(v, part, diffuse);
      else
        FillQuad(v, part, diffuse);
    }
  }
  vb.Unlock((int32_t)(first + n * per));
  e->vertexBuffer = &vb;
  // Positions here are fully transformed, so CollectDraws builds no per-part world matrix for this
  // entry.
  e->world = 0;
  return bent ? AppendIndices(e, batch, first, n, 6, 4, kBentPattern) : AppendIndices(e, batch, first, n, 4, 2, kQuadPattern);
}

// Writes 2D billboards as pre-transformed screen vertices. Part offsets and sizes are scaled by
// kSpritePixelsPerUnit and mirrored by the billboard's flags before its world matrix is applied.
bool BillboardShare::WriteScreenQuads(BBDrawEntry* e, BBWriteContext* c) {
  BBDrawBatch* batch = c->GetBatch();
  Billboard* b = e->billboard;
  BBPage& page = *GetPage(e->page);
  D3DXVECTOR3 cp;
  b->GetClientPosition(&cp);
  e->depth = cp.z;
  const uint32_t flags = b->GetFlagWord();
  const D3DXMATRIX& world = b->GetWorldMatrix();
  const uint32_t n = (uint32_t)page.parts.size(), diffuse = Diffuse(b, e->plain);
  uint32_t first = 0;
  BBScreenVertex* v = ReserveVertices<BBScreenVertex>(batch->screenVertices, n * 4, &first);
  if (!v) return false;
  for (uint32_t i = 0; i < n; ++i, v += 4) {
    const BBPart& part = page.parts[i];
    float x0 = kSpritePixelsPerUnit * part.offset[0], y0 = kSpritePixelsPerUnit * part.offset[1];
    float x1 = kSpritePixelsPerUnit * (part.offset[0] + part.size[0]);
    float y1 = kSpritePixelsPerUnit * (part.offset[1] + part.size[1]);
    // Mirroring negates both edges. With offset (2, -1), size (4, 3) and scale k, x runs from 2k
    // to 6k and y from -k to 2k, and x becomes -2k to -6k when mirrored.
    if (flags & BB_FLAG_MIRROR_X) x0 = -x0, x1 = -x1;
    if (flags & BB_FLAG_MIRROR_Y) y0 = -y0, y1 = -y1;
    const D3DXVECTOR3 pts[4] = {D3DXVECTOR3(x0, y0, 0), D3DXVECTOR3(x1, y0, 0), D3DXVECTOR3(x1, y1, 0), D3DXVECTOR3(x0, y1, 0)};
    for (int k = 0; k < 4; ++k) {
      D3DXVECTOR4 t;
      D3DXVec3Transform(&t, &pts[k], &world);
      // The half-pixel shift lines texel centres up with pixel centres under Direct3D 9
      // rasterisation rules; rhw is 1/w of the transformed point.
      v[k].x = t.x - 0.5f;
      v[k].y = t.y - 0.5f;
      v[k].z = t.z;
      v[k].rhw = 1.0f / t.w;
      // Screen quads carry no fog.
      v[k].specular = 0;
    }
    FillQuad(v, part, diffuse);
  }
  batch->screenVertices.Unlock((int32_t)(first + n * 4));
  e->vertexBuffer = &batch->screenVertices;
  e->world = 0;
  return AppendIndices(e, batch, first, n, 4, 2, kQuadPattern);
}

// Appends one draw per part whose level bit is set in levelMask and whose texture exists. Returns
// false when the entry has no ranges or no usable vertex buffer, and returns true with nothing
// added when the page has gone or become empty.
bool BillboardShare::CollectDraws(BBDrawEntry* e, uint32_t levelMask, uint32_t alphaRef, std::vector<BBPartDraw>* out) {
  if (e->rangeCount == 0 || !e->vertexBuffer || !e->vertexBuffer->GetResource()) return false;
  BBPage* page = GetPage(e->page);
  if (!page || page->parts.empty()) return true;
  Billboard* b = e->billboard;
  const bool plain = e->plain != 0;
  // Only non-plain entries with the half-glow flag ask for the half texture.
  const bool half = !plain && (b->GetFlagWord() & BB_FLAG_GLOW_HALF);
  const int32_t mode = std::clamp(b->GetBlendMode(), 0, 6);
  // The entry's alpha reference: a glow copy's at most 4, a faded billboard's scaled by its
  // alpha (never above 255, never below the glow's).
  const uint32_t alpha = b->GetColour() >> 24;
  // With alphaRef 128 and alpha 64, a plain entry gets 128*64/255 = 32. With alpha 5 the product
  // gives 2, so the floor of 4 applies.
  if (!plain)
    alphaRef = std::min<uint32_t>(alphaRef, 4);
  else if (alpha < 255)
    alphaRef = std::min<uint32_t>(255, std::max<uint32_t>(alphaRef * alpha / 255, std::min<uint32_t>(alphaRef, 4)));
  // Capped by the ranges written, so a page that grew after WriteEntry never indexes past the
  // entry's ranges.
  const uint32_t parts = std::min<uint32_t>(e->rangeCount, (uint32_t)page->parts.size());
  for (uint32_t i = 0; i < parts; ++i) {
    BBPart& part = page->parts[i];
    // Non-plain entries draw every part at level 2 unless the part is at level 3.
    const int32_t level = plain ? part.blendLevel : (part.blendLevel == 3 ? 3 : 2);
    if (!(levelMask & (1u << level))) continue;
    D3DTexture* tex = e->set ? e->set->GetTexture(part.textureIndex, half) : GetTexture(part.textureIndex, half);
    if (!tex || !tex->GetTexture()) continue;
    BBPartDraw d;
    d.vertexBuffer = e->vertexBuffer;
    d.texture = tex->GetTexture();
    // The mode was clamped to 0..6 so that its row exists; the column is the part's level.
    d.blendLevel = kBlendModeRows[mode][level];
    d.alphaRef = alphaRef;
    d.world = e->world != 0;
    // World entries get a per-part world matrix built from the part's matrix and the entry matrix.
    if (d.world) D3DXMatrixMultiply(&d.worldMatrix, &part.GetMatrix(true, plain, true), &e->matrix);
    // Matches AppendIndices, which added one range per part in page order.
    d.range = e->firstRange + i;
    out->push_back(d);
  }
  return true;
}

// Fills rect with min x, min y, max x and max y in client coordinates over every part's corners.
// Returns false for a missing or empty page or for a core without an owner.
bool BillboardShare::GetPageBounds(float* rect, BillboardCore* core, int32_t page, bool mapPage) {
  if (mapPage) page = ConvertPage(page);
  const BBPage* p = GetPage(page);
  Billboard* b = core ? core->GetOwner() : nullptr;
  if (!p || p->parts.empty() || !b) return false;
  // Starts inverted so that the first corner sets both the minimum and the maximum.
  rect[0] = rect[1] = FLT_MAX;
  rect[2] = rect[3] = -FLT_MAX;
  auto grow = [&](float x, float y) {
    rect[0] = std::min(rect[0], x);
    rect[1] = std::min(rect[1], y);
    rect[2] = std::max(rect[2], x);
    rect[3] = std::max(rect[3], y);
  };
  // 2D shares repeat the corner maths of WriteScreenQuads without the half-pixel shift, and divide
  // by w through D3DXVec3TransformCoord.
  if (!m_Is3D) {
    const uint32_t flags = b->GetFlagWord();
    const D3DXMATRIX& world = b->GetWorldMatrix();
    for (const BBPart& part : p->parts) {
      float x0 = kSpritePixelsPerUnit * part.offset[0], y0 = kSpritePixelsPerUnit * part.offset[1];
      float x1 = kSpritePixelsPerUnit * (part.offset[0] + part.size[0]);
      float y1 = kSpritePixelsPerUnit * (part.offset[1] + part.size[1]);
      if (flags & BB_FLAG_MIRROR_X) x0 = -x0, x1 = -x1;
      if (flags & BB_FLAG_MIRROR_Y) y0 = -y0, y1 = -y1;
      const D3DXVECTOR3 pts[4] = {D3DXVECTOR3(x0, y0, 0), D3DXVECTOR3(x1, y0, 0), D3DXVECTOR3(x1, y1, 0), D3DXVECTOR3(x0, y1, 0)};
      for (const D3DXVECTOR3& q : pts) {
        D3DXVECTOR3 t;
        D3DXVec3TransformCoord(&t, &q, &world);
        grow(t.x, t.y);
      }
    }
    return true;
  }
  // 3D shares build the facing matrix with no context and project through the manager's draw
  // parameters rather than a batch's.
  D3DXMATRIX facing;
  core->BuildMatrices(nullptr, &facing, nullptr);
  BBRenderParam* rp = b->GetManager()->GetDrawParam();
  for (BBPart& part : const_cast<BBPage*>(p)->parts) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &part.GetMatrix(true, true, false), &facing);
    const float w = part.size[0], h = part.size[1];
    // Corner order does not matter for bounds.
    const D3DXVECTOR3 pts[4] = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(w, 0, 0), D3DXVECTOR3(0, h, 0), D3DXVECTOR3(w, h, 0)};
    for (const D3DXVECTOR3& q : pts) {
      D3DXVECTOR3 t, cl;
      D3DXVec3TransformCoord(&t, &q, &m);
      rp->RenderToClient(&cl, &t);
      grow(cl.x, cl.y);
    }
  }
  return true;
}
