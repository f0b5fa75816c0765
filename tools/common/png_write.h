// PNG files for the tools that make the demo's pictures.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tools_png {

// Writes a picture of `width` x `height` pixels, rows top down in libpng's `format`
// (PNG_FORMAT_RGBA, PNG_FORMAT_RGB, ...); when it cannot, says why on standard error in a line
// that starts with the tool's name.
inline bool Write(const char* tool, const std::string& path, int width, int height, uint32_t format,
                  const void* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = format;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.c_str(), image.message);
    return false;
  }
  return true;
}

}  // namespace tools_png
