// The script machine: every opcode's main path and error path (log text and where the frame
// resumes), frames across files, locals, re-runs and the variable table's growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_file.h"
#include "script/script_machine.h"
#include "support/scr_fixture.h"

namespace {

using Events = std::vector<std::string>;

// Fixture over the one shared script machine: each test gets its own ScrFolder, and the helpers
// read the hook log's events, the frame depth and the machine's stack size. The machine keeps its
// stack, frames and variable table from call to call, so tests clear the stack or call ResetScript
// between runs that must start alone.
class ScriptMachineTest : public ::testing::Test {
 protected:
  // Writes assembled scripts under its root and gives back their paths; Mark and Log let a test
  // check only the error lines written after a chosen point.
  ScrFolder dir;
  Events& events() { return ScrHookLog::Get().events; }
  uint32_t depth() { return GetScriptDepth(); }
  uint32_t stackSize() { return ScriptMachine().stack.Size(); }
};

// ---------------------------------------------------------------------------------------------
// Error paths: one instruction fails; the log line, the resume position (after the whole
// instruction) and the stack left behind. Files without globals or locals: code base 20.

TEST_F(ScriptMachineTest, FailingInstructionsLogAndResumeAfterTheWholeInstruction) {
  // One failing program per row. position is where the top frame stands after the run, counted
  // from the code base, while the log's bracket holds a file offset. Example: "op add" alone gives
  // position 2, so "push int 1" takes 6 bytes; "push int 1\nop add" then ends at 8, and its log
  // shows 0x1B = 20 + 7, the operator byte.
  struct Row {
    const char* source;
    const char* line;  // the text between "scrMain:error: " and the file name
    uint32_t position;
    uint32_t stack;
  } rows[] = {
      {".byte 0 7", "push(7) [00000015]", 2, 0},
      {"pop", "pop [00000015]", 1, 0},
      {"op add", "ope(1:12) [00000014]", 2, 0},
      {"op cast int", "ope(1:8) [00000014]", 3, 0},
      {"push int 1\nop cast 12", "ope(cast:12) [0000001C]", 9, 0},
      {"push int 1\nop add", "ope(2:12) [0000001B]", 8, 0},
      {"push int 1\npush int 2\nop #25", "ope(Y ?(25) X) [00000021]", 14, 0},
      {"push int 1\npush int 2\nop #39", "ope(Y ?(39) X) [00000021]", 14, 0},
      {"jump #3", "jump(3) [00000015]", 5, 0},
      {"jf #0", "fjump [00000014]", 5, 0},
      {"jt #0", "tjump [00000014]", 5, 0},
      {"push int 0\njf #9", "fjump(9) [0000001B]", 11, 1},
      {"push int 1\njt #9", "tjump(9) [0000001B]", 11, 1},
      {"push int 1\ncase #0", "ejump [0000001A]", 11, 1},
      {"push int 1\npush int 1\ncase #4", "ejump(4) [00000021]", 17, 0},
      {"push int 1\ncmd 5 3", "arg(3) stack(-1) [00000020]", 12, 1},
      {".byte 13", "code(13) [00000014]", 1, 0},
      {".byte 4 0 0", "truncated(4) [00000014]", 3, 0},
  };
  // Every row reuses the file name "err", so the expected log line is built from the path Write
  // returns.
  for (const Row& r : rows) {
    const std::string path = dir.Write("err", std::string(r.source) + "\n");
    // Rows with stack 1 leave a value behind, and the machine's stack outlives ResetScript here,
    // so it is emptied before each load.
    ScriptMachine().stack.Clear();
    ASSERT_TRUE(Load(path.c_str(), nullptr)) << r.source;
    // Marked after Load, so exactly one line must come from RunScript itself.
    dir.Mark();
    RunScript(0.0f);
    const std::vector<std::string> log = dir.Log();
    ASSERT_EQ(log.size(), 1u) << r.source;
    EXPECT_EQ(log[0], std::string("scrMain:error: ") + r.line + " \"" + path + "\"") << r.source;
    EXPECT_EQ(ScrTopPosition(), r.position) << r.source;
    EXPECT_EQ(stackSize(), r.stack) << r.source;
    // Drops the frame, so the next row's Load starts with an empty machine.
    ResetScript();
  }
}

// The jump fails on an empty stack. Later runs must start past its index bytes: cmd 7 runs once,
// nothing extra is pushed, and the frame reaches its end instruction, which the end hook reports
// as 1.
TEST_F(ScriptMachineTest, NextRunResumesBehindTheFailedInstruction) {
  // The failed jump's index bytes (all 0) would read as pushes of kind 0 if decoded.
  const std::string path = dir.Write("resume", "jf #0\ncmd 7 0\npop\nend\n");
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  RunScript(0.0f);
  RunScript(0.0f);
  const std::vector<std::string> log = dir.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("fjump [00000014]"), std::string::npos);
  EXPECT_EQ(events(), (Events{"start resume.scr (null)", "cmd 7", "end resume.scr 1"}));
  EXPECT_TRUE(IsScriptIdle());
}

