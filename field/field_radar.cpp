// The field's radar and full-screen fade (see field_radar.h).
#include "field/field_radar.h"

#include <algorithm>
#include <cmath>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/file.h"
#include "field/collision.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/image.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr D3DCOLOR kMapColor = 0xFFC06000u;
constexpr D3DCOLOR kCompassColor = 0xFFC0C000u;
constexpr D3DCOLOR kConeColor = 0xFF00FF00u;
constexpr D3DCOLOR kArrowColor = 0xFFFFE000u;
// Each compass mark is drawn as a 20 by 20 pixel square centred on its point.
constexpr int kCompassMark = 20;  // pixels square

// The map quad's vertex: position, colour and two pairs of texture coordinates.
struct RADAR_MAP_VERTEX {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u0, v0;  // the outline picture
  float u1, v1;  // the scope picture
};
static_assert(sizeof(RADAR_MAP_VERTEX) == 36, "36-byte vertex");
constexpr DWORD kMapFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// The vertex used for the cones and the arrow: a screen position with rhw and a colour only.
struct RADAR_VERTEX {
  float x, y, z, rhw;
  D3DCOLOR color;
};
static_assert(sizeof(RADAR_VERTEX) == 20, "20-byte vertex");
constexpr DWORD kShapeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Clears the pointer after the release, so calling this again on the same pointer does nothing.
void ReleaseTexture(D3DTexture** t) {
  if (*t) (*t)->Release();
  *t = nullptr;
}

// A point of radar space (y up) turned by m and placed on the screen around the centre.
RADAR_VERTEX Place(float x, float y, const D3DXMATRIX& m, D3DCOLOR color) {
  D3DXVECTOR3 in(x, y, 0), out;
  D3DXVec3TransformCoord(&out, &in, &m);
  // Screen y grows downward, so radar y is subtracted from the centre. With an identity m, the
  // point (0, -6) lands at (700, 106).
  return RADAR_VERTEX{out.x + kRadarCentreX, kRadarCentreY - out.y, 0.0f, 1.0f, color};
}

}  // namespace

bool Radar_Make(D3DTexture** outline, D3DTexture** scope, D3DTexture** compass, float* offset, float* scale) {
  D3DXVECTOR2 off(0, 0);
  float s = 0;
  // Offset and scale are written only when the outline was made.
  bool ok = SUCCEEDED(Collision_DrawOutline(outline, &off, &s, kRadarFillColor, kRadarLineColor)) && *outline;
  if (ok) {
    offset[0] = off.x;
    offset[1] = off.y;
    *scale = s;
  }
  // ok comes after each call, so the scope and compass still load when an earlier load failed.
  // Every pointer then ends either valid or cleared by the releases below.
  ok = SUCCEEDED(D3D_CreateTextureFromFile(MakePath(PATH_BMP, "scope.png"), scope, 0, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_FILTER_NONE)) &&
       ok;
  ok = SUCCEEDED(D3D_CreateTextureFromFile(MakePath(PATH_BMP, "compass.png"), compass, 0, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_FILTER_NONE)) &&
       ok;
  if (ok) {
    (*outline)->SetName("RADAR");
    (*outline)->Backup(nullptr);
    return true;
  }
  ReleaseTexture(outline);
  ReleaseTexture(scope);
  ReleaseTexture(compass);
  return false;
}

