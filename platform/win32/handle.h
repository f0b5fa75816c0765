// Kernel object handles. Every object that a HANDLE names (open files, find searches, threads,
// events, ...) derives from KernelObject, so that one CloseHandle closes any of them: it runs
// the object's destructor, which releases what the object holds.
#pragma once
#include "platform/win32/types.h"

struct KernelObject {
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;
};

// Closes the object named by the handle. A null or invalid handle fails with
// ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE object);

// The object behind a handle when it is of type T, else null (null and invalid handles too).
template <class T>
T* Win32_HandleObject(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<T*>(static_cast<KernelObject*>(h));
}
