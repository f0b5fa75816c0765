// Movies, the open and first-frame path: the input is opened as a movie file in memory, its
// streams found and its first picture decoded, as the movie player does before it plays.
#include <cstddef>
#include <cstdint>

#include "platform/dshow/dshow.h"
#include "support/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  DShow_ProbeMemory(data, size);
  return 0;
}
