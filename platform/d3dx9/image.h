// D3DX image services: image information, textures and surfaces loaded from PNG, JPEG and BMP
// files held in memory, copies between surfaces and PNG saving.
//
// Rules this implementation keeps (the game relies on them):
// - A file is recognised by its first bytes ("\x89PNG", 0xFF 0xD8, "BM"). A picture with an
//   alpha channel (or a PNG tRNS chunk, or a 32-bit BMP with an alpha mask) reports and loads as
//   D3DFMT_A8R8G8B8; every other picture (grey, palette, RGB) as D3DFMT_X8R8G8B8.
// - PNG pixels load as the file stores them: gAMA, cHRM, sRGB and iCCP are ignored (no gamma or
//   colour-space conversion), 16-bit samples keep their high byte, palettes, grey and low bit
//   depths widen to 8-bit RGB, tRNS becomes alpha, interlaced files decode at every depth.
// - Textures keep the size asked for: a requested width and height, or with 0, D3DX_DEFAULT,
//   D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE the picture's own size (256 for an empty texture).
//   The device has no power-of-two limit (its caps say so), so a picture of any size fills its
//   texture's level 0 exactly and texture coordinates computed from the picture's size name its
//   texels. A picture loaded at another size is scaled to it by the filter. Mip chains run down
//   to 1x1, each side halved and rounded down.
// - Filters: D3DX_FILTER_NONE copies without scaling (clipped to the smaller size),
//   D3DX_FILTER_POINT picks the nearest pixel, LINEAR, TRIANGLE and BOX (and D3DX_DEFAULT)
//   interpolate bilinearly. Mip levels below 0 are 2x2 box averages of the level above.
// - A non-zero colour key turns matching opaque pixels (ARGB compare) into 0x00000000.
// - Malformed files are rejected with D3DXERR_INVALIDDATA and one log line on stderr; no
//   decoder reads outside the given bytes.
#pragma once
#include "platform/d3d9/d3d9.h"

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

#define D3DXERR_INVALIDDATA MAKE_HRESULT(1, 0x876, 2905)

typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

typedef struct tagPALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
} PALETTEENTRY;

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, const void* data, UINT size, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR colorKey);
// Pixels in memory (srcFormat rows srcPitch bytes apart; srcRect gives their size and place).
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                  D3DCOLOR colorKey);

// Saves a rectangle of a surface (whole when null) as a file; only D3DXIFF_PNG is written.
// The path is a game path (platform/win32/path.h). The PNG keeps alpha for formats with alpha.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* srcRect);
