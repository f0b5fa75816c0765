// Threads and events. A thread runs a start routine on a std::thread; waiting on its handle
// returns when the routine has returned. There is no forced termination: a thread is asked to
// end (a flag or an event it watches) and waited for. Closing a thread handle (CloseHandle)
// while the thread still runs lets it finish on its own.
// Events are manual- or auto-reset, signalled or not; waiting on an auto-reset event resets it.
#pragma once
#include "platform/win32/handle.h"
#include "platform/win32/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

// Starts `start(parameter)` on a new thread. CREATE_SUSPENDED is not offered (fails with
// ERROR_INVALID_PARAMETER). `threadId` may be null.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
// STILL_ACTIVE while the thread runs, else the routine's result.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();

HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits for a thread to end or an event to be signalled, at most `milliseconds`
// (INFINITE: no limit). WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
