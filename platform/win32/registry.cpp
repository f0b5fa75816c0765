#include "platform/win32/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/mbcs.h"

struct HKEY__ {
  std::string path;  // the key path below HKEY_CURRENT_USER, as first spelled
};

namespace {
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::string path;
  std::map<std::string, Value> values;  // by folded name
};

struct FileStamp {
  bool exists = false;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

std::mutex g_mutex;
std::map<std::string, Key> g_keys;  // by folded key path
std::set<HKEY> g_open;
std::string g_loadedFile;
FileStamp g_loadedStamp;
bool g_loaded = false;

// ASCII letters to small letters; the trail byte of a double-byte character is kept.
std::string Fold(const std::string& s) {
  std::string r = s;
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = (unsigned char)r[i];
    if (IsDBCSLeadByte(c) && i + 1 < r.size()) {
      ++i;
      continue;
    }
    if (c >= 'A' && c <= 'Z') r[i] = (char)(c + 32);
  }
  return r;
}

// Joins a key path and a subkey, dropping empty components.
std::string JoinKey(const std::string& base, const char* sub) {
  std::vector<std::string> parts;
  auto split = [&parts](const std::string& s) {
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = (unsigned char)s[i];
      if (IsDBCSLeadByte(c) && i + 1 < s.size()) {
        cur += s[i];
        cur += s[++i];
        continue;
      }
      if (c == '\\') {
        if (!cur.empty()) parts.push_back(cur);
        cur.clear();
      } else {
        cur += (char)c;
      }
    }
    if (!cur.empty()) parts.push_back(cur);
  };
  split(base);
  if (sub) split(sub);
  std::string r;
  for (auto& p : parts) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

std::string RegistryFile() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  return base + "/karvo2/registry.txt";
}

FileStamp StampOf(const std::string& file) {
  FileStamp s;
  struct stat st;
  if (stat(file.c_str(), &st) == 0) {
    s.exists = true;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
  }
  return s;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    case REG_MULTI_SZ: return "multi_sz";
    default: return nullptr;
  }
}

bool ParseType(const std::string& s, DWORD* type) {
  static const DWORD known[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ};
  for (DWORD t : known)
    if (s == TypeName(t)) {
      *type = t;
      return true;
    }
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 10)
    return false;
  *type = (DWORD)std::strtoul(s.c_str(), nullptr, 10);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string QuoteName(const std::string& name) {
  std::string r = "\"";
  for (unsigned char c : name) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += (char)c;
    } else if (c >= 0x20 && c < 0x7f) {
      r += (char)c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      r += buf;
    }
  }
  return r + "\"";
}

// Parses a quoted name at s[*pos]; moves past the closing quote.
bool UnquoteName(const std::string& s, size_t* pos, std::string* name) {
  size_t i = *pos;
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  std::string r;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\') {
      if (i + 1 >= s.size()) return false;
      char e = s[i + 1];
      if (e == 'x') {
        if (i + 3 >= s.size()) return false;
        int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
        if (hi < 0 || lo < 0) return false;
        r += (char)(hi * 16 + lo);
        i += 4;
      } else {
        r += e;
        i += 2;
      }
    } else {
      r += s[i++];
    }
  }
  if (i >= s.size()) return false;
  *pos = i + 1;
  *name = r;
  return true;
}

Key& EnsureKey(const std::string& path) {
  // Every key above a key exists too. The trail byte of a double-byte character may be 0x5C,
  // so separators are found by stepping over whole characters.
  Key* last = nullptr;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size()) {
      unsigned char c = (unsigned char)path[i];
      if (IsDBCSLeadByte(c) && i + 1 < path.size()) {
        ++i;
        continue;
      }
      if (c != '\\') continue;
    }
    std::string prefix = path.substr(0, i);
    Key& k = g_keys[Fold(prefix)];
    if (k.path.empty()) k.path = prefix;
    last = &k;
  }
  return *last;
}

void ParseFile(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Key* cur = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t end = line.rfind(']');
      if (end == std::string::npos || end < 1) {
        cur = nullptr;
        continue;
      }
      std::string path = JoinKey(line.substr(1, end - 1), nullptr);
      cur = path.empty() ? nullptr : &EnsureKey(path);
      continue;
    }
    if (!cur) continue;
    size_t pos = 0;
    std::string name;
    if (!UnquoteName(line, &pos, &name) || pos >= line.size() || line[pos] != '=') continue;
    size_t colon = line.find(':', pos + 1);
    if (colon == std::string::npos) continue;
    DWORD type;
    if (!ParseType(line.substr(pos + 1, colon - pos - 1), &type)) continue;
    std::string data = line.substr(colon + 1);
    Value v;
    v.name = name;
    v.type = type;
    if (type == REG_DWORD && data.size() == 8) {
      bool ok = true;
      uint32_t n = 0;
      for (char c : data) {
        int d = HexDigit(c);
        if (d < 0) ok = false;
        n = n * 16 + (uint32_t)(d < 0 ? 0 : d);
      }
      if (!ok) continue;
      for (int b = 0; b < 4; ++b) v.data.push_back((BYTE)(n >> (8 * b)));
    } else {
      if (data.size() % 2) continue;
      bool ok = true;
      for (size_t i = 0; i < data.size(); i += 2) {
        int hi = HexDigit(data[i]), lo = HexDigit(data[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        v.data.push_back((BYTE)(hi * 16 + lo));
      }
      if (!ok) continue;
    }
    cur->values[Fold(name)] = std::move(v);
  }
}

