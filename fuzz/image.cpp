// Picture files, decoded whole: the input becomes a texture as the game's texture loader makes
// one (image info, format fallback, power-of-two texture with its mip levels), and is loaded
// into part of an existing texture as the planes and the screens load pictures.
#include <cstddef>
#include <cstdint>

#include "device/texture.h"
#include "platform/d3dx9/image.h"
#include "support/fuzz_env.h"

namespace {
constexpr uint64_t kMaxPixels = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzDevice();
  // A few hundred bytes of JPEG may say 5000 x 2000 pixels and are then rightly decoded into a
  // texture of 8192 x 4096: seconds of work under the sanitizers that find nothing new. Such
  // pictures stop after the image info, which every picture passes through.
  D3DXIMAGE_INFO info;
  if (D3DXGetImageInfoFromFileInMemory(data, (UINT)size, &info) == D3D_OK &&
      (uint64_t)info.Width * info.Height > kMaxPixels)
    return 0;
  // The factory hands the texture out even when the picture fails to load.
  D3DTexture* texture = nullptr;
  D3D_CreateTextureFromMemory(data, (UINT)size, &texture, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR);
  if (texture) texture->Release();
  static D3DTexture* target = [] {
    D3DTexture* t = nullptr;
    D3D_CreateTexture(&t, 64, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    return t;
  }();
  if (target) target->LoadAt(data, (UINT)size, 3, 5);
  return 0;
}
