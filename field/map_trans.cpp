// The occlusion fade of trans materials: a wall between the camera and the point it looks at
// moves itself into the pass of faded trans materials for the frame and is drawn there with a
// reduced alpha. The fade is recomputed every frame from the camera; it does not run over time.
#include <cmath>
#include <cstring>

#include "device/d3d_application.h"
#include "device/mesh.h"
#include "field/map_material.h"
#include "field/xfile_extend.h"

namespace {
constexpr float kSmallestNormal = 1.17549435e-38f;  // 2^-126
constexpr float kZoneBase = 2.0f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

int ClosestPointsOfSegments(D3DXVECTOR3* p, D3DXVECTOR3* q, float* t, float* s, const D3DXVECTOR3& a,
                            const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d) {
  const D3DXVECTOR3 d1 = b - a, d2 = d - c, w = a - c;
  const float aa = D3DXVec3Dot(&d1, &d1), e = D3DXVec3Dot(&d2, &d2), bb = D3DXVec3Dot(&d1, &d2);
  const float cc = D3DXVec3Dot(&d1, &w), f = D3DXVec3Dot(&d2, &w);
  const float n = aa * e - bb * bb;
  int answer = 1;
  float tt, ss;
  if (std::fabs(n) <= kSmallestNormal) {
    // Parallel: the parameters as the shape test has always taken them; a segment of no length
    // stays at its start.
    tt = aa != 0.0f ? cc / aa : 0.0f;
    ss = e != 0.0f ? f / e : 0.0f;
    answer = 0;
  } else {
    tt = (bb * f - cc * e) / n;
    ss = (aa * f - bb * cc) / n;
  }
  tt = Clamp01(tt);
  ss = Clamp01(ss);
  *p = a + d1 * tt;
  *q = c + d2 * ss;
  *t = tt;
  *s = ss;
  return answer;
}

float MapMaterial_TransFade(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float radiusA, float radiusB, float spread,
                            float minAlpha, const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt) {
  D3DXVECTOR3 p, q;
  float t = 0.0f, s = 0.0f;
  ClosestPointsOfSegments(&p, &q, &t, &s, a, b, eye, lookAt);
  const float r = radiusA + (radiusB - radiusA) * t;
  D3DXVECTOR3 toTarget = lookAt - p, sight = lookAt - eye;
  D3DXVec3Normalize(&toTarget, &toTarget);
  D3DXVec3Normalize(&sight, &sight);
  float c = D3DXVec3Dot(&toTarget, &sight);
  if (c < 0.0f) c = 0.0f;
  // Widest (2 + spread) for a shape on the camera's side of the target, 2 beside or beyond it.
  const float w = c * spread + kZoneBase;
  const D3DXVECTOR3 gap = p - q;
  const float d = D3DXVec3Length(&gap);
  if (!(d < r + w)) return 1.0f;
  float f = (d - r) / w;
  if (f < 0.0f) f = 0.0f;
  return minAlpha + (1.0f - minAlpha) * f;
}

int32_t MapMaterial_DrawTrans(D3DXFRAME* frame, D3DMesh* c, CXFileMaterial* r, void* user) {
  IDirect3DDevice9* dev = g_D3DApplication ? g_D3DApplication->m_pDevice : nullptr;
  CMaterialUserData* x = r->userData;
  D3DMATERIAL9* m = c->pMaterials && r->index < c->NumMaterials ? &c->pMaterials[r->index].MatD3D : nullptr;
  if (!dev || !x || !m || !c->MeshData.pMesh) return 1;
  CMaterialTrans& trans = x->trans;
  const bool colours = (c->MeshData.pMesh->GetFVF() & D3DFVF_DIFFUSE) != 0;
  if (x->state == 2) {
    // The second anti pass of a frame in which the shape was out of the way.
    x->state = 0;
    m->Diffuse.a = trans.baseAlpha;
    return MapMaterial_Draw(frame, c, r, user);
  }
  if (trans.fade < 1.0f) {
    // Found in the way earlier this frame: drawn now by the pass of faded trans materials.
    if (x->blend == 4) {
      dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    } else {
      dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      m->Diffuse.a = trans.baseAlpha;
      dev->SetMaterial(m);
      g_D3DApplication->D3D_SetTexture(0, c->m_ppTextures ? c->m_ppTextures[r->index] : nullptr);
      c->MeshData.pMesh->DrawSubset(r->index);  // depth only
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
    m->Diffuse.a = trans.baseAlpha * trans.fade;
    trans.fade = 1.0f;
    r->blend = (uint32_t)x->blend;  // back to its own pass next frame
    if (colours) {
      // The fade travels in the vertex colours.
      MapMaterial_SetVertexAlpha(c, r->vertices, m->Diffuse.a);
      m->Diffuse.a = trans.baseAlpha;
    }
    const int32_t answer = MapMaterial_Draw(frame, c, r, user);
    if (x->blend == 4) {
      // The pixels the alpha test left out, blended without depth.
      dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      MapMaterial_Draw(frame, c, r, user);
    }
    return answer;
  }
  // The test, in the material's own pass.
  D3DXMATRIX world;
  g_D3DApplication->GetTransform(D3DTS_WORLD, &world);
  D3DXVECTOR3 a, b;
  D3DXVec3TransformCoord(&a, &trans.pointA, &world);
  D3DXVec3TransformCoord(&b, &trans.pointB, &world);
  const float fade = MapMaterial_TransFade(a, b, trans.radiusA, trans.radiusB, trans.spread, trans.minAlpha,
                                           g_D3DApplication->m_Eye, g_D3DApplication->m_LookAt);
  if (fade < 1.0f) {
    trans.fade = fade;
    r->blend = 1;  // drawn by the pass of faded trans materials later this frame
    return 1;
  }
  m->Diffuse.a = trans.baseAlpha;
  trans.fade = 1.0f;
  if (x->blend == 4) x->state = 2;
  if (colours) MapMaterial_SetVertexAlpha(c, r->vertices, trans.baseAlpha);
  return MapMaterial_Draw(frame, c, r, user);
}
