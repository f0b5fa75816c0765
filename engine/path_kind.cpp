#include "engine/path_kind.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/file.h"
#include "engine/file_location.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/path.h"

const PATH_KIND_ROW PathKindTable[kPathKindCount] = {
    {"%s", nullptr},
    {"game%02d", ".dat"},
    {"data\\%s", nullptr},
    {"sprite\\%s", ".qja"},
    {"bmp\\%s", ".png"},
    {"script\\%s", ".scr"},
    {"music\\bgm%02da", ".wav"},
    {"sound\\%s", ".wav"},
    {"movie\\%s", ".avi"},
    {"save\\save%02d", ".dat"},
    {"voice\\%s", ".mp3"},
    {"mesh\\map\\%s", ".x"},
    {"mesh\\map\\%sway", ".x"},
    {"mesh\\map\\%splane", ".x"},
    {"mesh\\obj\\%s", ".x"},
    {"mesh\\enemy\\%s", ".x"},
    {"bmp\\effect\\%s", ".png"},
    {"bmp\\%s", ".jpg"},
};

namespace {
char g_programFolder[kPathBufferSize];  // empty until first needed
char g_ring[kPathRingSize][kPathBufferSize];
int g_ringIndex = 0;

void FillProgramFolder() {
  if (g_programFolder[0]) return;
  FileLock lock;
  if (g_programFolder[0]) return;
  char module[kPathBufferSize];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  if (n == 0 || n >= sizeof module) return;
  char* cut = nullptr;
  for (char* p = module; *p; p = CharNextA(p))
    if (*p == '\\') cut = p;
  if (cut) *cut = 0;
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s", module);
}

bool IsAbsoluteName(const char* s) {
  if (s[0] == '\\' || s[0] == '/') return true;
  return ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':';
}

// Joins the relative name to the program folder, resolving "." and "..". False when the
// name climbs out of the folder or the result does not fit.
bool JoinResolved(char* out, const char* name) {
  std::vector<std::pair<const char*, size_t>> segs;
  const char* start = name;
  const char* p = name;
  auto endSegment = [&](const char* end) {
    size_t len = (size_t)(end - start);
    if (len == 1 && start[0] == '.') return true;
    if (len == 2 && start[0] == '.' && start[1] == '.') {
      if (segs.empty()) return false;
      segs.pop_back();
      return true;
    }
    if (len) segs.emplace_back(start, len);
    return true;
  };
  bool trailing = false;  // the last character is a separator (never a trail byte 0x5C)
  while (*p) {
    if (*p == '\\' || *p == '/') {
      if (!endSegment(p)) return false;
      start = ++p;
      trailing = true;
      continue;
    }
    trailing = false;
    p = CharNextA(p);
  }
  if (!endSegment(p)) return false;

  size_t len = std::strlen(g_programFolder);
  if (len + 1 >= (size_t)kPathBufferSize) return false;
  std::memcpy(out, g_programFolder, len);
  out[len++] = '\\';
  for (size_t i = 0; i < segs.size(); ++i) {
    size_t need = segs[i].second + ((i + 1 < segs.size() || trailing) ? 1 : 0);
    if (len + need >= (size_t)kPathBufferSize) return false;
    std::memcpy(out + len, segs[i].first, segs[i].second);
    len += segs[i].second;
    if (i + 1 < segs.size() || trailing) out[len++] = '\\';
  }
  out[len] = 0;
  return true;
}

// True when the last component of the path carries an extension: a '.' that no later space
// or backslash follows.
bool HasExtension(const char* path) {
  const char* dot = nullptr;
  for (const char* p = path; *p; p = CharNextA(p)) {
    if (*p == '.') dot = p;
    else if (*p == ' ' || *p == '\\') dot = nullptr;
  }
  return dot != nullptr;
}

// True when the last character of the path is a backslash (a folder); the trail byte of a
// double-byte character that happens to be 0x5C is not one.
bool EndsWithSeparator(const char* path) {
  const char* last = nullptr;
  for (const char* p = path; *p; p = CharNextA(p)) last = p;
  return last && *last == '\\';
}
}  // namespace

const char* GetProgramFolder() {
  FillProgramFolder();
  return g_programFolder;
}

void ResetProgramFolder() {
  FileLock lock;
  g_programFolder[0] = 0;
}

void FormatKindPath(char* out, int kind, va_list args) {
  out[0] = 0;
  if (kind < 0 || kind >= kPathKindCount) return;
  char name[kPathBufferSize];
  // Bounded: a name longer than the buffer is cut, then refused below if it does not fit.
  int n = std::vsnprintf(name, sizeof name, PathKindTable[kind].pattern, args);
  if (n < 0 || n >= (int)sizeof name) return;

  if (name[0] && IsAbsoluteName(name)) {
    std::memcpy(out, name, (size_t)n + 1);
  } else {
    FillProgramFolder();
    if (!JoinResolved(out, name)) {
      out[0] = 0;
      return;
    }
  }

  const char* ext = PathKindTable[kind].extension;
  size_t len = std::strlen(out);
  if (!ext || len == 0) return;
  if (EndsWithSeparator(out)) return;
  if (len <= 2 && out[len - 1] == ':') return;
  if (HasExtension(out)) return;
  size_t extLen = std::strlen(ext);
  if (len + extLen >= (size_t)kPathBufferSize) {
    out[0] = 0;
    return;
  }
  std::memcpy(out + len, ext, extLen + 1);
}

const char* MakePath(int kind, ...) {
  FileLock lock;
  char* out = g_ring[g_ringIndex];
  g_ringIndex = (g_ringIndex + 1) % kPathRingSize;
  va_list args;
  va_start(args, kind);
  va_list again;
  va_copy(again, args);
  FormatKindPath(out, kind, args);
  if (kind == PATH_BMP && !FileExists(out)) {
    out = g_ring[g_ringIndex];
    g_ringIndex = (g_ringIndex + 1) % kPathRingSize;
    FormatKindPath(out, PATH_JPEG, again);
  }
  va_end(again);
  va_end(args);
  return out;
}

char* MakePathInto(char* out, int kind, ...) {
  if (!out) return nullptr;
  va_list args;
  va_start(args, kind);
  FormatKindPath(out, kind, args);
  va_end(args);
  return out;
}
