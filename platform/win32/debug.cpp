/*
 * The variable is read again on each call and must equal exactly "1"; the text is written
 * unchanged, with no newline added.
 */
#include "platform/win32/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  const char* on = std::getenv("KARVO_DEBUG_OUTPUT");
  if (!on || std::strcmp(on, "1") != 0) return;
  std::fputs(text, stderr);
}
