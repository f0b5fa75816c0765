// Placeholder until the real log lands: lines go to stderr.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>

void WriteLog(const char* format, ...) {
  char line[1028];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  std::fprintf(stderr, "%s\n", line);
}
void EnableLog(uint32_t) {}
long double GetTime() { return 0; }
const char* FormatByteSize(uint64_t) { return ""; }
int32_t Random(int32_t) { return 0; }
