// Drawing: the fixed-function pipeline as GLSL programs generated from the device state and
// cached by a key, vertex formats as attributes, and the GL state of a draw.
//
// Rules kept here:
// - pre-transformed (XYZRHW) vertices are screen pixels with Direct3D 9 pixel centres; w = 1/rhw
//   goes into the clip position so that colours and texture coordinates interpolate with
//   perspective; their depth is z itself;
// - transformed vertices use world × view × projection, Direct3D's clip depth 0..w and the
//   viewport depth range; lighting runs in camera space (directional, point and spot lights,
//   material colour sources, local viewer), the specular colour is added after texturing;
// - fog: table fog per pixel from the camera-space depth, vertex fog per vertex, and, for
//   pre-transformed vertices (or with both modes NONE), the factor in the specular alpha;
// - a texture stage whose texture is not set reads opaque white; when such a stage selects
//   its texture's alpha (SELECTARG1 of D3DTA_TEXTURE, the default) it passes the diffuse alpha
//   on instead, so untextured vertices keep their alpha under the default stage states;
// - bump environment mapping (D3DTOP_BUMPENVMAP, D3DTOP_BUMPENVMAPLUMINANCE) on stage 0: its
//   texture's red and green are the signed du, dv (V8U8 stores them biased by 128; a byte v
//   reads as v / 127, -128 as -1); stage 1 samples at its coordinates + the 2x2 bump matrix
//   applied to (du, dv); with luminance its texture colour is scaled by the luminance scale +
//   offset, clamped to 0..1 (V8U8 has no luminance channel: it reads as 1). The bump stage's own
//   colour result is its current colour unchanged. A bump stage without a texture perturbs
//   nothing (du = dv = 0);
// - alpha test compares the 8-bit alpha with D3DRS_ALPHAREF;
// - user clip plane 0 is in world space.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/d3d9_device.h"

namespace d3d9impl {

// Counts every program that compiles and links, across all devices; D3D9_GetProgramCount returns
// it.
static UINT g_programCount = 0;

// Render states that hold floats (fog start, depth bias, point size, bump matrix) are stored as
// the float's bits in a DWORD. memcpy reads them back without breaking the aliasing rules.
static float BitsFloat(DWORD d) {
  float f;
  memcpy(&f, &d, 4);
  return f;
}

// Turns an ARGB D3DCOLOR into RGBA floats in 0..1. For example, 0x80FF0000 gives (1, 0, 0, 128/255
// ≈ 0.502).
static void ColorToFloats(D3DCOLOR c, float* out) {
  out[0] = (float)((c >> 16) & 255) / 255.0f;
  out[1] = (float)((c >> 8) & 255) / 255.0f;
  out[2] = (float)(c & 255) / 255.0f;
  out[3] = (float)(c >> 24) / 255.0f;
}

// Key words.
enum {
  // Bits of program key word 0. SelectProgram also stores the texture-coordinate set count in bits
  // 8..11 of that word.
  kFvfHasRhw = 1, kFvfNormal = 2, kFvfDiffuse = 4, kFvfSpecular = 8,
};
enum {
  // Bits of program key word 1. Bit 8 (range fog) is set separately in SelectProgram and read back
  // in BuildProgram as (w[1] >> 8) & 1.
  kLighting = 1, kSpecular = 2, kLocalViewer = 4, kNormalize = 8, kClip0 = 16,
};
// The low four bits of key word 2. kFogSpecular takes the fog factor from the vertex's specular
// alpha.
enum FogKind { kFogNone = 0, kFogPixel = 1, kFogVertex = 2, kFogSpecular = 3 };

// Byte offsets of each FVF component inside one vertex, plus the total vertex size in stride.
struct FvfLayout {
  UINT posFloats = 3;
  UINT normal = 0, diffuse = 0, specular = 0;
  bool hasNormal = false, hasDiffuse = false, hasSpecular = false, rhw = false;
  UINT texCount = 0;
  UINT texOffset[8] = {};
  UINT texSize[8] = {};
  UINT stride = 0;
};

// Walks the FVF components in Direct3D's vertex order, adding each one's size to a running byte
// offset. For example, XYZ|DIFFUSE|TEX1 gives diffuse at 12, texture set 0 at 16 with two floats,
// and a stride of 24.
static FvfLayout Layout(DWORD fvf) {
  FvfLayout l;
  UINT off = 0;
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  if (pos == D3DFVF_XYZRHW) {
    l.rhw = true;
    l.posFloats = 4;
    off = 16;
  } else if (pos == D3DFVF_XYZW) {
    l.posFloats = 4;
    off = 16;
  } else {
    off = 12;
    if (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5) off += ((pos - D3DFVF_XYZ) / 2) * 4;
  }
  if (fvf & D3DFVF_NORMAL) {
    l.hasNormal = true;
    l.normal = off;
    off += 12;
  }
  // A point size adds 4 bytes to the vertex but gets no attribute; only the offsets after it move.
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l.hasDiffuse = true;
    l.diffuse = off;
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.hasSpecular = true;
    l.specular = off;
    off += 4;
  }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The four count bits can say up to 15, but only 8 coordinate sets are tracked.
  if (l.texCount > 8) l.texCount = 8;
  for (UINT i = 0; i < l.texCount; ++i) {
    // Each set's size sits in two bits starting at bit 16, in Direct3D's TEXTUREFORMAT order: 0
    // means 2 floats, 1 means 3, 2 means 4, and 3 means 1.
    static const UINT sizes[4] = {2, 3, 4, 1};
    UINT n = sizes[(fvf >> (16 + i * 2)) & 3];
    l.texOffset[i] = off;
    l.texSize[i] = n;
    off += n * 4;
  }
  l.stride = off;
  return l;
}

// Any blend value not listed here, including the BOTH* pair that BlendPair handles, maps to
// GL_ONE.
static GLenum GlBlend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

static void BlendPair(DWORD src, DWORD dst, GLenum* s, GLenum* d) {
  // The BOTH* source modes choose both factors, so the destination blend state is ignored for
  // them.
  if (src == D3DBLEND_BOTHSRCALPHA) {
    *s = GL_SRC_ALPHA;
    *d = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    *s = GL_ONE_MINUS_SRC_ALPHA;
    *d = GL_SRC_ALPHA;
  } else {
    *s = GlBlend(src);
    *d = GlBlend(dst);
  }
}

static GLenum GlBlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

