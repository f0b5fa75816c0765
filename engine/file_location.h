// Where one file lies (FileLocation), the read-only file handle of the file layer
// (FileHandle) and the file layer's one lock (FileLock).
#pragma once
#include <cstdint>

// File-layer codes beyond the system error codes.
constexpr uint32_t kFileCodeShortRead = 0x20000002;       // the file ended before the bytes asked for
constexpr uint32_t kFileCodeNotLocated = 0x21000000;      // a load succeeded without locating the file
constexpr uint32_t kFileCodeAttachRefused = 0x21000001;   // the location refused the loaded buffer
constexpr uint32_t kFileCodeOpenReadStart = 0x21000002;   // starting code of open-and-read
constexpr uint32_t kFileCodeOpenReadFault = 0x21000003;   // a fault during an open-and-read attempt
constexpr uint32_t kFileCodePackFault = 0x21000006;       // a fault during a pack attempt
constexpr uint32_t kFileCodeLooseFault = 0x21000007;      // a fault while loading a loose file
constexpr uint32_t kFileCodeWriteStart = 0x21000008;      // starting code of the write
constexpr uint32_t kFileCodeWriteFault = 0x21000009;      // a fault during the write
constexpr uint32_t kFileCodeLoadStart = 0x2100000a;       // starting code of LoadFile
constexpr uint32_t kFileCodeSaveStart = 0x2100000b;       // starting code of SaveFile

enum FILE_LOCATION_KIND : uint32_t {
  FILE_NOWHERE = 0,
  FILE_LOOSE = 1,
  FILE_IN_PACK = 2,
};

// One file: its path, where it lies, and its loaded bytes.
class FileLocation {
 public:
  explicit FileLocation(const char* path);
  ~FileLocation();
  FileLocation(const FileLocation&) = delete;
  FileLocation& operator=(const FileLocation&) = delete;

  bool SetLoose(int64_t size, uint64_t baseOffset);
  bool SetInPack(int64_t size, uint64_t packOffset, int32_t packNumber, uint64_t baseOffset);
  // Frees any held data and takes over the buffer (LocalAlloc'd); refused while nowhere.
  bool AttachData(void* data, uint64_t size);
  // Hands the buffer to the caller and clears data and data size.
  void* DetachData();
  void Reset();

  char path[520];
  uint32_t kind;
  void* data;
  int64_t size;         // bytes to read; -1 until set
  uint64_t dataSize;    // bytes in data
  uint64_t baseOffset;
  int32_t packNumber;   // -1 for a loose file
  uint64_t packOffset;
};

// A read-only file handle with the code of its last operation: 0, a system error code, or
// kFileCodeShortRead for a short read.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens an existing file for shared reading with the sequential-scan hint, or the
  // random-access hint when sequential is false.
  bool Open(const char* path, bool sequential);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  int64_t Size();
  // Moves by a distance from the current position.
  bool Seek(int64_t distance);
  // Reads up to count bytes (at most 0xFFFFFFFF in one read); the count read, or -1.
  int64_t Read(void* buffer, uint64_t count);
  uint32_t LastCode() const { return code_; }

 private:
  void* handle_ = nullptr;
  uint32_t code_ = 0;
};

// The file layer's one lock: a recursive lock that guards the path ring, the program folder,
// the pack-set holder and the pack scan. An object of this class holds it for its lifetime.
// It lives from before the first file operation until after the pack set is gone.
class FileLock {
 public:
  FileLock();
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
};
