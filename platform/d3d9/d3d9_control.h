// Platform-internal controls of the Direct3D 9 stand-in, for the window layer, the automation
// layer and tests. Not part of the Direct3D interface the game calls.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"

// Attaches an SDL window (an SDL_Window*, created with SDL_WINDOW_OPENGL) to a device window
// handle: Present of a device whose window is hwnd shows the back buffer there, scaled to the
// window and flipped right side up, and the hardware cursor is set on it. A null sdlWindow
// detaches. Without an attached window Present keeps the picture in the back buffer only.
void D3D9_AttachWindow(HWND hwnd, void* sdlWindow);

// Reads the current back buffer (back buffer 0) as A8R8G8B8 pixels, top row first, into
// out (width * height values; X8R8G8B8 back buffers read with alpha 0xFF). With a null out
// only the size is reported. Answers false without a device.
bool D3D9_ReadBackBuffer(IDirect3DDevice9* device, uint32_t* out, UINT* width, UINT* height);

// Reads a rectangle (whole surface when null) of any surface as A8R8G8B8 pixels, top row
// first; GPU surfaces are read back. False for a bad rectangle or unsupported format.
bool D3D9_ReadSurface(IDirect3DSurface9* surface, const RECT* rect, uint32_t* out);
// Writes A8R8G8B8 pixels (top row first) into a rectangle (whole surface when null) of any
// colour surface, converting to its format; GPU surfaces are uploaded.
bool D3D9_WriteSurface(IDirect3DSurface9* surface, const RECT* rect, const uint32_t* in);

// Copies a rectangle between two GPU colour surfaces (render targets, the back buffer) of one
// device, both with alpha, without reading it back: what a read and a write give. False (nothing
// done) for other surfaces or formats, other sizes, a surface onto itself or a lost device.
bool D3D9_CopyRect(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest, const RECT& destRect);

// Makes the device report a cooperative level: D3DERR_DEVICELOST (Present and Reset fail
// with it), then D3DERR_DEVICENOTRESET (Reset succeeds and the level returns to D3D_OK).
// D3D_OK clears the simulation.
void D3D9_SetCooperativeLevel(IDirect3DDevice9* device, HRESULT level);

// Device-capability overrides for tests, applied to every Direct3D object of the process:
// a texture/surface format that CheckDeviceFormat refuses (supported again with false),
// whether the adapter reports hardware transform and lighting, and a render state that a device
// without the feature refuses: SetRenderState of any value but the state's default fails with
// D3DERR_INVALIDCALL and leaves the state as it was (a device without vertex fog refuses
// D3DRS_FOGVERTEXMODE other than D3DFOG_NONE). D3D9_ResetOverrides clears all.
void D3D9_SetFormatRefused(D3DFORMAT format, bool refused);
void D3D9_SetHardwareTransformAndLight(bool available);
// Whether the adapter can render into a window (CheckDeviceType with windowed TRUE); when it
// cannot, only full-screen modes are reported usable.
void D3D9_SetWindowedRendering(bool available);
void D3D9_SetRenderStateRefused(D3DRENDERSTATETYPE state, bool refused);
void D3D9_ResetOverrides();

// Video memory in bytes as the GL driver reports it (NVX or ATI memory-info extensions);
// false (and zeros) when the driver reports nothing or no GL context can be made.
bool D3D9_QueryVideoMemory(uint64_t* total, uint64_t* available);

// Number of GLSL programs generated so far by all devices (the program cache's size).
UINT D3D9_GetProgramCount();

// Draw calls (DrawPrimitive, DrawIndexedPrimitive and their user-pointer forms) that reached the
// renderer, and their primitives: a draw refused as invalid, of no primitives or on a lost
// device is not counted. `scene` counts since the last BeginScene (a frame's scene, kept after
// EndScene until the next BeginScene), `total` since the device was made (wrapping). Either may
// be null. False without a device.
struct D3D9_DRAWCOUNTS {
  UINT draws;
  UINT primitives;
};
bool D3D9_GetDrawCounts(IDirect3DDevice9* device, D3D9_DRAWCOUNTS* scene, D3D9_DRAWCOUNTS* total);

// Scales a sw x sh block of 32-bit pixels (row pitch srcPitch, in pixels) into dw x dh
// (packed rows), sampling at pixel centres: nearest texel, or bilinear per 8-bit channel.
// Shared by StretchRect and the D3DX image filters.
void D3D9_ScalePixels(const uint32_t* src, UINT sw, UINT sh, UINT srcPitch, uint32_t* dst, UINT dw,
                      UINT dh, bool linear);

// The live device that presents into `window` (its device window, else its focus window), or
// null. No reference is added: the pointer is good until the device is released. Main thread.
IDirect3DDevice9* D3D9_FindDeviceForWindow(HWND window);
// True between BeginScene and EndScene.
bool D3D9_InScene(IDirect3DDevice9* device);
// Draws a picture of A8R8G8B8 pixels (width x height, top row first) into the back buffer: its
// `source` rectangle (whole picture when null) stretched bilinearly onto `dest` (whole back
// buffer when null); the rest of the back buffer becomes black. The device keeps one texture
// for it, so a picture of the same size each time allocates nothing. False for a lost device.
bool D3D9_DrawPicture(IDirect3DDevice9* device, const uint32_t* pixels, UINT width, UINT height,
                      const RECT* source, const RECT* dest);

// Frame pacing of presents made with D3DPRESENT_INTERVAL_DEFAULT or D3DPRESENT_INTERVAL_ONE:
// they set the GL swap interval 1 (the driver waits for the display's refresh), and a present
// also comes no sooner than one refresh of the window's display (60 Hz when it reports none)
// less 2 ms after the one before, for drivers that ignore the swap interval.
// D3DPRESENT_INTERVAL_IMMEDIATE sets the swap interval 0 and is never held back. Mode -1 (the
// default): held back on a display, not headless (the offscreen or dummy video driver); 0:
// never (automation's fixed frame step); 1: always (tests).
void D3D9_SetFramePacing(int mode);
// The number of presents that pacing held back so far (tests).
unsigned D3D9_PacedPresentCount();

// Shows the last picture of the device that presents into `window` again: the overlays of the
// window layer (Win32_BeforePresent: menu bar, message box, automation's captures) are drawn
// into its back buffer and it is presented. False without such a device or with a lost one.
// The window layer calls it (Win32_RepeatPicture) while a modal loop of its own runs without
// the program's frames.
bool D3D9_RepeatPicture(HWND window);
