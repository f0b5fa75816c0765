// Picture builders for tests.
#include "support/image_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// Each channel wraps at 256: red is x*5, green y*9, blue x+y, and alpha is (x*7+y*3) only when
// varyAlpha. For (2,3) with varyAlpha, alpha is 23, red 10, green 27, blue 5, giving 0x170A1B05.
std::vector<uint32_t> PatternPixels(uint32_t w, uint32_t h, bool varyAlpha) {
  std::vector<uint32_t> px((size_t)w * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t a = varyAlpha ? ((x * 7 + y * 3) & 255) : 255;
      px[(size_t)y * w + x] = (a << 24) | (((x * 5) & 255) << 16) | (((y * 9) & 255) << 8) | ((x + y) & 255);
    }
  return px;
}

// Uses libpng's simplified writer. For kRgba the ARGB words are passed as they are, because on a
// little-endian machine each word 0xAARRGGBB lies in memory as B, G, R, A. kRgb repacks the words
// to R, G, B bytes. The palette kind keeps only whether alpha is nonzero, which gives index 1, or
// zero, which gives index 0.
std::vector<uint8_t> BuildPng(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb, PngKind kind) {
  png_image img;
  memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> colormap;
  const void* data = argb.data();
  if (kind == PngKind::kRgba) {
    img.format = PNG_FORMAT_BGRA;
  } else if (kind == PngKind::kRgb) {
    img.format = PNG_FORMAT_RGB;
    buffer.resize((size_t)w * h * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
      buffer[i * 3] = (uint8_t)(argb[i] >> 16);
      buffer[i * 3 + 1] = (uint8_t)(argb[i] >> 8);
      buffer[i * 3 + 2] = (uint8_t)argb[i];
    }
    data = buffer.data();
  } else {
    // Two-entry palette: index 0 transparent black, index 1 opaque white (written with tRNS).
    img.format = PNG_FORMAT_RGBA_COLORMAP;
    img.colormap_entries = 2;
    colormap = {0, 0, 0, 0, 255, 255, 255, 255};
    buffer.resize((size_t)w * h);
    for (size_t i = 0; i < argb.size(); ++i) buffer[i] = (argb[i] >> 24) ? 1 : 0;
    data = buffer.data();
  }
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the size needed; the second writes into a buffer
  // of that size, and the resize keeps the size actually written.
  png_image_write_to_memory(&img, nullptr, &size, 0, data, 0, colormap.empty() ? nullptr : colormap.data());
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&img, out.data(), &size, 0, data, 0, colormap.empty() ? nullptr : colormap.data());
  out.resize(size);
  return out;
}

// Put16 and Put32 write little-endian values, the byte order BMP headers use.
static void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
static void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

std::vector<uint8_t> BuildBmp24(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  // Each BMP row is padded to a multiple of 4 bytes; for w=5, 15 bytes round up to 16, so one zero
  // byte ends each row.
  uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  Put32(v, 54 + stride * h);
  Put32(v, 0);
  // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header that
  // follows.
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, w);
  // A positive height makes the rows bottom-up, which is why the loop below starts at the last
  // row.
  Put32(v, h);
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);
  Put32(v, stride * h);
  // The resolution is 2835 pixels per metre, about 72 dpi.
  Put32(v, 2835);
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  for (uint32_t row = 0; row < h; ++row) {
    uint32_t y = h - 1 - row;  // bottom-up
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = argb[(size_t)y * w + x];
      // Each pixel is written blue first, then green, then red; alpha is dropped.
      v.push_back((uint8_t)c);
      v.push_back((uint8_t)(c >> 8));
      v.push_back((uint8_t)(c >> 16));
    }
    for (uint32_t p = w * 3; p < stride; ++p) v.push_back(0);
  }
  return v;
}

