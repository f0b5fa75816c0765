// The resource report of the device layer (memory figures, live textures and planes, meshes
// and objects) written to the log, and the display names of formats and pools.
#pragma once
#include "platform/d3d9/d3d9.h"

// Report sections: 1 memory (only with a device), 4 textures, 8 planes, 0x10 meshes, 0x20
// objects, 0x40 object frame trees. Start-up passes 1, a failed empty texture -65.
#define D3D_DUMP_MEMORY 0x01u
#define D3D_DUMP_TEXTURES 0x04u
#define D3D_DUMP_PLANES 0x08u
#define D3D_DUMP_MESHES 0x10u
#define D3D_DUMP_OBJECTS 0x20u
#define D3D_DUMP_FRAMES 0x40u

void D3D_DumpResources(DWORD mask);
// The enumerator's name without "D3DFMT_" and its bits per pixel; "Unknown" and 0 otherwise.
const char* D3D_GetFormatName(D3DFORMAT format, int* bits);
const char* D3D_GetPoolName(D3DPOOL pool);
HRESULT D3D_GetAvailableVidMem(DWORD caps, DWORD* total, DWORD* available);
void D3D_LogVidMem(DWORD caps, const char* label);