static GLenum GlCmp(DWORD c) {
  switch (c) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Direct3D's INCRSAT and DECRSAT are GL's clamping GL_INCR and GL_DECR, while its plain INCR and
// DECR wrap around.
static GLenum GlStencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Translates the render states into GL fixed-function state for the bound target. Draw calls it
// only while glStateDirty_ is set, and it clears that flag.
void Device::ApplyGLState() {
  glViewport((GLint)viewport_.X, (GLint)viewport_.Y, (GLsizei)viewport_.Width, (GLsizei)viewport_.Height);
  // Always the full range: the viewport's MinZ..MaxZ are applied in the vertex shader through
  // uDepth.
  glDepthRange(0.0, 1.0);
  if (rs_[D3DRS_SCISSORTESTENABLE]) {
    glEnable(GL_SCISSOR_TEST);
    // Width and height are clamped at 0, so an inverted rectangle gives an empty scissor box that
    // discards everything rather than a negative size.
    glScissor(scissor_.left, scissor_.top, std::max<LONG>(0, scissor_.right - scissor_.left),
              std::max<LONG>(0, scissor_.bottom - scissor_.top));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  bool depth = depthStencil_ != nullptr;
  if (depth && rs_[D3DRS_ZENABLE]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCmp(rs_[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(depth && rs_[D3DRS_ZENABLE] && rs_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (depth && rs_[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    // Only the low 8 bits of the reference take part, matching an 8-bit stencil buffer.
    glStencilFunc(GlCmp(rs_[D3DRS_STENCILFUNC]), (GLint)(rs_[D3DRS_STENCILREF] & 0xFF), rs_[D3DRS_STENCILMASK]);
    glStencilOp(GlStencilOp(rs_[D3DRS_STENCILFAIL]), GlStencilOp(rs_[D3DRS_STENCILZFAIL]),
                GlStencilOp(rs_[D3DRS_STENCILPASS]));
    glStencilMask(rs_[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  if (rs_[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    GLenum s, d, sa, da;
    BlendPair(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], &s, &d);
    if (rs_[D3DRS_SEPARATEALPHABLENDENABLE]) {
      BlendPair(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], &sa, &da);
      glBlendFuncSeparate(s, d, sa, da);
      glBlendEquationSeparate(GlBlendOp(rs_[D3DRS_BLENDOP]), GlBlendOp(rs_[D3DRS_BLENDOPALPHA]));
    } else {
      glBlendFunc(s, d);
      glBlendEquation(GlBlendOp(rs_[D3DRS_BLENDOP]));
    }
    float bf[4];
    // This constant colour is what the BLENDFACTOR and INVBLENDFACTOR factors read through
    // GL_CONSTANT_COLOR.
    ColorToFloats(rs_[D3DRS_BLENDFACTOR], bf);
    glBlendColor(bf[0], bf[1], bf[2], bf[3]);
  } else {
    glDisable(GL_BLEND);
  }
  // Direct3D's clockwise triangles (on a screen whose y grows downward) are counter-clockwise
  // in GL window coordinates here, because row 0 of every target is the top row.
  glFrontFace(GL_CCW);
  // Direct3D's CW mode culls clockwise triangles. Those are front-facing under
  // glFrontFace(GL_CCW), so GL culls GL_FRONT for it.
  switch (rs_[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
    default:
      glDisable(GL_CULL_FACE);
      break;
  }
  switch (rs_[D3DRS_FILLMODE]) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
  }
  DWORD cw = rs_[D3DRS_COLORWRITEENABLE];
  bool alphaTarget = renderTarget_ && FormatHasAlpha(renderTarget_->format);
  // Bits 0..3 of COLORWRITEENABLE enable red, green, blue and alpha. Alpha is written only when
  // the render target's format has an alpha channel.
  glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, alphaTarget && (cw & 8) != 0);
  if (rs_[D3DRS_CLIPPLANEENABLE] & 1) glEnable(GL_CLIP_DISTANCE0); else glDisable(GL_CLIP_DISTANCE0);
  // Depth bias: Direct3D adds DEPTHBIAS (in depth-range units) plus SLOPESCALEDEPTHBIAS times the
  // triangle's depth slope. GL's units are the smallest step of the 24-bit depth buffer.
  float bias = BitsFloat(rs_[D3DRS_DEPTHBIAS]);
  float slope = BitsFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
  // Non-finite biases are treated as zero, so GL is never given NaN or infinity.
  if (!std::isfinite(bias)) bias = 0.0f;
  if (!std::isfinite(slope)) slope = 0.0f;
  if (bias != 0.0f || slope != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    // One GL unit is 1/2^24 of the depth range here, so a DEPTHBIAS of 0.0001 becomes about 1678
    // units.
    glPolygonOffset(slope, bias * 16777216.0f);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
  }
  float ps = BitsFloat(rs_[D3DRS_POINTSIZE]);
  // Sizes of 64 or more, and zero, negative or NaN sizes, fall back to 1.
  glPointSize(ps > 0.0f && ps < 64.0f ? ps : 1.0f);
  glStateDirty_ = false;
}

// ---- program generation ---------------------------------------------------------------------
static bool ArgUsesTexture(DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

// Builds the GLSL expression of one stage argument. Stage 0 reads texture t0 and every other stage
// t1, and unknown selectors read zero. For example, D3DTA_TEXTURE|D3DTA_COMPLEMENT for stage 0's
// colour gives "(vec4(1.0) - t0).rgb".
static std::string ArgExpr(DWORD arg, int stage, bool alpha) {
  const char* name;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: name = "vDiffuse"; break;
    case D3DTA_CURRENT: name = "cur"; break;
    case D3DTA_TEXTURE: name = stage == 0 ? "t0" : "t1"; break;
    case D3DTA_TFACTOR: name = "uTFactor"; break;
    case D3DTA_SPECULAR: name = "vSpecular"; break;
    default: name = "vec4(0.0)"; break;
  }
  std::string expr;
  if (arg & D3DTA_COMPLEMENT) {
    expr.append("(vec4(1.0) - ").append(name).append(")");
  } else {
    expr.append(name);
  }
  if (arg & D3DTA_ALPHAREPLICATE) expr.append(".aaaa");
  expr.append(alpha ? ".a" : ".rgb");
  return expr;
}

// Combines two argument expressions for one stage op; the result is clamped to 0..1 wherever it
// could leave that range. Any op not handled here passes the current value through unchanged.
static std::string OpExpr(DWORD op, const std::string& a1, const std::string& a2, int stage, bool alpha) {
  const char* sel = alpha ? ".a" : ".rgb";
  std::string tex = std::string(stage == 0 ? "t0" : "t1");
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return "(" + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE2X: return "clamp(" + a1 + " * " + a2 + " * 2.0, 0.0, 1.0)";
    case D3DTOP_MODULATE4X: return "clamp(" + a1 + " * " + a2 + " * 4.0, 0.0, 1.0)";
    case D3DTOP_ADD: return "clamp(" + a1 + " + " + a2 + ", 0.0, 1.0)";
    case D3DTOP_ADDSIGNED: return "clamp(" + a1 + " + " + a2 + " - 0.5, 0.0, 1.0)";
    case D3DTOP_ADDSIGNED2X: return "clamp((" + a1 + " + " + a2 + " - 0.5) * 2.0, 0.0, 1.0)";
    case D3DTOP_SUBTRACT: return "clamp(" + a1 + " - " + a2 + ", 0.0, 1.0)";
    case D3DTOP_ADDSMOOTH: return "clamp(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ", 0.0, 1.0)";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE: return std::string("cur") + sel;  // perturbs the next stage only
    default: return std::string("cur") + sel;
  }
}

// Indexed by the D3DCMP value 1..8. Index 0 is never used, because an alphaFunc of 0 means the
// alpha test is off.
static const char* kCmpExpr[] = {"", "false", "a8 < ref", "a8 == ref", "a8 <= ref",
                                 "a8 > ref", "a8 != ref", "a8 >= ref", "true"};

// Emits a vertex shader and a fragment shader whose code depends only on the key words, then
// compiles and links them. The uniform locations go into a Program stored in programs_. Nothing is
// cached on failure, so SelectProgram tries again the next time it needs the key.
Program* Device::BuildProgram(const ProgramKey& key) {
  const uint32_t fv = key.w[0], flags = key.w[1];
  const bool rhw = fv & kFvfHasRhw;
  const bool hasNormal = fv & kFvfNormal, hasDiffuse = fv & kFvfDiffuse, hasSpecular = fv & kFvfSpecular;
  const UINT texCount = (fv >> 8) & 0xF;
  // Key word 2 packs fog kind in bits 0..3, fog function in bits 4..7 and alpha compare function
  // in bits 8..11.
  const uint32_t fogKind = key.w[2] & 0xF, fogFunc = (key.w[2] >> 4) & 0xF, alphaFunc = (key.w[2] >> 8) & 0xF;
  const bool lighting = flags & kLighting;

  std::string vs =
      "#version 330 core\n"
      "layout(location=0) in vec4 aPos;\nlayout(location=1) in vec3 aNormal;\n"
      "layout(location=2) in vec4 aDiffuse;\nlayout(location=3) in vec4 aSpecular;\n"
      "layout(location=4) in vec4 aTex0;\nlayout(location=5) in vec4 aTex1;\n"
      "layout(location=6) in vec4 aTex2;\nlayout(location=7) in vec4 aTex3;\n"
      "uniform mat4 uWorldView; uniform mat4 uProj; uniform mat4 uWorld; uniform mat3 uNormalMat;\n"
      "uniform vec4 uRhw; uniform vec4 uDepth; uniform vec4 uClip; uniform mat4 uTexMat[2];\n"
      "uniform vec4 uMatDiffuse; uniform vec4 uMatAmbient; uniform vec4 uMatSpecular; uniform vec4 uMatEmissive;\n"
      "uniform float uMatPower; uniform vec4 uAmbient;\n"
      "uniform vec4 uLightDiffuse[8]; uniform vec4 uLightSpecular[8]; uniform vec4 uLightAmbient[8];\n"
      "uniform vec4 uLightPos[8]; uniform vec4 uLightDir[8]; uniform vec4 uLightAtt[8]; uniform vec4 uLightSpot[8];\n"
      "uniform vec4 uFog;\n"
      "out vec4 vDiffuse; out vec4 vSpecular; out vec2 vUV0; out vec2 vUV1; out float vFog; out float vEye;\n"
      "float fogFactor(float d) {\n";
  // Fog factor 1 means no fog. Linear fog is (end − d)/(end − start), and a start equal to the end
  // gives 1 rather than a division by zero.
  if (fogFunc == D3DFOG_EXP) vs += "  return exp(-uFog.z * d);\n";
  else if (fogFunc == D3DFOG_EXP2) vs += "  return exp(-(uFog.z * d) * (uFog.z * d));\n";
  else vs += "  return uFog.y == uFog.x ? 1.0 : (uFog.y - d) / (uFog.y - uFog.x);\n";
  vs += "}\nvoid main() {\n";
  vs += std::string("  vec4 diffuse = ") + (hasDiffuse ? "aDiffuse" : "vec4(1.0)") + ";\n";
  vs += std::string("  vec4 specular = ") + (hasSpecular ? "aSpecular" : "vec4(0.0)") + ";\n";
  vs += "  vec3 eyePos = vec3(0.0); vec3 eyeN = vec3(0.0);\n";
  if (rhw) {
    // Screen pixels go to GL NDC. Adding 0.5 moves a Direct3D pixel centre (an integer) onto GL's
    // centre (a half integer). With a 640-wide viewport at X 0, x = 0 becomes 0.5·2/640 − 1 ≈
    // −0.998. Multiplying by w = 1/rhw gives interpolation with perspective, and GL's divide by w
    // undoes it.
    vs +=
        "  float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
        "  vec2 ndc = vec2((aPos.x + 0.5 - uRhw.z) * uRhw.x - 1.0, (aPos.y + 0.5 - uRhw.w) * uRhw.y - 1.0);\n"
        "  float zr = uDepth.y != uDepth.x ? (aPos.z - uDepth.x) / (uDepth.y - uDepth.x) : aPos.z;\n"
        "  gl_Position = vec4(ndc * w, (zr * 2.0 - 1.0) * w, w);\n"
        "  vEye = w;\n"
        "  vDiffuse = diffuse; vSpecular = specular;\n";
  } else {
    // Adding clip.w·(1/width) moves x by half a pixel in NDC, and y is negated because row 0 is
    // the top. Direct3D's clip depth 0..w maps onto MinZ..MaxZ: with MinZ 0 and MaxZ 1, z = 0
    // becomes −w and z = w becomes w.
    vs +=
        "  vec4 view = uWorldView * vec4(aPos.xyz, 1.0);\n"
        "  vec4 clip = uProj * view;\n"
        "  gl_Position = vec4(clip.x + clip.w * uDepth.z, -clip.y + clip.w * uDepth.w,\n"
        "                     (2.0 * uDepth.x - 1.0) * clip.w + 2.0 * (uDepth.y - uDepth.x) * clip.z, clip.w);\n"
        "  eyePos = view.xyz; vEye = view.z;\n";
    if (hasNormal) {
      vs += "  eyeN = uNormalMat * aNormal;\n";
      if (flags & kNormalize) vs += "  if (dot(eyeN, eyeN) > 0.0) eyeN = normalize(eyeN);\n";
    }
    // Plane 0 is tested against the world-space position, so only the world matrix is applied
    // before the dot product.
    if (flags & kClip0) vs += "  gl_ClipDistance[0] = dot(uClip, uWorld * vec4(aPos.xyz, 1.0));\n";
    if (lighting) {
      const uint32_t srcs = key.w[3];
      // A material source word of 1 reads the vertex diffuse colour, 2 the vertex specular colour,
      // and anything else the material's own colour uniform.
      auto src = [&](int shift, const char* mat) -> std::string {
        uint32_t s = (srcs >> shift) & 0xF;
        if (s == 1) return "diffuse";
        if (s == 2) return "specular";
        return mat;
      };
      std::string cd = src(0, "uMatDiffuse"), ca = src(4, "uMatAmbient"), cs = src(8, "uMatSpecular"),
                  ce = src(12, "uMatEmissive");
      vs += "  vec3 dsum = vec3(0.0); vec3 asum = vec3(0.0); vec3 ssum = vec3(0.0);\n";
      vs += std::string("  vec3 V = ") + ((flags & kLocalViewer) ? "normalize(-eyePos)" : "vec3(0.0, 0.0, -1.0)") +
            ";\n";
      for (int i = 0; i < kMaxLights; ++i) {
        // Key word 4 holds one four-bit D3DLIGHTTYPE per light slot, and 0 means an empty slot.
        uint32_t type = (key.w[4] >> (i * 4)) & 0xF;
        if (!type) continue;
        std::string n = std::to_string(i);
        vs += "  {\n    vec3 L; float att = 1.0;\n";
        if (type == D3DLIGHT_DIRECTIONAL) {
          vs += "    L = uLightDir[" + n + "].xyz;\n";
        } else {
          // Point and spot lights are attenuated by 1/(a0 + a1·d + a2·d²) and are zero beyond
          // Range (A.w). A denominator that is not positive counts as no attenuation.
          vs += "    vec3 d = uLightPos[" + n + "].xyz - eyePos; float dist = length(d);\n"
                "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n"
                "    vec4 A = uLightAtt[" + n + "];\n"
                "    float den = A.x + A.y * dist + A.z * dist * dist;\n"
                "    att = dist > A.w ? 0.0 : (den > 0.0 ? 1.0 / den : 1.0);\n";
          if (type == D3DLIGHT_SPOT) {
            // S.x and S.y are the cosines of the inner and outer half angles. The light is full
            // inside the inner cone and zero outside the outer one; between them the ratio is
            // raised to Falloff, or used as is when Falloff is 1.
            vs += "    vec4 S = uLightSpot[" + n + "];\n"
                  "    float rho = dot(-L, uLightDir[" + n + "].xyz);\n"
                  "    float spot = rho > S.x ? 1.0 : (rho <= S.y ? 0.0 : (S.z == 1.0 ? (rho - S.y) / (S.x - S.y)"
                  " : pow(max((rho - S.y) / (S.x - S.y), 0.0), S.z)));\n"
                  "    att *= spot;\n";
          }
        }
        vs += "    float ndl = max(dot(eyeN, L), 0.0);\n"
              "    dsum += att * ndl * uLightDiffuse[" + n + "].rgb;\n"
              "    asum += att * uLightAmbient[" + n + "].rgb;\n";
        if (flags & kSpecular) {
          // Blinn-Phong with the half vector, counted only on the lit side. A material power of 0
          // or less gives a factor of 1.
          vs += "    if (ndl > 0.0) {\n"
                "      vec3 H = normalize(L + V);\n"
                "      float s = uMatPower > 0.0 ? pow(max(dot(eyeN, H), 0.0), uMatPower) : 1.0;\n"
                "      ssum += att * s * uLightSpecular[" + n + "].rgb;\n"
                "    }\n";
        }
        vs += "  }\n";
      }
      // Lit colour = emissive + ambient source × (global ambient + light ambients) + diffuse
      // source × summed diffuse, clamped to 0..1. Alpha is the diffuse source's alpha.
      vs += "  vDiffuse = vec4(clamp(" + ce + ".rgb + " + ca + ".rgb * (uAmbient.rgb + asum) + " + cd +
            ".rgb * dsum, 0.0, 1.0), " + cd + ".a);\n";
      vs += "  vSpecular = vec4(clamp(" + cs + ".rgb * ssum, 0.0, 1.0), specular.a);\n";
    } else {
      vs += "  vDiffuse = diffuse; vSpecular = specular;\n";
    }
  }
  // Fog factor.
  if (fogKind == kFogVertex) {
    // Range fog (key word 1, bit 8) uses the distance from the eye; otherwise it uses the
    // camera-space depth.
    vs += std::string("  vFog = clamp(fogFactor(") + ((key.w[1] >> 8) & 1 ? "length(eyePos)" : "abs(eyePos.z)") +
          "), 0.0, 1.0);\n";
  } else if (fogKind == kFogSpecular) {
    vs += std::string("  vFog = ") + (hasSpecular ? "specular.a" : "1.0") + ";\n";
  } else {
    vs += "  vFog = 1.0;\n";
  }
  // Texture coordinates per stage.
  for (int s = 0; s < kStages; ++s) {
    // Each stage has 8 key words starting at w[5 + s·8]. Word 6 is TEXCOORDINDEX; word 7 holds the
    // texture transform flags in its low 16 bits and the "has texture" flag in bit 16.
    uint32_t tci = key.w[5 + s * 8 + 6], ttff = key.w[5 + s * 8 + 7] & 0xFFFF;
    std::string n = std::to_string(s);
    std::string coord;
    UINT set = tci & 0xFFFF;
    // The high 16 bits of TEXCOORDINDEX choose a generated coordinate, and the low 16 bits choose
    // the vertex's coordinate set.
    switch (tci & 0xFFFF0000u) {
      case D3DTSS_TCI_CAMERASPACENORMAL: coord = "vec4(eyeN, 1.0)"; break;
      case D3DTSS_TCI_CAMERASPACEPOSITION: coord = "vec4(eyePos, 1.0)"; break;
      case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
        coord = "vec4(reflect(normalize(eyePos), eyeN), 1.0)";
        break;
      default:
        // Only sets 0..3 have vertex attributes (locations 4..7). A missing set reads as (0, 0).
        if (set < texCount && set < 4) {
          // Two-component coordinates are (u, v, 1, 0) for the texture transform.
          coord = "vec4(aTex" + std::to_string(set) + ".xy, 1.0, 0.0)";
        } else {
          coord = "vec4(0.0, 0.0, 1.0, 0.0)";
        }
        break;
    }
    // The texture transform applies only to transformed vertices; pre-transformed ones pass their
    // coordinates through as they are.
    if (!rhw && (ttff & 0xFF) != D3DTTFF_DISABLE) {
      vs += "  { vec4 tc = uTexMat[" + n + "] * " + coord + ";\n";
      if (ttff & D3DTTFF_PROJECTED) {
        uint32_t c = ttff & 0xFF;
        // A projected transform divides by the last component counted. For example,
        // COUNT3|PROJECTED gives tc.xy / tc.z, and a zero divisor leaves tc.xy undivided.
        const char* comp = c == 3 ? "tc.z" : (c == 4 ? "tc.w" : "tc.y");
        vs += std::string("    vUV") + n + " = " + comp + " != 0.0 ? tc.xy / " + comp + " : tc.xy; }\n";
      } else {
        vs += "    vUV" + n + " = tc.xy; }\n";
      }
    } else {
      vs += "  vUV" + n + " = (" + coord + ").xy;\n";
    }
  }
  vs += "}\n";

  std::string fs =
      "#version 330 core\n"
      "in vec4 vDiffuse; in vec4 vSpecular; in vec2 vUV0; in vec2 vUV1; in float vFog; in float vEye;\n"
      "uniform sampler2D uTex0; uniform sampler2D uTex1; uniform vec4 uTFactor; uniform vec4 uFogColor;\n"
      "uniform vec4 uFog; uniform float uAlphaRef; uniform vec4 uBumpMat; uniform vec2 uBumpLum;\n"
      "out vec4 oColor;\n"
      "void main() {\n"
      "  vec4 cur = vDiffuse;\n";
  const uint32_t op0 = key.w[5];
  const bool bump0 = op0 == D3DTOP_BUMPENVMAP || op0 == D3DTOP_BUMPENVMAPLUMINANCE;
  for (int s = 0; s < kStages; ++s) {
    const uint32_t* st = &key.w[5 + s * 8];
    bool hasTex = (st[7] >> 16) & 1;
    std::string n = std::to_string(s);
    std::string uv = "vUV" + n;
    // uBumpMat holds (M00, M01, M10, M11), so the offset is du′ = M00·du + M10·dv and dv′ = M01·du
    // + M11·dv. With a matrix of (0.1, 0, 0, 0.1) and (du, dv) = (1, −1), stage 1 samples at vUV1
    // + (0.1, −0.1).
    if (s == 1 && bump0) uv = "(vUV1 + vec2(dot(uBumpMat.xz, bump0), dot(uBumpMat.yw, bump0)))";
    fs += "  vec4 t" + n + " = " + (hasTex ? "texture(uTex" + n + ", " + uv + ")" : std::string("vec4(1.0)")) +
          ";\n";
    if (s == 0 && bump0) {
      // A byte of 255 reads as (255 − 128)/127 = 1 and a byte of 128 as 0. A byte of 0 gives
      // −128/127, which is clamped to −1.
      fs += hasTex ? "  vec2 bump0 = clamp((t0.rg * 255.0 - 128.0) / 127.0, -1.0, 1.0);\n"
                   : "  vec2 bump0 = vec2(0.0);\n";
    }
    if (s == 1 && op0 == D3DTOP_BUMPENVMAPLUMINANCE)
      fs += "  t1.rgb *= clamp(uBumpLum.x + uBumpLum.y, 0.0, 1.0);\n";
  }
  // The combiner runs until the first stage whose colour op is DISABLE, and every later stage is
  // ignored.
  for (int s = 0; s < kStages; ++s) {
    const uint32_t* st = &key.w[5 + s * 8];
    if (st[0] == D3DTOP_DISABLE) break;
    std::string c = OpExpr(st[0], ArgExpr(st[1], s, false), ArgExpr(st[2], s, false), s, false);
    // A stage without a texture that selects its texture's alpha (the default stage state)
    // passes the diffuse alpha on instead.
    const bool hasTex = (st[7] >> 16) & 1;
    const DWORD alpha1 = !hasTex && st[3] == D3DTOP_SELECTARG1 && st[4] == D3DTA_TEXTURE ? D3DTA_DIFFUSE : st[4];
    // An alpha op of DISABLE keeps the alpha from the stage before.
    std::string a = st[3] == D3DTOP_DISABLE ? std::string("cur.a")
                                             : OpExpr(st[3], ArgExpr(alpha1, s, true), ArgExpr(st[5], s, true), s, true);
    fs += "  cur = vec4(" + c + ", " + a + ");\n";
  }
  if (flags & kSpecular) fs += "  cur.rgb = min(cur.rgb + vSpecular.rgb, vec3(1.0));\n";
  if (alphaFunc && alphaFunc != D3DCMP_ALWAYS) {
    // Alpha is rounded to 0..255 before the compare. For example, cur.a = 0.5 gives floor(127.5 +
    // 0.5) = 128, which is tested against ALPHAREF's low byte.
    fs += "  float a8 = floor(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5); float ref = uAlphaRef;\n";
    fs += std::string("  if (!(") + kCmpExpr[alphaFunc] + ")) discard;\n";
  }
  if (fogKind == kFogPixel) {
    std::string f;
    // Pixel fog uses vEye: the camera-space z for transformed vertices, or w = 1/rhw for
    // pre-transformed ones.
    if (fogFunc == D3DFOG_EXP) f = "exp(-uFog.z * abs(vEye))";
    else if (fogFunc == D3DFOG_EXP2) f = "exp(-(uFog.z * abs(vEye)) * (uFog.z * abs(vEye)))";
    else f = "(uFog.y == uFog.x ? 1.0 : (uFog.y - abs(vEye)) / (uFog.y - uFog.x))";
    // mix gives the fog colour at factor 0 and leaves the colour unchanged at factor 1.
    fs += "  cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp(" + f + ", 0.0, 1.0));\n";
  } else if (fogKind != kFogNone) {
    fs += "  cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp(vFog, 0.0, 1.0));\n";
  }
  fs += "  oColor = cur;\n}\n";

  auto compile = [](GLenum type, const std::string& src) -> GLuint {
    GLuint sh = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(sh, sizeof(log), nullptr, log);
      // The full source is printed with the log, so the failing generated code can be read.
      fprintf(stderr, "d3d9: shader compile failed: %s\n%s\n", log, src.c_str());
      glDeleteShader(sh);
      return 0;
    }
    return sh;
  };
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return nullptr;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, v);
  glAttachShader(prog, f);
  glLinkProgram(prog);
  // A linked program keeps its compiled code, so the shader objects are no longer needed after the
  // link.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(prog, sizeof(log), nullptr, log);
    fprintf(stderr, "d3d9: program link failed: %s\n", log);
    glDeleteProgram(prog);
    return nullptr;
  }
  Program p;
  p.id = prog;
// glGetUniformLocation returns −1 for uniforms that a given source leaves unused, and GL ignores
// glUniform calls on location −1. That is why UploadUniforms can send most uniforms without
// checking.
#define LOC(name) p.name = glGetUniformLocation(prog, #name)
  LOC(uWorldView); LOC(uProj); LOC(uWorld); LOC(uNormalMat); LOC(uRhw); LOC(uDepth); LOC(uClip); LOC(uTexMat);
  LOC(uMatDiffuse); LOC(uMatAmbient); LOC(uMatSpecular); LOC(uMatEmissive); LOC(uMatPower); LOC(uAmbient);
  LOC(uLightDiffuse); LOC(uLightSpecular); LOC(uLightAmbient); LOC(uLightPos); LOC(uLightDir); LOC(uLightAtt);
  LOC(uLightSpot); LOC(uFog); LOC(uFogColor); LOC(uAlphaRef); LOC(uTFactor); LOC(uTex0); LOC(uTex1);
  LOC(uBumpMat); LOC(uBumpLum);
#undef LOC
  // The sampler units are fixed once per program (uTex0 on unit 0, uTex1 on unit 1), matching the
  // units BindTextures uses. The program must be current for glUniform1i to reach it.
  glUseProgram(prog);
  if (p.uTex0 >= 0) glUniform1i(p.uTex0, 0);
  if (p.uTex1 >= 0) glUniform1i(p.uTex1, 1);
  ++g_programCount;
  auto it = programs_.emplace(key, p).first;
  return &it->second;
}

// A texture with no GL name is treated as absent, so the program reads opaque white for it instead
// of sampling.
static bool IsSampleable(IDirect3DBaseTexture9* t) {
  return t && static_cast<Texture*>(t)->glTex != 0;
}

// Packs every piece of state that changes the generated source into the key, then looks it up in
// programs_ and builds the program on a miss.
Program* Device::SelectProgram(DWORD fvf) {
  if (!programDirty_ && program_ && programFvf_ == fvf) return program_;
  ProgramKey key;
  FvfLayout l = Layout(fvf);
  uint32_t fv = (l.rhw ? kFvfHasRhw : 0) | (l.hasNormal ? kFvfNormal : 0) | (l.hasDiffuse ? kFvfDiffuse : 0) |
                (l.hasSpecular ? kFvfSpecular : 0) | (l.texCount << 8);
  key.w[0] = fv;
  // Pre-transformed vertices are never lit and never clipped against a user plane.
  bool lighting = !l.rhw && rs_[D3DRS_LIGHTING];
  uint32_t flags = 0;
  if (lighting) flags |= kLighting;
  if (rs_[D3DRS_SPECULARENABLE]) flags |= kSpecular;
  if (rs_[D3DRS_LOCALVIEWER]) flags |= kLocalViewer;
  if (rs_[D3DRS_NORMALIZENORMALS]) flags |= kNormalize;
  if (!l.rhw && (rs_[D3DRS_CLIPPLANEENABLE] & 1)) flags |= kClip0;
  if (rs_[D3DRS_RANGEFOGENABLE]) flags |= 1u << 8;
  key.w[1] = flags;
  uint32_t fogKind = kFogNone, fogFunc = D3DFOG_LINEAR;
  // Table fog wins over vertex fog. Vertex fog needs transformed vertices, and every other case
  // with fog enabled uses the specular-alpha factor.
  if (rs_[D3DRS_FOGENABLE]) {
    if (rs_[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
      fogKind = kFogPixel;
      fogFunc = rs_[D3DRS_FOGTABLEMODE];
    } else if (!l.rhw && rs_[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE) {
      fogKind = kFogVertex;
      fogFunc = rs_[D3DRS_FOGVERTEXMODE];
    } else {
      fogKind = kFogSpecular;
    }
  }
  uint32_t alphaFunc = rs_[D3DRS_ALPHATESTENABLE] ? (rs_[D3DRS_ALPHAFUNC] & 0xF) : 0;
  // Out-of-range compare values become ALWAYS, which BuildProgram treats as no alpha test.
  if (alphaFunc > D3DCMP_ALWAYS) alphaFunc = D3DCMP_ALWAYS;
  key.w[2] = fogKind | ((fogFunc & 0xF) << 4) | (alphaFunc << 8);
  if (lighting) {
    auto src = [&](DWORD state) -> uint32_t {
      DWORD s = rs_[state];
      // With COLORVERTEX off, or when the vertex lacks the named colour, the material colour is
      // used.
      if (!rs_[D3DRS_COLORVERTEX]) return 0;
      if (s == D3DMCS_COLOR1 && l.hasDiffuse) return 1;
      if (s == D3DMCS_COLOR2 && l.hasSpecular) return 2;
      return 0;
    };
    key.w[3] = src(D3DRS_DIFFUSEMATERIALSOURCE) | (src(D3DRS_AMBIENTMATERIALSOURCE) << 4) |
               (src(D3DRS_SPECULARMATERIALSOURCE) << 8) | (src(D3DRS_EMISSIVEMATERIALSOURCE) << 12);
    uint32_t types = 0;
    int n = 0;
    // Enabled lights fill slots in index order, up to kMaxLights. UploadUniforms walks them in the
    // same order, so slot n of the key and of the uniform arrays name the same light.
    for (size_t i = 0; i < lights_.size() && n < kMaxLights; ++i) {
      if (lightSet_[i] && lightOn_[i]) types |= (uint32_t)lights_[i].Type << (4 * n++);
    }
    key.w[4] = types;
  }
  for (int s = 0; s < kStages; ++s) {
    const DWORD* t = tss_[s];
    uint32_t* k = &key.w[5 + s * 8];
    k[0] = t[D3DTSS_COLOROP];
    k[1] = t[D3DTSS_COLORARG1];
    k[2] = t[D3DTSS_COLORARG2];
    k[3] = t[D3DTSS_ALPHAOP];
    k[4] = t[D3DTSS_ALPHAARG1];
    k[5] = t[D3DTSS_ALPHAARG2];
    k[6] = t[D3DTSS_TEXCOORDINDEX];
    bool usesTex = ArgUsesTexture(k[1]) || ArgUsesTexture(k[2]) || ArgUsesTexture(k[4]) || ArgUsesTexture(k[5]) ||
                   k[0] == D3DTOP_BLENDTEXTUREALPHA || k[3] == D3DTOP_BLENDTEXTUREALPHA ||
                   k[0] == D3DTOP_BUMPENVMAP || k[0] == D3DTOP_BUMPENVMAPLUMINANCE;
    // The has-texture bit is set only when the stage reads its texture and that texture is
    // sampleable. Binding or unbinding a texture therefore changes the key.
    k[7] = (t[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFFFF) | ((usesTex && IsSampleable(textures_[s]) ? 1u : 0u) << 16);
  }
  auto it = programs_.find(key);
  Program* p = it != programs_.end() ? &it->second : BuildProgram(key);
  program_ = p;
  programFvf_ = fvf;
  programDirty_ = false;
  return p;
}

// Row-major product a × b, as Direct3D multiplies row vectors (world then view).
static void Mul(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      out->m[i][j] = s;
    }
}

// Does nothing when this program has already received the current uniformSerial_. Each cached
// program keeps its own serial, so switching programs sends only to programs whose uniforms are
// out of date. The program must already be in use.
void Device::UploadUniforms(Program* p, bool) {
  if (p->serial == uniformSerial_) return;
  p->serial = uniformSerial_;
  D3DMATRIX wv;
  Mul(world_, view_, &wv);
  // Direct3D's row-major matrices are passed untransposed, so GLSL reads them as their transpose,
  // and M·v in the shader equals Direct3D's v·M.
  glUniformMatrix4fv(p->uWorldView, 1, GL_FALSE, &wv.m[0][0]);
  glUniformMatrix4fv(p->uProj, 1, GL_FALSE, &proj_.m[0][0]);
  glUniformMatrix4fv(p->uWorld, 1, GL_FALSE, &world_.m[0][0]);
  if (p->uNormalMat >= 0) {
    // Normals go through the inverse transpose of the world-view matrix's 3x3 part.
    const float a = wv._11, b = wv._12, c = wv._13, d = wv._21, e = wv._22, f = wv._23, g = wv._31, h = wv._32,
                i = wv._33;
    // The cofactors of the first row, used for both the determinant and the inverse.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A singular matrix gives an all-zero normal matrix: normals become zero and receive no
    // diffuse or specular light.
    float inv = det != 0.0f ? 1.0f / det : 0.0f;
    // Inverse (row-major) then transposed: its transpose equals the cofactor matrix / det.
    float n[9] = {A * inv, B * inv, C * inv,
                  -(b * i - c * h) * inv, (a * i - c * g) * inv, -(a * h - b * g) * inv,
                  (b * f - c * e) * inv, -(a * f - c * d) * inv, (a * e - b * d) * inv};
    glUniformMatrix3fv(p->uNormalMat, 1, GL_FALSE, n);
  }
  float vw = (float)viewport_.Width, vh = (float)viewport_.Height;
  // uRhw is (2/width, 2/height, X, Y) for the pre-transformed mapping. uDepth's z and w give the
  // half-pixel shift used for transformed vertices.
  glUniform4f(p->uRhw, 2.0f / vw, 2.0f / vh, (float)viewport_.X, (float)viewport_.Y);
  glUniform4f(p->uDepth, viewport_.MinZ, viewport_.MaxZ, 1.0f / vw, 1.0f / vh);
  glUniform4fv(p->uClip, 1, clipPlanes_[0]);
  if (p->uTexMat >= 0) {
    float tm[32];
    // Only stages 0 and 1 get texture matrices; the shader declares uTexMat[2].
    memcpy(tm, &texMat_[0].m[0][0], 64);
    memcpy(tm + 16, &texMat_[1].m[0][0], 64);
    glUniformMatrix4fv(p->uTexMat, 2, GL_FALSE, tm);
  }
  glUniform4fv(p->uMatDiffuse, 1, &material_.Diffuse.r);
  glUniform4fv(p->uMatAmbient, 1, &material_.Ambient.r);
  glUniform4fv(p->uMatSpecular, 1, &material_.Specular.r);
  glUniform4fv(p->uMatEmissive, 1, &material_.Emissive.r);
  glUniform1f(p->uMatPower, material_.Power);
  float c[4];
  ColorToFloats(rs_[D3DRS_AMBIENT], c);
  glUniform4fv(p->uAmbient, 1, c);
  ColorToFloats(rs_[D3DRS_TEXTUREFACTOR], c);
  glUniform4fv(p->uTFactor, 1, c);
  ColorToFloats(rs_[D3DRS_FOGCOLOR], c);
  glUniform4fv(p->uFogColor, 1, c);
  glUniform4f(p->uFog, BitsFloat(rs_[D3DRS_FOGSTART]), BitsFloat(rs_[D3DRS_FOGEND]), BitsFloat(rs_[D3DRS_FOGDENSITY]),
              0.0f);
  // Only ALPHAREF's low byte is used, which matches the 0..255 value the shader compares.
  glUniform1f(p->uAlphaRef, (float)(rs_[D3DRS_ALPHAREF] & 0xFF));
  if (p->uBumpMat >= 0)
    glUniform4f(p->uBumpMat, BitsFloat(tss_[0][D3DTSS_BUMPENVMAT00]), BitsFloat(tss_[0][D3DTSS_BUMPENVMAT01]),
                BitsFloat(tss_[0][D3DTSS_BUMPENVMAT10]), BitsFloat(tss_[0][D3DTSS_BUMPENVMAT11]));
  if (p->uBumpLum >= 0)
    glUniform2f(p->uBumpLum, BitsFloat(tss_[0][D3DTSS_BUMPENVLSCALE]), BitsFloat(tss_[0][D3DTSS_BUMPENVLOFFSET]));
  if (p->uLightDiffuse >= 0) {
    float ld[32] = {}, ls[32] = {}, la[32] = {}, lp[32] = {}, ldir[32] = {}, latt[32] = {}, lspot[32] = {};
    int n = 0;
    for (size_t i = 0; i < lights_.size() && n < kMaxLights; ++i) {
      if (!lightSet_[i] || !lightOn_[i]) continue;
      const D3DLIGHT9& L = lights_[i];
      memcpy(ld + n * 4, &L.Diffuse, 16);
      memcpy(ls + n * 4, &L.Specular, 16);
      memcpy(la + n * 4, &L.Ambient, 16);
      const D3DVECTOR& P = L.Position;
      // Light positions are moved into camera space with the view matrix only, translation
      // included, because lighting runs in camera space.
      for (int k = 0; k < 3; ++k)
        lp[n * 4 + k] = P.x * view_.m[0][k] + P.y * view_.m[1][k] + P.z * view_.m[2][k] + view_.m[3][k];
      float dv[3];
      const D3DVECTOR& D = L.Direction;
      // Directions are rotated without translation and then normalised. Directional lights are
      // negated so that L points toward the light; spot lights keep the direction the light
      // shines, which the shader compares with −L.
      for (int k = 0; k < 3; ++k) dv[k] = D.x * view_.m[0][k] + D.y * view_.m[1][k] + D.z * view_.m[2][k];
      float len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
      float sgn = L.Type == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;  // directional: toward the light
      for (int k = 0; k < 3; ++k) ldir[n * 4 + k] = len > 0 ? sgn * dv[k] / len : 0.0f;
      latt[n * 4] = L.Attenuation0;
      latt[n * 4 + 1] = L.Attenuation1;
      latt[n * 4 + 2] = L.Attenuation2;
      latt[n * 4 + 3] = L.Range;
      // The shader compares cosines, so the full cone angles are halved here.
      lspot[n * 4] = std::cos(L.Theta * 0.5f);
      lspot[n * 4 + 1] = std::cos(L.Phi * 0.5f);
      lspot[n * 4 + 2] = L.Falloff;
      ++n;
    }
    // All kMaxLights slots are always sent; unused slots stay zero.
    glUniform4fv(p->uLightDiffuse, kMaxLights, ld);
    glUniform4fv(p->uLightSpecular, kMaxLights, ls);
    glUniform4fv(p->uLightAmbient, kMaxLights, la);
    glUniform4fv(p->uLightPos, kMaxLights, lp);
    glUniform4fv(p->uLightDir, kMaxLights, ldir);
    glUniform4fv(p->uLightAtt, kMaxLights, latt);
    glUniform4fv(p->uLightSpot, kMaxLights, lspot);
  }
}

// MIRRORONCE becomes plain mirrored repeat. Unknown address modes repeat.
static GLint GlAddress(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// Binds stage s's texture on unit s and brings its sampler state up to date. A stage without a
// usable texture gets texture 0 on its unit.
void Device::BindTextures() {
  for (int s = 0; s < kStages; ++s) {
    Texture* t = static_cast<Texture*>(textures_[s]);
    glActiveTexture(GL_TEXTURE0 + s);
    if (!t || !t->glTex) {
      glBindTexture(GL_TEXTURE_2D, 0);
      continue;
    }
    const DWORD* sp = samp_[s];
    std::array<DWORD, 8> want = {sp[D3DSAMP_ADDRESSU], sp[D3DSAMP_ADDRESSV], sp[D3DSAMP_MAGFILTER],
                                 sp[D3DSAMP_MINFILTER], sp[D3DSAMP_MIPFILTER], sp[D3DSAMP_MAXANISOTROPY],
                                 sp[D3DSAMP_BORDERCOLOR], sp[D3DSAMP_MAXMIPLEVEL]};
    // The lower levels are sampled with a mipmap filter or from a lower first level.
    const bool lowerLevels = t->levels.size() > 1 && (want[4] != D3DTEXF_NONE || want[7] > 0);
    glBindTexture(GL_TEXTURE_2D, t->Prepare(lowerLevels));  // uploads pending levels, then names glTex
    // The parameters last applied are stored on the texture itself, so a texture already set up
    // for these sampler states is only rebound.
    if (t->appliedValid && t->applied == want) continue;
    t->applied = want;
    t->appliedValid = true;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(want[0]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(want[1]));
    bool magLinear = want[2] == D3DTEXF_LINEAR || want[2] == D3DTEXF_ANISOTROPIC;
    bool minLinear = want[3] == D3DTEXF_LINEAR || want[3] == D3DTEXF_ANISOTROPIC;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLint minf;
    // A mip filter of NONE, or a single-level texture, gets a filter that does not use mipmaps.
    if (want[4] == D3DTEXF_NONE || t->levels.size() == 1) minf = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (want[4] == D3DTEXF_POINT) minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minf);
    // The first level sampled is MAXMIPLEVEL, clamped to the last level: 5 on a 3-level texture
    // gives 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL,
                    (GLint)std::min<size_t>(want[7], t->levels.size() - 1));
    GLHost* host = CurrentGL();
    if (host && host->anisotropic) {
      // Anisotropy above 1 applies only when a filter asks for it; MAXANISOTROPY is clamped to
      // between 1 and the host's maximum.
      float an = (want[3] == D3DTEXF_ANISOTROPIC || want[2] == D3DTEXF_ANISOTROPIC)
                     ? std::min((float)std::max<DWORD>(want[5], 1), host->maxAnisotropy)
                     : 1.0f;
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, an);
    }
    float bc[4];
    ColorToFloats(want[6], bc);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, bc);
  }
  glActiveTexture(GL_TEXTURE0);
}

// The attribute locations match the layout(location) numbers in BuildProgram's vertex shader: 0
// position, 1 normal, 2 diffuse, 3 specular, 4..7 texture sets.
void Device::SetupAttributes(GLuint buffer, DWORD fvf, UINT stride, GLintptr base) {
  if (attribInputValid_ && attribInput_.buffer == buffer && attribInput_.fvf == fvf && attribInput_.stride == stride &&
      attribInput_.base == base)
    return;
  attribInput_ = AttribInput{buffer, fvf, stride, base};
  attribInputValid_ = true;
  FvfLayout l = Layout(fvf);
  glEnableVertexAttribArray(0);
  // Pre-transformed positions have four floats, so rhw arrives in aPos.w.
  glVertexAttribPointer(0, (GLint)l.posFloats, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)base);
  if (l.hasNormal) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)(base + l.normal));
  } else {
    glDisableVertexAttribArray(1);
    // Missing attributes get constants instead: normal 0, diffuse opaque white, specular 0,
    // texture coordinates (0, 0, 0, 1).
    glVertexAttrib4f(1, 0, 0, 0, 0);
  }
  if (l.hasDiffuse) {
    glEnableVertexAttribArray(2);
    // A D3DCOLOR is stored in memory as B, G, R, A bytes. A size of GL_BGRA swizzles it into rgba,
    // normalised to 0..1.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, (const void*)(base + l.diffuse));
  } else {
    glDisableVertexAttribArray(2);
    glVertexAttrib4f(2, 1, 1, 1, 1);
  }
  if (l.hasSpecular) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, (const void*)(base + l.specular));
  } else {
    glDisableVertexAttribArray(3);
    glVertexAttrib4f(3, 0, 0, 0, 0);
  }
  // Only four coordinate sets get attributes, even though Layout tracks up to eight.
  for (UINT i = 0; i < 4; ++i) {
    if (i < l.texCount) {
      glEnableVertexAttribArray(4 + i);
      glVertexAttribPointer(4 + i, (GLint)l.texSize[i], GL_FLOAT, GL_FALSE, (GLsizei)stride,
                            (const void*)(base + l.texOffset[i]));
    } else {
      glDisableVertexAttribArray(4 + i);
      glVertexAttrib4f(4 + i, 0, 0, 0, 1);
    }
  }
}

