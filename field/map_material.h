// The draw routines of the field map's materials, chosen per material when the map loads:
// standard, water, background ("@poket"), depth-only and trans (the occlusion fade). They turn
// the material descriptions into fixed-function drawing: texture scrolling, bump mapping with
// V8U8 maps made from a picture's blue channel, a second texture, reflections on water and
// mirror surfaces through projective texture coordinates, and back-face depth pre-passes. Each
// routine is an XFileMaterialCallback taking a CMapDrawContext and answers nonzero, so the
// model's default drawing never runs for these materials.
//
// The vertex operations lock the container mesh's vertices, touch only the listed vertices and
// find the components they change from the mesh's vertex format (a mesh without the component
// is left alone); the converted map layout is position, normal, colour and two texture sets.
#pragma once
#include <cstdint>
#include <string>

#include "engine/rawarray.h"
#include "field/xfile_model.h"
#include "platform/d3dx9/math.h"

class CFieldMapMesh;
class D3DTexture;
struct CMaterialScroll;

// Bits of CMapDrawContext::flags.
constexpr uint32_t kMapDrawReflection = 0x20;  // the mirrored image for the reflection is drawn

// The record handed through the model to every material routine of a pass sequence.
struct CMapDrawContext {
  CFieldMapMesh* map;
  uint32_t flags;
  D3DTexture* reflection;  // the "REFLECT" target, or none
};

// The vertex format of converted map meshes: position, normal, colour, two texture sets.
constexpr uint32_t kMapVertexFVF = 0x252;

int32_t MapMaterial_Draw(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material, void* context);
int32_t MapMaterial_DrawWater(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material, void* context);
int32_t MapMaterial_DrawPoket(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material, void* context);
int32_t MapMaterial_DrawClip(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material, void* context);
int32_t MapMaterial_DrawTrans(D3DXFRAME* frame, D3DMesh* container, CXFileMaterial* material, void* context);

// The texture transform of a stage from the model time: offset (speed x amount) reduced to its
// fraction, amount = time, or cos(2 pi fmod(time, period) / period) with a period.
void MapMaterial_SetScrollTransform(uint32_t stage, double time, const CMaterialScroll& scroll);
// Identity for stage 0, else the second layer's scale (0.6, 0.5) and 3.6-degree turn; the
// third row translates two-component coordinates by the fractions of speed x amount.
D3DXMATRIX* MakeScrollMatrix(D3DXMATRIX* out, uint32_t stage, const D3DXVECTOR2& speed, double amount);
// The second texture coordinates of the listed vertices: their screen positions under the
// current transforms and viewport, as (x / width, height / width - y / width).
HRESULT MapMaterial_SetReflectionUV(D3DMesh* container, const RAWARRAY<uint16_t>& vertices);
// On: white with the saved alpha scaled by the bump alpha; off: the saved colours. E_FAIL
// without saved colours.
HRESULT MapMaterial_SetBumpColours(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, bool on,
                                   const CMaterialUserData* data);
HRESULT MapMaterial_SetNormals(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, const D3DXVECTOR3& normal);
// A V8U8 bump map whose u and v are the picture's blue byte; found again by the picture's file
// name. E_FAIL on a device without bump mapping.
HRESULT MapMaterial_CreateBumpTexture(const char* path, D3DTexture** out);
// A V8U8 map of the blue byte's slope: u = B(x-1, y) - B(x+1, y), v = B(x, y-1) - B(x, y+1)
// (bytes, edges wrap).
HRESULT MapMaterial_CreateWaterBumpTexture(const char* path, D3DTexture** out);
// The drive and folder of path followed by the file name and extension of name.
std::string MakeSiblingPath(const char* path, const char* name);

// The occlusion fade. Closest points P on AB and Q on CD with their parameters t and s, each
// clamped to 0..1; 0 for parallel segments (whose parameters are c / a and f / e).
int ClosestPointsOfSegments(D3DXVECTOR3* p, D3DXVECTOR3* q, float* t, float* s, const D3DXVECTOR3& a,
                            const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d);
// The fade of a trans shape (segment A..B with radii) seen from eye toward lookAt: 1.0 when it
// is out of the way, else minAlpha + (1 - minAlpha) x the depth into the zone.
float MapMaterial_TransFade(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float radiusA, float radiusB, float spread,
                            float minAlpha, const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt);
// Each listed vertex colour gets the alpha trunc(alpha x 255).
HRESULT MapMaterial_SetVertexAlpha(D3DMesh* container, const RAWARRAY<uint16_t>& vertices, float alpha);