std::string Serialize() {
  std::string out;
  for (auto& [folded, key] : g_keys) {
    out += "[" + key.path + "]\n";
    for (auto& [fname, v] : key.values) {
      out += QuoteName(v.name) + "=";
      const char* tn = TypeName(v.type);
      if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | ((uint32_t)v.data[3] << 24);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", n);
        out += std::string("dword:") + buf;
      } else {
        out += tn && v.type != REG_DWORD ? std::string(tn) : std::to_string(v.type);
        out += ':';
        for (BYTE b : v.data) {
          char buf[4];
          std::snprintf(buf, sizeof buf, "%02x", b);
          out += buf;
        }
      }
      out += '\n';
    }
  }
  return out;
}

// The temporary file of a write: the settings file's name, ".tmp." and the writer's process
// id, so that two copies of the program writing at once seldom share one.
std::string TempFile(const std::string& file, pid_t pid) { return file + ".tmp." + std::to_string(pid); }

// Whole-file advisory locks on temporary files: a writer holds one on its temporary file from
// the moment it opens it until the file is renamed or removed. They are record locks owned by
// the open file rather than by the process: NFS carries record locks to its server, so a copy
// on another machine sharing the folder sees them (flock() exists there only as an imitation of
// them), and unlike the process-owned kind they are not dropped when some other descriptor of
// the file is closed, and they bind between two descriptors of one process too. Where the file
// system keeps no locks (Unknown), a writer writes without one and a cleaner leaves the file.
enum class LockState { Taken, Held, Unknown };

LockState LockWhole(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? LockState::Held : LockState::Unknown;
  }
  return LockState::Taken;
}

// Whether a path still names the file open as fd. With followLink false a symbolic link at the
// path is itself the file named, so a link to the file does not count.
bool NamesFile(const std::string& path, int fd, bool followLink) {
  struct stat byName, byFd;
  const int named = followLink ? ::stat(path.c_str(), &byName) : ::lstat(path.c_str(), &byName);
  return named == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
         byName.st_ino == byFd.st_ino;
}

// Opens a write's temporary file, empty, with its lock held; -1 with errno on failure. The
// lock is a write lock, which a cleaner's lock cannot share, so no cleaner takes a held file.
// The name of a temporary file is removed or replaced only by the holder of the write lock on
// the file it names (the writer that renames or removes it, or the one cleaner that removes
// it), so once a writer holds the lock on the file its name leads to, that name stays its own.
// The file is created before it can be locked, and in between a cleaner that cannot see this
// process (another process namespace, another machine) may lock and remove it; a copy with the
// same process id there may hold a file of the same name too. So the lock is waited for, then
// the name is checked again, and opened anew until it leads to the file that is locked; only
// then is the file emptied and written. (Creating the file nameless and locking it before it
// gets its name would need O_TMPFILE, which network file systems lack.)
int OpenHeldTempFile(const std::string& tmp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    LockWhole(fd, F_WRLCK, true);  // where locks are not kept, the write goes on without one
    if (NamesFile(tmp, fd, true)) {
      if (::ftruncate(fd, 0) == 0) return fd;
      const int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    ::close(fd);
  }
  errno = EBUSY;
  return -1;
}

void (*g_writeHook)(const char* tempFile) = nullptr;
void (*g_cleanHook)(const char* tempFile, bool held) = nullptr;

// Removes the temporary files that writers killed in the middle of a write left beside the
// settings file. A file is removed only when no writer can still hold it: its write lock can
// be taken at once, which no running writer allows wherever it runs (another process
// namespace, a sandbox, another machine sharing the folder), and its process id does not run
// here either. The lock is a write lock, on a descriptor opened for writing, so that of two
// cleaners that opened the same file only one passes; it stays taken while the name is checked
// and removed. A cleaner that gets the lock only after another removed the file finds the name
// gone or leading to another file (a fresh one of a writer with that process id elsewhere) and
// leaves it; a writer that opened the name meanwhile waits for the lock and then opens a file of
// its own.
void RemoveStaleTempFiles(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const std::string dir = file.substr(0, slash), prefix = file.substr(slash + 1) + ".tmp.";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
        name.size() - prefix.size() > 9 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
      continue;
    }
    const pid_t pid = (pid_t)std::atol(name.c_str() + prefix.size());
    if (pid <= 0 || pid == getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = dir + "/" + name;
    // Neither created nor emptied here; a link is not followed, and a pipe does not block the
    // open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (g_cleanHook) g_cleanHook(path.c_str(), false);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        LockWhole(fd, F_WRLCK, false) == LockState::Taken && NamesFile(path, fd, false)) {
      if (g_cleanHook) g_cleanHook(path.c_str(), true);
      ::unlink(path.c_str());
    }
    ::close(fd);  // drops the lock
  }
  ::closedir(d);
}