// Turns a primitive count into a vertex or index count. For example, 10 strip triangles need 12
// vertices, and 10 list lines need 20.
static bool GlPrimitive(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, UINT* vertices) {
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS; *vertices = count; return true;
    case D3DPT_LINELIST: *mode = GL_LINES; *vertices = count * 2; return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = count + 1; return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = count * 3; return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = count + 2; return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = count + 2; return true;
    default: return false;
  }
}

// The order of steps matters: target, fixed state, program, uniforms (which need the program in
// use), textures, then vertex input in vao_.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride,
                     const void* indexData, D3DFORMAT indexFormat, UINT numVertices, UINT startVertex,
                     INT baseVertex, UINT startIndex, bool fromBuffers, UINT minVertex) {
  GLenum mode;
  UINT count;
  if (!GlPrimitive(type, primitiveCount, &mode, &count)) return D3DERR_INVALIDCALL;
  // An unknown type fails even with zero primitives; a known type with zero primitives succeeds
  // without drawing.
  if (primitiveCount == 0) return D3D_OK;
  if (!renderTarget_ || fvf_ == 0) return D3DERR_INVALIDCALL;
  if (coop_ != D3D_OK) return D3D_OK;  // a lost device drops its drawing
  FvfLayout l = Layout(fvf_);
  // A stride of 0 means the FVF's own size; a stride smaller than that cannot hold a vertex.
  if (stride == 0) stride = l.stride;
  if (stride < l.stride) return D3DERR_INVALIDCALL;
  BindTarget();
  if (glStateDirty_) ApplyGLState();
  Program* p = SelectProgram(fvf_);
  if (!p) return D3DERR_INVALIDCALL;
  glUseProgram(p->id);
  UploadUniforms(p, l.rhw);
  BindTextures();
  glBindVertexArray(vao_);
  UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  GLenum indexType = indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  if (fromBuffers) {
    if (!stream_) return D3DERR_INVALIDCALL;
    // Bytes the stream must hold. For a plain draw with stride 24, offset 0, startVertex 10 and 4
    // listed triangles (12 vertices): (10 + 12)·24 = 528. An indexed draw uses max(baseVertex, 0)
    // plus the one-past-last vertex.
    size_t need = (size_t)streamOffset_ + ((size_t)(indexData ? (size_t)std::max(baseVertex, 0) + numVertices
                                                             : (size_t)startVertex + count)) * stride;
    if (need > stream_->mem.size()) return D3DERR_INVALIDCALL;
    SetupAttributes(stream_->Prepare(), fvf_, stride, (GLintptr)streamOffset_);
    if (indexData) {
      if (!indices_) return D3DERR_INVALIDCALL;
      // The bound index buffer's own format decides the index size, not the argument.
      indexSize = indices_->format == D3DFMT_INDEX32 ? 4 : 2;
      indexType = indices_->format == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
      if ((size_t)(startIndex + count) * indexSize > indices_->mem.size()) return D3DERR_INVALIDCALL;
      indices_->Prepare();
      CountDraw(primitiveCount);
      // The vertex range the caller names (as Direct3D takes it): the GL implementation then
      // converts only those vertices of the buffer rather than all of them on every draw.
      if (numVertices > minVertex)
        glDrawRangeElementsBaseVertex(mode, minVertex, numVertices - 1, (GLsizei)count, indexType,
                                      (const void*)((size_t)startIndex * indexSize), baseVertex);
      else
        glDrawElementsBaseVertex(mode, (GLsizei)count, indexType, (const void*)((size_t)startIndex * indexSize),
                                 baseVertex);
    } else {
      CountDraw(primitiveCount);
      glDrawArrays(mode, (GLint)startVertex, (GLsizei)count);
    }
    return D3D_OK;
  }
  // User memory: copy into the streaming buffers, at a whole vertex from the start so that the
  // attributes keep pointing at offset 0 and the draw names its first vertex.
  size_t vbytes = (size_t)(indexData ? numVertices : count) * stride;
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  // Rounds the write position up to a whole vertex. Position 100 with stride 24 becomes 120, which
  // is first vertex 5.
  GLintptr vpos = (streamVboPos_ + (GLsizeiptr)stride - 1) / (GLsizeiptr)stride * (GLsizeiptr)stride;
  // When the copy would not fit, the buffer gets new storage of at least 4 MiB and writing
  // restarts at 0. GL keeps the data read by earlier draw calls intact.
  if (vpos + (GLsizeiptr)vbytes > streamVboSize_) {
    streamVboSize_ = std::max<GLsizeiptr>(4 << 20, (GLsizeiptr)vbytes);
    glBufferData(GL_ARRAY_BUFFER, streamVboSize_, nullptr, GL_STREAM_DRAW);
    vpos = 0;
  }
  glBufferSubData(GL_ARRAY_BUFFER, vpos, (GLsizeiptr)vbytes, vertexData);
  streamVboPos_ = vpos + (GLsizeiptr)vbytes;
  const GLint firstVertex = (GLint)(vpos / (GLintptr)stride);
  // Base 0 lets every user-memory draw with the same FVF and stride reuse vao_'s setup unchanged.
  SetupAttributes(streamVbo_, fvf_, stride, 0);
  if (indexData) {
    size_t ibytes = (size_t)count * indexSize;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
    if (streamIboPos_ + (GLsizeiptr)ibytes > streamIboSize_) {
      streamIboSize_ = std::max<GLsizeiptr>(1 << 20, (GLsizeiptr)ibytes);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, streamIboSize_, nullptr, GL_STREAM_DRAW);
      streamIboPos_ = 0;
    }
    GLintptr ipos = streamIboPos_;
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, ipos, (GLsizeiptr)ibytes, indexData);
    // The next index write starts on a 16-byte boundary. Six 16-bit indices (12 bytes) advance the
    // position by 16.
    streamIboPos_ += ((GLsizeiptr)ibytes + 15) & ~(GLsizeiptr)15;
    CountDraw(primitiveCount);
    // The base vertex is the copy's first vertex, so index 0 names the first vertex copied.
    glDrawElementsBaseVertex(mode, (GLsizei)count, indexType, (const void*)ipos, firstVertex);
  } else {
    CountDraw(primitiveCount);
    glDrawArrays(mode, firstVertex, (GLsizei)count);
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  return Draw(type, primitiveCount, nullptr, streamStride_, nullptr, D3DFMT_INDEX16, 0, startVertex, 0, 0, true);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                     UINT numVertices, UINT startIndex, UINT primitiveCount) {
  // Only whether this pointer is null matters to Draw's buffer path, which reads its indices from
  // indices_; the byte itself is never read.
  static const uint8_t marker = 0;
  return Draw(type, primitiveCount, nullptr, streamStride_, &marker, D3DFMT_INDEX16, minVertexIndex + numVertices, 0,
              baseVertexIndex, startIndex, true, minVertexIndex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  // A null pointer or zero stride is rejected here, because Draw would otherwise replace a zero
  // stride with the FVF's size.
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, data, stride, nullptr, D3DFMT_INDEX16, 0, 0, 0, 0, false);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT stride) {
  if (!indexData || !vertexData || stride == 0) return D3DERR_INVALIDCALL;
  // Only 16- and 32-bit indices are accepted; Draw would take anything else as 16-bit.
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, vertexData, stride, indexData, indexFormat, minVertexIndex + numVertices, 0, 0,
              0, false);
}

}  // namespace d3d9impl

UINT D3D9_GetProgramCount() { return d3d9impl::g_programCount; }

// Returns false for a null device. Either output pointer may be null, and then that set of
// counters is skipped.
bool D3D9_GetDrawCounts(IDirect3DDevice9* device, D3D9_DRAWCOUNTS* scene, D3D9_DRAWCOUNTS* total) {
  if (!device) return false;
  const d3d9impl::Device* d = static_cast<const d3d9impl::Device*>(device);
  if (scene) *scene = D3D9_DRAWCOUNTS{d->sceneDraws_, d->scenePrimitives_};
  if (total) *total = D3D9_DRAWCOUNTS{d->totalDraws_, d->totalPrimitives_};
  return true;
}
