// The decoded steps of a script file against the byte interpreter: random programs, rich in the
// sequences that are fused (comparisons with a conditional jump, operators on pushed operands,
// assignments, updates and steps of variables) and in the operands those sequences must hand
// back to the general rules (none, floats, texts, references beyond the table, too short a
// stack, bad operators and jump indexes), run both ways from aligned and odd start offsets.
// Everything the machine shows must agree: every native command's arguments, the frame's
// position and the whole state block at each call, the log lines, and the state after each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "script/script_file.h"
#include "script/script_machine.h"
#include "script/script_state.h"
#include "support/scr_fixture.h"

namespace {

// One instruction of a generated program; `target` names a later instruction for jumps.
struct Ins {
  std::vector<uint8_t> bytes;
  int ahead = 0;  // jumps: how many instructions further on the target lies; 0: a bad index
};

void PutU32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back((uint8_t)(v >> (8 * i)));
}

class ProgramMaker {
 public:
  explicit ProgramMaker(uint32_t seed) : m_rng(seed) {}

  SCRIPT_FILE_IMAGE Make() {
    std::vector<Ins> prog;
    const int count = 8 + Pick(30);
    for (int i = 0; i < count; ++i) Add(&prog);
    if (Pick(4) == 0) prog.push_back({{3}});  // end
    prog.push_back({{1}});  // a pop that carries the label
    const size_t labelled = prog.size() - 1;
    if (Pick(6) == 0) prog.push_back({{4, 0, 0}});  // cut short

    // Offsets, then the position table: one entry per jump, naming its target's offset.
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const Ins& ins : prog) {
      offsets.push_back(at);
      at += (uint32_t)ins.bytes.size();
    }
    offsets.push_back(at);
    SCRIPT_FILE_IMAGE img;
    for (size_t i = 0; i < prog.size(); ++i) {
      Ins& ins = prog[i];
      if (ins.bytes[0] >= 4 && ins.bytes[0] <= 7 && ins.bytes.size() == 5) {
        uint32_t index = 1000 + (uint32_t)Pick(5);  // beyond the table
        if (ins.ahead > 0) {
          // Forward only (at most to the end of the code), so that every run comes to an end.
          index = (uint32_t)img.positions.size();
          img.positions.push_back(offsets[std::min(prog.size(), i + (size_t)ins.ahead)]);
        }
        std::memcpy(ins.bytes.data() + 1, &index, 4);
      }
      img.code.insert(img.code.end(), ins.bytes.begin(), ins.bytes.end());
    }
    if (Pick(3) == 0) img.positions.push_back((uint32_t)img.code.size() + 7);  // beyond the code
    img.locals = {5, 6};
    // The label sits behind every go-to, so that none leads back.
    img.labels.push_back({"L", offsets[labelled]});
    return img;
  }

 private:
  int Pick(int n) { return (int)(m_rng() % (uint32_t)n); }

  // An operand push: constants, variables inside and beyond the table, locals, and now and
  // then a float, a text or a kind that does not exist.
  std::vector<uint8_t> Push(bool numbersOnly) {
    static const uint32_t ints[] = {0, 1, 2, 3, 7, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 16777217, 33};
    static const uint32_t globals[] = {0, 1, 2, 3, 4, 5, 40, 0x100001};
    std::vector<uint8_t> b = {0};
    const int form = Pick(numbersOnly ? 3 : 7);
    if (form == 0) {
      b.push_back(6);
      PutU32(&b, ints[Pick(10)]);
    } else if (form == 1) {
      b.push_back(11);
      PutU32(&b, globals[Pick(8)]);
    } else if (form == 2) {
      b.push_back(12);
      PutU32(&b, (uint32_t)Pick(3));
    } else if (form == 3 || form == 4) {
      static const float floats[] = {0.0f, 1.5f, -2.5f, 16777216.0f, 0x1p-40f};
      b.push_back(9);
      uint32_t bits;
      std::memcpy(&bits, &floats[Pick(5)], 4);
      PutU32(&b, bits);
    } else if (form == 5) {
      b.push_back(10);
      if (Pick(2)) {
        b.push_back('a');
        b.push_back('b');
      }
      b.push_back(0);
    } else {
      b.push_back(Pick(2) ? 7 : 11);  // kind 7 does not exist; 11 reads the next bytes
      PutU32(&b, 2);
    }
    return b;
  }
  static std::vector<uint8_t> Op(uint8_t op) { return {2, op}; }
  Ins Jump(uint8_t opcode) {
    Ins j{{opcode, 0, 0, 0, 0}};
    if (Pick(8) != 0) j.ahead = 1 + Pick(12);
    return j;
  }
  uint8_t Binary() { return (uint8_t)(9 + Pick(16)); }
  uint8_t Compare() { return (uint8_t)(16 + Pick(6)); }
  uint8_t Compound() { return (uint8_t)(29 + Pick(10)); }

  void Add(std::vector<Ins>* prog) {
    auto add = [prog](std::vector<uint8_t> b) { prog->push_back({std::move(b)}); };
    switch (Pick(16)) {
      case 0:  // push, push, comparison, conditional jump
        add(Push(Pick(4) != 0));
        add(Push(Pick(4) != 0));
        add(Op(Compare()));
        prog->push_back(Jump(Pick(2) ? 5 : 6));
        break;
      case 1:  // push, push, operator
        add(Push(Pick(4) != 0));
        add(Push(Pick(4) != 0));
        add(Op(Binary()));
        break;
      case 2:  // push, operator (on what the stack holds)
        add(Push(Pick(4) != 0));
        add(Op(Binary()));
        break;
      case 3:  // variable assigned, updated or stepped, result dropped
      case 4: {
        std::vector<uint8_t> v = Push(true);
        if (v[1] == 6) v[1] = 11;
        add(v);
        const int form = Pick(3);
        add(Op(form == 0 ? 28 : form == 1 ? Compound() : (uint8_t)Pick(4)));
        add({1});
        break;
      }
      case 5: add(Push(false)); break;
      case 6: add({1}); break;
      case 7: add(Op((uint8_t)Pick(40))); break;
      case 8: add({2, 8, (uint8_t)Pick(11)}); break;  // cast, also to kinds that do not exist
      case 9: prog->push_back(Jump((uint8_t)(4 + Pick(4)))); break;
      case 10: {
        std::vector<uint8_t> c = {12};
        PutU32(&c, (uint32_t)Pick(12));
        c.push_back((uint8_t)Pick(4));
        add(c);
        break;
      }
      case 11: add({11, 'm', 0}); break;
      case 12: add({8, Pick(3) ? (uint8_t)'l' : (uint8_t)'M', 0}); break;  // go to the label, or a missing one
      case 13:  // push, then pushes each with a binary operator, then a conditional jump, an
      case 14: {  // assignment or update of a variable with the result dropped, or nothing
        add(Push(Pick(6) != 0));
        const int links = 1 + Pick(4);
        for (int k = 0; k < links; ++k) {
          add(Push(Pick(6) != 0));
          add(Op(Pick(8) ? Binary() : (uint8_t)Pick(40)));
        }
        const int end = Pick(4);
        if (end == 0) {
          prog->push_back(Jump(Pick(2) ? 5 : 6));
        } else if (end != 3) {
          std::vector<uint8_t> v = Push(true);
          if (v[1] == 6) v[1] = 11;
          add(v);
          add(Op(end == 1 ? 28 : Compound()));
          add({1});
        }
        break;
      }
      default: add({(uint8_t)(13 + Pick(3))}); break;  // opcodes that do not exist
    }
  }

  std::mt19937 m_rng;
};

