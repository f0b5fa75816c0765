/*
 * Implements the shell path functions by splitting a path into a root and its components,
 * resolving "." and "..", and joining the result back with backslashes. SplitPath finds the root
 * (a drive, the network prefix, the program folder or "/") and walks the rest with CharNextA, so a
 * double-byte character stays in one component. PathCombineA and PathRelativePathToA both take
 * this split, resolve and join route, and Store copies the text into the caller's kShellPathSize
 * buffer or fails. The extension functions scan the string directly with CharNextA.
 */
#include "platform/win32/shlwapi.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/mbcs.h"
#include "platform/win32/path.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// p[1] is read only after p[0] proved to be a letter, so an empty string is never read past its
// NUL.
bool IsDrive(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }

// Only ASCII letters fold, so Shift-JIS bytes of 0x80 and above must match exactly.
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

struct Split {
  std::string root;  // kept verbatim
  std::vector<std::string> parts;
  bool trailing = false;
};

// The root of the path (see the header) and its components below the root.
Split SplitPath(const char* p) {
  Split s;
  const char* rest = p;
  // The program folder is tested before "/", so a Linux path inside it takes the folder as its
  // root; the folder must be followed by NUL or a separator, so with folder "/game" the path
  // "/game2/x" falls through to root "/".
  std::string folder = Win32_GetProgramFolder();
  if (IsDrive(p)) {
    s.root.assign(p, 2);
    rest = p + 2;
  } else if (p[0] == '\\' && p[1] == '\\') {
    s.root = "\\\\";
    rest = p + 2;
  } else if (!folder.empty() && folder != "/" && std::strncmp(p, folder.c_str(), folder.size()) == 0 &&
             (p[folder.size()] == 0 || IsSep(p[folder.size()]))) {
    s.root = folder;
    rest = p + folder.size();
  } else if (p[0] == '/') {
    s.root = '/';
    rest = p + 1;
  }
  std::string cur;
  // Only a non-empty component is pushed, so repeated separators add nothing: "a//b" gives the
  // parts a and b.
  for (const char* q = rest; *q;) {
    if (IsSep(*q)) {
      if (!cur.empty()) s.parts.push_back(cur);
      cur.clear();
      ++q;
      continue;
    }
    // CharNextA steps over a whole double-byte character, so a trail byte equal to a backslash is
    // never taken for a separator.
    const char* next = CharNextA(q);
    cur.append(q, next);
    q = next;
  }
  if (!cur.empty()) s.parts.push_back(cur);
  size_t len = std::strlen(p);
  // The flag needs at least one component, so a bare "C:\" or "/" never counts as trailing.
  s.trailing = len > 0 && IsSep(p[len - 1]) && !s.parts.empty();
  return s;
}

