// Sound files (WAV with the canonical header, MPEG audio by its frame sync): the input is
// "sound\fuzz.wav", decoded as the sound loader decodes it (format and the whole PCM), as the
// music player asks for its data count (header only) and as a stream buffer fills its first
// block (a fixed byte count, zeros behind a shorter file).
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/sound_decode.h"
#include "platform/win32/memory.h"
#include "platform/win32/wave_format.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("sound/fuzz.wav", data, size);
  static const std::string path = FuzzFolder().Game("sound\\fuzz.wav");

  WAVEFORMATEX format;
  void* pcm = nullptr;
  const uint32_t whole = DecodeSoundFile(path.c_str(), &format, &pcm, 0);
  if (pcm) {
    // Every byte handed out is the caller's to read.
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < whole; i += 97) sink = sink + static_cast<const uint8_t*>(pcm)[i];
    if (whole) sink = sink + static_cast<const uint8_t*>(pcm)[whole - 1];
    LocalFree(pcm);
  }
  DecodeSoundFile(path.c_str(), nullptr, nullptr, 0);

  constexpr uint32_t kBlock = 4096;
  pcm = nullptr;
  const uint32_t block = DecodeSoundFile(path.c_str(), &format, &pcm, kBlock);
  if (pcm) {
    if (block != kBlock) __builtin_trap();  // a limit asks for exactly that many bytes
    volatile uint8_t last = static_cast<const uint8_t*>(pcm)[kBlock - 1];
    (void)last;
    LocalFree(pcm);
  }
  return 0;
}