std::vector<uint8_t> BuildJpeg(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output with malloc and sets size once compression finishes, so the
  // bytes are copied out and mem freed afterwards.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(w * 3);
  while (c.next_scanline < h) {
    for (uint32_t x = 0; x < w; ++x) {
      // next_scanline is advanced by each jpeg_write_scanlines call, so it picks the source row
      // one row at a time; alpha is dropped.
      uint32_t p = argb[(size_t)c.next_scanline * w + x];
      row[x * 3] = (uint8_t)(p >> 16);
      row[x * 3 + 1] = (uint8_t)(p >> 8);
      row[x * 3 + 2] = (uint8_t)p;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  return out;
}

namespace {
// Write callback: appends each block to the vector given as the io pointer. Flushing has nothing
// to do for memory.
void PngWriteToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void PngFlushNothing(png_structp) {}
}  // namespace

std::vector<uint8_t> BuildPngSamples(const PngDesc& desc) {
  // Every object with a destructor stands before the setjmp, so that a libpng error skips none.
  std::vector<uint8_t> out, pixels;
  std::vector<png_color> plte;
  std::vector<png_byte> alphas;
  std::vector<png_bytep> rows;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error longjmps back here, so the structs are freed and an empty vector comes back.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, PngWriteToVector, PngFlushNothing);
  png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colorType,
               desc.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Channels per colour type: 2 gives 3, 4 gives 2, 6 gives 4, and 0 and 3 give 1.
  int channels = desc.colorType == 2 ? 3 : desc.colorType == 4 ? 2 : desc.colorType == 6 ? 4 : 1;
  if (desc.colorType == 3) {
    for (uint32_t c : desc.palette) {
      plte.push_back({(png_byte)(c >> 16), (png_byte)(c >> 8), (png_byte)c});
      alphas.push_back((png_byte)(c >> 24));
    }
    png_set_PLTE(png, info, plte.data(), (int)plte.size());
    while (!alphas.empty() && alphas.back() == 255) alphas.pop_back();
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), (int)alphas.size(), nullptr);
  } else if (!desc.trnsColor.empty()) {
    png_color_16 t = {};
    if (desc.colorType == 0) {
      t.gray = desc.trnsColor[0];
    } else {
      t.red = desc.trnsColor[0];
      t.green = desc.trnsColor[1];
      t.blue = desc.trnsColor[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &t);
  }
  if (desc.gamma > 0) png_set_gAMA(png, info, desc.gamma);
  if (desc.srgbChunks) {
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
  }
  png_write_info(png, info);
  if (desc.junkIccp) {
    // Written raw, so that no writer check stands between the test and the reader.
    static const png_byte kName[] = {'i', 'C', 'C', 'P', 0};
    const png_byte body[] = {'j', 'u', 'n', 'k', 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1};
    // png_write_chunk writes the bytes exactly as given, after the header chunks that
    // png_write_info wrote.
    png_write_chunk(png, kName, body, sizeof(body));
  }
  // Rows hold one sample per byte, and packing squeezes them to bitDepth bits; at depth 1, eight
  // grey samples become one byte.
  if (desc.bitDepth < 8) png_set_packing(png);
  size_t bytesPerSample = desc.bitDepth == 16 ? 2 : 1;
  // rowBytes is the unpacked size. 16-bit samples are stored high byte first, which is PNG's byte
  // order.
  size_t rowBytes = (size_t)desc.width * channels * bytesPerSample;
  pixels.assign(rowBytes * desc.height, 0);
  // Samples past the image are ignored; missing ones stay 0.
  for (size_t i = 0; i < (size_t)desc.width * desc.height * channels && i < desc.samples.size(); ++i) {
    if (bytesPerSample == 2) {
      pixels[i * 2] = (uint8_t)(desc.samples[i] >> 8);
      pixels[i * 2 + 1] = (uint8_t)desc.samples[i];
    } else {
      pixels[i] = (uint8_t)desc.samples[i];
    }
  }
  rows.resize(desc.height);
  for (uint32_t y = 0; y < desc.height; ++y) rows[y] = pixels.data() + rowBytes * y;
  // Full rows are passed in; when the image is interlaced, libpng splits them into the Adam7
  // passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}
