/*
 * Keeps a block of viewport, projection, view and world values read from the device holder, caches
 * the products built from them, and converts points between render and client space. Each setter
 * compares bytes and clears only the m_Valid bits of products that depend on the changed value;
 * each product getter rebuilds when its bit is clear. CaptureFrame fills one shared block per
 * frame, while RenderToClientW and ClientToRenderW work on a fresh local copy of the manager's
 * draw parameters. The rest reads linear fog back from the device, maps between client and the
 * 800x600 screen, and builds camera-facing rotations and single-point transforms.
 */
#include "sprite/bbrender_param.h"

#include <cstring>

#include "device/d3d_application.h"
#include "engine/math_util.h"
#include "platform/d3d9/d3d9.h"
#include "sprite/bbcontrol_body.h"

namespace {
const D3DXVECTOR2 kScreenCentre(400.0f, 300.0f);
// Aspect of the 800x600 screen; the client-screen mappings divide it by the client's own aspect to
// correct the vertical scale.
constexpr float kFourThirds = 1.3333334f;

template <typename T>
bool StoreIfChanged(T& field, const T& value) {
  // Byte comparison, so 0.0 and -0.0 count as different and a NaN with identical bits counts as
  // unchanged.
  if (std::memcmp(&field, &value, sizeof(T)) == 0) return false;
  field = value;
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// BBRenderParam

BBRenderParam::BBRenderParam() {
  // The matrices start as all zeros, not identity, and m_Valid starts at 0, so nothing is
  // meaningful until Capture or the setters run.
  std::memset(&m_Viewport, 0, sizeof m_Viewport);
  std::memset(&m_Projection, 0, sizeof m_Projection);
  std::memset(&m_View, 0, sizeof m_View);
  std::memset(&m_World, 0, sizeof m_World);
  std::memset(&m_ScaledProjection, 0, sizeof m_ScaledProjection);
  std::memset(&m_ViewProjection, 0, sizeof m_ViewProjection);
  std::memset(&m_WorldViewProjection, 0, sizeof m_WorldViewProjection);
}

BBRenderParam::BBRenderParam(bool capture) : BBRenderParam() {
  if (capture) Capture();
}

void BBRenderParam::Capture() {
  if (g_D3DApplication) {
    // Without an application the previous values stay; without a device only the viewport keeps
    // its old value.
    if (IDirect3DDevice9* d = g_D3DApplication->m_pDevice) d->GetViewport(&m_Viewport);
    m_Projection = g_D3DApplication->m_Projection;
    m_View = g_D3DApplication->m_View;
    m_World = g_D3DApplication->m_World;
  }
  // Cleared even when nothing could be read, so every product is rebuilt from whatever the block
  // now holds.
  m_Valid = 0;
}

namespace {

uint32_t g_RenderFrameCount = 0;

}  // namespace

BBRenderParam* GetSharedDrawParams() {
  static BBRenderParam shared;
  return &shared;
}

uint32_t GetRenderFrameCount() { return g_RenderFrameCount; }

void BBRenderParam::CaptureFrame() {
  GetSharedDrawParams()->Capture();
  // Counts calls, not successful reads: it rises even when no application exists.
  ++g_RenderFrameCount;
}

void BBRenderParam::Apply() const {
  if (!g_D3DApplication) return;
  g_D3DApplication->SetTransform(D3DTS_VIEW, &m_View);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &m_World);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &m_Projection);
  if (IDirect3DDevice9* d = g_D3DApplication->m_pDevice) d->SetViewport(&m_Viewport);
}

// No cached product uses the viewport, so no valid bit changes.
bool BBRenderParam::SetViewport(const D3DVIEWPORT9& viewport) { return StoreIfChanged(m_Viewport, viewport); }

bool BBRenderParam::SetProjection(const D3DXMATRIX& m) {
  if (!StoreIfChanged(m_Projection, m)) return false;
  // Every cached product depends on the projection, so all three bits go.
  m_Valid = 0;
  return true;
}

bool BBRenderParam::SetView(const D3DXMATRIX& m) {
  if (!StoreIfChanged(m_View, m)) return false;
  // The scaled projection does not involve the view, so its bit survives.
  m_Valid &= (uint8_t)~(VALID_VIEW_PROJECTION | VALID_WORLD_VIEW_PROJECTION);
  return true;
}

