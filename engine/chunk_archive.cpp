/*
 * Writes and reads the chunk archive. CHUNK_ARCHIVE keeps its entries in a deque with the entry
 * most recently added or found at the front. Serialize shuffles that deque in place, then writes
 * the entries after a header whose size word is filled in last. CHUNK_READER copies nothing: it
 * builds an index of pointers into the caller's buffer, sorted by id, so the buffer must outlive
 * the reader and Find can be a binary search.
 */
#include "engine/chunk_archive.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/log.h"
#include "engine/random.h"

namespace {

// Bytes are assembled little-endian whatever the host's byte order.
uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  WriteU32(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------

void CHUNK_ARCHIVE::Add(uint32_t id, const void* data, uint32_t size) {
  // Removing first keeps at most one entry per id.
  Remove(id);
  Entry e;
  e.id = id;
  // A null pointer or a zero size leaves the bytes empty.
  if (data && size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    e.bytes.assign(p, p + size);
  }
  entries_.push_front(std::move(e));
}

void CHUNK_ARCHIVE::Remove(uint32_t id) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                 entries_.end());
}

const CHUNK_ARCHIVE::Entry* CHUNK_ARCHIVE::Find(uint32_t id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->id == id) {
      // The found entry moves to the front, and the returned pointer points into the deque, so a
      // later Add, Remove or Find may invalidate it.
      if (it != entries_.begin()) {
        Entry e = std::move(*it);
        entries_.erase(it);
        entries_.push_front(std::move(e));
      }
      return &entries_.front();
    }
  }
  return nullptr;
}

bool CHUNK_ARCHIVE::Serialize(std::vector<uint8_t>& out) {
  // The sum is kept in 64 bits so an oversized archive is caught before anything is written.
  uint64_t total = kChunkArchiveHeaderSize;
  for (const Entry& e : entries_) total += 8u + e.bytes.size();
  // Returning here leaves both out and the entry order untouched.
  if (total > 0xFFFFFFFFu) return false;

  const size_t start = out.size();
  // The standard random shuffle: position i trades places with a random one of [0, i].
  for (size_t i = 1; i < entries_.size(); ++i) {
    const int32_t n = (int32_t)(i + 1);
    // The modulo keeps j within [0, i] whatever RandomIndex returns.
    const size_t j = (size_t)RandomIndex(n) % (i + 1);
    if (j != i) std::swap(entries_[i], entries_[j]);
  }
  const int32_t wordRange = 0x7FFFFFFF;
  uint8_t header[kChunkArchiveHeaderSize];
  // The size word is only a placeholder here and is patched after the entries are written.
  WriteU32(header + 0, 0);
  WriteU32(header + 4, (uint32_t)entries_.size());
  WriteU32(header + 8, kChunkArchiveVersion);
  WriteU32(header + 12, (uint32_t)RandomIndex(wordRange));

  out.reserve(start + 0x4000);
  // The header's room is reserved now and is copied in at the end.
  out.resize(start + kChunkArchiveHeaderSize);
  for (const Entry& e : entries_) {
    AppendU32(out, e.Size());
    AppendU32(out, e.id);
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  // The size is counted from start, so bytes already in out are excluded; two entries of 3 and 5
  // bytes give 16 + 11 + 13 = 40.
  WriteU32(header + 0, (uint32_t)(out.size() - start));
  std::memcpy(out.data() + start, header, sizeof header);
  return true;
}

// ---------------------------------------------------------------------------------------

CHUNK_READER::CHUNK_READER(const void* archive, size_t length) { Open(archive, length); }

bool CHUNK_READER::Open(const void* archive, size_t length) {
  // Clearing first means a refused Open leaves IsValid false and Find empty.
  start_ = end_ = nullptr;
  index_.clear();
  if (!archive) {
    WriteLog("CHUNK_READER: no archive.");
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(archive);
  if (length < kChunkArchiveHeaderSize) {
    WriteLog("CHUNK_READER: archive too short (%zu bytes).", length);
    return false;
  }
  const uint32_t total = ReadU32(p);
  const uint32_t count = ReadU32(p + 4);
  const uint32_t version = ReadU32(p + 8);
  if (version != kChunkArchiveVersion) {
    WriteLog("CHUNK_READER: wrong version (%08x).", version);
    return false;
  }
  if (total < kChunkArchiveHeaderSize) {
    WriteLog("CHUNK_READER: bad total size (%u).", total);
    return false;
  }
  size_t size = total;
  if (size > length) {
    WriteLog("CHUNK_READER: total size %u beyond the buffer (%zu bytes); reading what is there.", total, length);
    size = length;
  }

  size_t offset = kChunkArchiveHeaderSize;
  // Room limits the reservation when a corrupt count is huge; size is at least 16 here, so the
  // subtraction cannot underflow.
  const size_t room = (size - offset) / 8;
  index_.reserve(count < room ? count : room);
  for (uint32_t i = 0; i < count; ++i) {
    // Both bounds checks are written as subtractions from what remains, so they cannot overflow.
    if (size - offset < 8) break;
    const uint32_t n = ReadU32(p + offset);
    const uint32_t id = ReadU32(p + offset + 4);
    if (n > size - offset - 8) break;
    index_.push_back(IndexEntry{id, n, p + offset + 8});
    offset += 8 + (size_t)n;
  }
  // The stable sort keeps duplicate ids in archive order, so Find returns the first of them.
  std::stable_sort(index_.begin(), index_.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.id < b.id; });
  start_ = p;
  end_ = p + size;
  return true;
}

const void* CHUNK_READER::Find(uint32_t id, uint32_t* outSize) const {
  auto it = std::lower_bound(index_.begin(), index_.end(), id,
                             [](const IndexEntry& e, uint32_t key) { return e.id < key; });
  if (it == index_.end() || it->id != id) {
    if (outSize) *outSize = 0;
    return nullptr;
  }
  if (outSize) *outSize = it->size;
  return it->data;
}
