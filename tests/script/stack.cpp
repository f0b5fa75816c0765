// The value stack reuses its slots: once a loop has reached its working depth, running it
// again, texts included, allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "script/script_machine.h"
#include "support/scr_fixture.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of this test program. None of them is inlined: gcc would otherwise see
// an inlined delete's free meet a pointer from the out-of-line new and warn of a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ScriptValueStackTest, LoopsDoNotAllocatePerInstruction) {
  ScrFolder dir;
  const std::string path = dir.Write("loop",
                                     ".global s=0 i=0 n=0\n"
                                     "loop:\n  push g:i\n  push g:n\n  op lt\n  jf done\n"
                                     "  push g:i\n  push int 3\n  op mul\n  push float 7.0\n  op rem\n"
                                     "  push g:s\n  op +=\n  pop\n"
                                     "  push text \"a text longer than any short-string buffer\"\n  cmd 1 1\n  pop\n"
                                     "  push g:i\n  op preinc\n  pop\n  jump loop\n"
                                     "done:\n  pop\n  cmd 2 0\n  pop\n  end\n");
  ScrHookLog::Get().command = [](uint32_t group, const SCRIPT_ARGS&, float) { return group != 2; };
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  SetVar(2, 10);
  RunScript(0.0f);  // warm-up: slots and argument table reach their size
  ASSERT_EQ(GetVar(1), 10u);
  // Back to the loop's start with more iterations; the second run must not allocate.
  SetVar(0, 0);
  SetVar(1, 0);
  SetVar(2, 1000);
  ASSERT_NE(Branch(""), SCRIPT_NO_POSITION);
  ScriptMachine().stack.Clear();
  ScrHookLog::Get().events.reserve(4096);
  ScrHookLog::Get().events.clear();
  ScrHookLog::Get().command = [](uint32_t, const SCRIPT_ARGS&, float) { return true; };
  SCRIPT_HOOKS hooks;
  hooks.ExecFunction = [](uint32_t group, const SCRIPT_ARGS&, float) { return group != 2; };
  SetScriptHooks(&hooks);
  const long before = g_allocations.load();
  RunScript(0.0f);
  const long after = g_allocations.load();
  EXPECT_EQ(GetVar(1), 1000u);
  EXPECT_EQ(GetVar(0), 2999u);
  EXPECT_EQ(after - before, 0) << "allocations in 1000 loop iterations";
}

}  // namespace
