// Test helpers for the script machine: a program folder in a temporary directory with its
// "script" folder, scripts assembled from the text form into it, the log lines written since
// a mark, and hooks that record what the machine hands out.
// Header-only: the helpers need the script library, which only the script tests link.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/test_hooks.h"
#include "platform/win32/path.h"
#include "script/script_file.h"
#include "script/script_machine.h"
#include "tools/scrasm/scrasm.h"

// What the hooks saw, and what they answer.
struct ScrHookLog {
  std::vector<std::string> events;
  // The native command handler; default: record "cmd G n" with the arguments and continue.
  std::function<bool(uint32_t, const SCRIPT_ARGS&, float)> command;
  bool messageAnswer = true;

  static ScrHookLog& Get() {
    static ScrHookLog log;
    return log;
  }
  static bool Exec(uint32_t group, const SCRIPT_ARGS& args, float dt) {
    ScrHookLog& h = Get();
    std::string e = "cmd " + std::to_string(group);
    for (uint32_t i = 0; i < args.count; ++i) e += " " + std::to_string(args[i].GetInt());
    h.events.push_back(e);
    return h.command ? h.command(group, args, dt) : true;
  }
  static bool Message(const char* text) {
    Get().events.push_back(std::string("msg ") + text);
    return Get().messageAnswer;
  }
  // The file name without its folders (game paths separate with backslashes).
  static std::string Leaf(const char* path) {
    const std::string s(path ? path : "");
    const size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? s : s.substr(cut + 1);
  }
  static void Start(const char* name, const char* label) {
    Get().events.push_back("start " + Leaf(name) + " " + (label ? label : "(null)"));
  }
  static bool End(const char* name, bool finished) {
    Get().events.push_back("end " + Leaf(name) + (finished ? " 1" : " 0"));
    return finished;
  }
  static void Label(const char* label, uint32_t offset) {
    Get().events.push_back(std::string("label ") + label + " " + std::to_string(offset));
  }
  static void Install() {
    Get() = ScrHookLog();
    SCRIPT_HOOKS hooks;
    hooks.ExecFunction = Exec;
    hooks.ShowMessageText = Message;
    hooks.ScriptStart = Start;
    hooks.ScriptEnd = End;
    hooks.ScriptLabelReached = Label;
    SetScriptHooks(&hooks);
  }
};

// A fresh program folder with a "script" folder; the machine shut down before and after.
class ScrFolder {
 public:
  ScrFolder() {
    char tmpl[] = "/tmp/karvo_scr_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    root_ = dir ? dir : "/tmp";
    std::filesystem::create_directories(root_ + "/script");
    Win32_SetProgramFolder(root_.c_str());
    FileLayer_Reset();
    Log_ResetRun();
    ShutdownScript();
    ScrHookLog::Install();
    Mark();
  }
  ~ScrFolder() {
    ShutdownScript();
    SetScriptHooks(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::string& Root() const { return root_; }
  // The game path of a script (path kind 5).
  std::string Path(const char* name) const { return MakePath(PATH_SCRIPT, name); }

  // Assembles source into script\<name>.scr; fails the test on an assembler error.
  std::string Write(const char* name, const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(scrasm::Assemble(source, &bytes, &error)) << error;
    return WriteBytes(name, bytes);
  }
  std::string WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(root_ + "/script/" + name + ".scr", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return Path(name);
  }

  // Log lines written since the last mark (without "\r\n"); the mark moves to the end.
  std::vector<std::string> Log() {
    std::string all = ReadLog();
    std::vector<std::string> lines;
    size_t at = mark_ <= all.size() ? mark_ : 0;
    while (at < all.size()) {
      size_t end = all.find("\r\n", at);
      if (end == std::string::npos) end = all.size();
      lines.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    mark_ = all.size();
    return lines;
  }
  void Mark() { mark_ = ReadLog().size(); }

 private:
  std::string ReadLog() const {
    std::ifstream in(root_ + "/karvo2.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string root_;
  size_t mark_ = 0;
};

// The machine's top frame position (SCRIPT_NO_POSITION when idle).
inline uint32_t ScrTopPosition() {
  SCRIPT_MACHINE& m = ScriptMachine();
  return m.frames.empty() ? SCRIPT_NO_POSITION : m.frames.back()->position;
}