// Two ways a frame ends with an error and no end hook: running out of code with a value still on
// the stack, and a frame whose position is SCRIPT_NO_POSITION.
TEST_F(ScriptMachineTest, FrameEndsWithStackLeftOrInvalidPosition) {
  const std::string path = dir.Write("fin", "push int 1\n");
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  // 0x1A is 20 + 6, just past "push int 1", where the code runs out.
  EXPECT_EQ(dir.Log(), (Events{"scrMain:error: finish: stack(1) [0000001A] \"" + path + "\""}));
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(events(), (Events{"start fin.scr (null)"})) << "no end hook";

  ASSERT_TRUE(Load(path.c_str(), nullptr));
  // Puts the position straight into the top frame, which no instruction can produce.
  ScriptMachine().frames.back()->position = SCRIPT_NO_POSITION;
  RunScript(0.0f);
  EXPECT_EQ(dir.Log(), (Events{"scrMain:error: invalid-position \"" + path + "\""}));
  EXPECT_TRUE(IsScriptIdle());
}

// ---------------------------------------------------------------------------------------------
// Main paths

TEST_F(ScriptMachineTest, ExpressionsStoreIntoVariables) {
  // Four globals, indices 0 to 3, so the local a lands at index 4 for as long as the frame lives.
  const std::string path = dir.Write("expr",
                                     ".global 0 0 0 0\n"
                                     ".local a=4\n"
                                     "  push l:a\n  push int 3\n  op mul\n  push g:1\n  op =\n  pop\n"  // g1 = a*3
                                     "  push float 2.9\n  push g:2\n  op =\n  op preinc\n  pop\n"      // g2 = 2.9 -> 2 -> 3
                                     "  push text \"abcd\"\n  push g:3\n  op =\n  pop\n"                // g3 = 4
                                     "  end\n");
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  EXPECT_EQ(GetVar(4), 4u) << "the local follows the globals";
  RunScript(0.0f);
  EXPECT_EQ(GetVar(1), 12u);
  EXPECT_EQ(GetVar(2), 3u);
  EXPECT_EQ(GetVar(3), 4u);
  EXPECT_TRUE(IsScriptIdle());
  // When the frame ends its one local is removed, leaving only the four globals.
  EXPECT_EQ(ScriptMachine().variables.size(), 4u) << "the frame's locals left the table";
  EXPECT_EQ(stackSize(), 0u);
}

// A jump that is not taken pops its condition; a taken jump replaces it with a bool whose payload
// is the condition's truth, which the next command then sits on.
TEST_F(ScriptMachineTest, ConditionalJumpsPopOrReplaceTheCondition) {
  struct Row {
    const char* push;
    const char* jump;
    bool jumps;
    uint32_t leftTag;  // the tag on the stack when it jumped
    uint32_t leftPayload;
  } rows[] = {
      {"push int 5", "jf", false, 0, 0},
      {"push int 0", "jf", true, SCRIPT_TAG_BOOL, 0},
      {"push int 5", "jt", true, SCRIPT_TAG_BOOL, 1},
      {"push int 0", "jt", false, 0, 0},
      {"push text \"\"", "jf", false, 0, 0},  // a text counts as true
      {".byte 12 0 0 0 0 0", "jt", true, SCRIPT_TAG_BOOL, 1},  // a command's none counts as true
      {"push float -0.0", "jt", true, SCRIPT_TAG_BOOL, 1},  // bits, not the number
  };
  for (const Row& r : rows) {
    // Taken, the jump skips cmd 1 and lands on cmd 2, so the last event tells which way it went.
    const std::string src = std::string(r.push) + "\n" + r.jump + " there\ncmd 1 0\nthere:\ncmd 2 0\n";
    const std::string path = dir.Write("cond", src);
    ScriptMachine().stack.Clear();
    events().clear();
    ASSERT_TRUE(Load(path.c_str(), nullptr));
    // Run up to the first command after the jump.
    ScrHookLog::Get().command = [](uint32_t, const SCRIPT_ARGS&, float) { return false; };
    RunScript(0.0f);
    // The .byte row is itself a command, and the hook yields on it, so one more run is needed to
    // reach the jump and the command after it.
    if (std::string(r.push).rfind(".byte", 0) == 0) RunScript(0.0f);
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back(), r.jumps ? "cmd 2" : "cmd 1") << r.push << " " << r.jump;
    // The command replaced its (zero) arguments by one none; what the jump left lies below.
    const uint32_t expected = r.jumps ? 2 : 1;
    ASSERT_EQ(stackSize(), expected) << r.push << " " << r.jump;
    if (r.jumps) {
      EXPECT_EQ(ScriptMachine().stack.At(0).tag, r.leftTag);
      EXPECT_EQ(ScriptMachine().stack.At(0).payload, r.leftPayload);
    }
    ResetScript();
    ScrHookLog::Get().command = nullptr;
  }
}