// "." and ".." resolved; ".." never climbs above the root (a relative path keeps its leading
// "..").
std::vector<std::string> Resolve(const std::vector<std::string>& parts, bool rooted) {
  std::vector<std::string> out;
  for (const std::string& c : parts) {
    if (c == ".") continue;
    if (c == "..") {
      // ".." removes the last real component; at the top a rooted path drops it, and a relative
      // one keeps it, so "../../a" stays while "C:\..\a" becomes "C:\a".
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(c);
      }
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::string Join(const Split& s, const std::vector<std::string>& parts) {
  std::string out = s.root;
  // "/" and "\\" already end in a separator, while a drive or the program folder needs one: root
  // "C:" with part x gives "C:\x".
  bool needSep = !s.root.empty() && s.root != "/" && s.root != "\\\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (needSep || i > 0) out += '\\';
    out += parts[i];
  }
  if (s.trailing && !parts.empty()) out += '\\';
  // A bare drive gets its backslash, so "C:" with nothing below it becomes "C:\".
  if (parts.empty() && IsDrive(out.c_str()) && out.size() == 2) out += '\\';
  return out;
}

bool Store(LPSTR dest, const std::string& text) {
  // The size counts the NUL, so 519 characters fit and 520 fail.
  if (text.size() + 1 > kShellPathSize) return false;
  std::memcpy(dest, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

LPSTR PathFindExtensionA(LPCSTR path) {
  if (!path) return nullptr;
  const char* ext = nullptr;
  const char* p = path;
  // A separator or a space resets the candidate, so only the last dot of the final segment counts:
  // "a.b\c" has no extension.
  for (; *p; p = CharNextA(p)) {
    if (IsSep(*p) || *p == ' ')
      ext = nullptr;
    else if (*p == '.')
      ext = p;
  }
  return const_cast<LPSTR>(ext ? ext : p);
}

void PathRemoveExtensionA(LPSTR path) {
  if (path) *PathFindExtensionA(path) = 0;
}

BOOL PathRenameExtensionA(LPSTR path, LPCSTR extension) {
  if (!path || !extension) return FALSE;
  char* ext = PathFindExtensionA(path);
  // keep is the length before the old extension; the whole result plus NUL must fit
  // kShellPathSize.
  size_t keep = (size_t)(ext - path), add = std::strlen(extension);
  if (keep + add + 1 > kShellPathSize) return FALSE;
  std::memcpy(ext, extension, add + 1);
  return TRUE;
}

LPSTR PathCombineA(LPSTR dest, LPCSTR directory, LPCSTR file) {
  if (!dest) return nullptr;
  if (!directory && !file) {
    dest[0] = 0;
    return nullptr;
  }
  std::string combined;
  // One leading backslash keeps only the directory's root: "C:\game\data" with "\save" gives
  // "C:\save".
  if (file && file[0] == '\\' && file[1] != '\\') {
    // Joined to the root of the directory.
    Split d = SplitPath(directory ? directory : "");
    combined = d.root + file;
  } else if (file && (IsDrive(file) || (file[0] == '\\' && file[1] == '\\') || file[0] == '/')) {
    combined = file;
  } else if (!file || !*file) {
    combined = directory ? directory : "";
  } else if (!directory || !*directory) {
    combined = file;
  } else {
    combined = directory;
    if (!IsSep(combined.back())) combined += '\\';
    combined += file;
  }
  Split s = SplitPath(combined.c_str());
  // Any root makes the path rooted, so ".." can never climb above it.
  std::string out = Join(s, Resolve(s.parts, !s.root.empty()));
  if (!Store(dest, out)) {
    dest[0] = 0;
    return nullptr;
  }
  return dest;
}

BOOL PathRelativePathToA(LPSTR out, LPCSTR from, DWORD fromAttributes, LPCSTR to, DWORD) {
  if (!out || !from || !to) return FALSE;
  out[0] = 0;
  std::string fromDir = from;
  // 0x10 is the directory attribute; without it the file name is cut off and the folder's trailing
  // separator is kept.
  if (!(fromAttributes & 0x10)) fromDir.assign(from, (size_t)(PathFindFileNameA(from) - from));
  Split f = SplitPath(fromDir.c_str()), t = SplitPath(to);
  // A relative `from`, or one whose root differs from that of `to`, gives FALSE with out left
  // empty.
  if (f.root.empty() || !EqualNoCase(f.root, t.root)) return FALSE;
  std::vector<std::string> fp = Resolve(f.parts, true), tp = Resolve(t.parts, true);
  size_t common = 0;
  while (common < fp.size() && common < tp.size() && EqualNoCase(fp[common], tp[common])) ++common;
  std::string rel;
  // From "C:\a\b" to "C:\a\c\d": one common component, so one ".." and then "\c\d" give "..\c\d";
  // from "C:\a" to "C:\a\x" gives ".\x".
  if (common == fp.size()) {
    rel = ".";
  } else {
    for (size_t i = common; i < fp.size(); ++i) {
      if (i != common) rel += '\\';
      rel += "..";
    }
  }
  for (size_t i = common; i < tp.size(); ++i) rel += "\\" + tp[i];
  // The trailing separator of `to` is kept only when something follows the common part.
  if (t.trailing && tp.size() > common) rel += '\\';
  return Store(out, rel) ? TRUE : FALSE;
}
