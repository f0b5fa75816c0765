// DirectDraw 7, only as far as the resource report asks it: the video-memory figures. They
// come from what the GL driver reports (NVX or ATI memory-info extensions); a driver that
// reports nothing gives 0 for both and DDERR_NODIRECTDRAWHW.
#pragma once
#include "platform/win32/types.h"

#define DDSCAPS_TEXTURE 0x00001000L
#define DDSCAPS_VIDEOMEMORY 0x00004000L
#define DDSCAPS_LOCALVIDMEM 0x10000000L
#define DDSCAPS_NONLOCALVIDMEM 0x20000000L
#define DDERR_NODIRECTDRAWHW MAKE_HRESULT(1, 0x876, 520)

typedef struct _DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
} DDSCAPS2;

struct IDirectDraw7 {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Total and free bytes of the memory kind; non-local memory reports 0.
  virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, LPDWORD total, LPDWORD available) = 0;

 protected:
  virtual ~IDirectDraw7() = default;
};

// guid must be null (the default driver); iid is ignored.
HRESULT DirectDrawCreateEx(GUID* guid, void** out, REFIID iid, void* outer);
