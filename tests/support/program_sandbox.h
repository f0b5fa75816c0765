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
#include <utility>

namespace program_sandbox {

namespace fs = std::filesystem;

inline const std::string& ProgramPath() {
  static const std::string path = std::string(KARVO_BINARY_DIR) + "/karvo2";
  return path;
}

inline bool HaveProgram() { return access(ProgramPath().c_str(), X_OK) == 0; }

#define REQUIRE_PROGRAM() \
  if (!program_sandbox::HaveProgram()) GTEST_SKIP() << "karvo2 is not built"

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One run of the program: its game folder (its argument), the folders it takes for the user's
// configuration (the registry) and for runtime files (the instance lock), where its standard
// error goes, the folder it runs in (captures with a bare name land there; empty: this
// process's) and its automation script.
struct Launch {
  fs::path game, config, runtime, err, workDir;
  std::string script;
};

// Starts the program headless as a child; returns the child's pid.
inline pid_t StartProgram(const Launch& launch) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) _exit(122);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("XDG_CONFIG_HOME", launch.config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", launch.runtime.c_str(), 1);
    setenv("KARVO_AUTOMATION_SCRIPT", launch.script.c_str(), 1);
    unsetenv("KARVO_AUTOMATION");
    if (!freopen(launch.err.c_str(), "w", stderr)) _exit(120);
    const std::string& program = ProgramPath();
    execl(program.c_str(), program.c_str(), launch.game.c_str(), (char*)nullptr);
    _exit(121);
  }
  return pid;
}

// Waits for a child of StartProgram; its exit code, or 128 + the signal that ended it.
inline int WaitProgram(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The shell command that builds the demo folder with the project's tools into `folder`, their
// output going to the file `output`.
inline std::string BuildDemoCommand(const fs::path& folder, const fs::path& output) {
  return "\"" KARVO_SOURCE_DIR "/tools/demo/build_demo.sh\" \"" KARVO_BINARY_DIR "\" \"" + folder.string() + "\" >\"" +
         output.string() + "\" 2>&1";
}

// The demo folder, built once for the whole test program (add it with
// ::testing::AddGlobalTestEnvironment); `failure` tells why it could not be built. Nothing is
// built where the program is not.
class DemoFolder : public ::testing::Environment {
 public:
  static inline fs::path folder;
  static inline std::string failure;

  // `name` tells this test program's temporary folder from others'.
  explicit DemoFolder(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    if (!HaveProgram()) return;
    root_ = fs::temp_directory_path() / ("karvo_" + name_ + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    folder = root_ / "demo";
    const fs::path made = root_ / "build_demo.txt";
    const std::string make = BuildDemoCommand(folder, made);
    if (std::system(make.c_str()) != 0) failure = make + "\n" + ReadFile(made);
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

 private:
  std::string name_;
  fs::path root_;
};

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
    Launch launch;
    launch.game = root_ / "game";
    launch.config = root_ / "config";
    launch.runtime = runtime.empty() ? root_ / "runtime" : runtime;
    launch.err = root_ / ("stderr" + std::to_string(starts_));
    launch.script = script;
    lastErr_ = launch.err.string();
    ++starts_;
    return StartProgram(launch);
  }

  // Waits for the child of the last Start and collects what it left.
  ProgramRun Wait(pid_t pid) const {
    ProgramRun r;
    r.exitCode = WaitProgram(pid);
    r.err = Read(lastErr_);
    r.log = Read(root_ / "game" / "karvo2.log");
    r.registry = Read(root_ / "config" / "karvo2" / "registry.txt");
    return r;
  }

  ProgramRun RunScript(const std::string& script) const { return Wait(Start(script)); }

  static std::string Read(const fs::path& p) { return ReadFile(p); }

 private:
  fs::path root_;
  static inline int counter_ = 0;
  mutable int starts_ = 0;
  mutable std::string lastErr_;
};

// Makes the sandbox's game folder a copy of the demo folder.
inline void CopyDemo(const Sandbox& box) {
  fs::remove_all(box.root() / "game");
  fs::copy(DemoFolder::folder, box.root() / "game", fs::copy_options::recursive);
}

}  // namespace program_sandbox
