// Billboard render parameters and the conversions between the three coordinate spaces of the
// billboard system: render space (the 3-D world), client space (pixels of the device viewport,
// y downward, with a depth of 0 to 1) and screen space (the logical 800x600 screen, centre
// (400, 300)). BBRenderParam captures the device's viewport and transforms with lazily built
// products; BBFogState reads the device's linear vertex fog; the client-screen callbacks are
// replaceable by the billboard manager's users.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/math.h"

struct tagRECT;

class BBRenderParam {
 public:
  BBRenderParam();
  explicit BBRenderParam(bool capture);

  // Reads the device's viewport and the projection, view and world matrices the device holder
  // keeps; drops every cached product.
  void Capture();
  // Sets view, world and projection through the device holder and the viewport on the device.
  void Apply() const;
  // Captures the device's state into the shared draw-parameter block of the frame and counts
  // the frame; the scene's render pass calls it once per drawn frame.
  static void CaptureFrame();

  // Each answers whether the value changed (compared byte for byte) and drops the products
  // that depend on it.
  bool SetViewport(const D3DVIEWPORT9& viewport);
  bool SetProjection(const D3DXMATRIX& m);
  bool SetView(const D3DXMATRIX& m);
  bool SetWorld(const D3DXMATRIX& m);

  const D3DVIEWPORT9* GetViewport() const { return &m_Viewport; }
  const D3DXMATRIX* GetProjection() const { return &m_Projection; }
  const D3DXMATRIX* GetView() const { return &m_View; }
  const D3DXMATRIX* GetWorld() const { return &m_World; }
  // The projection divided through by its _34 (the projection itself when _34 is 1).
  const D3DXMATRIX* GetScaledProjection();
  const D3DXMATRIX* GetViewProjection();
  const D3DXMATRIX* GetWorldViewProjection();

  D3DXVECTOR3* RenderToClient(D3DXVECTOR3* out, const D3DXVECTOR3* in);
  D3DXVECTOR3* ClientToRender(D3DXVECTOR3* out, const D3DXVECTOR3* in);
  // The same with some of the block's values replaced (null = the block's own).
  D3DXVECTOR3* RenderToClientWith(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* world,
                                  const D3DXMATRIX* view, const D3DXMATRIX* projection, const D3DVIEWPORT9* viewport);
  D3DXVECTOR3* ClientToRenderWith(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* world,
                                  const D3DXMATRIX* view, const D3DXMATRIX* projection, const D3DVIEWPORT9* viewport);

  enum : uint8_t { VALID_SCALED_PROJECTION = 1, VALID_VIEW_PROJECTION = 2, VALID_WORLD_VIEW_PROJECTION = 4 };
  uint8_t GetValidProducts() const { return m_Valid; }

 private:
  D3DVIEWPORT9 m_Viewport;
  D3DXMATRIX m_Projection;
  D3DXMATRIX m_View;
  D3DXMATRIX m_World;
  uint8_t m_Valid = 0;
  D3DXMATRIX m_ScaledProjection;
  D3DXMATRIX m_ViewProjection;
  D3DXMATRIX m_WorldViewProjection;
};

// The draw parameters captured for the frame, and the number of frames captured so far.
BBRenderParam* GetSharedDrawParams();
uint32_t GetRenderFrameCount();

// The device's linear vertex fog, as read back.
struct BBFogState {
  BBFogState();
  // Reads the fog of the device (valid only for enabled linear vertex fog read back whole).
  void Read();

  int32_t valid = 0;
  float start = 0;
  float end = 0;
  uint32_t color = 0;
  uint32_t negColor = 0;  // each byte b as (256 - b) mod 256
};

// A client-screen conversion: (result, point, client size {width, height}, user value) ->
// result. The user value is pointer-sized.
typedef D3DXVECTOR2* (*BBConvertProc)(D3DXVECTOR2* result, const D3DXVECTOR2* point, const D3DXVECTOR2* clientSize,
                                      uintptr_t user);
struct BBConvertCallback {
  BBConvertProc proc = nullptr;
  uintptr_t user = 0;
};

// The default mappings: the client is scaled about its centre onto the 800x600 screen, with
// the vertical scale corrected for a client that is not 4:3.
D3DXVECTOR2* DefaultClientToScreen(D3DXVECTOR2* result, const D3DXVECTOR2* point, const D3DXVECTOR2* clientSize,
                                   uintptr_t user);
D3DXVECTOR2* DefaultScreenToClient(D3DXVECTOR2* result, const D3DXVECTOR2* point, const D3DXVECTOR2* clientSize,
                                   uintptr_t user);
// The callback's result, or the default value when the callback has no function.
D3DXVECTOR2 CallbackOrDefault(const BBConvertCallback& callback, const D3DXVECTOR2& point, const D3DXVECTOR2& size,
                              const D3DXVECTOR2& fallback);

// The camera's look-at matrix (eye and look-at point of the device holder, up +Y) without its
// translation, and its inverse, which turns a quad facing -z into one facing the camera.
void ComputeViewRotation(D3DXMATRIX* view, D3DXMATRIX* inverse);
const D3DXMATRIX* GetRotationYHalfTurn();
const D3DXMATRIX* GetRotationXHalfTurn();
// p x M with the division by w; w (when given) receives the 4-vector's w.
D3DXVECTOR3* TransformPointW(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* m, float* w);
// p x inverse(M).
D3DXVECTOR3* TransformPointInverse(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* m);
// Render to client space with the draw parameters of the manager (CopyDrawParam); scale, when
// given, receives 1 / w of the point in projection space. The model matrix is applied first.
D3DXVECTOR3* RenderToClientW(D3DXVECTOR3* out, const D3DXVECTOR3* in, float* scale);
D3DXVECTOR3* RenderToClientW(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* model, float* scale);
D3DXVECTOR3* ClientToRenderW(D3DXVECTOR3* out, const D3DXVECTOR3* in);
D3DXVECTOR3* ClientToRenderW(D3DXVECTOR3* out, const D3DXVECTOR3* in, const D3DXMATRIX* model);
// Four floats (left, top, right, bottom) to a rectangle, truncating or rounding half up.
void RectFromFloatRect(tagRECT* out, const float* rect);
void RectFromFloatRectRounded(tagRECT* out, const float* rect);
