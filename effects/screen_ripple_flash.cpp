/*
 * Implements the screen ripple and the screen flash. CRipple keeps its disc mesh and, from its
 * first Draw on, a screen copy taken from CD3DXInfo and given back in its destructor. Each Draw
 * places the disc with GetWorld, flattens its vertices, projects the copy onto them and then lets
 * Displace lift them. CScreenFlash turns its envelope into a colour through FillColor on each Draw
 * and fills a fixed square of the screen under the blend its mode picks. Both stay alive only
 * while their age is below the duration.
 */
#include "effects/screen_ripple_flash.h"

#include <cmath>
#include <new>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/state_guard.h"
#include "engine/log.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The facing disc leans back 60 degrees from the camera's pitch.
constexpr float kFacingTilt = kPi / 3.0f;
// The constructor puts the caller's alpha byte above this white, so alpha 0x80 gives 0x80FFFFFF;
// bits above the low byte of the alpha are dropped.
constexpr uint32_t kRippleRgb = 0x00FFFFFFu;
// The fill covers this square of screen pixels whatever the back buffer's size.
constexpr LONG kFlashExtent = 1024;

}  // namespace

// ---- CRipple -------------------------------------------------------------------------------

CRipple::CRipple(float duration, const D3DXVECTOR3& position, float radius, uint32_t alpha, bool facing)
    : CEffectTask(kEffectLayerUnlit),
      m_Duration(duration),
      m_Position(position),
      m_Radius(radius),
      m_Waves(6.0f * kPi),
      m_Speed(1.0f),
      m_Facing(facing ? 1 : 0),
      m_Disc(((alpha & 0xFFu) << 24) | kRippleRgb, 0) {
  // When the mesh cannot be made the task is still built, and CreateRipple deletes it after
  // checking HasMesh.
  m_Disc.MakeDisc(kRippleSpokes, kRippleRings);
}

CRipple::~CRipple() {
  // The copy is only held after a Draw has fetched it, so a ripple that never drew has nothing to
  // give back.
  if (m_pTarget) CD3DXInfo::Instance()->ReleaseTarget(m_pTarget);
  m_pTarget = nullptr;
}

bool CRipple::Update(float) { return m_Elapsed < m_Duration; }

void CRipple::GetWorld(D3DXMATRIX* out) const {
  D3DXMATRIX scaling, translation;
  // Only x and z are scaled, so the displacement written into y stays in world units.
  D3DXMatrixScaling(&scaling, m_Radius, 1.0f, m_Radius);
  D3DXMatrixTranslation(&translation, m_Position.x, m_Position.y, m_Position.z);
  if (!m_Facing) {
    D3DXMatrixMultiply(out, &scaling, &translation);
    return;
  }
  // Turned to the camera's yaw, then stood up about the camera's side axis.
  const CD3DXInfo* info = CD3DXInfo::Instance();
  const D3DXVECTOR3& angles = info->GetCameraAngles();
  const D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 side = info->GetRight();
  // A near-zero side axis cannot be rotated about, so the x axis takes its place.
  if (D3DXVec3Length(&side) < 0.000001f) side = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  D3DXQUATERNION yaw, tilt, q;
  D3DXQuaternionRotationAxis(&yaw, &y, angles.x);
  D3DXQuaternionRotationAxis(&tilt, &side, angles.y - kFacingTilt);
  D3DXQuaternionMultiply(&q, &yaw, &tilt);
  D3DXMATRIX rotation, m;
  D3DXMatrixRotationQuaternion(&rotation, &q);
  D3DXMatrixMultiply(&m, &scaling, &rotation);
  D3DXMatrixMultiply(out, &m, &translation);
}

void CRipple::Displace() {
  const uint32_t columns = m_Disc.GetColumns(), rows = m_Disc.GetRows();
  EffectGridVertex* v = m_Disc.LockVertices(0, 0, 0);
  if (!v) return;
  // A zero duration gives p 0 rather than dividing by zero. The amplitude is 0 at the start and
  // end and peaks at half life: radius 8 at p 0.5 gives 2.
  const float p = m_Duration > 0.0f ? m_Elapsed / m_Duration : 0.0f;
  const float amplitude = m_Radius / 4.0f * std::sin(kPi * p);
  const float phase = p * m_Speed;
  for (uint32_t ring = 0; ring <= rows; ++ring) {
    // The centre moves most, the rim not at all.
    const float f = (float)ring / (float)rows;
    // With phase 0, the ring at f 0.25 gets 0.75 x sin(1.5 pi) x amplitude, that is -0.75 x
    // amplitude.
    const float y = (1.0f - f) * std::sin((f + phase) * m_Waves) * amplitude;
    // The loop treats the vertices as rows + 1 rings of columns + 1 vertices each, laid out ring
    // after ring.
    for (uint32_t spoke = 0; spoke <= columns; ++spoke) v[ring * (columns + 1) + spoke].y = y;
  }
  m_Disc.UnlockVertices();
}

