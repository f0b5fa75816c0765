// Picture files, the image-info path: what a loader asks before it makes a texture or a plane
// (size, format, file kind), without a device. PNG, JPEG and BMP are told apart by their
// first bytes.
#include <cstddef>
#include <cstdint>

#include "platform/d3dx9/image.h"
#include "support/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  D3DXIMAGE_INFO info;
  if (D3DXGetImageInfoFromFileInMemory(data, (UINT)size, &info) == D3D_OK) {
    if (info.Width == 0 || info.Height == 0) __builtin_trap();
  }
  return 0;
}
