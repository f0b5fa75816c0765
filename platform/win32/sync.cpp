/*
 * Backs each CRITICAL_SECTION with a std::recursive_mutex in impl, made by
 * InitializeCriticalSection and freed by DeleteCriticalSection; while impl is null, entering and
 * leaving do nothing and TryEnter answers FALSE.
 */
#include "platform/win32/sync.h"

#include <mutex>

namespace {
std::recursive_mutex* Lock(LPCRITICAL_SECTION cs) {
  return static_cast<std::recursive_mutex*>(cs->impl);
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->impl = new std::recursive_mutex();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete Lock(cs);
  cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->impl) Lock(cs)->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return (cs && cs->impl && Lock(cs)->try_lock()) ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->impl) Lock(cs)->unlock();
}
