// D3DX image services on libpng, libjpeg and a BMP reader of our own.
#include "platform/d3dx9/image.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9_control.h"
#include "platform/d3d9/d3d9_internal.h"
#include "platform/win32/path.h"

namespace {

// kMaxDimension caps each side and kMaxPixels caps the area at 64 Mi pixels (67,108,864), so a
// 16384 x 16384 picture (268,435,456 pixels) fails SizeOk even though each side passes.
constexpr UINT kMaxDimension = 16384;
constexpr uint64_t kMaxPixels = 64ull << 20;

// An allocator that leaves new elements uninitialised: pixel buffers that are written whole
// right away are not cleared first.
template <typename T>
struct UninitAllocator : std::allocator<T> {
  // rebind lets a container that re-targets the allocator to another element type keep the
  // uninitialised construction.
  template <typename U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <typename U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  // With no arguments an element is default-initialised, so resize leaves uint32_t pixels holding
  // whatever the memory held; every such element must be written before it is read.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  // Constructing from a value, as the iterator-range copy in MakeLevelsNow does, still copies
  // normally.
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Pixels = std::vector<uint32_t, UninitAllocator<uint32_t>>;

// w and h stay 0 until a decoder fills them, and px stays empty after an info-only decode.
struct Image {
  UINT w = 0, h = 0;
  // Decides between A8R8G8B8 and X8R8G8B8 in FillInfo and in texture creation.
  bool alpha = false;
  D3DXIMAGE_FILEFORMAT ff = D3DXIFF_BMP;
  Pixels px;  // A8R8G8B8, top row first
};

// Only logs the reason; each caller still returns its own failure.
void Reject(const char* what) { fprintf(stderr, "D3DX: %s\n", what); }

// The arguments are 64-bit, so w * h cannot wrap for any 32-bit sides; a side of 0 is rejected.
bool SizeOk(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= kMaxDimension && h <= kMaxDimension && w * h <= kMaxPixels;
}

// ---- PNG -----------------------------------------------------------------------------------
// Read through libpng's classic interface, so that pixels come out as stored: no gamma or
// colour-space conversion (gAMA, cHRM, sRGB and iCCP are skipped unread), 16-bit samples keep
// their high byte, palettes, grey and tRNS are expanded, and Adam7 interlacing is undone by
// libpng's own pass handling.
struct PngSource {
  const uint8_t* data;
  size_t size;
  // Bytes already handed to libpng; it never exceeds size.
  size_t pos;
};

// Comparing against the remaining bytes instead of pos + length cannot overflow; png_error reaches
// PngFail, which jumps away, so memcpy never reads past the end.
void PngRead(png_structp png, png_bytep out, size_t length) {
  PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > src->size - src->pos) png_error(png, "PNG file cut short");
  memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

// libpng needs an error handler that does not return, so it jumps back to the setjmp in
// DecodePngRows.
void PngFail(png_structp png, png_const_charp message) {
  Reject(message);
  png_longjmp(png, 1);
}
// Warnings are dropped without a message.
void PngWarn(png_structp, png_const_charp) {}

// Where decoded pixels go: rows `pitch` pixels apart from `base`, or (base null) the image's own
// buffer.
struct PixelTarget {
  uint32_t* base = nullptr;
  // Distance between rows counted in 32-bit pixels, not bytes.
  size_t pitch = 0;
};

// Decodes into img (or the target); libpng errors jump back here, and nothing with a destructor
// is created between the setjmp and the end of the decode.
bool DecodePngRows(png_structp png, png_infop info, Image* img, bool infoOnly, PixelTarget target,
                   std::vector<png_bytep>* rows) {
  // A libpng error resumes here with a nonzero value; the rows vector belongs to the caller, so no
  // destructor sits inside the jumped region.
  if (setjmp(png_jmpbuf(png))) return false;
  static const png_byte kIgnored[] = {'g', 'A', 'M', 'A', 0, 'c', 'H', 'R', 'M', 0,
                                      's', 'R', 'G', 'B', 0, 'i', 'C', 'C', 'P', 0};
  // The count 4 names the four chunk names in kIgnored, which libpng then discards without
  // applying any colour transform.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, 4);
  // libpng itself rejects a larger side while reading the header; SizeOk below also checks the
  // area.
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!SizeOk(w, h)) {
    Reject("PNG size out of range");
    return false;
  }
  int colorType = png_get_color_type(png, info);
  img->w = w;
  img->h = h;
  // An alpha channel or a tRNS chunk counts as alpha, so a palette picture with tRNS reports
  // A8R8G8B8.
  img->alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  img->ff = D3DXIFF_PNG;
  // Info-only callers stop before any transform or pixel buffer; the rest of the stream is left
  // unread.
  if (infoOnly) return true;

  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to an alpha channel
  // 16-bit samples keep their high byte, so 0xABCD becomes 0xAB.
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);  // B, G, R, A bytes: a little-endian A8R8G8B8 word
  // Types without alpha get 0xFF after B, G, R, so every pixel becomes 4 bytes.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Makes png_read_image run all seven Adam7 passes over the full rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // After the transforms each row must be exactly 4 bytes per pixel (400 bytes for w = 100); any
  // other layout would overrun the row pointers, so it is refused.
  if (png_get_rowbytes(png, info) != (size_t)w * 4) {
    Reject("PNG layout not supported");
    return false;
  }
  if (!target.base) {
    img->px.resize((size_t)w * h);  // every row is read whole
    target = PixelTarget{img->px.data(), w};
  }
  rows->resize(h);
  // Row y starts y * pitch pixels from base, so a caller's target with a wider pitch keeps its
  // padding untouched.
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(target.base + (size_t)y * target.pitch);
  png_read_image(png, rows->data());
  // Consumes the trailing chunks; their contents are not kept.
  png_read_end(png, nullptr);
  return true;
}