bool BBRenderParam::SetWorld(const D3DXMATRIX& m) {
  if (!StoreIfChanged(m_World, m)) return false;
  m_Valid &= (uint8_t)~VALID_WORLD_VIEW_PROJECTION;
  return true;
}

const D3DXMATRIX* BBRenderParam::GetScaledProjection() {
  if (!(m_Valid & VALID_SCALED_PROJECTION)) {
    if (m_Projection._34 == 1.0f) {
      m_ScaledProjection = m_Projection;
    } else {
      // A scaling of 1/_34 on x, y and z scales the first three columns; e.g. _34 = 2 gives s =
      // 0.5, halving every entry in those columns.
      float s = 1.0f / m_Projection._34;
      D3DXMATRIX scale;
      D3DXMatrixMultiply(&m_ScaledProjection, &m_Projection, D3DXMatrixScaling(&scale, s, s, s));
    }
    m_Valid |= VALID_SCALED_PROJECTION;
  }
  return &m_ScaledProjection;
}

const D3DXMATRIX* BBRenderParam::GetViewProjection() {
  if (!(m_Valid & VALID_VIEW_PROJECTION)) {
    D3DXMatrixMultiply(&m_ViewProjection, &m_View, &m_Projection);
    m_Valid |= VALID_VIEW_PROJECTION;
    // A new view-projection makes any held world-view-projection stale, so its bit is dropped here
    // too.
    m_Valid &= (uint8_t)~VALID_WORLD_VIEW_PROJECTION;
  }
  return &m_ViewProjection;
}

const D3DXMATRIX* BBRenderParam::GetWorldViewProjection() {
  if (!(m_Valid & VALID_WORLD_VIEW_PROJECTION)) {
    // Taken through GetViewProjection so a stale view-projection is refreshed first.
    const D3DXMATRIX* vp = GetViewProjection();
    D3DXMatrixMultiply(&m_WorldViewProjection, &m_World, vp);
    m_Valid |= VALID_WORLD_VIEW_PROJECTION;
  }
  return &m_WorldViewProjection;
}

D3DXVECTOR3* BBRenderParam::RenderToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
  // The two nulls tell D3DX that the single matrix already holds the whole world-view-projection.
  return D3DXVec3Project(out, in, &m_Viewport, GetWorldViewProjection(), nullptr, nullptr);
}

D3DXVECTOR3* BBRenderParam::ClientToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in) {
  return D3DXVec3Unproject(out, in, &m_Viewport, GetWorldViewProjection(), nullptr, nullptr);
}

D3DXVECTOR3* BBRenderParam::RenderToClientWith(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* world,
                                               const D3DXMATRIX* view, const D3DXMATRIX* projection,
                                               const D3DVIEWPORT9* viewport) {
  const D3DVIEWPORT9* vp = viewport ? viewport : &m_Viewport;
  // With a view or projection override the three matrices go to D3DX separately, each null filled
  // from the block; the cached products are neither used nor changed.
  if (view || projection)
    return D3DXVec3Project(out, in, vp, projection ? projection : &m_Projection, view ? view : &m_View,
                           world ? world : &m_World);
  if (world) {
    D3DXMATRIX m;
    // Only the world is replaced: the cached view-projection is reused and the product goes to a
    // local, leaving m_WorldViewProjection untouched.
    D3DXMatrixMultiply(&m, world, GetViewProjection());
    return D3DXVec3Project(out, in, vp, &m, nullptr, nullptr);
  }
  return D3DXVec3Project(out, in, vp, GetWorldViewProjection(), nullptr, nullptr);
}