// The switch value 2 meets case 1 (no match), then case 2 (match), which jumps to two.
TEST_F(ScriptMachineTest, CaseJumpKeepsTheSwitchValueUntilAMatch) {
  const std::string path = dir.Write("sw",
                                     "  push int 2\n"
                                     "  push int 1\n  case one\n"
                                     "  cmd 5 0\n  pop\n"
                                     "  push int 2\n  case two\n"
                                     "  cmd 9 0\n"
                                     "one:\n  cmd 1 0\n  end\n"
                                     "two:\n  cmd 2 0\n  end\n");
  // Read inside the hook for cmd 5: its zero arguments are taken and its none not yet pushed, so
  // only the switch value is left.
  uint32_t depthAtFive = 0;
  int32_t valueAtFive = 0;
  // Group 5 returns true and the run goes on; every other command returns false and the run yields
  // there, here at cmd 2.
  ScrHookLog::Get().command = [&](uint32_t group, const SCRIPT_ARGS&, float) {
    if (group != 5) return false;
    depthAtFive = stackSize();
    valueAtFive = ScriptMachine().stack.At(0).GetInt();
    return true;
  };
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_EQ(depthAtFive, 1u) << "a case that does not match leaves the switch value";
  EXPECT_EQ(valueAtFive, 2);
  EXPECT_EQ(events().back(), "cmd 2");
  EXPECT_EQ(stackSize(), 1u) << "the match took both; the command left its none";
  ResetScript();

  // A none operand compares as none, whose byte reads true: the case matches.
  events().clear();
  // cmd 0 leaves a none below 5, so the case compares a none with an int.
  const std::string none = dir.Write("swnone", "cmd 0 0\npush int 5\ncase hit\ncmd 1 0\nend\nhit:\ncmd 2 0\nend\n");
  // With no hook every command goes on, so the whole file runs in one call.
  ScrHookLog::Get().command = nullptr;
  ASSERT_TRUE(Load(none.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_EQ(events(), (Events{"start swnone.scr (null)", "cmd 0", "cmd 2", "end swnone.scr 1"}));
  EXPECT_EQ(stackSize(), 1u) << "the match took both; cmd 2 left its none";
}

// Label lookup ignores case: goto "Second" finds .label second, and Load with "FIRST" finds first.
// The label hook gets the name as written and the position, 23 here.
TEST_F(ScriptMachineTest, GotoLabelAndBranch) {
  const std::string path = dir.Write("lbl",
                                     "  goto \"Second\"\n"
                                     "  cmd 1 0\n  pop\n"
                                     ".label first\n  cmd 2 0\n  pop\n  end\n"
                                     ".label second\n  cmd 3 0\n  pop\n  goto \"missing\"\n  cmd 4 0\n");
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  // The missing label ends the frame like running out of code (empty stack: end hook, 0).
  EXPECT_EQ(events(), (Events{"start lbl.scr (null)", "label Second 23", "cmd 3", "end lbl.scr 0"}));
  EXPECT_TRUE(IsScriptIdle());

  events().clear();
  ASSERT_TRUE(Load(path.c_str(), "FIRST"));
  // first sits at 15, behind goto, cmd and pop; second lies 8 bytes further, past cmd, pop and
  // end.
  const uint32_t at = ScrTopPosition();
  EXPECT_EQ(at, 15u);
  // A label that is not found returns SCRIPT_NO_POSITION and does not move the frame.
  EXPECT_EQ(Branch("nowhere"), SCRIPT_NO_POSITION);
  EXPECT_EQ(ScrTopPosition(), at) << "a missing label leaves the frame where it was";
  EXPECT_EQ(Branch("second"), 23u);
  EXPECT_EQ(ScrTopPosition(), 23u);
  ResetScript();
  EXPECT_EQ(Branch("second"), SCRIPT_NO_POSITION) << "no frame";
}

// cmd 5 2 takes the top two values, 20 and 30, and 10 stays below. The hook yields on group 5 and
// asks for a re-run twice, so the same command runs three times over three calls before its
// arguments are replaced by a none; cmd 6 returns true and the run reaches end.
TEST_F(ScriptMachineTest, NativeCommandsArgumentsAndRerun) {
  const std::string path = dir.Write("cmd", "push int 10\npush int 20\npush int 30\ncmd 5 2\ncmd 6 0\nend\n");
  int runs = 0;
  ScrHookLog::Get().command = [&runs](uint32_t group, const SCRIPT_ARGS& args, float dt) {
    EXPECT_EQ(dt, 0.25f);
    if (group == 5) {
      EXPECT_EQ(args.count, 2u);
      EXPECT_EQ(args[0].GetInt(), 20) << "argument 0 is the deepest";
      EXPECT_EQ(args[1].GetInt(), 30);
      // Re-runs are asked for only on the first two runs; the third lets the command finish.
      if (++runs < 3) RequestRerun();
      return false;
    }
    return true;
  };
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.25f);
  RunScript(0.25f);
  EXPECT_EQ(stackSize(), 3u) << "the arguments stay while the command asks for a re-run";
  EXPECT_TRUE(ScriptMachine().rerun);
  RunScript(0.25f);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(stackSize(), 2u) << "10 and the command's none";
  // At(0) is the deepest entry, so At(1) is the top, the none left by cmd 5.
  EXPECT_EQ(ScriptMachine().stack.At(1).tag, (uint32_t)SCRIPT_TAG_NONE);
  RunScript(0.25f);
  EXPECT_EQ(stackSize(), 3u) << "a command without arguments still leaves a none";
  EXPECT_EQ(events(), (Events{"start cmd.scr (null)", "cmd 5 20 30", "cmd 5 20 30", "cmd 5 20 30", "cmd 6",
                              "end cmd.scr 1"}));
}

// With a false answer the message hook yields, so each run shows one message; the second message's
// bytes reach the hook as written.
TEST_F(ScriptMachineTest, MessagesGoToTheMessageHook) {
  const std::string path = dir.Write("msg", "msg \"Hello\"\nmsg \"\\x82\\xA0\"\nend\n");
  ScrHookLog::Get().messageAnswer = false;
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_EQ(events().back(), "msg Hello") << "a false answer yields";
  RunScript(0.0f);
  EXPECT_EQ(events().back(), "msg \x82\xA0");
}

// end in upper lets lower go on in the same run. tail runs out of code, which ends tail with end
// hook 0 and stops the run, so lower's cmd 2 and end wait for the next call. A called file's label
// arrives as an empty string, shown with nothing after the name, not "(null)".
TEST_F(ScriptMachineTest, EndLetsTheFrameBelowRunButRunningOutStops) {
  const std::string lower = dir.Write("lower", "callfile \"upper\" \"\"\ncmd 1 0\npop\ncallfile \"tail\" \"\"\ncmd 2 0\npop\nend\n");
  dir.Write("upper", "cmd 10 0\npop\nend\n");
  dir.Write("tail", "cmd 20 0\npop\n");
  ASSERT_TRUE(Load(lower.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_EQ(events(), (Events{"start lower.scr (null)", "start upper.scr ", "cmd 10", "end upper.scr 1", "cmd 1",
                              "start tail.scr ", "cmd 20", "end tail.scr 0"}));
  EXPECT_EQ(depth(), 1u) << "running out of code stopped RunScript";
  RunScript(0.0f);
  EXPECT_EQ(events().back(), "end lower.scr 1");
}

// Names are completed from the running file's folder, and ".scr" is always added, so "b.scr" looks
// for b.scr.scr. A name that is not found writes a JumpFile line and the run goes on with the next
// instruction.
TEST_F(ScriptMachineTest, FileNamesAreCompletedFromTheRunningFile) {
  std::filesystem::create_directories(dir.Root() + "/script/sub");
  const std::string main = dir.Write("main",
                                     "callfile \"missing\" \"\"\n"   // not found: goes on
                                     "callfile \"b.scr\" \"\"\n"     // b.scr.scr: not found
                                     "callfile \"sub\\\\c\" \"\"\n"  // script\sub\c.scr
                                     "jumpfile \"b\" \"entry\"\n"    // script\b.scr at "entry"
                                     "cmd 99 0\n");
  dir.Write("b", "cmd 1 0\n.label entry\ncmd 2 0\npop\nend\n");
  {
    // c.scr is assembled and written by hand into script/sub under the root, a place dir.Write
    // does not write to.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(scrasm::Assemble("cmd 3 0\npop\nend\n", &bytes, &error));
    std::ofstream(dir.Root() + "/script/sub/c.scr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }
  ASSERT_TRUE(Load(main.c_str(), nullptr));
  dir.Mark();
  RunScript(0.0f);
  // The running file's folder, with the trailing separator, that the missing names are completed
  // in.
  const std::string folder = main.substr(0, main.size() - std::string("main.scr").size());
  std::string log;
  for (const std::string& line : dir.Log()) log += line + "\n";
  EXPECT_NE(log.find("scrMain:error: JumpFile: out-of-memory \"" + folder + "missing.scr\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("scrMain:error: JumpFile: out-of-memory \"" + folder + "b.scr.scr\"\n"), std::string::npos) << log;
  // jumpfile puts b's frame at "entry" in place of main's, so cmd 99 never runs and cmd 1 in b is
  // skipped.
  EXPECT_EQ(events(), (Events{"start main.scr (null)", "start c.scr ", "cmd 3", "end c.scr 1", "label entry 6",
                              "start b.scr entry", "cmd 2", "end b.scr 1"}));
  EXPECT_TRUE(IsScriptIdle()) << "the jumping frame was released";
}

// Trace with g0 = 0: the outer frame raises n to 8 and g0 to 1, sees 0 == 0 and calls itself. The
// inner frame gets a fresh n at index 2 (7, then 8), sees 1 == 0 false and jumps to done, so the
// first command runs in the inner frame.
TEST_F(ScriptMachineTest, CallingTheRunningFileSharesItWithFreshLocals) {
  const std::string path = dir.Write("self",
                                     ".local n=7\n"
                                     "  push l:n\n  op postinc\n  pop\n"  // n := 8 in this frame
                                     "  push g:0\n  op postinc\n  push int 0\n  op ==\n  jf done\n"
                                     "  callfile \"*\" \"\"\n"
                                     "  cmd 1 0\n  pop\n  end\n"
                                     "done:\n  pop\n  cmd 1 0\n  pop\n  end\n");
  // One global, so the outer frame's local sits at index 1 and the inner frame's at index 2.
  ScriptMachine().variables.assign(1, 0);
  ScriptMachine().globalCount = 1;
  const CScriptFile* files[2] = {};
  std::vector<uint32_t> seen;
  ScrHookLog::Get().command = [&](uint32_t, const SCRIPT_ARGS&, float) {
    SCRIPT_MACHINE& m = ScriptMachine();
    // Only the first command is recorded; later ones just yield.
    if (!seen.empty()) return false;
    files[0] = m.frames.front()->file;
    files[1] = m.frames.back()->file;
    seen = m.variables;
    return false;
  };
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(files[0], files[1]) << "one CScriptFile for both frames";
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 8, 8})) << "each frame its own copy of the locals";
  EXPECT_EQ(ScriptMachine().frames.back()->firstLocal, 2u);
  RunScript(0.0f);
  RunScript(0.0f);
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(ScriptMachine().variables.size(), 1u);
}

// ja's locals 1 2 3 at indices 2 to 4 leave with its frame; jb's 40 and 50 start at index 2 in its
// place.
TEST_F(ScriptMachineTest, JumpToFileDropsTheJumpingFramesLocals) {
  // The new frame's locals keep their values and stay at its first local index.
  const std::string a = dir.Write("ja", ".local 1 2 3\njumpfile \"jb\" \"\"\n");
  dir.Write("jb", ".local 40 50\ncmd 1 0\n");
  ScriptMachine().variables.assign(2, 0);
  ScriptMachine().globalCount = 2;
  std::vector<uint32_t> seen;
  uint32_t first = 0;
  ScrHookLog::Get().command = [&](uint32_t, const SCRIPT_ARGS&, float) {
    seen = ScriptMachine().variables;
    first = ScriptMachine().frames.back()->firstLocal;
    return false;
  };
  ASSERT_TRUE(Load(a.c_str(), nullptr));
  RunScript(0.0f);
  // The jump replaced the frame instead of stacking one.
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0, 40, 50}));
  EXPECT_EQ(first, 2u);
}

