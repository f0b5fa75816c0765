/*
 * Implements the kernel file functions on Linux descriptors and directory reads. Each call maps
 * the game path with Win32_MapPath, acts with POSIX calls and stores the outcome in the thread's
 * last error. Open files and finds are KernelObject subclasses handed out as HANDLEs and recovered
 * with Win32_HandleObject. A null result there fails the call with ERROR_INVALID_HANDLE.
 * FindFirstFileA reads the whole folder at once into a sorted list that FindNextFileA walks and
 * FindClose releases through CloseHandle. Win32_ClaimFile keeps a process-wide table of locked
 * descriptors that stay open until exit.
 */
#include "platform/win32/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/handle.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/path.h"
#include "platform/win32/timer.h"

namespace {
// The descriptor is closed when the object is destroyed; -1 marks that there is none to close.
struct FileObject : KernelObject {
  int fd = -1;
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
};

// The complete match list of one FindFirstFileA call; `next` is the index FindNextFileA hands out
// next.
struct FindObject : KernelObject {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

// The last error for a failed call on a missing path: a missing folder on the way gives
// ERROR_PATH_NOT_FOUND, a missing last component ERROR_FILE_NOT_FOUND.
DWORD ErrorForPath(int err, const std::string& linuxPath) {
  // For ENOENT the parent folder decides. Given "/a/b/c.txt", a missing "/a/b" gives
  // ERROR_PATH_NOT_FOUND and an existing one ERROR_FILE_NOT_FOUND. For "/x" the slash is at 0, so
  // the parent is "/" rather than an empty string. A path without any slash falls through to the
  // plain errno mapping.
  if (err == ENOENT) {
    size_t slash = linuxPath.find_last_of('/');
    std::string parent = slash == 0 ? std::string("/") : linuxPath.substr(0, slash);
    struct stat st;
    if (slash != std::string::npos && (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
      return ERROR_PATH_NOT_FOUND;
  }
  return Win32_ErrorFromErrno(err);
}

// On a mapping failure the mapping's own code becomes the last error, so callers only return their
// failure value.
bool Map(LPCSTR name, std::string* out) {
  DWORD err = Win32_MapPath(name, out);
  if (err) {
    SetLastError(err);
    return false;
  }
  return true;
}

FileObject* FileOf(HANDLE h) {
  FileObject* f = Win32_HandleObject<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Only the directory bit and the read-only bit (no owner write permission) are reported. A file
// with neither gets FILE_ATTRIBUTE_NORMAL, so the result is never 0.
DWORD AttributesOf(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Zeroing first leaves the reserved fields and cAlternateFileName empty. A folder reports size 0.
// A 5 GiB file (0x140000000) splits into high 1 and low 0x40000000. snprintf cuts a name longer
// than MAX_PATH-1 bytes.
void FillFindData(const std::string& name, const struct stat& st, WIN32_FIND_DATAA* d) {
  std::memset(d, 0, sizeof *d);
  d->dwFileAttributes = AttributesOf(st);
  d->ftCreationTime = Win32_FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  d->ftLastAccessTime = Win32_FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  d->ftLastWriteTime = Win32_FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : (uint64_t)st.st_size;
  d->nFileSizeHigh = (DWORD)(size >> 32);
  d->nFileSizeLow = (DWORD)(size & 0xffffffffu);
  std::snprintf(d->cFileName, sizeof d->cFileName, "%s", name.c_str());
}
}  // namespace

// Access 0 opens read-only. Share mode, security and template handle are ignored.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, void*, DWORD disposition, DWORD flags,
                   HANDLE) {
  std::string path;
  if (!Map(name, &path)) return INVALID_HANDLE_VALUE;
  int oflags = O_CLOEXEC;
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  oflags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // The stat before opening records whether the file existed, for the ERROR_ALREADY_EXISTS report.
  // It also refuses folders, which a read-only open would accept.
  struct stat before;
  bool existed = stat(path.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd;
  // An open interrupted by a signal is retried instead of failing with EINTR.
  do {
    fd = ::open(path.c_str(), oflags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetLastError(ErrorForPath(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  // The advice is only a hint; its result is ignored.
  if (flags & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (flags & FILE_FLAG_RANDOM_ACCESS) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  FileObject* f = new FileObject();
  f->fd = fd;
  // Even a successful open sets the last error. It is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or
  // OPEN_ALWAYS found an existing file, otherwise ERROR_SUCCESS.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return f;
}

// Short reads from read(2) are joined until `count` bytes arrive or the file ends. A null buffer
// with count 0 reads nothing and succeeds.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, void*) {
  if (read) *read = 0;
  FileObject* f = FileOf(file);
  if (!f) return FALSE;
  if (!buffer && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t done = 0;
  char* dst = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(f->fd, dst + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // On an error the bytes already read are still reported through `read`.
      if (read) *read = (DWORD)done;
      SetLastError(Win32_ErrorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) break;
    done += (size_t)n;
  }
  if (read) *read = (DWORD)done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The write loop joins partial writes. A write of 0 bytes is taken as a full disk so the loop
// cannot spin forever.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, void*) {
  if (written) *written = 0;
  FileObject* f = FileOf(file);
  if (!f) return FALSE;
  if (!buffer && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t done = 0;
  const char* src = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(f->fd, src + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = (DWORD)done;
      SetLastError(Win32_ErrorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) {
      if (written) *written = (DWORD)done;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    done += (size_t)n;
  }
  if (written) *written = (DWORD)done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = FileOf(file);
  if (!f) return FALSE;
  if (::fsync(f->fd) != 0) {
    SetLastError(Win32_ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  FileObject* f = FileOf(file);
  if (!f) return FALSE;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(Win32_ErrorFromErrno(errno));
    return FALSE;
  }
  size->QuadPart = st.st_size;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// A size whose low half is 0xFFFFFFFF equals INVALID_FILE_SIZE. Only the last error (ERROR_SUCCESS
// from GetFileSizeEx) tells that size apart from a failure.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(file, &s)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = (DWORD)((uint64_t)s.QuadPart >> 32);
  return (DWORD)((uint64_t)s.QuadPart & 0xffffffffu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD method) {
  FileObject* f = FileOf(file);
  if (!f) return FALSE;
  // Any method other than the three constants maps to -1 and is refused with
  // ERROR_INVALID_PARAMETER.
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR
             : method == FILE_END   ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t pos = lseek(f->fd, (off_t)distance.QuadPart, whence);
  if (pos < 0) {
    // whence is already valid here, so EINVAL from lseek means the resulting offset would be
    // negative.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32_ErrorFromErrno(errno));
    return FALSE;
  }
  if (newPosition) newPosition->QuadPart = pos;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  LARGE_INTEGER d, pos;
  // With distanceHigh the two halves form one 64-bit offset: high -1 and low 0xFFFFFFF0 give -16.
  // Without it, `distance` is sign-extended, so -16 alone also moves back 16 bytes.
  d.QuadPart = distanceHigh ? (LONGLONG)(((uint64_t)(uint32_t)*distanceHigh << 32) |
                                         (uint32_t)distance)
                            : (LONGLONG)distance;
  if (!SetFilePointerEx(file, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  // The new position comes back split as well: high half through distanceHigh, low half as the
  // result.
  if (distanceHigh) *distanceHigh = (LONG)((uint64_t)pos.QuadPart >> 32);
  return (DWORD)((uint64_t)pos.QuadPart & 0xffffffffu);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  FileObject* f = FileOf(file);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(Win32_ErrorFromErrno(errno));
    return FALSE;
  }
  // The creation time is filled from st_ctim, the inode's status-change time.
  if (creation) *creation = Win32_FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  if (lastAccess) *lastAccess = Win32_FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (lastWrite) *lastWrite = Win32_FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  std::string path;
  if (!Map(name, &path)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

BOOL DeleteFileA(LPCSTR name) {
  std::string path;
  if (!Map(name, &path)) return FALSE;
  struct stat st;
  // A folder is refused up front with ERROR_ACCESS_DENIED instead of being handed to unlink.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string src, dst;
  if (!Map(from, &src) || !Map(to, &dst)) return FALSE;
  struct stat st;
  // lstat is used so that even a dangling symbolic link at the target counts as existing.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(dst.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    // The error is judged against the source path, so a missing source folder reads as
    // ERROR_PATH_NOT_FOUND.
    SetLastError(ErrorForPath(errno, src));
    return FALSE;
  }
  if (flags & MOVEFILE_WRITE_THROUGH) {
    // Make the new directory entry durable too.
    size_t slash = dst.find_last_of('/');
    std::string dir = slash == 0 ? std::string("/") : dst.substr(0, slash);
    // Failing to open or sync the folder is ignored; the rename has already succeeded.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, void*) {
  std::string path;
  if (!Map(name, &path)) return FALSE;
  if (::mkdir(path.c_str(), 0755) != 0) {
    // An existing entry reports ERROR_ALREADY_EXISTS rather than the ERROR_FILE_EXISTS that the
    // errno mapping would give.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Split at the last separator, stepping over double-byte characters.
  const char* lastSep = nullptr;
  // Stepping with CharNextA keeps a Shift-JIS trail byte of 0x5C from being taken as a backslash
  // separator.
  for (const char* q = pattern; *q; q = CharNextA(q))
    if (*q == '\\' || *q == '/') lastSep = q;
  // The folder keeps its trailing separator: "save\\*.dat" gives folder "save\\" and mask "*.dat".
  // A pattern without a separator searches the program folder.
  std::string folder = lastSep ? std::string(pattern, lastSep - pattern + 1) : std::string();
  std::string mask = lastSep ? std::string(lastSep + 1) : std::string(pattern);
  if (folder == "/") folder = "/.";
  std::string dirPath;
  if (folder.empty()) {
    dirPath = Win32_GetProgramFolder();
  } else if (!Map(folder.c_str(), &dirPath)) {
    return INVALID_HANDLE_VALUE;
  }
  DIR* d = opendir(dirPath.c_str());
  if (!d) {
    // A missing folder means the path itself is wrong, so ENOENT becomes ERROR_PATH_NOT_FOUND
    // here.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32_ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::pair<std::string, std::string>> names;  // (shift-jis name, linux name)
  while (dirent* e = readdir(d)) {
    std::string linuxName = e->d_name;
    if (linuxName == "." || linuxName == "..") continue;
    std::string gameName;
    // Names are converted to CP932 before matching so the mask and the name share one encoding.
    // FNM_PERIOD means a leading dot needs a literal dot in the mask, so "*" skips dot files.
    Win32_Utf8ToCp932(linuxName, &gameName);
    if (fnmatch(mask.c_str(), gameName.c_str(), FNM_NOESCAPE | FNM_CASEFOLD | FNM_PERIOD) == 0)
      names.emplace_back(gameName, linuxName);
  }
  closedir(d);
  // The pairs sort by their Shift-JIS name first, giving results in byte order of the game's
  // names.
  std::sort(names.begin(), names.end());
  FindObject* f = new FindObject();
  for (auto& [gameName, linuxName] : names) {
    struct stat st;
    std::string full = dirPath + "/" + linuxName;
    // An entry that vanished or cannot be stat'ed since the folder was read is dropped.
    if (stat(full.c_str(), &st) != 0) continue;
    WIN32_FIND_DATAA fd;
    FillFindData(gameName, st, &fd);
    f->entries.push_back(fd);
  }
  // When nothing survives, the object is freed here, since no handle is returned for it.
  if (f->entries.empty()) {
    delete f;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = f->entries[0];
  f->next = 1;
  SetLastError(ERROR_SUCCESS);
  return f;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  FindObject* f = Win32_HandleObject<FindObject>(find);
  if (!f || !data) {
    SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (f->next >= f->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Only a find handle is accepted, so FindClose never closes a file handle.
  if (!Win32_HandleObject<FindObject>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find);
}

// The mutex guards the table across threads. A path this process already claimed returns true
// without opening it again.
bool Win32_ClaimFile(LPCSTR name) {
  static std::mutex lock;
  static std::map<std::string, int> claims;  // Linux path -> the descriptor holding the lock
  std::string path;
  if (!name || Win32_MapPath(name, &path) != 0) return true;
  std::lock_guard<std::mutex> guard(lock);
  if (claims.count(path)) return true;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting. Only
  // that case answers false; any other flock failure answers true.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  claims[path] = fd;  // kept open: the lock lasts as long as the process
  return true;
}
