// Movies: the input is opened as a movie file in memory and played through as the movie
// player plays it: its streams found, its first picture decoded, then back to the start and
// every packet decoded, each picture converted for the screen and each sound frame for the
// mixer, none of it written past its buffer.
#include <cstddef>
#include <cstdint>

#include "platform/dshow/dshow.h"
#include "support/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  // The converter must stay inside the room a picture has.
  if (DShow_DecodeMemory(data, size) == E_UNEXPECTED) __builtin_trap();
  return 0;
}
