// Sprite files ("QJA2" ... "QJX5"): the input is read by the sprite file reader as the screen
// sprites read it (without part extras, part indices untested, empty sections anywhere) and as
// the billboards read it (with them), and what was read is checked against the rules the reader
// promises its callers.
#include <cstddef>
#include <cstdint>

#include "sprite/sprite_file.h"
#include "support/fuzz_env.h"

namespace {
void Check(const SpriteFileData& d, size_t size, uint32_t flags) {
  if (!(flags & SPRITE_READ_ANY_PART_INDEX))
    for (const SpritePartRecord& p : d.parts)
      if ((int32_t)p.page >= d.pageCount || p.texture >= d.textures.size()) __builtin_trap();
  for (const SpritePartExtra& e : d.extras)
    if ((int32_t)e.page >= d.pageCount) __builtin_trap();
  for (const SpriteAnimeRecord& a : d.animes) {
    const bool emptyAnywhere = (flags & SPRITE_READ_EMPTY_ANYWHERE) && a.scriptLength == 0;
    if (!emptyAnywhere && (size_t)a.scriptOffset + a.scriptLength > size) __builtin_trap();
    if (a.script.size() != a.scriptLength) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  for (uint32_t flags : {0u, (uint32_t)SPRITE_READ_ANY_PART_INDEX | SPRITE_READ_EMPTY_ANYWHERE,
                         (uint32_t)SPRITE_READ_EXTRAS}) {
    SpriteFileData records;
    if (SpriteFile_Read(data, size, flags, &records)) Check(records, size, flags);
  }
  return 0;
}
