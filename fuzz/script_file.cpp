// Script files: the input is loaded as the program loads its scripts at start-up: as the
// global script (which fixes the globals), then as a script started at its label "top", moved
// to the label "restart" and asked for the labels around a few positions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/script_file.h"
#include "script/script_machine.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("script/fuzz.scr", data, size);
  static const std::string path = FuzzFolder().Game("script\\fuzz.scr");
  ShutdownScript();
  LoadGlobal(path.c_str());
  if (Load(path.c_str(), "top")) {
    Branch("restart");
    const CScriptFrame* top = ScriptMachine().frames.back();
    if (top->file) {
      const uint32_t n = top->file->GetCodeSize();
      for (uint32_t at : {0u, n / 2, n ? n - 1 : 0u, n, top->position}) top->file->GetLabelAt(at);
    }
  }
  ShutdownScript();
  return 0;
}
