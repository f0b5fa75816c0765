// The settings dialog's System page reading the program's own log back: the input is the log
// file "karvo2.log" of the program folder, loaded as the page loads it and searched for the
// processor, system, memory, drive, sound and display lines the page shows. Every field must
// end inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/file.h"
#include "engine/settings.h"
#include "engine/settings_dialog.h"
#include "engine/system_report.h"
#include "platform/win32/memory.h"
#include "support/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  static char name[64];
  if (!name[0]) std::snprintf(name, sizeof name, "%s.log", kProductWord);
  FuzzWriteFile(name, data, size);
  uint32_t length = 0;
  char* text = static_cast<char*>(LoadFile(MakePath(PATH_ANY, name), &length, 0));
  if (!text) return 0;
  if (length != size) __builtin_trap();
  SYSTEM_PAGE_FIELDS f;
  FindSystemPageFields(text, length, kSystemDriveLetter, &f);
  for (const char* field : {f.cpu, f.frequency, f.os, f.memory, f.driveSize, f.driveFree, f.soundName,
                            f.soundVersion, f.displayName, f.displayVersion})
    if (!std::memchr(field, 0, sizeof f.cpu)) __builtin_trap();
  if (f.driveLetter != kSystemDriveLetter) __builtin_trap();
  LocalFree(text);
  return 0;
}
