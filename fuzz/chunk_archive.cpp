// The chunk archive of saved game data: the reader indexes the input, every entry is looked up
// by its id and read whole, and entries that hold archives of their own are opened in turn,
// as the party's unit chunks are.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/chunk_archive.h"
#include "support/fuzz_env.h"

namespace {
// Walks an archive: every indexed entry is found again by id and its bytes are all touched,
// so that an entry reaching past the buffer shows. Nested archives down to a fixed depth.
uint32_t Walk(const uint8_t* data, size_t size, int depth) {
  CHUNK_READER reader;
  if (!reader.Open(data, size)) return 0;
  uint32_t sum = 0;
  // Ids to look for: the entries' own ids read at their places in the buffer.
  size_t offset = kChunkArchiveHeaderSize;
  const size_t end = (size_t)(reader.End() - reader.Begin());
  for (size_t i = 0; i < reader.IndexedCount() && end - offset >= 8; ++i) {
    uint32_t n, id;
    std::memcpy(&n, data + offset, 4);
    std::memcpy(&id, data + offset + 4, 4);
    uint32_t found = 0;
    const uint8_t* entry = static_cast<const uint8_t*>(reader.Find(id, &found));
    if (entry)
      for (uint32_t k = 0; k < found; ++k) sum += entry[k];
    if (entry && depth < 3) sum += Walk(entry, found, depth + 1);
    if (n > end - offset - 8) break;
    offset += 8 + (size_t)n;
  }
  return sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  volatile uint32_t sink = Walk(data, size, 0);
  (void)sink;
  return 0;
}
