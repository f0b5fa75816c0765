// Captured frames against their reference pictures: a PNG reader and writer, the comparison the
// demo's roads use (each channel within a small tolerance, and only a few pixels per million
// beyond it), so that a rounding change of the software renderer passes while a missing, moved
// or wrongly coloured picture does not, and a picture of the differences.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace picture_compare {

// How far a channel may be off, and how many pixels (per million) may be further off.
constexpr int kChannelTolerance = 8;
constexpr int kDifferingPerMillion = 2000;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
};

// Reads a PNG as 8-bit pixels of a libpng format (PNG_FORMAT_RGB, PNG_FORMAT_RGBA,
// PNG_FORMAT_BGRA: little-endian 0xAARRGGBB words, ...) into `pixels`, sized to the picture.
template <typename T>
inline bool ReadPngAs(const std::filesystem::path& path, uint32_t format, std::vector<T>* pixels, int* width,
                      int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = format;
  *width = (int)image.width;
  *height = (int)image.height;
  pixels->assign((PNG_IMAGE_SIZE(image) + sizeof(T) - 1) / sizeof(T), 0);
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

inline bool ReadPng(const std::filesystem::path& path, Image* out) {
  return ReadPngAs(path, PNG_FORMAT_RGB, &out->rgb, &out->width, &out->height);
}

// Pixels of a PNG whose red, green and blue pass the test; -1 when it cannot be read.
template <typename Test>
inline int CountPixels(const std::filesystem::path& path, Test test) {
  Image im;
  if (!ReadPng(path, &im)) return -1;
  int n = 0;
  for (size_t i = 0; i + 2 < im.rgb.size(); i += 3) n += test(im.rgb[i], im.rgb[i + 1], im.rgb[i + 2]) ? 1 : 0;
  return n;
}

// Whether the pixel at byte i is beyond the tolerance in any channel.
inline bool Differs(const Image& got, const Image& want, size_t i) {
  for (size_t c = 0; c < 3; ++c)
    if (std::abs((int)got.rgb[i + c] - (int)want.rgb[i + c]) > kChannelTolerance) return true;
  return false;
}

// Empty when the picture matches the reference; else what differs.
inline std::string Compare(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", reference " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  long differing = 0;
  for (size_t i = 0; i + 2 < got.rgb.size(); i += 3)
    if (Differs(got, want, i)) ++differing;
  const long pixels = (long)want.width * want.height;
  if (differing * 1000000L > (long)kDifferingPerMillion * pixels)
    return std::to_string(differing) + " of " + std::to_string(pixels) + " pixels differ";
  return "";
}

// Writes the picture as an 8-bit RGB PNG; false when it cannot.
inline bool WritePng(const std::filesystem::path& path, const Image& im) {
  if (im.width <= 0 || im.height <= 0 || im.rgb.size() != (size_t)im.width * im.height * 3) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)im.width;
  image.height = (png_uint_32)im.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, im.rgb.data(), 0, nullptr) != 0;
}

// A picture of where the picture differs from the reference (of the same size): the pixels
// beyond the tolerance pure red, every other pixel the reference's in grey at a third of its
// brightness, so that the red stands out and the scene can still be recognised.
inline Image Difference(const Image& got, const Image& want) {
  Image out;
  if (got.width != want.width || got.height != want.height) return out;
  out.width = want.width;
  out.height = want.height;
  out.rgb.resize(want.rgb.size());
  for (size_t i = 0; i + 2 < want.rgb.size(); i += 3) {
    if (Differs(got, want, i)) {
      out.rgb[i] = 255, out.rgb[i + 1] = 0, out.rgb[i + 2] = 0;
    } else {
      const uint8_t grey = (uint8_t)((want.rgb[i] + want.rgb[i + 1] + want.rgb[i + 2]) / 9);
      out.rgb[i] = grey, out.rgb[i + 1] = grey, out.rgb[i + 2] = grey;
    }
  }
  return out;
}

}  // namespace picture_compare
