// Pixel formats: sizes and conversions to and from A8R8G8B8.
#include <cstring>

#include "platform/d3d9/d3d9_internal.h"

namespace d3d9impl {

// Returns the stored size of one pixel in bytes for the color, luminance, alpha and V8U8 formats
// that the row converters handle, and 0 for any other format, including every depth format.
UINT FormatBytes(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
      return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

// True only for formats that store an alpha channel; the X variants, R5G6B5, L8 and V8U8 return
// false.
bool FormatHasAlpha(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
      return true;
    default:
      return false;
  }
}

bool IsDepthFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24FS8:
    case D3DFMT_D32F_LOCKABLE:
      return true;
    default:
      return false;
  }
}

// Widens a channel of the given bit width to 0..255 so that zero stays 0 and full scale becomes
// 255, for example 5-bit 31 gives (31<<3)|(31>>2) = 248|7 = 255, and 4-bit 15 gives 15*17 = 255;
// an unlisted width returns the value unchanged.
static inline uint32_t Expand(uint32_t v, int bits) {
  // Replicates the high bits so that full scale maps to 255.
  switch (bits) {
    case 1: return v ? 255 : 0;
    case 4: return v * 17;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
  }
}

// Converts n pixels of format f at s into packed A8R8G8B8 words at d; s must hold n*FormatBytes(f)
// bytes, and a format without a case below yields opaque black.
void RowToArgb(D3DFORMAT f, const uint8_t* s, uint32_t* d, UINT n) {
  // The 32-bit words of these formats are the A8R8G8B8 words: whole rows at once.
  if (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) {
    // A8R8G8B8 is copied with no change; X8R8G8B8 then has its unused top byte forced to 255 so
    // every pixel reads as opaque.
    memcpy(d, s, (size_t)n * 4);
    if (f == D3DFMT_X8R8G8B8)
      for (UINT i = 0; i < n; ++i) d[i] |= 0xFF000000u;
    return;
  }
  for (UINT i = 0; i < n; ++i) {
    // Starting alpha at 255 makes each format without alpha opaque unless its case sets a.
    uint32_t a = 255, r = 0, g = 0, b = 0;
    switch (f) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8: {
        uint32_t v;
        memcpy(&v, s + i * 4, 4);
        d[i] = f == D3DFMT_X8R8G8B8 ? (v | 0xFF000000u) : v;
        continue;
      }
      case D3DFMT_A8B8G8R8:
      case D3DFMT_X8B8G8R8:
        r = s[i * 4]; g = s[i * 4 + 1]; b = s[i * 4 + 2];
        a = f == D3DFMT_A8B8G8R8 ? s[i * 4 + 3] : 255;
        break;
      case D3DFMT_R5G6B5: {
        // The two bytes are joined low byte first, so R5G6B5 0xF800 gives r=255, g=0, b=0.
        uint32_t v = s[i * 2] | (s[i * 2 + 1] << 8);
        r = Expand(v >> 11, 5); g = Expand((v >> 5) & 63, 6); b = Expand(v & 31, 5);
        break;
      }
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        uint32_t v = s[i * 2] | (s[i * 2 + 1] << 8);
        r = Expand((v >> 10) & 31, 5); g = Expand((v >> 5) & 31, 5); b = Expand(v & 31, 5);
        a = f == D3DFMT_A1R5G5B5 ? Expand(v >> 15, 1) : 255;
        break;
      }
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4: {
        uint32_t v = s[i * 2] | (s[i * 2 + 1] << 8);
        r = Expand((v >> 8) & 15, 4); g = Expand((v >> 4) & 15, 4); b = Expand(v & 15, 4);
        a = f == D3DFMT_A4R4G4B4 ? Expand(v >> 12, 4) : 255;
        break;
      }
      case D3DFMT_A8: a = s[i]; break;
      case D3DFMT_L8: r = g = b = s[i]; break;
      case D3DFMT_A8L8: r = g = b = s[i * 2]; a = s[i * 2 + 1]; break;
      case D3DFMT_V8U8:
        // Signed U and V shown biased by 128 in red and green.
        r = (uint8_t)((int8_t)s[i * 2] + 128); g = (uint8_t)((int8_t)s[i * 2 + 1] + 128); b = 255;
        break;
      default: break;
    }
    // Packs the channels as alpha, red, green, blue from the high byte down.
    d[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

// Converts n A8R8G8B8 words back into format f; d must have room for n*FormatBytes(f) bytes, and
// nothing is written for a format without a case below.
void RowFromArgb(D3DFORMAT f, const uint32_t* s, uint8_t* d, UINT n) {
  if (f == D3DFMT_A8R8G8B8) {
    memcpy(d, s, (size_t)n * 4);
    return;
  }
  if (f == D3DFMT_X8R8G8B8) {
    for (UINT i = 0; i < n; ++i) {
      const uint32_t v = s[i] | 0xFF000000u;
      memcpy(d + (size_t)i * 4, &v, 4);
    }
    return;
  }
  for (UINT i = 0; i < n; ++i) {
    uint32_t v = s[i];
    // Narrowing keeps the high bits of each channel, so for n pixels RowToArgb followed by this
    // returns each stored value.
    uint32_t a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
    uint16_t w = 0;
    switch (f) {
      case D3DFMT_A8R8G8B8:
        memcpy(d + i * 4, &v, 4);
        continue;
      case D3DFMT_X8R8G8B8:
        v |= 0xFF000000u;
        memcpy(d + i * 4, &v, 4);
        continue;
      case D3DFMT_A8B8G8R8:
      case D3DFMT_X8B8G8R8:
        d[i * 4] = (uint8_t)r; d[i * 4 + 1] = (uint8_t)g; d[i * 4 + 2] = (uint8_t)b;
        d[i * 4 + 3] = f == D3DFMT_A8B8G8R8 ? (uint8_t)a : 255;
        continue;
      case D3DFMT_R5G6B5: w = (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
      case D3DFMT_X1R5G5B5: w = (uint16_t)(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
      case D3DFMT_A1R5G5B5:
        // One-bit alpha is set when a is 128 or more, so 127 becomes transparent.
        w = (uint16_t)(((a >= 128) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
      case D3DFMT_A4R4G4B4: w = (uint16_t)(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
      case D3DFMT_X4R4G4B4: w = (uint16_t)(0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
      case D3DFMT_A8: d[i] = (uint8_t)a; continue;
      // The weights 77, 150 and 29 sum to 256, so white gives (255*256)>>8 = 255.
      case D3DFMT_L8: d[i] = (uint8_t)((r * 77 + g * 150 + b * 29) >> 8); continue;
      case D3DFMT_A8L8:
        d[i * 2] = (uint8_t)((r * 77 + g * 150 + b * 29) >> 8); d[i * 2 + 1] = (uint8_t)a;
        continue;
      case D3DFMT_V8U8:
        // Undoes the 128 bias from RowToArgb: r = 0 gives -128, stored as 0x80.
        d[i * 2] = (uint8_t)(int8_t)((int)r - 128); d[i * 2 + 1] = (uint8_t)(int8_t)((int)g - 128);
        continue;
      default: continue;
    }
    // The 16-bit word is stored low byte first, matching how RowToArgb reads it.
    d[i * 2] = (uint8_t)(w & 255);
    d[i * 2 + 1] = (uint8_t)(w >> 8);
  }
}

}  // namespace d3d9impl
