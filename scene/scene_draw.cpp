// The drawing operations of SCENE_BASE: one picture in three 3D passes with the billboards
// between them, the effects, then the 2D pass.
#include <cstring>

#include "device/d3d_application.h"
#include "effects/effect_tasks.h"
#include "scene/scene_base.h"
#include "scene/state_block.h"
#include "engine/settings.h"
#include "field/field_map_mesh.h"
#include "sprite/bbcontrol_body.h"

namespace {

// Billboard level masks of the passes: after the opaque systems, and before the additive ones.
constexpr uint32_t kOpaqueBillboardLevels = 0x11;
constexpr uint32_t kAddBillboardLevels = 0x2e;
// Alpha-test references: under the GREATEREQUAL test of the pass states the opaque pass keeps
// texels with alpha of at least 96 and the blended passes at least 16.
constexpr DWORD kOpaqueAlphaRef = 96;
constexpr DWORD kBlendAlphaRef = 16;

// Saved and restored around the passes, not changed.
const RENDERSTATE_VALUE kSavedStates[10] = {
    {D3DRS_ALPHAREF, 0}, {D3DRS_FOGENABLE, 0}, {D3DRS_FOGVERTEXMODE, 0}, {D3DRS_FOGSTART, 0}, {D3DRS_FOGEND, 0},
    {D3DRS_FOGCOLOR, 0}, {D3DRS_ZFUNC, 0},     {D3DRS_SRCBLEND, 0},      {D3DRS_DESTBLEND, 0}, {D3DRS_AMBIENT, 0},
};

// Written at the start of DrawPasses and restored when it ends; the same values as
// SetStandard3DStates, plus dithering off.
const RENDERSTATE_VALUE kPassStates[9] = {
    {D3DRS_CULLMODE, D3DCULL_CCW},     {D3DRS_LIGHTING, TRUE},         {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_DITHERENABLE, FALSE},       {D3DRS_ZENABLE, TRUE},          {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHABLENDENABLE, TRUE},    {D3DRS_ALPHATESTENABLE, TRUE},  {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
};

// Stage 0 multiplies texture by diffuse for both colour and alpha and stage 1 is disabled, so only
// one texture takes part in the passes.
const TEXTURESTAGE_VALUE kPassStages[8] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},  {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},  {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};

// The sampler table; its filter and anisotropy entries follow the texture-filter settings.
struct PassSamplers {
  // Refresh rewrites entries 0 to 5; entries 6 and 7 keep stage 0 clamped in U and V.
  SAMPLERSTATE_VALUE entries[8] = {
      {0, D3DSAMP_MINFILTER, D3DTEXF_POINT}, {1, D3DSAMP_MINFILTER, D3DTEXF_POINT},
      {0, D3DSAMP_MAGFILTER, D3DTEXF_POINT}, {1, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
      {0, D3DSAMP_MAXANISOTROPY, 1},         {1, D3DSAMP_MAXANISOTROPY, 1},
      {0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
  };
  // The results (filter and anisotropy of each setting) the entries were last made from; all
  // bits set matches no result, so the first use always fills the entries, whatever the
  // settings (a setting of all bits set included).
  DWORD minFilterSeen = 0xFFFFFFFFu, minAnisoSeen = 0xFFFFFFFFu;
  DWORD magFilterSeen = 0xFFFFFFFFu, magAnisoSeen = 0xFFFFFFFFu;

  // Turns each filter setting into a filter type and anisotropy and rewrites the entries only when
  // one of the four results changed; both samplers get the larger anisotropy, so min 4 and mag 1
  // give 4 on both.
  void Refresh(uint32_t minLevel, uint32_t magLevel) {
    DWORD minAniso = 1, magAniso = 1;
    const D3DTEXTUREFILTERTYPE minFilter = FilterLevelToType(minLevel, &minAniso);
    const D3DTEXTUREFILTERTYPE magFilter = FilterLevelToType(magLevel, &magAniso);
    if ((DWORD)minFilter == minFilterSeen && minAniso == minAnisoSeen && (DWORD)magFilter == magFilterSeen &&
        magAniso == magAnisoSeen)
      return;
    minFilterSeen = (DWORD)minFilter;
    minAnisoSeen = minAniso;
    magFilterSeen = (DWORD)magFilter;
    magAnisoSeen = magAniso;
    const DWORD aniso = minAniso > magAniso ? minAniso : magAniso;
    entries[0].value = entries[1].value = minFilter;
    entries[2].value = entries[3].value = magFilter;
    entries[4].value = entries[5].value = aniso;
  }
};

// One table shared by every scene, built on the first call; its entries persist between calls, so
// the sampler block always receives the last refreshed values.
PassSamplers& GetPassSamplers() {
  static PassSamplers samplers;
  return samplers;
}

// Does nothing without a device; inside DrawPasses the saved ALPHAREF entry puts the previous
// value back when the passes end, while the change made by Draw2DPass is left in place.
void SetAlphaRef(DWORD value) {
  if (IDirect3DDevice9* device = D3D_GetDevice()) device->SetRenderState(D3DRS_ALPHAREF, value);
}

}  // namespace

// Answers false only without a device or when the 2D pass answers false; the results of the 3D
// passes are not looked at.
bool SCENE_BASE::Render() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return false;
  m_View.SaveDeviceProjection();
  ++m_FrameCounter;

  SetRenderTarget(nullptr);
  // Clears colour to m_ClearColor and depth to 1.0, the farthest value.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, m_ClearColor, 1.0f, 0);

  m_CurrentEnv.ApplyLight();
  m_CurrentEnv.ApplyAmbient();
  m_CurrentEnv.ApplyFog();
  m_View.Apply();
  if (m_pCamera) m_pCamera->Apply();
  m_RenderState.Begin();