D3DXVECTOR3* BBRenderParam::ClientToRenderWith(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* world,
                                               const D3DXMATRIX* view, const D3DXMATRIX* projection,
                                               const D3DVIEWPORT9* viewport) {
  const D3DVIEWPORT9* vp = viewport ? viewport : &m_Viewport;
  // Same three cases as RenderToClientWith, going from client back to render space.
  if (view || projection)
    return D3DXVec3Unproject(out, in, vp, projection ? projection : &m_Projection, view ? view : &m_View,
                             world ? world : &m_World);
  if (world) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, world, GetViewProjection());
    return D3DXVec3Unproject(out, in, vp, &m, nullptr, nullptr);
  }
  return D3DXVec3Unproject(out, in, vp, GetWorldViewProjection(), nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------
// Fog

BBFogState::BBFogState() = default;

void BBFogState::Read() {
  // Cleared first so every early return leaves the state invalid, with start, end and colour
  // keeping their previous values.
  valid = 0;
  IDirect3DDevice9* d = D3D_GetDevice();
  if (!d) return;
  DWORD enable = 0, mode = 0;
  if (FAILED(d->GetRenderState(D3DRS_FOGENABLE, &enable)) || !enable) return;
  // Only linear vertex fog is read; any other mode leaves valid at 0.
  if (FAILED(d->GetRenderState(D3DRS_FOGVERTEXMODE, &mode)) || mode != D3DFOG_LINEAR) return;
  DWORD s = 0, e = 0, c = 0;
  bool ok = SUCCEEDED(d->GetRenderState(D3DRS_FOGSTART, &s));
  // Each read is attempted even after a failure; ok records whether all three succeeded.
  ok = SUCCEEDED(d->GetRenderState(D3DRS_FOGEND, &e)) && ok;
  ok = SUCCEEDED(d->GetRenderState(D3DRS_FOGCOLOR, &c)) && ok;
  // The device returns fog start and end as float bit patterns in a DWORD, so the bits are copied,
  // not converted.
  std::memcpy(&start, &s, 4);
  std::memcpy(&end, &e, 4);
  color = c;
  negColor = 0;
  // Per byte (256 - b) & 0xFF: 0x40 becomes 0xC0, and 0x00 stays 0x00 because 256 masks to 0.
  for (int i = 0; i < 4; ++i) negColor |= (uint32_t)((256 - ((c >> (8 * i)) & 0xFF)) & 0xFF) << (8 * i);
  valid = ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Client and screen

D3DXVECTOR2* DefaultClientToScreen(D3DXVECTOR2* result, const D3DXVECTOR2* p, const D3DXVECTOR2* size, uintptr_t) {
  // Scaled about the client centre onto (400, 300). Example: a 1280x720 client has aspect 1.778;
  // point (1280, 720) gives x = 400 + 640 * 400/640 = 800 and y = 300 + 360 * (300/360) * 0.75 =
  // 525.
  const float w = size->x, h = size->y;
  const float a = w / h;
  const D3DXVECTOR2& c = kScreenCentre;
  result->x = c.x + (p->x - w / 2) * c.x / (w / 2);
  result->y = c.y + (p->y - h / 2) * (c.y / (h / 2)) * (kFourThirds / a);
  return result;
}

D3DXVECTOR2* DefaultScreenToClient(D3DXVECTOR2* result, const D3DXVECTOR2* p, const D3DXVECTOR2* size, uintptr_t) {
  const float w = size->x, h = size->y;
  const float a = w / h;
  const D3DXVECTOR2& c = kScreenCentre;
  // Inverse of DefaultClientToScreen term by term: the offset from (400, 300) is divided by the
  // same scales and added to the client centre.
  result->x = w / 2 + (p->x - c.x) / (c.x / (w / 2));
  result->y = h / 2 + (p->y - c.y) / ((c.y / (h / 2)) * (kFourThirds / a));
  return result;
}

D3DXVECTOR2 CallbackOrDefault(const BBConvertCallback& cb, const D3DXVECTOR2& point, const D3DXVECTOR2& size,
                              const D3DXVECTOR2& fallback) {
  if (!cb.proc) return fallback;
  // Preset to the fallback, so a callback that returns null without writing still yields it; a
  // non-null return is read instead of out.
  D3DXVECTOR2 out = fallback;
  D3DXVECTOR2* r = cb.proc(&out, &point, &size, cb.user);
  return r ? *r : out;
}

// ---------------------------------------------------------------------------------------
// Free functions

void ComputeViewRotation(D3DXMATRIX* view, D3DXMATRIX* inverse) {
  if (!view && !inverse) return;
  // Without an application the eye sits at the origin looking down +z.
  D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
  if (g_D3DApplication) g_D3DApplication->GetCamera(&eye, &at, nullptr);
  D3DXMATRIX v;
  D3DXMatrixLookAtLH(&v, &eye, &at, &up);
  if (v._44 != 1.0f) {
    float s = 1.0f / v._44;
    D3DXMATRIX scale;
    D3DXMatrixMultiply(&v, &v, D3DXMatrixScaling(&scale, s, s, s));
  }
  // Zeroing the translation row keeps only the camera's rotation, so the result orients a quad
  // without moving it.
  v._41 = v._42 = v._43 = 0;
  if (view) *view = v;
  // A singular matrix leaves the inverse as identity.
  if (inverse && !D3DXMatrixInverse(inverse, nullptr, &v)) D3DXMatrixIdentity(inverse);
}

const D3DXMATRIX* GetRotationYHalfTurn() {
  static const D3DXMATRIX m = [] {
    D3DXMATRIX r;
    D3DXMatrixRotationY(&r, D3DX_PI);
    return r;
  }();
  return &m;
}

const D3DXMATRIX* GetRotationXHalfTurn() {
  static const D3DXMATRIX m = [] {
    D3DXMATRIX r;
    D3DXMatrixRotationX(&r, D3DX_PI);
    return r;
  }();
  return &m;
}

D3DXVECTOR3* TransformPointW(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* m, float* w) {
  if (!w) return D3DXVec3TransformCoord(out, in, m);
  D3DXVECTOR4 v;
  // The full 4-vector is kept so w can be returned; the divide is done by hand.
  D3DXVec3Transform(&v, in, m);
  *out = D3DXVECTOR3(v.x / v.w, v.y / v.w, v.z / v.w);
  *w = v.w;
  return out;
}

D3DXVECTOR3* TransformPointInverse(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* m) {
  D3DXMATRIX inv;
  // A singular matrix leaves the point unchanged.
  if (!D3DXMatrixInverse(&inv, nullptr, m)) {
    *out = *in;
    return out;
  }
  return D3DXVec3TransformCoord(out, in, &inv);
}

D3DXVECTOR3* RenderToClientW(D3DXVECTOR3* out, const D3DXVECTOR3* in, float* scale) {
  return RenderToClientW(out, in, nullptr, scale);
}

D3DXVECTOR3* RenderToClientW(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* model, float* scale) {
  BBRenderParam rp;
  // Works on a local copy, so the manager's block and its cached products stay untouched.
  BBControl_Body::Instance()->CopyDrawParam(&rp);
  D3DXVECTOR3 p = *in;
  if (model) D3DXVec3TransformCoord(&p, in, model);
  if (scale) {
    D3DXVECTOR3 q;
    // The scale's w comes from the point through view and projection only; the block's world
    // matrix, which RenderToClient does apply, is left out of it.
    D3DXVec3TransformCoord(&q, &p, rp.GetView());
    D3DXVECTOR4 v;
    D3DXVec3Transform(&v, &q, rp.GetProjection());
    *scale = 1.0f / v.w;
  }
  return rp.RenderToClient(out, &p);
}

D3DXVECTOR3* ClientToRenderW(D3DXVECTOR3* out, const D3DXVECTOR3* in) { return ClientToRenderW(out, in, nullptr); }

D3DXVECTOR3* ClientToRenderW(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* model) {
  BBRenderParam rp;
  BBControl_Body::Instance()->CopyDrawParam(&rp);
  // Unprojected through the block's world-view-projection, then the model matrix is undone by its
  // inverse; a singular model leaves the point as unprojected.
  rp.ClientToRender(out, in);
  if (model) {
    D3DXVECTOR3 p = *out;
    TransformPointInverse(out, &p, model);
  }
  return out;
}

void RectFromFloatRect(tagRECT* out, const float* r) {
  out->left = FloatToInt(r[0]);
  out->top = FloatToInt(r[1]);
  out->right = FloatToInt(r[2]);
  out->bottom = FloatToInt(r[3]);
}

void RectFromFloatRectRounded(tagRECT* out, const float* r) {
  out->left = FloatToInt(r[0] + 0.5f);
  out->top = FloatToInt(r[1] + 0.5f);
  out->right = FloatToInt(r[2] + 0.5f);
  out->bottom = FloatToInt(r[3] + 0.5f);
}
