// Resource report and format names.
#include "device/resource_report.h"

#include <cstdint>
#include <cstdio>

#include "device/d3d_application.h"
#include "device/object.h"
#include "device/plane.h"
#include "device/texture.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/ddraw/ddraw.h"

namespace {

// Pairs a format enumerator with its display name and its bits per pixel; bits is 0 for the
// entries that carry no per-pixel size, such as the block-compressed, packed-YUV and vertex-data
// formats.
struct FormatName {
  D3DFORMAT format;
  const char* name;
  int bits;
};

// Searched front to back by D3D_GetFormatName, so a format missing from this table is reported as
// "Unknown" with 0 bits.
const FormatName kFormats[] = {
    {D3DFMT_R8G8B8, "R8G8B8", 24}, {D3DFMT_A8R8G8B8, "A8R8G8B8", 32}, {D3DFMT_X8R8G8B8, "X8R8G8B8", 32},
    {D3DFMT_R5G6B5, "R5G6B5", 16}, {D3DFMT_X1R5G5B5, "X1R5G5B5", 16}, {D3DFMT_A1R5G5B5, "A1R5G5B5", 16},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16}, {D3DFMT_R3G3B2, "R3G3B2", 8}, {D3DFMT_A8, "A8", 8},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 16}, {D3DFMT_X4R4G4B4, "X4R4G4B4", 16}, {D3DFMT_A2B10G10R10, "A2B10G10R10", 32},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 32}, {D3DFMT_X8B8G8R8, "X8B8G8R8", 32}, {D3DFMT_G16R16, "G16R16", 32},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 32}, {D3DFMT_A16B16G16R16, "A16B16G16R16", 64}, {D3DFMT_A8P8, "A8P8", 16},
    {D3DFMT_P8, "P8", 8}, {D3DFMT_L8, "L8", 8}, {D3DFMT_A8L8, "A8L8", 16}, {D3DFMT_A4L4, "A4L4", 8},
    {D3DFMT_V8U8, "V8U8", 16}, {D3DFMT_L6V5U5, "L6V5U5", 16}, {D3DFMT_X8L8V8U8, "X8L8V8U8", 32},
    {D3DFMT_Q8W8V8U8, "Q8W8V8U8", 32}, {D3DFMT_V16U16, "V16U16", 32}, {D3DFMT_A2W10V10U10, "A2W10V10U10", 32},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 16}, {D3DFMT_D32, "D32", 32}, {D3DFMT_D15S1, "D15S1", 16},
    {D3DFMT_D24S8, "D24S8", 32}, {D3DFMT_D24X8, "D24X8", 32}, {D3DFMT_D24X4S4, "D24X4S4", 32},
    {D3DFMT_D16, "D16", 16}, {D3DFMT_L16, "L16", 16}, {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE", 32},
    {D3DFMT_D24FS8, "D24FS8", 32}, {D3DFMT_VERTEXDATA, "VERTEXDATA", 0}, {D3DFMT_INDEX16, "INDEX16", 16},
    {D3DFMT_INDEX32, "INDEX32", 32}, {D3DFMT_Q16W16V16U16, "Q16W16V16U16", 64}, {D3DFMT_R16F, "R16F", 16},
    {D3DFMT_G16R16F, "G16R16F", 32}, {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 64}, {D3DFMT_R32F, "R32F", 32},
    {D3DFMT_G32R32F, "G32R32F", 64}, {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128}, {D3DFMT_CxV8U8, "CxV8U8", 16},
    {D3DFMT_MULTI2_ARGB8, "MULTI2_ARGB8", 0}, {D3DFMT_UYVY, "UYVY", 0}, {D3DFMT_YUY2, "YUY2", 0},
    {D3DFMT_R8G8_B8G8, "R8G8_B8G8", 32}, {D3DFMT_G8R8_G8B8, "G8R8_G8B8", 32}, {D3DFMT_DXT1, "DXT1", 0},
    {D3DFMT_DXT2, "DXT2", 0}, {D3DFMT_DXT3, "DXT3", 0}, {D3DFMT_DXT4, "DXT4", 0}, {D3DFMT_DXT5, "DXT5", 0},
};

// Column captions shared by the texture and plane tables; the row formats in D3D_DumpResources pad
// their fields to line up under these captions.
const char kHeader[] = "Ptr        Ref          Size   Pool          Format              Name";
const char kDashes[] =
    "-------------------------------------------------------------------------------------------";

// Pointers are printed through %08x, so a 64-bit build shows only the low 32 bits of each address.
unsigned Addr(const void* p) { return (unsigned)(uintptr_t)p; }

}  // namespace

// A linear scan over kFormats that returns at the first matching entry; `bits` may be null when
// only the name is wanted.
const char* D3D_GetFormatName(D3DFORMAT format, int* bits) {
  for (const FormatName& f : kFormats) {
    if (f.format == format) {
      if (bits) *bits = f.bits;
      return f.name;
    }
  }
  if (bits) *bits = 0;
  return "Unknown";
}

// Any value outside the four pools, such as the (D3DPOOL)-1 used by the plane report when a
// vertex-buffer query fails, falls to "Unknown".
const char* D3D_GetPoolName(D3DPOOL pool) {
  switch (pool) {
    case D3DPOOL_DEFAULT: return "DEFAULT";
    case D3DPOOL_MANAGED: return "MANAGED";
    case D3DPOOL_SYSTEMMEM: return "SYSTEM";
    case D3DPOOL_SCRATCH: return "SCRATCH";
    default: return "Unknown";
  }
}

