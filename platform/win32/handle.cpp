/*
 * Closes a handle by deleting its KernelObject through the virtual destructor; null and invalid
 * handles fail.
 */
#include "platform/win32/handle.h"

#include "platform/win32/error.h"

BOOL CloseHandle(HANDLE object) {
  if (!object || object == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<KernelObject*>(object);
  return TRUE;
}
