/*
 * Writes log lines to the debugger output and to a log file in the program folder, and holds small
 * timing, size-formatting and random-number helpers. The first write of a run claims the file and
 * empties it; later writes append. The file is opened and closed for each line, under a mutex
 * shared with Log_ResetRun.
 */
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/file.h"
#include "engine/test_hooks.h"
#include "platform/win32/crt.h"
#include "platform/win32/debug.h"
#include "platform/win32/file.h"
#include "platform/win32/path.h"
#include "platform/win32/timer.h"

namespace {
constexpr int kLineBufferSize = 1028;   // text, "\r\n" and NUL
constexpr int kLineTextMax = 1025;      // longer text is cut to this many characters
constexpr const char* kProductWord = "karvo2";

uint32_t g_logEnabled = 1;
uint32_t g_firstWrite = 1;
uint32_t g_randomSeeded = 0;
// False while another running copy of the program holds the log file of this folder: this
// copy then leaves the file alone rather than emptying the other copy's log.
bool g_logOwned = true;
// Keeps a line written by the music thread apart from one of the main thread.
std::mutex g_logMutex;
}  // namespace

void WriteLog(const char* format, ...) {
  if (!g_logEnabled || !format) return;
  char line[kLineBufferSize];
  va_list ap;
  va_start(ap, format);
  // A size of kLineTextMax + 1 keeps at most 1025 characters, leaving room for CRLF and NUL in the
  // 1028-byte buffer.
  int n = std::vsnprintf(line, kLineTextMax + 1, format, ap);
  va_end(ap);
  size_t len = n < 0 ? 0 : (n > kLineTextMax ? (size_t)kLineTextMax : (size_t)n);
  if (n < 0) line[0] = 0;
  line[len] = '\r';
  line[len + 1] = '\n';
  line[len + 2] = 0;

  char logName[64];
  std::snprintf(logName, sizeof logName, "%s.log", kProductWord);
  char gamePath[520];
  MakePathInto(gamePath, PATH_ANY, logName);
  std::string linuxPath;
  // The game path is mapped to the real path that fopen opens. When mapping fails, only the
  // debugger output gets the line.
  bool mapped = gamePath[0] && Win32_MapPath(gamePath, &linuxPath) == 0;

  std::lock_guard<std::mutex> lock(g_logMutex);
  OutputDebugStringA(line);
  // The claim is made only on the first write; its result stands for the rest of the run.
  if (g_firstWrite && mapped) {
    g_logOwned = Win32_ClaimFile(gamePath);
    if (!g_logOwned)
      std::fprintf(stderr, "%s is in use by another running copy of the program: this copy does not write it\n",
                   linuxPath.c_str());
  }
  // "wb" on the first write empties the log.
  FILE* f = mapped && g_logOwned ? std::fopen(linuxPath.c_str(), g_firstWrite ? "wb" : "ab") : nullptr;
  if (f) {
    std::fwrite(line, 1, len + 2, f);
    std::fclose(f);
  }
  // Cleared even when nothing was written, so a later line never empties the file.
  g_firstWrite = 0;
}

void EnableLog(uint32_t on) { g_logEnabled = on; }

long double GetTime() {
  LARGE_INTEGER freq;
  if (!QueryPerformanceFrequency(&freq) || freq.QuadPart == 0)
    return (long double)timeGetTime() * (long double)0.001f;
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return (long double)count.QuadPart / (long double)freq.QuadPart;
}

const char* FormatByteSize(uint64_t count) {
  static const char* const kUnits[] = {"byte", "KB", "MB", "GB", "TB"};
  static char text[48];
  int unit = 0;
  uint64_t fraction = 0;
  // Example: 1536000 becomes 1500 KB, then 1 remainder 476 gives fraction 46, so the text is
  // "1.46MB". Bytes and KB show no fraction.
  while (count >= 1024 && unit + 1 < (int)(sizeof kUnits / sizeof kUnits[0])) {
    fraction = (count % 1024) * 100 / 1024;
    count /= 1024;
    ++unit;
  }
  if (unit > 1)
    std::snprintf(text, sizeof text, "%llu.%02llu%s", (unsigned long long)count,
                  (unsigned long long)fraction, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%llu%s", (unsigned long long)count, kUnits[unit]);
  return text;
}

int32_t Random(int32_t n) {
  if (!g_randomSeeded) {
    crt_srand(timeGetTime());
    g_randomSeeded = 1;
  }
  // Seeds from timeGetTime on first use; n = 0 returns 0 rather than dividing by zero.
  if (n == 0) return 0;
  return crt_rand() % n;
}

void SeedRandom(uint32_t seed) {
  crt_srand(seed);
  g_randomSeeded = 1;
}

void Log_ResetRun() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  // The next write empties the log again and claims it again.
  g_firstWrite = 1;
}
