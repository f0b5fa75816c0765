// For the thin stand-ins of services that are not built yet: says once per call site in the log
// that the named service does nothing yet.
#pragma once
#include "engine/log.h"

#define NOT_YET(name)                                    \
  do {                                                   \
    static bool said = false;                            \
    if (!said) WriteLog("%s: not available yet.", name); \
    said = true;                                         \
  } while (0)