  D3DMATERIAL9 material;
  // Only the ambient colour is set; diffuse, specular, emissive and power stay zero from the
  // memset.
  std::memset(&material, 0, sizeof(material));
  material.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  device->SetMaterial(&material);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  m_BBParams.Capture();
  SetStandard3DStates();
  BBRenderParam::CaptureFrame();

  // Reset each picture so the first SetBillboardPassMode of the picture always calls PrepareDraw,
  // whichever flag it gets.
  m_BBPassMode = SCENE_BBPASS_NONE;
  // With a loaded map the map draws itself and reaches the passes through FieldDrawCallback;
  // without one, all three passes run once with flag false.
  if (m_pFieldMap && m_pFieldMap->IsLoaded()) {
    m_pFieldMap->Draw(nullptr, &m_CurrentEnv);
    m_RenderState.InvalidateBlendMode();
  } else {
    DrawPasses(-1, false);
  }

  RenderEffectTasks();

  SetStandard2DStates();
  const bool result = Draw2DPass();

  // Unbinds textures, streams and indices so nothing from this picture stays bound into the next
  // frame.
  m_RenderState.SetBlendMode(0, false);
  g_D3DApplication->D3D_SetTexture(0, nullptr);
  g_D3DApplication->D3D_SetTexture(1, nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetStreamSource(1, nullptr, 0, 0);
  device->SetIndices(nullptr);
  return result;
}

bool SCENE_BASE::DrawSystems(int32_t pass, bool flag, SYSTEM_MANAGER* manager) { return manager->Draw(pass, flag); }

// Opaque billboards are drawn only when the opaque systems answered true, in the billboard mode
// for this flag, and the blend mode is invalidated after them.
bool SCENE_BASE::DrawOpaquePass(bool flag) {
  SetAlphaRef(kOpaqueAlphaRef);
  const bool drawn = DrawSystems(0, flag, &m_Opaque);
  if (drawn) {
    SetBillboardPassMode(flag);
    BBControl_Body::Instance()->DrawPrepared(kOpaqueBillboardLevels, 0);
    m_RenderState.InvalidateBlendMode();
  }
  return drawn;
}

// No billboards here; the alpha-tested pass draws only its systems.
bool SCENE_BASE::DrawAlphaPass(bool flag) {
  SetAlphaRef(kBlendAlphaRef);
  return DrawSystems(1, flag, &m_Alpha);
}

// Additive billboards go before the additive systems; the reference is set again after them so the
// systems start with 16 whatever the billboards left.
bool SCENE_BASE::DrawAddPass(bool flag) {
  SetBillboardPassMode(flag);
  SetAlphaRef(kBlendAlphaRef);
  BBControl_Body::Instance()->DrawPrepared(kAddBillboardLevels, 0);
  m_RenderState.InvalidateBlendMode();
  SetAlphaRef(kBlendAlphaRef);
  return DrawSystems(2, flag, &m_Add);
}

// Pass index 3, always with flag false.
bool SCENE_BASE::Draw2DPass() {
  SetAlphaRef(0);
  return DrawSystems(3, false, &m_2D);
}

// PrepareDraw runs only when the mode changes: main then main again prepares once, while
// reflection followed by main prepares twice.
void SCENE_BASE::SetBillboardPassMode(bool flag) {
  const int32_t mode = flag ? SCENE_BBPASS_REFLECTION : SCENE_BBPASS_MAIN;
  if (mode == m_BBPassMode) return;
  m_BBPassMode = mode;
  BBControl_Body::Instance()->PrepareDraw(0);
}

bool SCENE_BASE::DrawPasses(int32_t which, bool flag) {
  m_RenderState.InvalidateBlendMode();
  // Any other value of which returns true with no state touched apart from the invalidated blend
  // mode.
  if (which != 0 && which != 1 && which != 2 && which != -1) return true;
  PassSamplers& samplers = GetPassSamplers();
  samplers.Refresh(g_Main.TextureFilterMin, g_Main.TextureFilterMag);
  {
    // Closed in reverse order when the scope ends: samplers, stages, set states, saved states.
    const RENDERSTATE_BLOCK saved(RENDERSTATE_BLOCK::SaveOnly{}, kSavedStates, 10);
    const RENDERSTATE_BLOCK states(kPassStates, 9);
    const TEXTURESTAGE_BLOCK stages(kPassStages, 8);
    const SAMPLERSTATE_BLOCK samplerBlock(samplers.entries, 8);

    // The world matrix is identity during the passes; the caller's matrix is put back after them.
    D3DXMATRIX world, identity;
    g_D3DApplication->GetTransform(D3DTS_WORLD, &world);
    D3DXMatrixIdentity(&identity);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);

    switch (which) {
      case 0: DrawOpaquePass(flag); break;
      case 1: DrawAlphaPass(flag); break;
      case 2: DrawAddPass(flag); break;
      // -1 runs opaque, alpha-tested and additive in that order, and a false opaque pass does not
      // stop the other two.
      default:
        DrawOpaquePass(flag);
        DrawAlphaPass(flag);
        DrawAddPass(flag);
        break;
    }

    g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
    // Both texture stages are unbound before the blocks restore their states.
    g_D3DApplication->D3D_SetTexture(0, nullptr);
    g_D3DApplication->D3D_SetTexture(1, nullptr);
  }
  return true;
}

// Sets the states directly with nothing saved; DrawPasses saves and restores its own states on top
// of these.
void SCENE_BASE::SetStandard3DStates() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

// No lighting, no depth test or write, no alpha test or fog, blending on, and point filtering on
// stage 0 whatever the texture-filter settings.
void SCENE_BASE::SetStandard2DStates() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}
