// The flat colours of the demo's battle HUD pictures "btltex00" to "btltex08" (tools/btltex):
// every cell the HUD cuts from them is filled with one opaque colour made from its texture and
// its rectangle, so that a test that knows which cell a drawable shows knows the colour to look
// for. The rest of each picture is transparent.
#pragma once
#include <cstdint>
#include <initializer_list>

// Picture sizes, btltex00 to btltex08.
struct BtlTexSize {
  int width, height;
};
inline constexpr BtlTexSize kBtlTexSizes[9] = {{256, 256}, {256, 256}, {128, 128}, {128, 64}, {256, 256},
                                               {128, 128}, {512, 512}, {64, 32},   {256, 256}};

// 0xFFRRGGBB of the cell (left, top, right, bottom) of btltex<texture>.
inline uint32_t BtlTexCellColour(int texture, int left, int top, int right, int bottom) {
  uint32_t h = 2166136261u;
  for (int v : {texture, left, top, right, bottom}) {
    h ^= (uint32_t)v;
    h *= 16777619u;
    h ^= h >> 15;
  }
  return 0xFF000000u | (h & 0xFFFFFFu);
}