// Owns both libpng structs; PngFail is installed at creation so that every libpng error lands in
// DecodePngRows' setjmp.
bool DecodePng(const uint8_t* data, UINT size, Image* img, bool infoOnly, PixelTarget target = {}) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (!png) {
    Reject("PNG reader not available");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    Reject("PNG reader not available");
    return false;
  }
  PngSource src = {data, size, 0};
  png_set_read_fn(png, &src, PngRead);
  std::vector<png_bytep> rows;
  bool ok = DecodePngRows(png, info, img, infoOnly, target, &rows);
  // Both structs are destroyed on success and on failure alike.
  png_destroy_read_struct(&png, &info, nullptr);
  // Partly decoded pixels in img are dropped; a caller's own target keeps whatever rows were
  // written.
  if (!ok) img->px.clear();
  return ok;
}

// ---- JPEG ----------------------------------------------------------------------------------
struct JpegError {
  // mgr comes first, so the cinfo->err pointer handed to libjpeg can be cast back to JpegError in
  // JpegExit.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process, with a jump back into
// DecodeJpeg.
void JpegExit(j_common_ptr cinfo) {
  JpegError* e = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(e->jump, 1);
}
void JpegMessage(j_common_ptr) {}

bool DecodeJpeg(const uint8_t* data, UINT size, Image* img, bool infoOnly) {
  // Declared before the setjmp, so these objects already exist when a jump returns there.
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::vector<uint8_t> row;
  Pixels& px = img->px;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegExit;
  err.mgr.output_message = JpegMessage;
  // Any libjpeg error from here on resumes at this branch, which frees the decompressor before
  // failing.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    Reject("malformed JPEG");
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<uint8_t*>(data), size);
  // TRUE makes a stream without an image an error, which jumps to the branch above.
  jpeg_read_header(&cinfo, TRUE);
  // Only grey, YCbCr and RGB sources are accepted; CMYK and YCCK are refused.
  if (!SizeOk(cinfo.image_width, cinfo.image_height) ||
      (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr &&
       cinfo.jpeg_color_space != JCS_RGB)) {
    jpeg_destroy_decompress(&cinfo);
    Reject("JPEG size or colour space not supported");
    return false;
  }
  img->w = cinfo.image_width;
  img->h = cinfo.image_height;
  img->alpha = false;
  img->ff = D3DXIFF_JPG;
  if (infoOnly) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  // Every accepted colour space comes out as 3-byte RGB, so a row buffer of 3 * w bytes fits.
  cinfo.out_color_space = JCS_RGB;
  px.resize((size_t)img->w * img->h);
  row.resize((size_t)img->w * 3);
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    // output_scanline is read before the call advances it, giving the index of the row that is
    // about to be read.
    UINT y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) break;
    uint32_t* out = px.data() + (size_t)y * img->w;
    for (UINT x = 0; x < img->w; ++x)
      out[x] = 0xFF000000u | ((uint32_t)row[x * 3] << 16) | ((uint32_t)row[x * 3 + 1] << 8) | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---- BMP -----------------------------------------------------------------------------------
