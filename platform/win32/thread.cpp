/*
 * Implements threads and events as kernel objects handed out as HANDLEs, both derived from
 * Waitable, so WaitForSingleObject waits on either through Wait. A thread's exit code and done
 * flag live in a ThreadState shared by the handle and the running thread, so the handle may be
 * closed while the thread runs. An event keeps its flag under its own mutex, and an auto-reset
 * event clears that flag when a waiter gets through. Thread ids come from one atomic counter
 * shared by created threads and by threads that first ask GetCurrentThreadId.
 */
#include "platform/win32/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32/error.h"

namespace {

// What a thread and its handle share: the handle may be closed before the thread ends.
struct ThreadState {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  // Stays STILL_ACTIVE until the start routine returns; GetExitCodeThread reads it under the lock.
  DWORD exitCode = STILL_ACTIVE;
};

// A waitable object: one interface for threads and events.
struct Waitable : KernelObject {
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

template <class Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, DWORD ms, Pred pred) {
  // The timed wait returns the predicate's value, so a spurious wake waits on and a timeout gives
  // false.
  if (ms == INFINITE) {
    cv.wait(lk, pred);
    return true;
  }
  return cv.wait_for(lk, std::chrono::milliseconds(ms), pred);
}

struct ThreadObject : Waitable {
  std::shared_ptr<ThreadState> state;
  std::thread thread;
  DWORD id = 0;
  ~ThreadObject() override {
    // The thread keeps its own reference to the state; closing the handle only lets go.
    if (thread.joinable()) {
      // A thread closing its own handle cannot join itself, since std::thread throws on that.
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        std::unique_lock<std::mutex> lk(state->lock);
        bool done = state->done;
        lk.unlock();
        // A finished thread is joined; a running one is detached and keeps its own reference to
        // the state.
        if (done) thread.join(); else thread.detach();
      }
    }
  }
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lk(state->lock);
    if (!WaitFor(state->ended, lk, ms, [&] { return state->done; })) return WAIT_TIMEOUT;
    return WAIT_OBJECT_0;
  }
};

struct EventObject : Waitable {
  std::mutex lock;
  std::condition_variable signalled;
  bool manual = false;
  bool state = false;
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lk(lock);
    if (!WaitFor(signalled, lk, ms, [&] { return state; })) return WAIT_TIMEOUT;
    // The waiter that gets through clears the flag, so one SetEvent releases one waiter of an
    // auto-reset event.
    if (!manual) state = false;
    return WAIT_OBJECT_0;
  }
};

std::atomic<DWORD> g_nextThreadId{1};
// Zero means no id yet; the counter starts at 1, so no thread ever gets 0.
thread_local DWORD t_threadId = 0;

}  // namespace

DWORD GetCurrentThreadId() {
  if (!t_threadId) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    DWORD* threadId) {
  // Suspended creation is not supported and fails with ERROR_INVALID_PARAMETER.
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* object = new ThreadObject;
  object->state = std::make_shared<ThreadState>();
  object->id = g_nextThreadId.fetch_add(1);
  // The thread captures its own copy of the state and the id rather than the object, which closing
  // the handle deletes.
  std::shared_ptr<ThreadState> state = object->state;
  DWORD id = object->id;
  object->thread = std::thread([state, start, parameter, id] {
    // Set before the start routine runs, so GetCurrentThreadId inside the thread answers the id
    // given to the creator.
    t_threadId = id;
    DWORD code = start(parameter);
    // Exit code and done change under the lock before the notify, so a waiter testing the
    // predicate cannot miss the end.
    std::lock_guard<std::mutex> lk(state->lock);
    state->exitCode = code;
    state->done = true;
    state->ended.notify_all();
  });
  if (threadId) *threadId = id;
  return object;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto* object = Win32_HandleObject<ThreadObject>(thread);
  if (!object || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(object->state->lock);
  *exitCode = object->state->exitCode;
  return TRUE;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto* object = new EventObject;
  object->manual = manualReset != 0;
  object->state = initialState != 0;
  return object;
}

BOOL SetEvent(HANDLE event) {
  auto* object = Win32_HandleObject<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(object->lock);
  object->state = true;
  // A manual-reset event wakes every waiter; an auto-reset one wakes a single waiter, which clears
  // the flag in Wait.
  if (object->manual) object->signalled.notify_all(); else object->signalled.notify_one();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto* object = Win32_HandleObject<EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(object->lock);
  // No notify is needed: a cleared flag lets no waiter through.
  object->state = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto* waitable = Win32_HandleObject<Waitable>(object);
  if (!waitable) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return waitable->Wait(milliseconds);
}
