// Save games: the input is a slot file ("save\save05.dat") and the automatic slot
// ("save\save20.dat"). The slot is read and checked as the File menu's load reads it (frame,
// scramble, script part, party archive); a file that passes is restored into the script
// machine and the party as a load restores it. The automatic slot gives the persistent
// variables, and the File menu's labels are made from both headers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file.h"
#include "rules/party_functions.h"
#include "script/game_data.h"
#include "script/save_game.h"
#include "script/script_machine.h"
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
  FuzzWriteFile("save/save05.dat", data, size);
  FuzzWriteFile("save/save20.dat", data, size);

  SaveHeader loaded;
  if (ReadSaveFile(MakePath(PATH_SAVE, 5), &loaded)) {
    if (loaded.data.empty() || kSaveDataOffset + loaded.data.size() > size) __builtin_trap();
    if (loaded.scramble != 0) ScrambleSaveData(loaded.data, loaded.scramble);
    if (CheckSaveData(loaded.data)) {
      const uint8_t* party = CScript::SetData(loaded.data.data(), loaded.data.size());
      // What the check passed must restore.
      if (!party) __builtin_trap();
      const size_t left = (size_t)(loaded.data.data() + loaded.data.size() - party);
      if (!LoadPlayerData(&party, left)) __builtin_trap();
    }
  } else if (!loaded.data.empty()) {
    __builtin_trap();  // a refused file leaves no data
  }
  LoadSystemVariables();

  SaveGame_ResetForTest();
  for (int slot : {5, kAutoSaveSlot}) {
    const char* label = SaveMenuLabel(slot);
    if (!label || std::strlen(label) >= 256) __builtin_trap();
  }
  ResetScript();
  return 0;
}
