// The real program started headless as its own process, in a game folder, user configuration
// and runtime folder of its own, driven by an automation script (see the README).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_sandbox {

namespace fs = std::filesystem;

inline const std::string& ProgramPath() {
  static const std::string path = std::string(KARVO_BINARY_DIR) + "/karvo2";
  return path;
}

inline bool HaveProgram() { return access(ProgramPath().c_str(), X_OK) == 0; }

#define REQUIRE_PROGRAM() \
  if (!program_sandbox::HaveProgram()) GTEST_SKIP() << "karvo2 is not built"

struct ProgramRun {
  int exitCode = -1;
  std::string err;       // standard error: automation's report lines
  std::string log;       // karvo2.log with "\r\n" kept
  std::string registry;  // the registry file
};

class Sandbox {
 public:
  Sandbox() {
    root_ = fs::temp_directory_path() /
            ("karvo_app_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "game" / "bmp");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "runtime");
    WriteGameFile("script/start.scr", IdleStartScript());
  }

  // A start script that only waits, a minute at a time, for ever: the game runs its frames in
  // the story mode with nothing to show, until the test quits it. (Without a start script the
  // game cannot go on and ends at once, telling the player so.) Its source:
  //   .label top
  //   loop:
  //     push int 6000
  //     cmd 6 1
  //     pop
  //     jump loop
  static std::string IdleStartScript() {
    static const unsigned char kBytes[] = {
        0x53, 0x43, 0x52, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x06, 0x70, 0x17, 0x00, 0x00, 0x0c, 0x06, 0x00, 0x00,
        0x00, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x08, 0x00, 0x00, 0x00, 0x74, 0x6f, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00};
    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
  }
  ~Sandbox() { fs::remove_all(root_); }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  fs::path root() const { return root_; }

  // Writes a file of the game folder (a path relative to it).
  void WriteGameFile(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((root_ / "game" / relative).parent_path());
    std::ofstream f(root_ / "game" / relative, std::ios::binary);
    f.write(bytes.data(), (std::streamsize)bytes.size());
  }

  // Starts the program with the automation script; returns the child's pid. Runs of one
  // sandbox share its registry; `runtime` replaces the runtime folder (the instance lock).
  pid_t Start(const std::string& script, const fs::path& runtime = {}) const {
    std::string err = (root_ / ("stderr" + std::to_string(starts_))).string();
    lastErr_ = err;
    ++starts_;
    pid_t pid = fork();
    if (pid == 0) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (runtime.empty() ? root_ / "runtime" : runtime).c_str(), 1);
      setenv("KARVO_AUTOMATION_SCRIPT", script.c_str(), 1);
      unsetenv("KARVO_AUTOMATION");
      if (!freopen(err.c_str(), "w", stderr)) _exit(120);
      const std::string& program = ProgramPath();
      execl(program.c_str(), program.c_str(), (root_ / "game").c_str(), (char*)nullptr);
      _exit(121);
    }
    return pid;
  }

  // Waits for the child of the last Start and collects what it left.
  ProgramRun Wait(pid_t pid) const {
    ProgramRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = Read(lastErr_);
    r.log = Read(root_ / "game" / "karvo2.log");
    r.registry = Read(root_ / "config" / "karvo2" / "registry.txt");
    return r;
  }

  ProgramRun RunScript(const std::string& script) const { return Wait(Start(script)); }

  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

 private:
  fs::path root_;
  static inline int counter_ = 0;
  mutable int starts_ = 0;
  mutable std::string lastErr_;
};

}  // namespace program_sandbox
