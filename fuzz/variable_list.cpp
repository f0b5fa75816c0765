// The developer's variable list: the input is "script\variable.txt", read as typing "checkvar"
// reads it when the list opens. Every name it gives must be a text of letters and digits that
// ends inside the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/variable_dialog.h"
#include "support/fuzz_env.h"

namespace {
bool Alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNewInput();
  FuzzWriteFile("script/variable.txt", data, size);
  const std::vector<const char*>& names = VariableDialog_ReadNames();
  if (names.size() > size) __builtin_trap();
  for (const char* name : names) {
    const size_t length = std::strlen(name);
    if (length == 0 || length > size) __builtin_trap();
    for (size_t i = 0; i < length; ++i)
      if (!Alnum(name[i])) __builtin_trap();
  }
  VariableDialog_ReleaseNames();
  return 0;
}
