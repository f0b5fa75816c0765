// Threads and events: waiting with time-outs, exit codes, cooperative stop.
#include "platform/win32/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

// The test and Worker share this. The test owns the stop event. Worker counts each 5 ms wait that
// timed out, and the counter is atomic because both threads read it.
struct Job {
  HANDLE stop;
  std::atomic<int> rounds{0};
};

// Worker keeps waiting on stop with 5 ms time-outs and leaves on any other wait result. It returns
// 42, the exit code the test checks.
DWORD Worker(LPVOID p) {
  auto* job = static_cast<Job*>(p);
  while (WaitForSingleObject(job->stop, 5) == WAIT_TIMEOUT) ++job->rounds;
  return 42;
}

TEST(Win32Thread, AThreadEndsWhenAskedAndReportsItsExitCode) {
  Job job;
  // This event is manual-reset and starts unsignalled, so once it is set it stays set and ends the
  // worker's loop.
  job.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, Worker, &job, 0, &id);
  ASSERT_NE(nullptr, t);
  EXPECT_NE(0u, id);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(t, 30));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(STILL_ACTIVE, code);
  // On a loaded machine the worker may not have had its first round yet: let it.
  for (int i = 0; i < 500 && job.rounds.load() == 0; ++i) WaitForSingleObject(t, 10);
  SetEvent(job.stop);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 1000));
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(42u, code);
  EXPECT_GT(job.rounds.load(), 0);
  EXPECT_TRUE(CloseHandle(t));
  EXPECT_TRUE(CloseHandle(job.stop));
  // A null handle makes the wait fail, and a request with CREATE_SUSPENDED is refused with a null
  // handle.
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
  EXPECT_EQ(nullptr, CreateThread(nullptr, 0, Worker, &job, CREATE_SUSPENDED, nullptr));
}

TEST(Win32Thread, AutoResetEventsReleaseOneWaitEach) {
  // This event is auto-reset and starts signalled, so the first wait consumes the signal and the
  // next one times out.
  HANDLE e = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 10));
  SetEvent(e);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, INFINITE));
  // A manual-reset event stays signalled through any number of waits until ResetEvent clears it.
  HANDLE m = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetEvent(m);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
  ResetEvent(m);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(m, 0));
  CloseHandle(e);
  CloseHandle(m);
}

}  // namespace
