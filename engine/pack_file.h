// Pack files "game%02d.dat" (numbers 00 to 99 in the program folder): a directory tree of
// uncompressed files behind one header block. All numbers are little-endian 32-bit words.
//
//   header (16 bytes)   "PAK0", header block size, directory count D, file count F
//   D directory records {parent (0xFFFFFFFF for the root, record 0), end (one past the
//                        directory's last file record)}
//   F file records      {offset from the start of the pack, size, 8 bytes not read}
//   name list           names of directories 1..D-1, then of files 0..F-1; each a length byte
//                        L and L bytes, or a length byte 0 and a NUL-terminated name; then one
//                        byte 0. The list lies inside the header block.
// Each directory owns the file records from the previous directory's end to its own end - 1,
// sorted by PackNameCompare and unique.
//
// A header block is checked before use: its size is at least 16 and at least what the counts
// need, it lies inside the file, every end field is at most F, and every name lies inside the
// block. A pack that fails a check fails to open with its code; nothing outside the block is
// ever read.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class FileLocation;

// Opening codes of one pack (besides 0, 2, 3, 14, 87 and other system codes).
constexpr uint32_t kPackCodeEmpty = 0x20000001;         // 4 zero bytes: an empty placeholder
constexpr uint32_t kPackCodeShortRead = 0x20000002;     // the file ended before the block
constexpr uint32_t kPackCodeBadMagic = 0x20000003;      // not "PAK0"
constexpr uint32_t kPackCodeBadParent = 0x20000004;     // a parent index not below D
constexpr uint32_t kPackCodeRootHasParent = 0x20000005; // record 0 has a parent
constexpr uint32_t kPackCodeNoParent = 0x20000006;      // another record has no parent
constexpr uint32_t kPackCodeDirName = 0x20000007;       // a directory name not readable
constexpr uint32_t kPackCodeFileName = 0x20000008;      // a file name not readable
constexpr uint32_t kPackCodeEmptyPath = 0x20000009;     // empty pack path

constexpr uint32_t kPackMagic = 0x304B4150;  // "PAK0" read as a little-endian word
constexpr uint32_t kPackNoParent = 0xFFFFFFFFu;
constexpr int kPackMaxNumber = 99;

// Pack names compare as the C runtime's case-insensitive comparison under code page 932.
int PackNameCompare(const char* a, const char* b);

class PackFileSet;

class PackFile {
 public:
  explicit PackFile(PackFileSet* owner = nullptr);
  ~PackFile();
  PackFile(const PackFile&) = delete;
  PackFile& operator=(const PackFile&) = delete;

  bool Open(const char* path, int number, uint32_t* code);
  // Reads a header block already in memory (the same checks); the pack takes a copy.
  bool OpenBlock(const void* block, size_t size, int number, uint32_t* code);
  void Close();
  bool Find(const char* relativePath, FileLocation* location) const;

  int Number() const { return number_; }
  uint32_t DirectoryCount() const { return dirCount_; }
  uint32_t FileCount() const { return fileCount_; }

  // Every file of the pack as (path with backslashes, offset, size), directories in record
  // order (for listings). The files of a directory whose parent chain does not reach the root,
  // or whose path is longer than a game path, are left out.
  struct Entry {
    std::string path;
    uint32_t offset;
    uint32_t size;
  };
  std::vector<Entry> Entries() const;

 private:
  struct Directory {
    uint32_t parent;
    uint32_t end;
    const char* name;
    uint32_t firstFile;
    std::vector<uint32_t> subdirs;
  };
  bool ReadBlock(uint32_t* code);
  uint32_t Word(size_t offset) const;

  [[maybe_unused]] PackFileSet* owner_;
  int number_ = -1;
  std::vector<uint8_t> block_;
  uint32_t dirCount_ = 0;
  uint32_t fileCount_ = 0;
  std::vector<Directory> dirs_;
  std::vector<const char*> fileNames_;
};

// The shared, reference-counted set of opened packs in ascending number.
class PackFileSet {
 public:
  explicit PackFileSet(const char* prefix);
  ~PackFileSet();
  PackFileSet(const PackFileSet&) = delete;
  PackFileSet& operator=(const PackFileSet&) = delete;

  bool Open();
  void Close();
  bool Find(const char* relativePath, FileLocation* location) const;
  int32_t AddRef();
  int32_t Release();

  const std::string& Prefix() const { return prefix_; }
  const std::vector<PackFile*>& Packs() const { return packs_; }

 private:
  std::atomic<int32_t> refs_{0};  // the music thread takes references too
  std::string prefix_;
  std::vector<PackFile*> packs_;
};

// The one holder of the program-folder prefix and the current pack set. Every operation
// takes FileLock.
class FileSystem {
 public:
  FileSystem();
  ~FileSystem();

  // A referenced pointer to the pack set (the caller releases it), or null when no pack
  // opens; then the next request scans again.
  PackFileSet* GetPackSet();
  void ClosePacks();
  bool HasPacks();
  void ListPacks(bool openFirst);
  // The program folder followed by a backslash, filled on first need.
  std::string Prefix();
  // Forgets the prefix and the pack set (tests).
  void Reset();

 private:
  std::string prefix_;
  PackFileSet* set_ = nullptr;
};

extern FileSystem g_FileSystem;
