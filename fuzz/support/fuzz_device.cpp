/*
 * Makes, on the first call, the one headless Direct3D device that the fuzz targets share, and
 * aborts the run when the Direct3D object or the device cannot be made.
 */
#include <cstdio>
#include <cstdlib>

#include "device/d3d_application.h"
#include "support/fuzz_env.h"

IDirect3DDevice9* FuzzDevice() {
  static IDirect3DDevice9* device = [] {
    // Headless as the tests run: the same code on the offscreen driver and software GL.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    FuzzFolder();
    if (!D3D_CreateApplication()) {
      std::fprintf(stderr, "fuzz: no Direct3D object\n");
      std::abort();
    }
    D3DPRESENT_PARAMETERS pp = g_D3DPresentParameters;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (g_D3DApplication->SetDevice(nullptr, &pp, 0, D3DDEVTYPE_HAL, 0x44) != S_OK) {
      std::fprintf(stderr, "fuzz: no headless device\n");
      std::abort();
    }
    return g_D3DApplication->m_pDevice;
  }();
  return device;
}
