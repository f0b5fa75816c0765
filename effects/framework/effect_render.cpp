// The effect render pass (RenderEffectTasks): the one entry point that runs the effect system
// inside a frame's scene, between BeginScene and EndScene, after the 3D scene and before the 2D
// pass. It takes the frame's snapshot (CD3DXInfo), runs the update walk when the frame has a
// step, refreshes the screen copy, sets one fixed set of states through guards, draws the
// layers in the order 4, 0, 1, 3, 2, 5, and leaves the device exactly as it found it.
#include "device/d3d_application.h"
#include "effects/effect_tasks.h"
#include "effects/framework/d3dx_info.h"
#include "effects/framework/effect_task.h"
#include "effects/framework/state_guard.h"

namespace {

bool LayerHasTasks(int32_t layer) { return GetEffectLayerCount(layer) != 0; }

// The layer-4 and later passes turn the scene's specular, fog and lighting off.
struct UnlitGuards {
  EffectStateGuard specular, fog, lighting;
  void Begin() {
    specular.BeginRenderState(D3DRS_SPECULARENABLE, FALSE);
    fog.BeginRenderState(D3DRS_FOGENABLE, FALSE);
    lighting.BeginRenderState(D3DRS_LIGHTING, FALSE);
  }
  // Restores in the reverse order of the beginning.
  void End() {
    lighting.End();
    fog.End();
    specular.End();
  }
};

void DrawPass(CD3DXInfo* info) {
  // Guards are destroyed in the reverse order of their declaration, which is the order they
  // are begun in.
  EffectStateGuard texture, indices, stream;
  EffectStateGuard border, addressU, addressV, addressW;
  EffectStateGuard colorArg1, colorArg2, alphaArg1, alphaArg2, colorOp, alphaOp;
  EffectStateGuard stage1ColorOp, stage1AlphaOp, transformFlags;
  EffectStateGuard cull, fill, shade, dither, clipping, colorVertex, zEnable, zWrite, zFunc;
  EffectStateGuard alphaTest, alphaRef, alphaFunc, blendOp, blendOpAlpha, alphaBlend, srcBlend, destBlend;

  texture.BeginTexture(0, nullptr);
  indices.BeginIndices(nullptr);
  stream.BeginStream(0, nullptr, 0, 0);
  border.BeginSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
  addressU.BeginSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  addressV.BeginSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  addressW.BeginSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
  colorArg1.BeginStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  colorArg2.BeginStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  alphaArg1.BeginStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  alphaArg2.BeginStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  colorOp.BeginStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  alphaOp.BeginStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  stage1ColorOp.BeginStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  stage1AlphaOp.BeginStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  transformFlags.BeginStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  cull.BeginRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  fill.BeginRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  shade.BeginRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  dither.BeginRenderState(D3DRS_DITHERENABLE, FALSE);
  clipping.BeginRenderState(D3DRS_CLIPPING, TRUE);
  colorVertex.BeginRenderState(D3DRS_COLORVERTEX, TRUE);
  zEnable.BeginRenderState(D3DRS_ZENABLE, TRUE);
  zWrite.BeginRenderState(D3DRS_ZWRITEENABLE, TRUE);
  zFunc.BeginRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  alphaTest.BeginRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  alphaRef.BeginRenderState(D3DRS_ALPHAREF, 0);
  alphaFunc.BeginRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  blendOp.BeginRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  blendOpAlpha.BeginRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
  alphaBlend.BeginRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  srcBlend.BeginRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  destBlend.BeginRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // The copy shows the 3D scene drawn so far, before any effect of this frame.
  info->CopyScreen();

  if (LayerHasTasks(kEffectLayerUnlit)) {
    UnlitGuards unlit;
    unlit.Begin();
    DrawEffectLayer(kEffectLayerUnlit);
    unlit.End();
  }
  if (LayerHasTasks(kEffectLayerDepth)) DrawEffectLayer(kEffectLayerDepth);

  cull.Set(D3DCULL_NONE);
  zEnable.Set(FALSE);
  zWrite.Set(FALSE);
  if (LayerHasTasks(kEffectLayerOverlay)) DrawEffectLayer(kEffectLayerOverlay);

  UnlitGuards unlit;
  unlit.Begin();
  if (LayerHasTasks(kEffectLayerDarken)) {
    srcBlend.Set(D3DBLEND_ZERO);
    destBlend.Set(D3DBLEND_INVSRCCOLOR);
    DrawEffectLayer(kEffectLayerDarken);
  }
  if (LayerHasTasks(kEffectLayerAdd)) {
    colorOp.Set(D3DTOP_MODULATE2X);
    srcBlend.Set(D3DBLEND_SRCALPHA);
    destBlend.Set(D3DBLEND_ONE);
    DrawEffectLayer(kEffectLayerAdd);
  }
  // Layer 5 takes the blend the layers before it left.
  if (LayerHasTasks(kEffectLayerLast)) DrawEffectLayer(kEffectLayerLast);

  info->Restore();
  unlit.End();
  // The remaining guards restore as they go out of scope, in reverse order.
}

}  // namespace

void RenderEffectTasks() {
  if (!HasEffectTasks() || !D3D_GetDevice()) return;
  CD3DXInfo* info = CD3DXInfo::Instance();
  if (IsEffectUpdateEnabled() && GetEffectFrameTime() != 0.0f) {
    info->Capture();
    UpdateEffectTasks();
    if (!IsEffectDrawEnabled()) return;
  } else {
    if (!IsEffectDrawEnabled()) return;
    info->Capture();
  }
  if (!HasEffectTasks()) {
    // Every task ended in the walk: nothing is drawn and no state is touched.
    EffectTaskList& list = GetEffectTaskList();
    list.slots.clear();
    list.freeIndices.clear();
    return;
  }
  DrawPass(info);
}
