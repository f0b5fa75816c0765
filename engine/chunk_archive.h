// The tagged container of saved game data.
//
// Layout (little-endian): a 16-byte header {u32 total size including the header, u32 entry
// count, u32 version 0x100, u32 random word}, then the entries one after another, each
// {u32 data size n, u32 id, n bytes}, without alignment or terminator. Entries are found by
// id; their order carries no meaning (the writer shuffles them), and an entry's bytes may be a
// complete archive of their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

constexpr uint32_t kChunkArchiveVersion = 0x100;
constexpr uint32_t kChunkArchiveHeaderSize = 16;

class CHUNK_ARCHIVE {
 public:
  struct Entry {
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
    uint32_t Size() const { return (uint32_t)bytes.size(); }
    const void* Data() const { return bytes.data(); }
  };

  CHUNK_ARCHIVE() = default;

  // Replaces every entry with this id by a copy of the data, put at the front; a null data
  // pointer stores an empty entry.
  void Add(uint32_t id, const void* data, uint32_t size);
  // Removes every entry with this id.
  void Remove(uint32_t id);
  // The entry with this id (moved to the front), or null.
  const Entry* Find(uint32_t id);
  size_t Count() const { return entries_.size(); }

  // Appends the archive to out, entries in a shuffled order (RandomIndex), header word random.
  // False (out unchanged) only when the archive would exceed 4 GB.
  bool Serialize(std::vector<uint8_t>& out);

 private:
  std::deque<Entry> entries_;
};

class CHUNK_READER {
 public:
  struct IndexEntry {
    uint32_t id;
    uint32_t size;
    const uint8_t* data;
  };

  CHUNK_READER() = default;
  // Indexes the archive in [archive, archive + length); see Open.
  CHUNK_READER(const void* archive, size_t length);
  virtual ~CHUNK_READER() = default;

  // Indexes an archive held in a buffer of `length` bytes; nothing outside it is read. Refused
  // (false, with a log line, nothing indexed) for a null pointer, a buffer shorter than the
  // header, a version other than 0x100 or a total size below the header. A total size beyond
  // the buffer is cut to the buffer (logged); indexing stops at the entry count or at the first
  // entry that does not fit, and the entries before it stay findable.
  bool Open(const void* archive, size_t length);
  bool IsValid() const { return start_ != nullptr; }

  // The data of the entry with this id inside the archive and its size, or null and size 0.
  const void* Find(uint32_t id, uint32_t* outSize) const;

  const uint8_t* Begin() const { return start_; }
  // start + total size (cut to the buffer).
  const uint8_t* End() const { return end_; }
  size_t IndexedCount() const { return index_.size(); }

 private:
  const uint8_t* start_ = nullptr;
  const uint8_t* end_ = nullptr;
  std::vector<IndexEntry> index_;
};
