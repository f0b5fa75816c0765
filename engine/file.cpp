// Placeholder until the real file layer lands: plain loose files, paths taken as given.
#include "engine/file.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/memory.h"

const char* MakePath(int, ...) { return ""; }
char* MakePathInto(char* out, int, ...) { if (out) out[0] = 0; return out; }
void* LoadFile(const char* path, uint32_t* outSize, uint32_t limit) {
  if (outSize) *outSize = 0;
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (limit && (uint32_t)n > limit) n = limit;
  char* buf = (char*)LocalAlloc(0, n + 4);
  size_t got = std::fread(buf, 1, n, f);
  std::fclose(f);
  buf[got] = 0;
  if (outSize) *outSize = (uint32_t)got;
  return buf;
}
bool SaveFile(const char* path, const void* data, uint32_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
bool FileExists(const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (f) std::fclose(f);
  return f != nullptr;
}
