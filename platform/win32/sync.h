// Critical sections: recursive locks, as the kernel's are (the owning thread may enter again;
// it leaves as often as it entered).
#pragma once
#include "platform/win32/types.h"

typedef struct _CRITICAL_SECTION {
  void* impl;  // the lock, made by InitializeCriticalSection
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