// One global and five locals: the table holds 6 entries while the frame lives, and only the global
// 9 is left after end, with no error line.
TEST_F(ScriptMachineTest, LocalsBeyondTheGlobalCountAreReleased) {
  // More locals than globals: the frame's locals must still leave the table at its end.
  const std::string path = dir.Write("many", ".local 1 2 3 4 5\nend\n");
  ScriptMachine().variables.assign(1, 9);
  ScriptMachine().globalCount = 1;
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  EXPECT_EQ(ScriptMachine().variables.size(), 6u);
  RunScript(0.0f);
  EXPECT_EQ(ScriptMachine().variables, (std::vector<uint32_t>{9}));
  EXPECT_TRUE(dir.Log().empty());
}

TEST_F(ScriptMachineTest, EndingFramesTakeTheirLocalCountFromTheEndOfTheTable) {
  // The called frame writes a variable beyond its locals, so the table grows above them; when
  // it ends, its three entries leave from the end of the table (the caller keeps its block).
  const std::string lower = dir.Write("lo", ".local 7\ncallfile \"up\" \"\"\ncmd 1 0\nend\n");
  dir.Write("up", ".local 1 2 3\npush int 9\npush g:7\nop =\npop\nend\n");
  ScriptMachine().variables.assign(2, 0);
  ScriptMachine().globalCount = 2;
  std::vector<uint32_t> seen;
  ScrHookLog::Get().command = [&](uint32_t, const SCRIPT_ARGS&, float) {
    seen = ScriptMachine().variables;
    return false;
  };
  ASSERT_TRUE(Load(lower.c_str(), nullptr));
  dir.Mark();
  RunScript(0.0f);
  // 0 0 | 7 | 1 2 3 | 0 9 (grown to index 7), less the last three entries.
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0, 7, 1, 2}));
  // The write to g:7 lay past the table's end, so the growth also writes this line.
  EXPECT_EQ(dir.Log(), (Events{"scrMain:error: SetVar: index(7)"}));
  RunScript(0.0f);
  EXPECT_TRUE(IsScriptIdle());
  // lo then ends and removes its one local from the end of the table: 0 0 7 1 2 less one entry.
  EXPECT_EQ(ScriptMachine().variables, (std::vector<uint32_t>{0, 0, 7, 1}));
}

