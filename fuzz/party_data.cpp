// The party's save data: the input is the chunk archive that a save file holds after the
// script state, read by the party loader as a game load reads it (over the demo game-data
// tables), then written back as the next save would write it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/party_functions.h"
#include "support/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInstallGameData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  const uint8_t* position = data;
  LoadPlayerData(&position, size);
  if (position < data || position > data + size) __builtin_trap();
  std::vector<uint8_t> saved;
  SavePlayerData(saved);
  ClearPlayerData();
  return 0;
}
