// The settings file: the input is the registry text file under XDG_CONFIG_HOME. It is read as
// the program reads its settings at start-up (every value of "main", the voice switches, a
// script value), then "SafetyQuit" is written as every start writes it, which stores the whole
// registry again. What was stored must read back to the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/settings.h"
#include "platform/win32/registry.h"
#include "support/fuzz_env.h"
#include "support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("config/karvo2/registry.txt", data, size);
  static const std::string file = FuzzFolder().Linux("config/karvo2/registry.txt");
  Win32_RegistryForget();

  MainSettings settings;
  ReadMainSettings(&settings);
  char text[64];
  ReadRegistry(kSettingsSubkeyVoice, "Voice001", text, sizeof text);
  ReadRegistryDword(kSettingsSubkeyScript, "ScriptValue");

  if (!WriteRegistryDword(kSettingsSubkeyMain, "SafetyQuit", 1)) return 0;
  const std::string stored = FuzzReadFile(file);
  // Read back as a new run would read it, and stored again: the same text.
  Win32_RegistryForget();
  if (!WriteRegistryDword(kSettingsSubkeyMain, "SafetyQuit", 1)) __builtin_trap();
  if (FuzzReadFile(file) != stored) __builtin_trap();
  if (ReadRegistryDword(kSettingsSubkeyMain, "SafetyQuit") != 1) __builtin_trap();
  return 0;
}