// A none on either side of add or lt returns without reading g:500 or g:600, so the table keeps
// its 4 entries.
TEST_F(ScriptMachineTest, NoneOperandDoesNotReadTheOtherSide) {
  // The command's none meets a reference far beyond the table: no lookup, no growth, no line.
  const std::string path = dir.Write("none", "cmd 0 0\npush g:500\nop add\npop\npush g:600\ncmd 0 0\nop lt\npop\nend\n");
  ScriptMachine().variables.assign(4, 0);
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  dir.Mark();
  RunScript(0.0f);
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(ScriptMachine().variables.size(), 4u);
  EXPECT_TRUE(dir.Log().empty());
}

// A variable set before the globals exist is moved behind them: 77 goes from index 0 to index 3.
TEST_F(ScriptMachineTest, GlobalScriptFixesGlobalsAndResetRestoresThem) {
  const std::string global = dir.Write("global", ".global 11 22 33\n");
  const std::string other = dir.Write("other", ".global 5\n.local 1\nend\n");
  // A variable written before the globals exist moves up behind them.
  SetVar(0, 77);
  dir.Mark();
  ASSERT_TRUE(LoadGlobal(global.c_str()));
  SCRIPT_MACHINE& m = ScriptMachine();
  EXPECT_EQ(m.globalCount, 3u);
  EXPECT_EQ(m.variables, (std::vector<uint32_t>{11, 22, 33, 77}));
  EXPECT_TRUE(IsScriptIdle()) << "the global script never runs";
  // Changes a global so the reset afterwards shows that it restores 11 22 33.
  SetVar(1, 0);
  // other.scr declares different globals; Load still succeeds and only writes the conflict line.
  ASSERT_TRUE(Load(other.c_str(), nullptr));
  EXPECT_EQ(dir.Log(), (Events{"scrMain:error: conflicting-global-data \"" + other + "\""}));
  ResetScript();
  EXPECT_EQ(m.variables, (std::vector<uint32_t>{11, 22, 33, 77}));
}