uint32_t U16(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
// Little-endian readers; the caller has already checked that the bytes exist.
uint32_t U32(const uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

// Counts trailing zero bits, so 0x03E0 gives 5; a zero mask gives 0.
int MaskShift(uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) { m >>= 1; ++s; }
  return s;
}
// Length of the run of ones above the shift, so 0x03E0 gives 5 bits.
int MaskBits(uint32_t m) {
  int b = 0;
  m >>= MaskShift(m);
  while (m & 1) { m >>= 1; ++b; }
  return b;
}
// Fields of 8 or more bits keep their top 8 bits; shorter fields are scaled with rounding, so
// 5-bit 31 gives (7905 + 15) / 31 = 255 and 16 gives 132.
uint32_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  uint32_t c = (v & mask) >> MaskShift(mask);
  if (bits >= 8) return c >> (bits - 8);
  uint32_t maxv = (1u << bits) - 1;
  return maxv ? (c * 255 + maxv / 2) / maxv : 0;
}

// Reads uncompressed or bit-field BMPs with a core (12-byte) or longer info header into
// top-row-first A8R8G8B8.
bool DecodeBmp(const uint8_t* d, UINT size, Image* img, bool infoOnly) {
  // 26 bytes covers the 14-byte file header and the 12-byte core header.
  if (size < 26 || d[0] != 'B' || d[1] != 'M') {
    Reject("BMP header too short");
    return false;
  }
  // offBits (offset 10) is where the pixel rows start; hsize (offset 14) is the info header's
  // length.
  uint32_t offBits = U32(d + 10), hsize = U32(d + 14);
  int64_t w, h;
  uint32_t bpp, comp = 0, clrUsed = 0;
  // Core headers hold 16-bit sides, and the height is signed so it can mark top-down rows.
  bool core = hsize == 12;
  if (core) {
    w = U16(d + 18);
    h = (int16_t)U16(d + 20);
    bpp = U16(d + 24);
  } else {
    // Longer headers must have at least 40 bytes and fit in the file; the 64-bit sum cannot wrap.
    if (hsize < 40 || (uint64_t)14 + hsize > size) {
      Reject("BMP info header truncated");
      return false;
    }
    w = (int32_t)U32(d + 18);
    h = (int32_t)U32(d + 22);
    bpp = U16(d + 28);
    comp = U32(d + 30);
    clrUsed = U32(d + 46);
  }
  // A negative height marks rows stored top-down; only its magnitude is used after this.
  bool topDown = h < 0;
  if (h < 0) h = -h;
  // Clamping w to 0 before the cast keeps a negative width from turning into a huge value; w <= 0
  // then fails anyway.
  if (!SizeOk((uint64_t)std::max<int64_t>(w, 0), (uint64_t)h) || w <= 0) {
    Reject("BMP size out of range");
    return false;
  }
  // Only compression 0 (none) and 3 (bit fields) are read.
  if (comp != 0 && comp != 3) {
    Reject("BMP compression not supported");
    return false;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    Reject("BMP bit depth not supported");
    return false;
  }
  uint32_t rm = 0, gm = 0, bmask = 0, am = 0;
  // Without bit fields 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8 with no alpha mask.
  if (bpp == 16) { rm = 0x7C00; gm = 0x03E0; bmask = 0x001F; }
  if (bpp == 32) { rm = 0xFF0000; gm = 0xFF00; bmask = 0xFF; }
  if (comp == 3) {
    if (bpp != 16 && bpp != 32) {
      Reject("BMP bit fields need 16 or 32 bits");
      return false;
    }
    // Bit-field masks follow the 40-byte info header at offset 54; an alpha mask at offset 66 is
    // read only when the header has at least 56 bytes.
    uint64_t at = 14 + 40;
    if (at + 12 > size) {
      Reject("BMP masks truncated");
      return false;
    }
    rm = U32(d + at); gm = U32(d + at + 4); bmask = U32(d + at + 8);
    if (hsize >= 56 && 14 + 56 <= (uint64_t)size) am = U32(d + 14 + 52);
  }
  img->w = (UINT)w;
  img->h = (UINT)h;
  // Only a nonzero bit-field alpha mask makes the picture count as having alpha.
  img->alpha = am != 0;
  img->ff = D3DXIFF_BMP;
  // Rows are padded to whole 4-byte words: w = 3 at 24 bpp gives (72 + 31) / 32 = 3 words, so 12
  // bytes for 9 bytes of pixels.
  uint64_t stride = (((uint64_t)w * bpp + 31) / 32) * 4;
  // offBits is checked first so that size - offBits cannot wrap.
  if (offBits > size || stride * (uint64_t)h > size - offBits) {
    Reject("BMP pixel data truncated");
    return false;
  }
  // Zeroed, so an index past the stored entries reads 0.
  uint32_t palette[256] = {};
  if (bpp <= 8) {
    // With clrUsed 0 an 8-bit file has 256 entries; larger counts are capped at 256.
    uint32_t count = clrUsed ? clrUsed : (1u << bpp);
    if (count > 256) count = 256;
    // The palette follows the header (and the 12 mask bytes with bit fields); core entries are 3
    // bytes, others 4, stored B, G, R.
    uint64_t at = 14 + hsize + (comp == 3 ? 12 : 0);
    uint32_t entry = core ? 3 : 4;
    if (at + (uint64_t)count * entry > offBits) {
      Reject("BMP palette truncated");
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = d + at + (uint64_t)i * entry;
      palette[i] = 0xFF000000u | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
    }
  }
  // Info-only returns after every check, so reported info only covers files that can decode.
  if (infoOnly) return true;
  img->px.resize((size_t)img->w * img->h);  // every pixel is written below
  for (UINT y = 0; y < img->h; ++y) {
    // Bottom-up files store the last row first, so output row y reads stored row h - 1 - y.
    const uint8_t* row = d + offBits + stride * (topDown ? y : (img->h - 1 - y));
    uint32_t* out = img->px.data() + (size_t)y * img->w;
    for (UINT x = 0; x < img->w; ++x) {
      uint32_t v;
      switch (bpp) {
        // The most significant bit is the leftmost pixel: x = 10 reads byte 1, bit 5.
        case 1: out[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        // The high nibble holds the even (left) pixel.
        case 4: out[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: out[x] = palette[row[x]]; break;
        // 24-bit pixels are stored B, G, R.
        case 24: out[x] = 0xFF000000u | ((uint32_t)row[x * 3 + 2] << 16) | ((uint32_t)row[x * 3 + 1] << 8) | row[x * 3]; break;
        default:
          // 16- and 32-bit pixels go through the masks; with no alpha mask alpha is 255.
          v = bpp == 16 ? U16(row + x * 2) : U32(row + x * 4);
          out[x] = ((am ? Channel(v, am) : 255u) << 24) | (Channel(v, rm) << 16) | (Channel(v, gm) << 8) |
                   Channel(v, bmask);
          break;
      }
    }
  }
  return true;
}

// Picks the decoder by its leading bytes; PNG needs 8 bytes, the others are then checked by their
// own decoders.
bool Decode(const void* data, UINT size, Image* img, bool infoOnly) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (!d || size < 4) {
    Reject("image too short");
    return false;
  }
  if (size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return DecodePng(d, size, img, infoOnly);
  if (d[0] == 0xFF && d[1] == 0xD8) return DecodeJpeg(d, size, img, infoOnly);
  if (d[0] == 'B' && d[1] == 'M') return DecodeBmp(d, size, img, infoOnly);
  Reject("unknown image file format");
  return false;
}

// A null info is allowed; files always report one level of depth 1 as a texture.
void FillInfo(const Image& img, D3DXIMAGE_INFO* info) {
  if (!info) return;
  info->Width = img.w;
  info->Height = img.h;
  info->Depth = 1;
  info->MipLevels = 1;
  info->Format = img.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = img.ff;
}

// Scales a sw x sh block (row pitch spitch, in pixels) into dw x dh by the filter.
void Resample(const uint32_t* src, UINT sw, UINT sh, UINT spitch, uint32_t* dst, UINT dw, UINT dh, DWORD filter) {
  // The low 16 bits select the filter kind; D3DX_DEFAULT means triangle.
  DWORD kind = filter & 0xFFFF;
  if (filter == D3DX_DEFAULT) kind = D3DX_FILTER_TRIANGLE;
  // Without a filter, or at the same size, the top-left block is copied and anything beyond the
  // source is 0: 4x4 into 6x6 leaves two columns and two rows of zeros.
  if (kind == D3DX_FILTER_NONE || (sw == dw && sh == dh)) {
    for (UINT y = 0; y < dh; ++y)
      for (UINT x = 0; x < dw; ++x) dst[(size_t)y * dw + x] = (x < sw && y < sh) ? src[(size_t)y * spitch + x] : 0;
    return;
  }
  // Every kind except point filtering asks for smooth scaling.
  D3D9_ScalePixels(src, sw, sh, spitch, dst, dw, dh, kind != D3DX_FILTER_POINT);
}

// A key of 0 turns keying off; pixels matching the whole 32-bit word, alpha included, become 0.
void ApplyColorKey(uint32_t* px, size_t count, D3DCOLOR key) {
  if (!key) return;
  for (size_t i = 0; i < count; ++i)
    if (px[i] == key) px[i] = 0;
}

// Halves a level by 2x2 box averages (edges repeat when a side is already 1): D3DX's mipmap
// filter. Every pixel of dst is written.
void Downsample(const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh) {
  for (UINT y = 0; y < dh; ++y)
    for (UINT x = 0; x < dw; ++x) {
      // Source columns 2x and 2x+1, clamped to the last one: sw = 5, dw = 2 averages columns 2 and
      // 3 for x = 1, and column 4 is not used.
      UINT x0 = std::min(sw - 1, x * 2), x1 = std::min(sw - 1, x * 2 + 1);
      UINT y0 = std::min(sh - 1, y * 2), y1 = std::min(sh - 1, y * 2 + 1);
      uint32_t c = 0;
      // Each of the four 8-bit channels, alpha included, is averaged separately; +2 rounds to the
      // nearest.
      for (int s = 0; s < 32; s += 8) {
        uint32_t sum = ((src[(size_t)y0 * sw + x0] >> s) & 255) + ((src[(size_t)y0 * sw + x1] >> s) & 255) +
                       ((src[(size_t)y1 * sw + x0] >> s) & 255) + ((src[(size_t)y1 * sw + x1] >> s) & 255);
        c |= ((sum + 2) / 4) << s;
      }
      dst[(size_t)y * dw + x] = c;
    }
}

// Turns the surface writer's success flag into an HRESULT.
HRESULT WriteSurfaceRect(IDirect3DSurface9* surface, const RECT& r, const uint32_t* px) {
  return D3D9_WriteSurface(surface, &r, px) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Makes levels 1.. of a texture at once from its level-0 picture (the level's own size).
HRESULT MakeLevelsNow(d3d9impl::Texture* texture, const uint32_t* picture) {
  // Each level halves each side but never below 1: 5x3 gives 2x1, then 1x1.
  UINT lw = texture->width, lh = texture->height;
  // level is a copy, so the caller's picture is not overwritten; next is reused as scratch.
  Pixels level(picture, picture + (size_t)lw * lh), next;
  for (size_t i = 1; i < texture->levels.size(); ++i) {
    const UINT nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
    next.resize((size_t)nw * nh);
    Downsample(level.data(), lw, lh, next.data(), nw, nh);
    HRESULT hr = WriteSurfaceRect(texture->levels[i], RECT{0, 0, (LONG)nw, (LONG)nh}, next.data());
    if (FAILED(hr)) return hr;
    // The new level becomes the source of the next one, and the two buffers swap roles.
    level.swap(next);
    lw = nw;
    lh = nh;
  }
  return D3D_OK;
}

// False for a null surface or a failed GetDesc; f is filled only when given.
bool SurfaceSize(IDirect3DSurface9* s, UINT* w, UINT* h, D3DFORMAT* f) {
  D3DSURFACE_DESC desc;
  if (!s || FAILED(s->GetDesc(&desc))) return false;
  *w = desc.Width;
  *h = desc.Height;
  if (f) *f = desc.Format;
  return true;
}

// A null rect means the whole surface; otherwise it must be non-empty and inside, so {0, 0, 0, 5}
// is refused.
bool RectInside(const RECT* r, UINT w, UINT h, RECT* out) {
  if (!r) {
    *out = RECT{0, 0, (LONG)w, (LONG)h};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom || r->right > (LONG)w ||
      r->bottom > (LONG)h)
    return false;
  *out = *r;
  return true;
}

// Loads the source block into the destination rectangle of a surface.
HRESULT LoadBlock(IDirect3DSurface9* dest, const RECT* destRect, const uint32_t* src, UINT sw, UINT sh, UINT spitch,
                  DWORD filter, D3DCOLOR colorKey) {
  UINT w, h;
  if (!SurfaceSize(dest, &w, &h, nullptr)) return D3DERR_INVALIDCALL;
  RECT dr;
  if (!RectInside(destRect, w, h, &dr)) return D3DERR_INVALIDCALL;
  UINT dw = (UINT)(dr.right - dr.left), dh = (UINT)(dr.bottom - dr.top);
  // Same size, tightly packed and without a key, the block is written as is with no copy.
  if (sw == dw && sh == dh && spitch == sw && colorKey == 0) return WriteSurfaceRect(dest, dr, src);
  Pixels out((size_t)dw * dh);
  Resample(src, sw, sh, spitch, out.data(), dw, dh, filter);
  ApplyColorKey(out.data(), out.size(), colorKey);
  return WriteSurfaceRect(dest, dr, out.data());
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!data || !size || !info) return D3DERR_INVALIDCALL;
  Image img;
  if (!Decode(data, size, &img, true)) return D3DXERR_INVALIDDATA;
  FillInfo(img, info);
  return D3D_OK;
}

// Counts levels down to 1x1: 256x64 gives 9 (256x64, 128x32, … , 2x1, 1x1).
static UINT FullChain(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++n;
  }
  return n;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out) {
  if (!device || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The device has no power-of-two limit: a texture has the size asked for.
  const UINT w = (width == 0 || width >= D3DX_FROM_FILE) ? 256 : width;
  const UINT h = (height == 0 || height >= D3DX_FROM_FILE) ? 256 : height;
  // An unknown format becomes A8R8G8B8.
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
  // 0 or D3DX_DEFAULT asks for the full chain; any other count is capped at it.
  UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? FullChain(w, h) : std::min(mipLevels, FullChain(w, h));
  // Render targets get a single level.
  if (usage & D3DUSAGE_RENDERTARGET) levels = 1;
  return device->CreateTexture(w, h, levels, usage, format, pool, out, nullptr);
}


HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*, IDirect3DTexture9** out) {
  (void)mipFilter;
  if (!device || !data || !size || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  Image img;
  // The first pass reads only the header, to learn size and alpha before the texture exists.
  if (!Decode(data, size, &img, true)) return D3DXERR_INVALIDDATA;
  // The texture has the size asked for, or the picture's own: the device has no power-of-two
  // limit, so every texel of level 0 belongs to the picture.
  const UINT w = (width == 0 || width >= D3DX_FROM_FILE) ? img.w : width;
  const UINT h = (height == 0 || height >= D3DX_FROM_FILE) ? img.h : height;
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = img.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  // D3DX_FROM_FILE gives one level, since every file format read here has one.
  UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? FullChain(w, h)
                : mipLevels == D3DX_FROM_FILE                 ? 1
                                                              : std::min(mipLevels, FullChain(w, h));
  if (usage & D3DUSAGE_RENDERTARGET) levels = 1;
  IDirect3DTexture9* tex = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, format, pool, &tex, nullptr);
  if (FAILED(hr)) return hr;
  // The cast relies on the device handing out d3d9impl::Texture objects.
  auto* texture = static_cast<d3d9impl::Texture*>(tex);
  d3d9impl::Surface* top = texture->levels[0];
  // The level count is taken from the texture, not from the number requested.
  const UINT count = tex->GetLevelCount();
  // Level 0: the picture at its requested size. A PNG taken as it is into a level in memory
  // whose words are the decoder's (A8R8G8B8, or X8R8G8B8 for a picture without alpha, whose
  // filler is 0xFF) is decoded straight into the level.
  if (img.ff == D3DXIFF_PNG && w == img.w && h == img.h && colorKey == 0 && top->kind == d3d9impl::Surface::kCpu &&
      (format == D3DFMT_A8R8G8B8 || (format == D3DFMT_X8R8G8B8 && !img.alpha))) {
    top->Settle();
    // The target pitch is w pixels, so this path relies on the level's memory holding rows of
    // exactly w words.
    if (!DecodePng(static_cast<const uint8_t*>(data), size, &img, false,
                   PixelTarget{reinterpret_cast<uint32_t*>(top->mem.data()), w})) {
      tex->Release();
      return D3DXERR_INVALIDDATA;
    }
    // The level was written without WriteSurfaceRect, so it is marked dirty here.
    texture->MarkDirty(0);
    // When the texture does not defer its levels, level 0 is read back and the rest are made now.
    if (count > 1 && !texture->DeferLevels(Downsample)) {
      Pixels picture((size_t)w * h);
      top->Read(RECT{0, 0, (LONG)w, (LONG)h}, picture.data());
      hr = MakeLevelsNow(texture, picture.data());
      if (FAILED(hr)) {
        tex->Release();
        return hr;
      }
    }
    FillInfo(img, srcInfo);
    *out = tex;
    return D3D_OK;
  }
  // General path: full decode, then scaling, keying and writing.
  if (!Decode(data, size, &img, false)) {
    tex->Release();
    return D3DXERR_INVALIDDATA;
  }
  Pixels scaled;
  uint32_t* picture = img.px.data();
  // Resampled only when the requested size differs from the picture's.
  if (w != img.w || h != img.h) {
    scaled.resize((size_t)w * h);
    Resample(img.px.data(), img.w, img.h, img.w, scaled.data(), w, h, filter);
    picture = scaled.data();
  }
  // The key is applied after scaling, to the final level-0 pixels.
  ApplyColorKey(picture, (size_t)w * h, colorKey);
  hr = WriteSurfaceRect(top, RECT{0, 0, (LONG)w, (LONG)h}, picture);
  // Lower levels are made now only for CPU levels whose texture declines to defer them; any
  // failure releases the texture and leaves *out null.
  if (SUCCEEDED(hr) && top->kind == d3d9impl::Surface::kCpu && count > 1 && !texture->DeferLevels(Downsample))
    hr = MakeLevelsNow(texture, picture);
  if (FAILED(hr)) {
    tex->Release();
    return hr;
  }
  // srcInfo describes the file's picture, not the texture that was made.
  FillInfo(img, srcInfo);
  *out = tex;
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
  // Everything at its default: the file's size, a full chain, A8R8G8B8 or X8R8G8B8, and the
  // managed pool.
  return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, texture);
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                        const void* data, UINT size, const RECT* srcRect, DWORD filter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo) {
  if (!dest || !data || !size) return D3DERR_INVALIDCALL;
  Image img;
  if (!Decode(data, size, &img, false)) return D3DXERR_INVALIDDATA;
  RECT sr;
  // A null srcRect takes the whole picture; a rect outside it is refused.
  if (!RectInside(srcRect, img.w, img.h, &sr)) return D3DERR_INVALIDCALL;
  // The block starts at the rect's top-left, rows img.w pixels apart.
  HRESULT hr = LoadBlock(dest, destRect, img.px.data() + (size_t)sr.top * img.w + sr.left, (UINT)(sr.right - sr.left),
                         (UINT)(sr.bottom - sr.top), img.w, filter, colorKey);
  if (SUCCEEDED(hr)) FillInfo(img, srcInfo);
  return hr;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY*, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey) {
  if (!dest || !src) return D3DERR_INVALIDCALL;
  UINT w, h;
  if (!SurfaceSize(src, &w, &h, nullptr)) return D3DERR_INVALIDCALL;
  RECT sr;
  if (!RectInside(srcRect, w, h, &sr)) return D3DERR_INVALIDCALL;
  UINT sw = (UINT)(sr.right - sr.left), sh = (UINT)(sr.bottom - sr.top);
  // Between render targets at one size without a colour key: copied on the device, no filter
  // changes a copy at its own size.
  UINT dw, dh;
  RECT dr;
  // Tries a copy on the device first; when D3D9_CopyRect fails the pixels go through the CPU
  // below.
  if (colorKey == 0 && SurfaceSize(dest, &dw, &dh, nullptr) && RectInside(destRect, dw, dh, &dr) &&
      (UINT)(dr.right - dr.left) == sw && (UINT)(dr.bottom - dr.top) == sh && D3D9_CopyRect(src, sr, dest, dr))
    return D3D_OK;
  Pixels px((size_t)sw * sh);
  if (!D3D9_ReadSurface(src, &sr, px.data())) return D3DERR_INVALIDCALL;
  return LoadBlock(dest, destRect, px.data(), sw, sh, sw, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY*,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey) {
  // srcRect is required, since raw memory carries no size of its own.
  if (!dest || !srcMemory || !srcRect) return D3DERR_INVALIDCALL;
  // A format size of 0 marks a source format that cannot be converted.
  UINT bpp = d3d9impl::FormatBytes(srcFormat);
  if (!bpp || srcRect->left < 0 || srcRect->top < 0 || srcRect->right <= srcRect->left ||
      srcRect->bottom <= srcRect->top)
    return D3DERR_INVALIDCALL;
  UINT sw = (UINT)(srcRect->right - srcRect->left), sh = (UINT)(srcRect->bottom - srcRect->top);
  // The rect's right edge must fit in one pitch: right = 100 at 4 bytes needs a pitch of at least
  // 400.
  if ((uint64_t)(srcRect->right) * bpp > srcPitch) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> px((size_t)sw * sh);
  const uint8_t* base = static_cast<const uint8_t*>(srcMemory);
  for (UINT y = 0; y < sh; ++y)
    d3d9impl::RowToArgb(srcFormat, base + (size_t)(srcRect->top + y) * srcPitch + (size_t)srcRect->left * bpp,
                        px.data() + (size_t)y * sw, sw);
  return LoadBlock(dest, destRect, px.data(), sw, sh, sw, filter, colorKey);
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* srcRect) {
  if (!path || !surface || format != D3DXIFF_PNG) return D3DERR_INVALIDCALL;
  UINT w, h;
  D3DFORMAT f;
  if (!SurfaceSize(surface, &w, &h, &f)) return D3DERR_INVALIDCALL;
  RECT r;
  if (!RectInside(srcRect, w, h, &r)) return D3DERR_INVALIDCALL;
  UINT rw = (UINT)(r.right - r.left), rh = (UINT)(r.bottom - r.top);
  std::vector<uint32_t> px((size_t)rw * rh);
  if (!D3D9_ReadSurface(surface, &r, px.data())) return D3DERR_INVALIDCALL;
  png_image pi;
  memset(&pi, 0, sizeof(pi));
  pi.version = PNG_IMAGE_VERSION;
  pi.width = rw;
  pi.height = rh;
  // Surfaces with alpha are saved as BGRA, the A8R8G8B8 words' own byte order; others are packed
  // into 3-byte RGB without alpha.
  bool alpha = d3d9impl::FormatHasAlpha(f);
  std::vector<uint8_t> rgb;
  const void* buffer = px.data();
  if (alpha) {
    pi.format = PNG_FORMAT_BGRA;
  } else {
    pi.format = PNG_FORMAT_RGB;
    rgb.resize((size_t)rw * rh * 3);
    for (size_t i = 0; i < px.size(); ++i) {
      rgb[i * 3] = (uint8_t)(px[i] >> 16);
      rgb[i * 3 + 1] = (uint8_t)(px[i] >> 8);
      rgb[i * 3 + 2] = (uint8_t)px[i];
    }
    buffer = rgb.data();
  }
  // The first call, with no buffer, only reports the size in bytes; the second writes into a
  // buffer of that size.
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&pi, nullptr, &bytes, 0, buffer, 0, nullptr)) return E_FAIL;
  std::vector<uint8_t> file(bytes);
  if (!png_image_write_to_memory(&pi, file.data(), &bytes, 0, buffer, 0, nullptr)) return E_FAIL;
  std::string osPath;
  if (Win32_MapPath(path, &osPath) != 0) return E_FAIL;
  FILE* fp = fopen(osPath.c_str(), "wb");
  if (!fp) return E_FAIL;
  bool ok = fwrite(file.data(), 1, bytes, fp) == bytes;
  // fclose is checked too, so a failed final flush also reports E_FAIL.
  ok = fclose(fp) == 0 && ok;
  return ok ? D3D_OK : E_FAIL;
}
