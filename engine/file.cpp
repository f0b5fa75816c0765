/*
 * Loads and saves whole files and tells whether a file exists. LoadFile checks the path, builds a
 * FileLocation and hands it to LoadLocation, which reads a loose file on disk or else finds the
 * entry in the pack set and reads it from its pack file. The buffer belongs to the location until
 * DetachData gives it to the caller. Each failure is logged with a code, and for a not-found code
 * with the real path that was looked for. SaveFile writes through a temporary file. FileExists and
 * GetFileInfo only locate a file and never read it.
 */
#include "engine/file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/file_location.h"
#include "engine/log.h"
#include "engine/pack_file.h"
#include "engine/path_kind.h"
#include "engine/test_hooks.h"
#include "platform/win32/error.h"
#include "platform/win32/file.h"
#include "platform/win32/handle.h"
#include "platform/win32/memory.h"
#include "platform/win32/path.h"

namespace {
// Compares ASCII letters without regard to case. An empty prefix never matches, and a path shorter
// than the prefix stops at its NUL instead of reading past it.
bool StartsWithNoCase(const char* path, const std::string& prefix) {
  if (prefix.empty()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = (unsigned char)path[i], b = (unsigned char)prefix[i];
    if (!a) return false;
    if (a >= 'A' && a <= 'Z') a += 32;
    if (b >= 'A' && b <= 'Z') b += 32;
    if (a != b) return false;
  }
  return true;
}

bool IsFile(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The load and save lines give a path as the game composed it (backslashes after the program
// folder); for a file or folder that was not there, the real path looked for follows, as the
// platform matched each component of it: " (looked for /home/me/game/save/save20.dat)".
std::string LookedFor(const char* path, uint32_t code) {
  // Only the two not-found codes get the real path added; other failures have nothing to add.
  if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return "";
  std::string real;
  // When mapping fails or gives back the same text, nothing is added.
  if (Win32_MapPath(path, &real) != 0 || real == path) return "";
  return " (looked for " + real + ")";
}

// Locates a file without reading it: loose first, then in the packs for a path under the
// program folder.
bool Locate(const char* path, FileLocation* location) {
  // A loose file wins over a pack entry of the same name. Size -1 means the whole file is read.
  if (IsFile(path)) return location->SetLoose(-1, 0);
  std::string prefix = g_FileSystem.Prefix();
  // Pack entries are named relative to the program folder, so a path outside it cannot be in a
  // pack.
  if (!StartsWithNoCase(path, prefix)) return false;
  PackFileSet* set = g_FileSystem.GetPackSet();
  if (!set) return false;
  bool found = set->Find(path + prefix.size(), location);
  // The set taken from GetPackSet is released after each use, here and in LoadLocation.
  set->Release();
  return found;
}

// Reads the whole located file from an open handle into a new buffer held by the location.
bool ReadWhole(FileHandle& file, FileLocation* location, uint32_t limit, uint32_t* code) {
  if (location->kind == FILE_NOWHERE) {
    *code = ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (!file.IsOpen()) {
    *code = ERROR_INVALID_HANDLE;
    return false;
  }
  int64_t fileSize = file.Size();
  if (fileSize < 0) {
    *code = file.LastCode();
    return false;
  }
  // A loose location (size -1) reads the whole file and records its size. A pack entry reads its
  // own size, cut to the file size. limit then caps both: for an entry of 5000 bytes and limit
  // 1024, 1024 bytes are read.
  int64_t toRead = location->size == -1 ? fileSize : std::min(location->size, fileSize);
  if (location->size == -1) location->size = fileSize;
  if (limit && toRead > (int64_t)limit) toRead = limit;
  // The seek is relative to the current position, and a newly opened handle sits at 0, so this
  // goes to base + pack offset.
  if (!file.Seek((int64_t)(location->baseOffset + location->packOffset))) {
    *code = file.LastCode();
    return false;
  }
  // Four spare bytes past the data leave room for the NUL written below, so text files can be read
  // as C strings.
  uint64_t want = (uint64_t)toRead + 4;
  if (want > 0xFFFFFFFFull) want = 0xFFFFFFFFull;
  void* buf = LocalAlloc(LMEM_FIXED, (size_t)want);
  if (!buf) {
    *code = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  int64_t got = file.Read(buf, (uint64_t)toRead);
  if (got != toRead) {
    LocalFree(buf);
    *code = file.LastCode() ? file.LastCode() : kFileCodeShortRead;
    return false;
  }
  static_cast<char*>(buf)[toRead] = 0;
  // On success the location owns the buffer; when it refuses, the buffer is freed here.
  if (!location->AttachData(buf, (uint64_t)toRead)) {
    LocalFree(buf);
    *code = kFileCodeAttachRefused;
    return false;
  }
  return true;
}

// Opens the file and reads the location whole, up to four attempts.
bool OpenAndRead(const char* path, FileLocation* location, uint32_t limit, uint32_t* code) {
  *code = kFileCodeOpenReadStart;
  // Each attempt opens a fresh handle, which its destructor closes at the end of the iteration.
  // After four failures, code holds the last attempt's reason.
  for (int attempt = 0; attempt < 4; ++attempt) {
    FileHandle file;
    try {
      if (file.Open(path, true)) {
        // A location still nowhere is a loose file read whole. A pack location keeps the offsets
        // that Find gave it.
        if (location->kind == FILE_NOWHERE) location->SetLoose(-1, 0);
        if (ReadWhole(file, location, limit, code)) {
          *code = 0;
          return true;
        }
      } else {
        *code = file.LastCode();
      }
    } catch (...) {
      *code = kFileCodeOpenReadFault;
    }
  }
  return false;
}

bool LoadLocation(FileLocation* location, uint32_t limit, uint32_t* code) {
  const char* path = location->path;
  *code = ERROR_PATH_NOT_FOUND;
  // Once the loose file exists, any failure ends the load; the packs are not tried.
  if (Exists(path)) {
    try {
      if (OpenAndRead(path, location, limit, code)) return true;
    } catch (...) {
      *code = kFileCodeLooseFault;
    }
    return false;
  }
  std::string prefix = g_FileSystem.Prefix();
  if (!StartsWithNoCase(path, prefix)) {
    *code = ERROR_PATH_NOT_FOUND;
    return false;
  }
  const char* relative = path + prefix.size();
  // Up to four attempts at the pack. The packs are closed after the second and fourth attempts.
  for (int attempt = 0; attempt < 4; ++attempt) {
    PackFileSet* set = g_FileSystem.GetPackSet();
    if (!set) {
      // Without a pack set on the first attempt the load fails at once; on a later attempt the
      // loop goes on.
      if (attempt == 0) {
        *code = ERROR_PATH_NOT_FOUND;
        return false;
      }
    } else {
      try {
        // Reset clears the previous attempt's location and buffer, because SetInPack refuses a
        // location that is already set.
        location->Reset();
        if (!set->Find(relative, location)) {
          *code = ERROR_FILE_NOT_FOUND;
        } else {
          char packPath[kPathBufferSize];
          // The pack's file path is built from the pack number that Find reported.
          MakePathInto(packPath, PATH_PACK, location->packNumber);
          if (OpenAndRead(packPath, location, limit, code)) {
            set->Release();
            *code = 0;
            return true;
          }
        }
      } catch (...) {
        *code = kFileCodePackFault;
      }
      set->Release();
    }
    if (attempt == 1 || attempt == 3) g_FileSystem.ClosePacks();
  }
  return false;
}
}  // namespace

void* LoadFile(const char* path, uint32_t* outSize, uint32_t limit) {
  uint32_t code = kFileCodeLoadStart;
  const char* shown = path;
  if (!path || !*path) {
    code = ERROR_BAD_PATHNAME;
    shown = "(with out filename)";
  } else if (std::strlen(path) >= kPathBufferSize) {
    code = ERROR_FILENAME_EXCED_RANGE;  // longer than any path the layer can hold
  } else {
    FileLocation location(path);
    if (LoadLocation(&location, limit, &code)) {
      // A load that reports success but leaves the location nowhere is logged as
      // kFileCodeNotLocated.
      if (location.kind != FILE_NOWHERE) {
        uint64_t n = location.dataSize;
        // The size is cut to 32 bits.
        if (outSize) *outSize = (uint32_t)n;
        return location.DetachData();
      }
      code = kFileCodeNotLocated;
    }
  }
  // The size is 0 on every failure; the log shows the code in hex and decimal.
  if (outSize) *outSize = 0;
  WriteLog("load error. code:%08x(%d) %s%s", code, (int)code, shown, LookedFor(path, code).c_str());
  return nullptr;
}

bool SaveFile(const char* path, const void* data, uint32_t size) {
  uint32_t code = kFileCodeSaveStart;
  const char* shown = path;
  if (!path || !*path) {
    code = ERROR_BAD_PATHNAME;
    shown = "(no filename)";
  } else if (!data && size) {
    code = ERROR_INVALID_PARAMETER;
  } else {
    // The bytes go to a temporary file beside the target; only a complete, flushed write
    // replaces the target, so a failed save never destroys the previous file.
    std::string temp = std::string(path) + ".tmp";
    code = kFileCodeWriteStart;
    // CREATE_ALWAYS empties any temporary file left from before. Share mode 0 keeps other opens
    // out while it is written.
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      code = GetLastError();
    } else {
      bool ok = false;
      try {
        DWORD written = 0;
        ok = WriteFile(h, data, size, &written, nullptr) && written == size;
        // The code is taken right after the write, whether or not the write succeeded.
        code = GetLastError();
        if (ok && !FlushFileBuffers(h)) {
          ok = false;
          code = GetLastError();
        }
      } catch (...) {
        code = kFileCodeWriteFault;
        ok = false;
      }
      // The handle is closed before MoveFileExA renames the temporary file over the target.
      CloseHandle(h);
      if (ok && !MoveFileExA(temp.c_str(), path,
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        code = GetLastError();
      }
      if (ok) return true;
      // A failure that reported no system code gets kFileCodeWriteFault, so the log never shows
      // code 0.
      if (code == 0) code = kFileCodeWriteFault;
      // The temporary file is removed; the target is left as it was.
      DeleteFileA(temp.c_str());
    }
  }
  WriteLog("save error. code:%08x(%d) %s%s", code, (int)code, shown, LookedFor(path, code).c_str());
  return false;
}

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  FileLocation location(path);
  return Locate(path, &location);
}

bool GetFileInfo(const char* path, FileInfo* info) {
  FileInfo result{0, 0, 0};
  bool found = false;
  if (path && *path) {
    FileLocation location(path);
    if (Locate(path, &location)) {
      found = true;
      result.found = 1;
      result.inPack = location.kind == FILE_IN_PACK ? 1 : 0;
      // Only a pack entry has a known size, capped at 0xFFFFFFFF. Locate does not measure loose
      // files, so they report 0xFFFFFFFF.
      result.size = location.kind == FILE_IN_PACK
                        ? (location.size > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)location.size)
                        : 0xFFFFFFFFu;
    }
  }
  if (info) *info = result;
  return found;
}

// Under the file lock, clears the pack-set holder and the remembered program folder.
void FileLayer_Reset() {
  FileLock lock;
  g_FileSystem.Reset();
  ResetProgramFolder();
}