// Reading past the end grows the table with zeros (index 500 was never among the 100 ones) and
// also writes an error line, as writing does.
TEST_F(ScriptMachineTest, VariableTableGrowsOnAccessUpToItsBound) {
  ScriptMachine().variables.assign(100, 1);
  EXPECT_EQ(GetVar(1000), 0u);
  EXPECT_EQ(ScriptMachine().variables.size(), 1001u);
  EXPECT_EQ(ScriptMachine().variables[500], 0u);
  SetVar(1200, 5);
  EXPECT_EQ(GetVar(1200), 5u);
  EXPECT_EQ(dir.Log(), (Events{"scrMain:error: GetVar: index(1000)", "scrMain:error: SetVar: index(1200)"}));

  // At SCRIPT_VARIABLE_LIMIT, 1048576 in the log, neither read nor write grows the table;
  // 0xFFFFFFFF is logged as -1.
  EXPECT_EQ(GetVar(SCRIPT_VARIABLE_LIMIT), 0u);
  SetVar(0xFFFFFFFFu, 5);
  EXPECT_EQ(ScriptMachine().variables.size(), 1201u) << "no growth beyond the bound";
  const std::vector<std::string> log = dir.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("scrMain:error: GetVar: index(1048576)", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("scrMain:error: SetVar: index(-1)", 0), 0u) << log[1];
}

