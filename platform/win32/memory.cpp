/*
 * Local heap blocks on malloc and free; a zero-byte request still gets a one-byte block.
 */
#include "platform/win32/memory.h"

#include <cstdlib>
#include <cstring>

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (p && (flags & LMEM_ZEROINIT)) std::memset(p, 0, bytes ? bytes : 1);
  return p;
}

HLOCAL LocalFree(HLOCAL mem) {
  std::free(mem);
  return nullptr;
}
