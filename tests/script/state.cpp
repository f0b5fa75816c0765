// The machine's state block: round trips in both restore modes, and malformed blocks (cut,
// corrupted) refused without touching the machine or reading outside the block.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "script/script_machine.h"
#include "script/script_state.h"
#include "support/scr_fixture.h"

namespace {

std::vector<uint8_t> Snapshot() {
  std::vector<uint8_t> b;
  EXPECT_TRUE(GetData(&b));
  return b;
}

class ScriptStateTest : public ::testing::Test {
 protected:
  ScrFolder dir;
  std::string global, outer, inner;

  // A running machine: globals, two frames (the outer one called the inner one), values of
  // every stored form on the stack, and a command asking for a re-run.
  void Build() {
    global = dir.Write("global", ".global 1 2 3 4\n");
    outer = dir.Write("outer", ".local 10 11\n.label o\ncallfile \"inner\" \"\"\nend\n");
    inner = dir.Write("inner",
                      ".local 20 21 22\n.label i\n"
                      "push text \"\"\npush text \"\\x82\\xA0text\"\npush float 1.5\npush g:2\npush l:1\n"
                      "cmd 0 5\nend\n");
    ASSERT_TRUE(LoadGlobal(global.c_str()));
    SetVar(0, 100);
    ScrHookLog::Get().command = [](uint32_t, const SCRIPT_ARGS&, float) {
      RequestRerun();
      return false;
    };
    ASSERT_TRUE(Load(outer.c_str(), "o"));
    RunScript(0.0f);
    ASSERT_EQ(GetScriptDepth(), 2u);
    ASSERT_EQ(ScriptMachine().stack.Size(), 5u);
    SetVar(7, 77);  // a local of the inner frame
  }
};

TEST_F(ScriptStateTest, BlockRoundTripsWithEveryFrameAndValue) {
  Build();
  const std::vector<uint8_t> block = Snapshot();
  uint32_t length;
  std::memcpy(&length, block.data(), 4);
  EXPECT_EQ(length, block.size());
  EXPECT_EQ(std::memcmp(block.data() + 4, "SCRM", 4), 0);

  ResetScript();
  SetVar(0, 5);
  ASSERT_TRUE(SetData(block.data(), block.size(), 1));
  EXPECT_EQ(Snapshot(), block);
  EXPECT_STREQ(ScriptMachine().stack.At(1).GetText(), "\x82\xA0text");
  EXPECT_TRUE(ScriptMachine().rerun);

  // The restored machine goes on where it stood: the command runs again with its arguments.
  std::string args;
  ScrHookLog::Get().command = [&args](uint32_t, const SCRIPT_ARGS& a, float) {
    for (uint32_t i = 0; i < a.count; ++i) args += std::to_string(a[i].operandClass) + " ";
    return false;
  };
  RunScript(0.0f);
  EXPECT_EQ(args, "7 7 9 11 11 ");
}

TEST_F(ScriptStateTest, GameLoadRestartsOnlyTheNewestFrame) {
  Build();
  const std::vector<uint8_t> block = Snapshot();
  ResetScript();
  ScrHookLog::Get().events.clear();
  ASSERT_TRUE(SetData(block.data(), block.size(), 0));
  SCRIPT_MACHINE& m = ScriptMachine();
  ASSERT_EQ(GetScriptDepth(), 1u);
  EXPECT_STREQ(GetScriptFileName(), inner.c_str());
  EXPECT_EQ(ScrTopPosition(), 0u);
  EXPECT_EQ(m.stack.Size(), 0u);
  // Globals, then the inner file's three locals taken from the last saved words.
  EXPECT_EQ(m.variables, (std::vector<uint32_t>{100, 2, 3, 4, 20, 77, 22}));
  EXPECT_EQ(ScrHookLog::Get().events, (std::vector<std::string>{"start inner.scr (null)"}));
}

TEST_F(ScriptStateTest, IdleBlockRestoresVariablesOnly) {
  const std::string global = dir.Write("global", ".global 1 2 3\n");
  ASSERT_TRUE(LoadGlobal(global.c_str()));
  SetVar(1, 50);
  const std::vector<uint8_t> block = Snapshot();
  EXPECT_EQ(block.size(), 4 + 4 + 4 + 12 + 4 + 4 + 4 + 1u);
  SetVar(1, 0);
  ASSERT_TRUE(SetData(block.data(), block.size(), 0));
  EXPECT_EQ(GetVar(1), 50u);
  EXPECT_TRUE(IsScriptIdle());

  std::vector<uint32_t> words;
  ASSERT_TRUE(GetDataVariables(&words, block.data(), block.size()));
  EXPECT_EQ(words, (std::vector<uint32_t>{1, 50, 3}));
}

TEST_F(ScriptStateTest, FramesFromAnotherFolderLoadByTheirBareName) {
  const std::string path = dir.Write("moved", ".local 9\ncmd 1 0\n");
  ScrHookLog::Get().command = [](uint32_t, const SCRIPT_ARGS&, float) { return false; };
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  std::vector<uint8_t> block = Snapshot();
  // Rewrite the stored path to a folder that does not exist.
  const std::string other = "/nowhere/else/MOVED.SCR";
  const size_t at = std::string(block.begin(), block.end()).find(path);
  ASSERT_NE(at, std::string::npos);
  block.erase(block.begin() + at, block.begin() + at + path.size());
  block.insert(block.begin() + at, other.begin(), other.end());
  const uint32_t length = (uint32_t)block.size();
  std::memcpy(block.data(), &length, 4);
  ResetScript();
  ASSERT_TRUE(SetData(block.data(), block.size(), 0));
  EXPECT_EQ(GetScriptDepth(), 1u);
  EXPECT_EQ(GetVar(0), 9u);
}

TEST_F(ScriptStateTest, FailuresAfterTheChecksLeaveTheMachineReset) {
  Build();
  std::vector<uint8_t> block = Snapshot();
  // Fewer saved words than globals plus the loaded frame's locals.
  ResetScript();
  std::vector<uint8_t> few = block;
  const uint32_t v = 5;  // four globals and one local, but the inner file has three locals
  std::memcpy(few.data() + 8, &v, 4);
  few.erase(few.begin() + 12 + 5 * 4, few.begin() + 12 + 9 * 4);
  const uint32_t length = (uint32_t)few.size();
  std::memcpy(few.data(), &length, 4);
  dir.Mark();
  EXPECT_FALSE(SetData(few.data(), few.size(), 0));
  EXPECT_EQ(dir.Log().back(), "scrMain:error: SetData: invalid-local-data.  global+local(7) load(5)");
  EXPECT_TRUE(IsScriptIdle());

  // The frame's file is gone under both names.
  std::remove((dir.Root() + "/script/inner.scr").c_str());
  EXPECT_FALSE(SetData(block.data(), block.size(), 0));
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(ScriptMachine().stack.Size(), 0u);
}

TEST_F(ScriptStateTest, CutBlocksAreRefusedAndChangeNothing) {
  Build();
  const std::vector<uint8_t> block = Snapshot();
  for (size_t n = 0; n < block.size(); ++n) {
    // (a) fewer bytes than the stored length; (b) the stored length itself made shorter.
    std::vector<uint8_t> cut(block.begin(), block.begin() + n);
    dir.Mark();
    EXPECT_FALSE(SetData(cut.data(), cut.size(), 1)) << n;
    EXPECT_FALSE(dir.Log().empty()) << n;
    if (n >= 4) {
      const uint32_t len = (uint32_t)n;
      std::memcpy(cut.data(), &len, 4);
      EXPECT_FALSE(SetData(cut.data(), cut.size(), 0)) << n;
    }
    ASSERT_EQ(Snapshot(), block) << n;
  }
  EXPECT_FALSE(SetData(nullptr, 100, 0));
  ASSERT_EQ(Snapshot(), block);
}

TEST_F(ScriptStateTest, HeaderAndGlobalChecks) {
  Build();
  const std::vector<uint8_t> block = Snapshot();
  struct Row {
    const char* what;
    size_t at;
    uint32_t value;
    const char* line;
  } rows[] = {
      {"stored length below 21", 0, 20, "SetData: invalid-arg size(20)"},
      {"stored length beyond the bytes", 0, 100000, "SetData: invalid-arg size(100000)"},
      {"magic", 4, 0x4D524354, "SetData: invalid-header(4d524354)"},
      {"variable count runs past", 8, 0x40000000, "SetData: invalid-data(0000000C)"},
      {"global count above the saved words", 12 + 9 * 4, 10, "SetData: invalid-global-data.  global(10) load(9)"},
      {"stack count runs past", 12 + 9 * 4 + 4, 0x7FFFFFFF, nullptr},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> b = block;
    std::memcpy(b.data() + r.at, &r.value, 4);
    dir.Mark();
    EXPECT_FALSE(SetData(b.data(), b.size(), 0)) << r.what;
    const std::vector<std::string> log = dir.Log();
    ASSERT_EQ(log.size(), 1u) << r.what;
    if (r.line) {
      EXPECT_EQ(log[0], std::string("scrMain:error: ") + r.line) << r.what;
    }
    ASSERT_EQ(Snapshot(), block) << r.what;
  }
}

TEST_F(ScriptStateTest, ShortBlocksNameTheirStoredLength) {
  Build();
  const std::vector<uint8_t> block = Snapshot();
  const uint32_t full = (uint32_t)block.size();
  struct Row {
    size_t bytes;     // the block cut to this many bytes
    uint32_t stored;  // the length written into it (0: left as saved)
    std::string line;
  } rows[] = {
      {10, 0, "SetData: invalid-arg size(" + std::to_string(full) + ")"},
      {12, 12, "SetData: invalid-arg size(12)"},
      {20, 20, "SetData: invalid-arg size(20)"},
      {20, 0xFFFFFFFFu, "SetData: invalid-arg size(-1)"},
      {3, 0, "SetData: invalid-arg size(3)"},  // no length to read: the bytes given
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> b(block.begin(), block.begin() + r.bytes);
    if (r.stored) std::memcpy(b.data(), &r.stored, 4);
    dir.Mark();
    EXPECT_FALSE(SetData(b.data(), b.size(), 0)) << r.bytes;
    EXPECT_EQ(dir.Log(), (std::vector<std::string>{"scrMain:error: " + r.line})) << r.bytes;
    ASSERT_EQ(Snapshot(), block) << r.bytes;
  }
}

TEST_F(ScriptStateTest, CorruptedBlocksNeverReadOutsideAndFailCleanly) {
  Build();
  const std::vector<uint8_t> block = Snapshot();
  std::mt19937 rng(1234);
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> b = block;
    const int flips = 1 + (int)(rng() % 4);
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] ^= (uint8_t)(1u << (rng() % 8));
    const std::vector<uint8_t> before = Snapshot();
    dir.Mark();
    const bool ok = SetData(b.data(), b.size(), (uint8_t)(i & 1));
    const std::vector<std::string> log = dir.Log();
    // A block that still parses may carry any global count; start the next round afresh.
    auto restore = [&]() {
      ShutdownScript();
      ASSERT_TRUE(LoadGlobal(global.c_str()));
      ASSERT_TRUE(SetData(block.data(), block.size(), 1));
      ASSERT_EQ(Snapshot(), block);
    };
    if (ok) {
      restore();
      continue;
    }
    ASSERT_FALSE(log.empty()) << i;
    const bool structural = log.back().find("SetData: invalid-") != std::string::npos &&
                            log.back().find("invalid-local-data") == std::string::npos;
    if (structural) {
      ASSERT_EQ(Snapshot(), before) << i << ": a malformed block changed the machine";
    } else {
      // A frame file that does not load, or too few saved locals: the machine is reset.
      EXPECT_TRUE(IsScriptIdle()) << i << ": " << log.back();
      restore();
    }
  }
}

}  // namespace