void Radar_Draw(const RADAR_VIEW& view) {
  IDirect3DDevice9* dev = D3D_GetDevice();
  // A range of 0 is the radar switched off. Nothing is drawn without a device or an outline.
  if (!dev || !view.outline || view.range == 0) return;
  const float range = (float)view.range;
  const float yaw = view.cameraYaw;
  D3DXMATRIX turn;
  // The rotation by the camera yaw, shared by the map quad, the cones and the arrow.
  D3DXMatrixRotationZ(&turn, yaw);

  // The map quad: the outline picture around the target, turned with the camera.
  {
    // The half-width, in outline pixels, of the world square the radar shows. With range 50 and
    // scale 2, the quad samples 100 pixels each way around the target.
    const float s = range * view.outlineScale;
    const float w = (float)view.outline->GetWidth(), h = (float)view.outline->GetHeight();
    const float cx = view.target.x * view.outlineScale + view.outlineOffset[0];
    // Picture rows run downward, so world z is subtracted from the offset.
    const float cy = view.outlineOffset[1] - view.target.z * view.outlineScale;
    // The corners are in strip order: top-left, top-right, bottom-left, bottom-right of the radar
    // rectangle. unit gives each corner's sign. The second coordinate pair comes from the bits of
    // i, for example i = 2 gives (0, 1).
    const float corner[4][2] = {{600, 0}, {800, 0}, {600, 200}, {800, 200}};
    const float unit[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    RADAR_MAP_VERTEX q[4];
    for (int i = 0; i < 4; ++i) {
      D3DXVECTOR2 p(unit[i][0] * s, unit[i][1] * s);
      D3DXVECTOR4 r;
      D3DXVec2Transform(&r, &p, &turn);
      q[i] = RADAR_MAP_VERTEX{corner[i][0], corner[i][1], 0.0f, 1.0f, kMapColor, (cx + r.x) / w, (cy + r.y) / h,
                              (float)(i & 1), (float)(i >> 1)};
    }
    // The scope darkens what lies under the radar.
    if (view.scope) {
      // The destination is multiplied by one minus the scope's colour: a white scope pixel turns
      // the screen black, and a black one leaves it as it was.
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
      RECT r = {600, 0, 800, 200};
      view.scope->DrawRect(&r, nullptr, 0xFFFFFFFFu);
    }
    g_D3DApplication->D3D_SetTexture(0, view.outline);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    g_D3DApplication->D3D_SetTexture(1, view.scope);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Clamping makes coordinates past the picture's edge repeat the edge pixels instead of
    // wrapping to the far side of the map.
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The quad is added: outline times diffuse times two, then times the scope times two, weighted
    // by the scope's alpha.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetFVF(kMapFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(RADAR_MAP_VERTEX));
    // Stage 0 goes back to a plain modulate and stage 1 is switched off and unbound, so the shapes
    // below use a single stage.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    g_D3DApplication->D3D_SetTexture(1, nullptr);
  }

  // Compass marks: north at the top when the camera looks along -Z.
  if (view.compass) {
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const LONG w2 = (LONG)view.compass->GetImageWidth() / 2, h2 = (LONG)view.compass->GetImageHeight() / 2;
    for (int i = 0; i < 4; ++i) {
      // i picks a quarter of the compass picture: 0 top-left, 1 bottom-left, 2 top-right, 3
      // bottom-right.
      RECT src = {(i / 2) * w2, (i % 2) * h2, (i / 2) * w2 + w2, (i % 2) * h2 + h2};
      // With yaw 0, mark 0 lies at -90 degrees, centred at (700, 5) at the top. Marks 1, 2 and 3
      // follow on the right, bottom and left.
      const float a = (float)(i * 90 - 90) * kDegree - yaw;
      const LONG x = (LONG)std::trunc(kRadarCentreX + std::cos(a) * kRadarCompassRadius) - kCompassMark / 2;
      const LONG y = (LONG)std::trunc(kRadarCentreY + std::sin(a) * kRadarCompassRadius) - kCompassMark / 2;
      RECT dst = {x, y, x + kCompassMark, y + kCompassMark};
      view.compass->DrawRect(&dst, &src, kCompassColor);
    }
  }

  // The cones of the characters that look out for the player, added in green.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  // The cones are added ONE / ONE with no texture, so overlapping cones brighten one another.
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  g_D3DApplication->D3D_SetTexture(0, nullptr);
  dev->SetFVF(kShapeFvf);
  const float sin45 = std::sin(45 * kDegree), cos45 = std::cos(45 * kDegree);
  for (const RADAR_CONE& c : view.cones) {
    if (c.findRadius == 0) continue;
    D3DXVECTOR3 v = c.position - view.target;
    v.y = 0;
    // Distance is measured in the xz plane only. The negated comparison also skips a NaN distance.
    if (!(D3DXVec3Length(&v) < range)) continue;
    // The cone's length in pixels: a findRadius of 10 with a range of 50 gives 20 pixels.
    const float rr = kRadarRadius * c.findRadius / range;
    D3DXMATRIX own, move, m, t;
    D3DXMatrixRotationZ(&own, c.yaw);
    // Offsets use the same scale: v.x = 25 with a range of 50 moves the cone 50 pixels.
    D3DXMatrixTranslation(&move, kRadarRadius * v.x / range, kRadarRadius * v.z / range, 0);
    // The cone turns about its apex by its own yaw first, then it is moved, then it turns with the
    // map.
    D3DXMatrixMultiply(&t, &own, &move);
    D3DXMatrixMultiply(&m, &t, &turn);
    // A green apex at the character and three rim points at -45, 0 and 45 degrees with colour 0.
    // This makes a 90 degree wedge of two triangles that fades out toward its rim.
    RADAR_VERTEX fan[4] = {Place(0, 0, m, kConeColor), Place(rr * sin45, -rr * cos45, m, 0),
                           Place(0, -rr, m, 0), Place(-rr * sin45, -rr * cos45, m, 0)};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(RADAR_VERTEX));
  }

  g_D3DApplication->D3D_SetTexture(0, nullptr);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);

  // The player's arrow at the centre, in the player's direction seen from the camera.
  if (view.hasPlayer) {
    D3DXMATRIX m;
    // The arrow is not translated, so it stays at the centre. It turns by the player's yaw plus
    // the camera's yaw.
    D3DXMatrixRotationZ(&m, view.playerYaw + yaw);
    RADAR_VERTEX arrow[3] = {Place(0, -6, m, kArrowColor), Place(-4.8f, 6, m, kArrowColor),
                             Place(4.8f, 6, m, kArrowColor)};
    dev->SetFVF(kShapeFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 1, arrow, sizeof(RADAR_VERTEX));
  }
}

void Radar_DrawFade(double dt, D3DTexture* target, int32_t direction, double duration, double* remaining) {
  // A duration of 0 draws nothing and leaves remaining unchanged.
  if (duration == 0) return;
  *remaining = std::max(0.0, *remaining - dt);
  // Between 0 and 255 for any remaining time a script can set (the fraction is clamped).
  double fraction = *remaining / duration;
  // The negated test also turns NaN into 0.
  if (!(fraction >= 0)) fraction = 0;
  if (fraction > 1) fraction = 1;
  // For example, remaining 0.5 of a duration of 2 gives 0.25 and alpha 63 (255 * 0.25 = 63.75,
  // truncated). With direction 0 the alpha becomes 192.
  uint32_t alpha = (uint32_t)std::trunc(255 * fraction);
  if (direction == 0) alpha = 255 - alpha;
  SetRenderTarget(target);
  RECT screen = {0, 0, 800, 600};
  // The alpha goes in the top byte and the colour bits stay zero, so the fill is black.
  D3D_ColorFill(&screen, alpha << 24);
}
