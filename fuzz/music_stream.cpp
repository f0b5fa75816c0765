// Music streaming past the header: the input is "music\bgm01a.wav" and, the same bytes, its
// loop part "music\bgm01b.wav". Its data count is read from the header as the player reads it,
// then its data is streamed as the streaming thread refills its looping sound, in every loop
// mode: from a point inside the data (where the sound's first block ended), block by block, round
// the file and the loop part several times.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "device/music.h"
#include "device/sound_decode.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("music/bgm01a.wav", data, size);
  FuzzWriteFile("music/bgm01b.wav", data, size);
  static const std::string game = FuzzFolder().Game("music\\bgm01a.wav");
  // Refills come in pieces of the sound's free space, split where the buffer wraps: sizes that
  // do not divide the data.
  static uint8_t block[16384 + 4093];
  for (int mode = 0; mode <= 2; ++mode) {
    MusicStreamFiles files;
    files.loopMode = mode;
    files.dataSize = DecodeSoundFile(game.c_str(), nullptr, nullptr, 0);
    if (!files.dataSize) return 0;
    files.readPos = files.dataSize / 3;
    char path[1024];
    std::snprintf(path, sizeof path, "%s", game.c_str());
    if (!files.Open(path)) __builtin_trap();  // the file is there
    const uint64_t rounds = 3 * ((uint64_t)files.dataSize + files.loopSize) + sizeof block;
    const uint64_t total = std::min<uint64_t>(rounds, 1u << 22);
    for (uint64_t done = 0, n = 0; done < total; ++n) {
      const uint32_t piece = n % 2 ? 4093 : 16384;
      files.Fill(block, piece);
      done += piece;
      if (files.readPos > files.dataSize) __builtin_trap();
    }
  }
  return 0;
}
