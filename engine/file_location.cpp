/*
 * FileLocation records where one file lies and owns its LocalAlloc'd bytes. SetLoose or SetInPack
 * sets a location once, only while it is nowhere, and Reset returns it to nowhere and frees the
 * bytes. FileHandle wraps a read-only system handle and keeps the code of its last operation for
 * the caller. FileLock holds one critical section, created on first use, for as long as the object
 * lives.
 */
#include "engine/file_location.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/error.h"
#include "platform/win32/file.h"
#include "platform/win32/handle.h"
#include "platform/win32/memory.h"
#include "platform/win32/sync.h"

// ---- FileLocation

FileLocation::FileLocation(const char* p) : data(nullptr) {
  path[0] = 0;
  // A longer path is cut to 519 characters; a null one stays empty.
  if (p) std::snprintf(path, sizeof path, "%s", p);
  // data is set to null first because Reset frees any data it finds.
  Reset();
}

FileLocation::~FileLocation() { Reset(); }

bool FileLocation::SetLoose(int64_t s, uint64_t base) {
  // Refused once set, so a location found loose is never overwritten by a pack lookup.
  if (kind != FILE_NOWHERE) return false;
  kind = FILE_LOOSE;
  size = s;
  baseOffset = base;
  packNumber = -1;
  packOffset = 0;
  return true;
}

bool FileLocation::SetInPack(int64_t s, uint64_t offset, int32_t number, uint64_t base) {
  if (kind != FILE_NOWHERE) return false;
  kind = FILE_IN_PACK;
  size = s;
  packOffset = offset;
  packNumber = number;
  baseOffset = base;
  return true;
}

bool FileLocation::AttachData(void* d, uint64_t s) {
  if (kind == FILE_NOWHERE) return false;
  // Frees any buffer held from before.
  if (data) LocalFree(data);
  data = d;
  dataSize = s;
  return true;
}

void* FileLocation::DetachData() {
  void* d = data;
  data = nullptr;
  dataSize = 0;
  return d;
}

void FileLocation::Reset() {
  if (data) LocalFree(data);
  data = nullptr;
  kind = FILE_NOWHERE;
  size = -1;
  dataSize = 0;
  baseOffset = 0;
  packNumber = -1;
  packOffset = 0;
}

// ---- FileHandle

FileHandle::~FileHandle() { Close(); }

bool FileHandle::Open(const char* path, bool sequential) {
  Close();
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         sequential ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    code_ = GetLastError();
    // A failed open always carries a nonzero code.
    if (code_ == 0) code_ = ERROR_GEN_FAILURE;
    return false;
  }
  handle_ = h;
  code_ = 0;
  return true;
}

void FileHandle::Close() {
  // A null handle means closed, so Close can be called again and Open can reuse the object.
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

int64_t FileHandle::Size() {
  if (!handle_) {
    code_ = ERROR_INVALID_HANDLE;
    return -1;
  }
  LARGE_INTEGER s;
  if (!GetFileSizeEx(handle_, &s)) {
    code_ = GetLastError();
    return -1;
  }
  code_ = 0;
  return s.QuadPart;
}

bool FileHandle::Seek(int64_t distance) {
  if (!handle_) {
    code_ = ERROR_INVALID_HANDLE;
    return false;
  }
  LARGE_INTEGER d;
  d.QuadPart = distance;
  if (!SetFilePointerEx(handle_, d, nullptr, FILE_CURRENT)) {
    code_ = GetLastError();
    return false;
  }
  code_ = 0;
  return true;
}

int64_t FileHandle::Read(void* buffer, uint64_t count) {
  if (!handle_) {
    code_ = ERROR_INVALID_HANDLE;
    return -1;
  }
  if (!buffer) {
    code_ = ERROR_INVALID_PARAMETER;
    return -1;
  }
  // One ReadFile takes at most 0xFFFFFFFF bytes; larger counts are cut.
  DWORD want = count > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)count;
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, want, &got, nullptr)) {
    code_ = GetLastError();
    return -1;
  }
  // A short read still returns the count read; only the code marks it.
  code_ = got < want ? kFileCodeShortRead : 0;
  return got;
}

// ---- FileLock

namespace {
// Built on first use (the pack-set holder uses it from its constructor, so the lock is
// destroyed after the holder) and deleted at exit.
struct FileLockSection {
  CRITICAL_SECTION cs;
  FileLockSection() { InitializeCriticalSection(&cs); }
  ~FileLockSection() { DeleteCriticalSection(&cs); }
};

// A function-local static is built on its first call; since C++11 that start-up is safe across
// threads.
CRITICAL_SECTION* Section() {
  static FileLockSection section;
  return &section.cs;
}
}  // namespace

FileLock::FileLock() { EnterCriticalSection(Section()); }
FileLock::~FileLock() { LeaveCriticalSection(Section()); }