bool CRipple::Draw() {
  IDirect3DDevice9* device = D3D_GetDevice();
  // Returning false means nothing was drawn this frame.
  if (!device || !HasMesh()) return false;
  if (!m_pTarget) {
    m_pTarget = CD3DXInfo::Instance()->GetTarget();
    if (!m_pTarget) return false;
  }
  D3DXMATRIX world;
  GetWorld(&world);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);

  // Every vertex samples the copy where it stands undisplaced, then moves.
  if (EffectGridVertex* v = m_Disc.LockVertices(0, 0, 0)) {
    for (uint32_t i = 0, n = m_Disc.GetVertexCount(); i < n; ++i) v[i].y = 0.0f;
    m_Disc.UnlockVertices();
  }
  m_Disc.ProjectTexture(world, (float)m_pTarget->GetWidth(), (float)m_pTarget->GetHeight());
  Displace();

  EffectStateGuard zEnable, zWrite;
  zEnable.BeginRenderState(D3DRS_ZENABLE, FALSE);
  zWrite.BeginRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // A failed texture still counts as drawn, and the guards restore the depth states on the way
  // out.
  if (FAILED(g_D3DApplication->D3D_SetTexture(0, m_pTarget))) {
    WriteLog("CRipple::Draw: SetTexture: error.");
    return true;
  }
  m_Disc.Draw();
  return true;
}

CRipple* CreateRipple(float duration, const D3DXVECTOR3* position, float radius, uint32_t alpha, bool facing) {
  if (!position) return nullptr;
  // Allocation failure gives null instead of throwing.
  CRipple* ripple = new (std::nothrow) CRipple(duration, *position, radius, alpha, facing);
  if (ripple && !ripple->HasMesh()) {
    delete ripple;
    return nullptr;
  }
  return ripple;
}

// ---- CScreenFlash --------------------------------------------------------------------------

CScreenFlash::CScreenFlash(float duration, float riseEnd, float fallStart, uint32_t color, uint32_t mode)
    : CEffectTask(kEffectLayerUnlit), m_Duration(duration), m_Color(color), m_Alpha(color >> 24), m_Mode(mode) {
  // The track takes the level from 0 up to 1 by riseEnd and back down from fallStart.
  SetTrack(&m_Envelope, riseEnd, fallStart, EaseLinear, FloatEnvelope);
}

bool CScreenFlash::Update(float) { return m_Elapsed < m_Duration; }

uint32_t CScreenFlash::FillColor() const {
  float level = 1.0f;
  m_Envelope.Evaluate(&level, 1.0f, m_Elapsed, m_Duration);
  // Alpha 200 at level 0.5 gives 100; the value goes through int32 and is masked to one byte.
  const uint32_t a = (uint32_t)(int32_t)((float)m_Alpha * level) & 0xFFu;
  uint32_t r = (m_Color >> 16) & 0xFFu, g = (m_Color >> 8) & 0xFFu, b = m_Color & 0xFFu;
  if (m_Mode == kScreenFlashDarken) {
    // The darkening blend multiplies the screen by one minus the colour: the alpha fades the
    // colour itself.
    r = r * a / 255u;
    g = g * a / 255u;
    b = b * a / 255u;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

bool CScreenFlash::Draw() {
  // Without a device the flash draws nothing but still reports true.
  if (!D3D_GetDevice()) return true;
  EffectStateGuard colorOp, srcBlend, destBlend, zEnable, zWrite;
  colorOp.BeginStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  srcBlend.BeginRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  destBlend.BeginRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  zEnable.BeginRenderState(D3DRS_ZENABLE, FALSE);
  zWrite.BeginRenderState(D3DRS_ZWRITEENABLE, FALSE);
  if (m_Mode == kScreenFlashBrighten) {
    // Brighten adds the colour weighted by its alpha onto the screen.
    destBlend.Set(D3DBLEND_ONE);
  } else if (m_Mode == kScreenFlashDarken) {
    srcBlend.Set(D3DBLEND_ZERO);
    // Darken multiplies the screen by one minus the colour and ignores the source.
    destBlend.Set(D3DBLEND_INVSRCCOLOR);
  }
  const RECT screen{0, 0, kFlashExtent, kFlashExtent};
  D3D_ColorFill(&screen, FillColor());
  // The guards restore in the reverse order of their declaration.
  return true;
}

CScreenFlash* CreateScreenFlash(float duration, float riseEnd, float fallStart, uint32_t color, uint32_t mode) {
  return new (std::nothrow) CScreenFlash(duration, riseEnd, fallStart, color, mode);
}
