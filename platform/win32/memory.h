// Heap blocks of the kernel's local heap: LocalAlloc / LocalFree.
#pragma once
#include "platform/win32/types.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HLOCAL LocalAlloc(UINT flags, size_t bytes);
// Frees the block; returns null on success (as the kernel does).
HLOCAL LocalFree(HLOCAL mem);