// Reads the file when it changed since it was last read (or another file is configured).
void Refresh() {
  std::string file = RegistryFile();
  if (file != g_loadedFile) RemoveStaleTempFiles(file);
  FileStamp stamp = StampOf(file);
  if (g_loaded && file == g_loadedFile && stamp == g_loadedStamp) return;
  g_keys.clear();
  if (stamp.exists) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    ParseFile(ss.str());
  }
  g_loadedFile = file;
  g_loadedStamp = stamp;
  g_loaded = true;
}

bool MakeDirs(const std::string& dir) {
  std::string cur;
  size_t start = 1;
  while (true) {
    size_t slash = dir.find('/', start);
    cur = slash == std::string::npos ? dir : dir.substr(0, slash);
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// Writes the whole registry: temporary file, flush, rename.
LSTATUS Store() {
  std::string file = RegistryFile();
  std::string dir = file.substr(0, file.find_last_of('/'));
  if (!MakeDirs(dir)) {
    g_loaded = false;
    return (LSTATUS)Win32_ErrorFromErrno(errno);
  }
  std::string tmp = TempFile(file, getpid());
  std::string text = Serialize();
  // The file is renamed while its lock is still held, so no cleaner removes it before.
  int fd = OpenHeldTempFile(tmp);
  int err = 0;
  if (fd < 0) {
    err = errno;
  } else {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : ENOSPC;
        break;
      }
      done += (size_t)n;
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (!err && g_writeHook) g_writeHook(tmp.c_str());
    if (!err && ::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
    if (err) ::unlink(tmp.c_str());
    ::close(fd);  // after fsync, any error of the data has been reported
  }
  if (err) {
    g_loaded = false;  // the memory no longer matches the file: read it again next time
    return (LSTATUS)Win32_ErrorFromErrno(err);
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  g_loadedFile = file;
  g_loadedStamp = StampOf(file);
  return ERROR_SUCCESS;
}

// The key path of an open handle; false for a handle that is not open.
bool PathOf(HKEY key, std::string* path) {
  if (key == HKEY_CURRENT_USER) {
    path->clear();
    return true;
  }
  if (!g_open.count(key)) return false;
  *path = key->path;
  return true;
}

Key* FindKey(const std::string& path) {
  auto it = g_keys.find(Fold(path));
  return it == g_keys.end() ? nullptr : &it->second;
}

HKEY NewHandle(const std::string& path) {
  HKEY h = new HKEY__{path};
  g_open.insert(h);
  return h;
}
}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*,
                        HKEY* result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string base;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  Refresh();
  std::string path = JoinKey(base, subKey);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  bool existed = FindKey(path) != nullptr;
  if (!existed) {
    EnsureKey(path);
    LSTATUS st = Store();
    if (st != ERROR_SUCCESS) return st;
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = NewHandle(FindKey(path)->path);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string base;
  if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
  Refresh();
  std::string path = JoinKey(base, subKey);
  Key* k = path.empty() ? nullptr : FindKey(path);
  if (!k) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(k->path);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  if (!g_open.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string path;
  if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
  Refresh();
  Key* k = FindKey(path);
  if (!k) return ERROR_FILE_NOT_FOUND;  // deleted behind the handle
  auto it = k->values.find(Fold(name ? name : ""));
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  DWORD need = (DWORD)v.data.size();
  if (data) {
    if (*size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    if (need) std::memcpy(data, v.data.data(), need);
  }
  if (size) *size = need;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string path;
  if (!PathOf(key, &path) || path.empty()) return ERROR_INVALID_HANDLE;
  Refresh();
  Key& k = EnsureKey(path);
  Value v;
  v.name = name ? name : "";
  v.type = type;
  if (size) v.data.assign(data, data + size);
  auto it = k.values.find(Fold(v.name));
  if (it != k.values.end()) v.name = it->second.name;  // keep the first spelling
  k.values[Fold(v.name)] = std::move(v);
  return Store();
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string path;
  if (!PathOf(key, &path)) return ERROR_INVALID_HANDLE;
  Refresh();
  Key* k = FindKey(path);
  if (!k || !k->values.erase(Fold(name ? name : ""))) return ERROR_FILE_NOT_FOUND;
  return Store();
}

void Win32_RegistryForget() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_keys.clear();
  g_loaded = false;
  g_loadedFile.clear();
}

void Win32_RegistrySetWriteHook(void (*hook)(const char* tempFile)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_writeHook = hook;
}

void Win32_RegistrySetCleanHook(void (*hook)(const char* tempFile, bool held)) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cleanHook = hook;
}