// While cmd 53 runs, the hook resets the machine and loads start.scr at restart, position 0.
// Returning true goes on in the new frame: rs's arguments and its cmd 1 are gone and the stack
// ends empty.
TEST_F(ScriptMachineTest, CommandThatResetsTheMachineEndsTheInstructionCleanly) {
  // A restart command: the whole machine is replaced while the command runs.
  const std::string path = dir.Write("rs", "push int 1\npush int 2\ncmd 53 2\ncmd 1 0\nend\n");
  const std::string start = dir.Write("start", ".label restart\ncmd 2 0\npop\nend\n");
  ScrHookLog::Get().command = [&](uint32_t group, const SCRIPT_ARGS&, float) {
    if (group == 53) {
      ResetScript();
      EXPECT_TRUE(Load(start.c_str(), "restart"));
      return true;
    }
    return true;
  };
  ASSERT_TRUE(Load(path.c_str(), nullptr));
  RunScript(0.0f);
  EXPECT_EQ(events(), (Events{"start rs.scr (null)", "cmd 53 1 2", "label restart 0", "start start.scr restart",
                              "cmd 2", "end start.scr 1"}));
  EXPECT_EQ(stackSize(), 0u);
  EXPECT_TRUE(IsScriptIdle());
}

// A missing label, an absent file and a null path each return false, fire no hook and leave no
// frame or file name; label lookup ignores case, so "HERE" works.
TEST_F(ScriptMachineTest, LoadFailuresStartNothing) {
  const std::string path = dir.Write("ok", ".label here\nend\n");
  EXPECT_FALSE(Load(path.c_str(), "nothere"));
  EXPECT_FALSE(Load(dir.Path("absent").c_str(), nullptr));
  EXPECT_FALSE(Load(nullptr, nullptr));
  EXPECT_TRUE(IsScriptIdle());
  EXPECT_EQ(events(), (Events{}));
  EXPECT_EQ(GetScriptFileName(), nullptr);
  ASSERT_TRUE(Load(path.c_str(), "HERE"));
  EXPECT_STREQ(GetScriptFileName(), path.c_str());
  // A second frame of the same file with a missing label fails without touching the first.
  EXPECT_FALSE(Load(path.c_str(), "nothere"));
  EXPECT_EQ(depth(), 1u);
}

}  // namespace
