/*
 * Keeps the program folder and the executable's name behind one mutex, and maps game paths to
 * Linux paths. Win32_SetProgramFolder, Win32_GetProgramFolder and GetModuleFileNameA each take the
 * lock and call FillExecutable before reading either string, so both are filled on first use.
 * Win32_MapPath splits a path with CharNextA, resolves "." and ".." by text alone, then walks the
 * file system one component at a time.
 */
#include "platform/win32/path.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/mbcs.h"

namespace {
std::mutex g_folderMutex;
std::string g_programFolder;  // empty until first asked or set
std::string g_exeName;

// Callers hold g_folderMutex. readlink writes no NUL, so the string is built from its length n.
// For "/opt/g/karvo2" the name is "karvo2" and the folder "/opt/g"; a file directly under root has
// slash 0 and gives the folder "/". A folder already set is kept.
void FillExecutable() {
  if (!g_exeName.empty()) return;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, (size_t)n) : std::string("/karvo2");
  size_t slash = exe.find_last_of('/');
  g_exeName = exe.substr(slash + 1);
  if (g_programFolder.empty()) g_programFolder = slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// Stops at one character so that "/" stays the root.
std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` that equals `name` without regard to ASCII case; empty when none.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  // Of several entries that match without case, the smallest in byte order wins, so the choice
  // does not depend on readdir's order: "DATA" wins over "Data".
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (EqualNoCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

std::string Join(const std::string& dir, const std::string& name) {
  // Avoids a double slash when the folder is the root.
  return dir == "/" ? "/" + name : dir + "/" + name;
}
}  // namespace

void Win32_SetProgramFolder(const char* folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  if (!folder || !*folder) {
    // Emptying both makes FillExecutable run again and restore the executable's folder.
    g_programFolder.clear();
    g_exeName.clear();
    FillExecutable();
    return;
  }
  FillExecutable();
  std::string f = folder;
  if (f[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) f = Join(cwd, f);
  }
  char resolved[PATH_MAX];
  // When realpath fails (say, the folder does not exist), the joined text is kept unresolved.
  if (realpath(f.c_str(), resolved)) f = resolved;
  g_programFolder = StripTrailingSlashes(f);
}

std::string Win32_GetProgramFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  FillExecutable();
  return g_programFolder;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full;
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    FillExecutable();
    full = g_programFolder + "\\" + g_exeName;
  }
  // A name of 20 characters in a buffer of 8 gives 7 characters and a NUL, with 8 returned.
  if (full.size() >= size) {
    std::memcpy(buffer, full.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)full.size();
}

DWORD Win32_MapPath(const char* gamePath, std::string* linuxPath) {
  if (!gamePath || !*gamePath || !linuxPath) return ERROR_PATH_NOT_FOUND;
  const char* p = gamePath;
  if (p[0] == '\\') return ERROR_PATH_NOT_FOUND;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':')
    return ERROR_PATH_NOT_FOUND;

  // Split into components; the Shift-JIS lead bytes never hide a separator because the
  // trail byte of a double-byte character is skipped together with its lead.
  std::vector<std::string> parts;
  std::string cur;
  for (const char* q = p; *q;) {
    if (*q == '\\' || *q == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      ++q;
      continue;
    }
    const char* next = CharNextA(q);
    cur.append(q, next);
    q = next;
  }
  if (!cur.empty()) parts.push_back(cur);

  bool absolute = p[0] == '/';
  std::string root = absolute ? std::string("/") : Win32_GetProgramFolder();
  std::vector<std::string> resolved;
  for (const std::string& c : parts) {
    if (c == ".") continue;
    if (c == "..") {
      // A ".." with nothing left to pop: in "a\..\..\x" the second ".." would climb above the
      // program folder and is refused.
      if (resolved.empty()) {
        if (!absolute) return ERROR_ACCESS_DENIED;
        continue;  // "/.." is "/"
      }
      resolved.pop_back();
      continue;
    }
    resolved.push_back(c);
  }

  std::string out = root;
  // After a component misses, later ones are joined as given, since their folder cannot exist.
  bool matching = true;
  for (const std::string& c : resolved) {
    std::string name;
    Win32_Cp932ToUtf8(c, &name);
    if (matching) {
      std::string exact = Join(out, name);
      if (Exists(exact)) {
        out = exact;
        continue;
      }
      std::string found = FindNoCase(out, name);
      if (!found.empty()) {
        out = Join(out, found);
        continue;
      }
      matching = false;
    }
    out = Join(out, name);
  }
  if (out.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  *linuxPath = std::move(out);
  return 0;
}

LPSTR PathFindFileNameA(LPCSTR path) {
  if (!path) return nullptr;
  LPCSTR name = path;
  for (LPCSTR p = path; *p; p = CharNextA(p)) {
    // A separator followed by NUL starts no name, so "a\b\" yields "b\".
    if ((*p == '\\' || *p == '/' || *p == ':') && p[1]) name = p + 1;
  }
  return const_cast<LPSTR>(name);
}