// What one run shows.
struct Trace {
  std::string text;
  int reruns = 0;
  void Add(const std::string& s) { text += s + "\n"; }
};
Trace* g_trace = nullptr;

std::string Hex(const std::vector<uint8_t>& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

std::string State() {
  std::vector<uint8_t> block;
  GetData(&block);
  return Hex(block) + " pos " + std::to_string(ScrTopPosition());
}

bool Command(uint32_t group, const SCRIPT_ARGS& args, float) {
  std::string s = "cmd " + std::to_string(group);
  for (uint32_t i = 0; i < args.count; ++i) {
    const CScriptOperand& a = args[i];
    s += " [" + std::to_string(a.operandClass) + " " + std::to_string(a.tag) + " " + std::to_string(a.payload) + " " +
         std::to_string(a.GetInt()) + " " + a.text + "]";
  }
  g_trace->Add(s + " " + State());
  if (group % 5 == 0 && g_trace->reruns < 2) {
    ++g_trace->reruns;
    RequestRerun();
  }
  return group % 3 != 0;
}

bool Message(const char* text) {
  g_trace->Add(std::string("msg ") + text + " " + State());
  return false;
}

void LabelReached(const char* label, uint32_t offset) {
  g_trace->Add(std::string("label ") + label + " " + std::to_string(offset) + " " + State());
}

bool Ended(const char* name, bool finished) {
  g_trace->Add(std::string("end ") + ScrHookLog::Leaf(name) + (finished ? " 1" : " 0"));
  return finished;
}

class ScriptCodeTest : public ::testing::Test {
 protected:
  ScrFolder dir;
  void TearDown() override { ScriptMachine().decode = true; }

  // Runs the program from `start` (SCRIPT_NO_POSITION: its own start) with the decoded steps
  // or on the bytes, and answers everything it showed.
  std::string Run(const std::string& path, uint32_t start, bool decoded) {
    ShutdownScript();
    SCRIPT_MACHINE& m = ScriptMachine();
    m.decode = decoded;
    m.variables = {10, 0xFFFFFFFFu, 3, 0, 16777217, 2};
    m.globalCount = 3;
    SCRIPT_HOOKS hooks;
    hooks.ExecFunction = Command;
    hooks.ShowMessageText = Message;
    hooks.ScriptLabelReached = LabelReached;
    hooks.ScriptEnd = Ended;
    SetScriptHooks(&hooks);
    Trace trace;
    g_trace = &trace;
    // Each run's log starts afresh (a first line truncates the file), so that reading it back
    // stays short.
    Log_ResetRun();
    WriteLog("run");
    dir.Mark();
    if (!Load(path.c_str(), nullptr)) return "no load";
    if (start != SCRIPT_NO_POSITION) m.frames.back()->position = start;
    for (int i = 0; i < 60 && !IsScriptIdle(); ++i) {
      RunScript(0.5f);
      trace.Add("run " + State());
    }
    for (const std::string& line : dir.Log()) trace.Add(line);
    trace.Add("final " + State() + " idle " + std::to_string(IsScriptIdle()));
    g_trace = nullptr;
    return trace.text;
  }
};

TEST_F(ScriptCodeTest, DecodedStepsShowWhatTheBytesShow) {
  int compared = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    ProgramMaker maker(seed);
    std::vector<uint8_t> bytes;
    const SCRIPT_FILE_IMAGE img = maker.Make();
    BuildScriptFile(img, &bytes);
    const std::string path = dir.WriteBytes("prog", bytes);
    // From the start, and from an offset that may fall inside an instruction.
    const uint32_t starts[] = {SCRIPT_NO_POSITION, (uint32_t)(seed * 7919u % (img.code.size() + 1))};
    for (uint32_t start : starts) {
      const std::string bytesRun = Run(path, start, false);
      const std::string decodedRun = Run(path, start, true);
      ASSERT_EQ(decodedRun, bytesRun) << "seed " << seed << " start " << start;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 600);
}

// Expressions of several operators run as one step each: their values are worked out left to
// right as the bytes do it, the variables they assign and update hold the results, and a native
// command after them sees the frame where the bytes would leave it.
TEST_F(ScriptCodeTest, ExpressionsOfSeveralOperators) {
  // Variables as Run sets them: g0 10, g1 -1, g2 3, g3 0, g4 16777217, g5 2.
  const std::string path = dir.Write("chains",
                                     ".local 5 6\n"
                                     "push g:0\npush int 3\nop sub\npush g:2\nop mul\npush int 4\nop rem\n"
                                     "push g:3\nop assign\npop\n"  // g3 = ((10 - 3) * 3) % 4 = 21 % 4 = 1
                                     "push g:1\npush int 5\nop add\npush int 2\nop div\n"
                                     "push g:5\nop addeq\npop\n"  // g5 += (-1 + 5) / 2: 2 + 2 = 4
                                     "push g:0\npush g:2\nop add\npush int 13\nop eq\njf skip\n"  // 13 == 13
                                     "push g:3\npush g:5\nop shl\npush int 7\nop sub\n"  // (1 << 4) - 7 = 9, pushed
                                     "cmd 1 1\npop\n"
                                     "push g:2\npush int 2\nop gt\npush g:4\nop assign\npop\n"  // g4 = 3 > 2: 1
                                     "push l:0\npush int 100\nop mul\npush l:1\nop sub\njt skip\n"  // 500 - 6: jump
                                     "cmd 2 0\n"
                                     "skip:\n"
                                     "cmd 3 1\npop\n"  // the bool the jump left
                                     "end\n");
  ASSERT_FALSE(path.empty());
  const std::string bytesRun = Run(path, SCRIPT_NO_POSITION, false);
  const std::string decodedRun = Run(path, SCRIPT_NO_POSITION, true);
  EXPECT_EQ(decodedRun, bytesRun);
  const std::vector<uint32_t>& v = ScriptMachine().variables;
  ASSERT_GE(v.size(), 6u);
  EXPECT_EQ(v[3], 1u);
  EXPECT_EQ(v[4], 1u);
  EXPECT_EQ(v[5], 4u);
  EXPECT_NE(decodedRun.find("cmd 1 [7 7 9 9 ]"), std::string::npos) << decodedRun;
  EXPECT_EQ(decodedRun.find("cmd 2"), std::string::npos) << decodedRun;
  EXPECT_NE(decodedRun.find("cmd 3 [7 1 1 1 ]"), std::string::npos) << decodedRun;
}

}  // namespace
