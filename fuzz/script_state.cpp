// The script machine's state block, as a saved game restores it: the block is checked and the
// machine restored in the game's load mode (only the newest frame, restarted), whose answer the
// check must give, and in the mode that restores every frame and the stack; the saved variables
// are read out as the title screen reads them. The frames name the scripts of the prepared game
// data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_machine.h"
#include "script/script_state.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzInstallGameData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  static const std::string global = FuzzFolder().Game("script\\global.scr");
  ShutdownScript();
  LoadGlobal(global.c_str());
  // The check answers as the game's restore will, from the machine as it stands: first with only
  // the globals loaded, then with the frames that the restore of every frame left running.
  std::vector<uint8_t> again;
  if (CheckData(data, size) != SetData(data, size, 0)) __builtin_trap();
  GetData(&again);
  SetData(data, size, 1);
  again.clear();
  GetData(&again);
  if (CheckData(data, size) != SetData(data, size, 0)) __builtin_trap();
  ResetScript();
  std::vector<uint32_t> words;
  GetDataVariables(&words, data, size);
  return 0;
}