// Creates a short-lived DirectDraw object only to ask for the memory figures of the given
// capability bits, and releases it before returning.
HRESULT D3D_GetAvailableVidMem(DWORD caps, DWORD* total, DWORD* available) {
  IDirectDraw7* dd = nullptr;
  HRESULT hr = DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID{}, nullptr);
  DWORD t = 0, a = 0;
  if (SUCCEEDED(hr)) {
    DDSCAPS2 c = {caps, 0, 0, 0};
    hr = dd->GetAvailableVidMem(&c, &t, &a);
    dd->Release();
  }
  // On any failure both figures become 0 and the error string is logged, so the caller still
  // receives defined values next to the failing HRESULT.
  if (FAILED(hr)) {
    t = a = 0;
    WriteLog("%s: %s", "", DXGetErrorString9A(hr));
  }
  if (total) *total = t;
  if (available) *available = a;
  return hr;
}

// Any query failure is logged by D3D_GetAvailableVidMem and shows here as 0 for both figures.
void D3D_LogVidMem(DWORD caps, const char* label) {
  DWORD total = 0, available = 0;
  D3D_GetAvailableVidMem(caps, &total, &available);
  // FormatByteSize answers in one static buffer: format the two figures one after the other.
  char totalText[64];
  snprintf(totalText, sizeof(totalText), "%s", FormatByteSize(total));
  WriteLog("%-24s: %s(free: %s)", label, totalText, FormatByteSize(available));
}

void D3D_DumpResources(DWORD mask) {
  // The memory section needs a live application and device, because the texture-memory figure
  // comes from the device itself.
  if ((mask & D3D_DUMP_MEMORY) && g_D3DApplication && g_D3DApplication->m_pDevice) {
    WriteLog("\n%-24s: %s", "AvailableTextureMem",
             FormatByteSize(g_D3DApplication->m_pDevice->GetAvailableTextureMem()));
    D3D_LogVidMem(DDSCAPS_VIDEOMEMORY, "Video Memory");
    D3D_LogVidMem(DDSCAPS_LOCALVIDMEM, "Local Video Memory");
    D3D_LogVidMem(DDSCAPS_NONLOCALVIDMEM, "Non-Local Video Memory");
    D3D_LogVidMem(DDSCAPS_TEXTURE, "Texture Memory");
  }
  if (mask & D3D_DUMP_TEXTURES) {
    WriteLog("\nTexture Count: %d", (int)g_D3DTextureList.size());
    if (!g_D3DTextureList.empty()) {
      WriteLog("%s", kHeader);
      WriteLog("%s", kDashes);
      for (D3DTexture* t : g_D3DTextureList) {
        D3DFORMAT f = D3DFMT_UNKNOWN;
        D3DSURFACE_DESC desc;
        // The format is read from mip level 0; a texture without a D3D texture, or a failed query,
        // prints as "Unknown".
        if (t->m_pTexture && SUCCEEDED(t->m_pTexture->GetLevelDesc(0, &desc))) f = desc.Format;
        WriteLog("%08x   %3d   %4d x %4d   %-11s   %-18s  %s", Addr(t), (int)t->m_RefCount, (int)t->m_SurfaceWidth,
                 (int)t->m_SurfaceHeight, D3D_GetPoolName(t->m_Pool), D3D_GetFormatName(f, nullptr),
                 t->m_pName ? t->m_pName : "(no name)");
      }
    }
  }
  if (mask & D3D_DUMP_PLANES) {
    WriteLog("\nPlane Count: %d", (int)g_D3DPlaneList.size());
    if (!g_D3DPlaneList.empty()) {
      WriteLog("%s", kHeader);
      WriteLog("%s", kDashes);
      for (D3DPlane* p : g_D3DPlaneList) {
        const char* name = p->m_pName ? p->m_pName : "(no name)";
        // A surface plane reports the stored m_Width and m_Height; only the format is taken from
        // the surface description.
        if (p->m_pSurface) {
          D3DSURFACE_DESC desc;
          D3DFORMAT f = SUCCEEDED(p->m_pSurface->GetDesc(&desc)) ? desc.Format : D3DFMT_UNKNOWN;
          WriteLog("%08x   %3d   %4d x %4d   %-11s   %-18s  %s", Addr(p), (int)p->m_RefCount, (int)p->m_Width,
                   (int)p->m_Height, D3D_GetPoolName(p->m_Pool), D3D_GetFormatName(f, nullptr), name);
        } else if (p->m_pVB) {
          D3DVERTEXBUFFER_DESC desc;
          // A vertex-buffer plane prints its vertex count in the size column and the address of
          // its texture in the format column.
          D3DPOOL pool = SUCCEEDED(p->m_pVB->GetDesc(&desc)) ? desc.Pool : (D3DPOOL)-1;
          WriteLog("%08x   %3d   %7d FVF   %-11s   ->%08x          %s", Addr(p), (int)p->m_RefCount,
                   (int)p->m_VertexCount, D3D_GetPoolName(pool), Addr(p->m_pTexture), name);
        } else {
          WriteLog("%08x   %3d   Empty plane.", Addr(p), (int)p->m_RefCount);
        }
      }
    }
  }
  // The full mask is passed on unchanged, so the mesh, object and frame bits are handled there.
  D3D_DumpObjects(mask);
}
