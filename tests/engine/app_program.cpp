// The real program, started headless as its own process and driven through automation: the
// start-up order and its log lines, "SafetyQuit", the start-up dialog loop, the second copy,
// pause and single step, menus and accelerators, the FPS overlay, the full-screen switch, what
// losing and regaining the focus does, the quit question drawn in the window and the
// termination signals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/picture_compare.h"
#include "support/program_sandbox.h"

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

// The frame numbers that automation reported for the actions of one verb, in order.
std::vector<int> ActionFrames(const std::string& err, const std::string& verb) {
  std::vector<int> frames;
  std::regex re("automation: frame (\\d+): " + verb + "\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
    frames.push_back(std::stoi((*it)[1]));
  return frames;
}

std::string SafetyQuit(const std::string& registry) {
  std::smatch m;
  if (std::regex_search(registry, m, std::regex("\"SafetyQuit\"=dword:([0-9a-fA-F]{8})"))) return m[1];
  return "";
}

size_t Find(const std::string& text, const std::string& what, size_t from = 0) {
  return text.find(what, from);
}

// Counts pixels of the PNG that are pure green (the FPS text).
int GreenPixels(const std::string& path) {
  return picture_compare::CountPixels(path, [](int r, int g, int b) { return r < 40 && g > 200 && b < 40; });
}

TEST(AppProgram, StartsRunsFramesAndQuitsThroughTheConfirmation) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript("dialog 109 1; at 5 capture " + (box.root() / "f5.png").string() + "; at 10 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Find(r.err, "captured frame 5"), std::string::npos);
  EXPECT_NE(Find(r.err, "answered 6"), std::string::npos) << "the quit question was asked";
  // The start-up lines in their order.
  size_t product = Find(r.log, "Product: karvo2 1.05\r\n");
  size_t path = Find(r.log, "Path: " + (box.root() / "game").string() + "\\karvo2\r\n");
  size_t sound = Find(r.log, "\r\n[DirectSound]\r\n");
  size_t d3d = Find(r.log, "\r\n[Direct3D]\r\n");
  size_t input = Find(r.log, "\r\n[DirectInput]\r\n");
  ASSERT_NE(product, std::string::npos) << r.log;
  EXPECT_LT(product, path);
  EXPECT_LT(path, sound);
  EXPECT_LT(sound, d3d);
  EXPECT_LT(d3d, input);
  EXPECT_NE(input, std::string::npos);
  EXPECT_EQ(SafetyQuit(r.registry), "00000000");
  EXPECT_TRUE(fs::exists(box.root() / "f5.png"));
}

// Counts the pixels of the PNG that are light grey to white (a message box drawn over the
// black picture of an empty game folder).
int LightPixels(const std::string& path) {
  return picture_compare::CountPixels(path, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
}

// The quit question drawn in the game window, as where the system's message box cannot be
// shown: declined with its No button (and, unanswered, Enter takes its default No), it keeps
// the game running; answered Yes with a click on its button, the program quits.
TEST(AppProgram, QuitQuestionInTheWindowIsAnsweredByItsButtons) {
  REQUIRE_PROGRAM();
  Sandbox box;
  const std::string shot = (box.root() / "box.png").string(), before = (box.root() / "before.png").string();
  ProgramRun r = box.RunScript("dialog 109 1001=0 1; messagebox window; msgbox no; at 3 capture " + before +
                               "; at 5 close; at 7 capture " + shot + "; at 20 close; at 30 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The buttons carry the words a Japanese player's system shows.
  const size_t no = Find(r.err, "automation: message box \"ゲームを終了しますか？\" shown in the window, clicking 7 (いいえ(N))");
  const size_t enter = Find(r.err, "shown in the window, pressing ENTER", no);
  const size_t yes = Find(r.err, "shown in the window, clicking 6 (はい(Y))", enter);
  EXPECT_NE(no, std::string::npos) << r.err;
  EXPECT_NE(enter, std::string::npos) << r.err;
  EXPECT_NE(yes, std::string::npos) << r.err;
  EXPECT_EQ(ActionFrames(r.err, "quit").size(), 1u) << "frames went on after the declined questions";
  EXPECT_EQ(SafetyQuit(r.registry), "00000000");
  // The box is in the picture while it asks, and not before.
  EXPECT_EQ(LightPixels(before), 0);
  EXPECT_GT(LightPixels(shot), 20000) << "the box over the picture";
}

// Ctrl+C (SIGINT) and SIGTERM end a running program as a confirmed quit does, without a
// question: the window's place and "SafetyQuit" = 0 are written and the process exits with 0.
TEST(AppProgram, TerminationSignalsEndTheProgramCleanly) {
  REQUIRE_PROGRAM();
  for (int signal : {SIGTERM, SIGINT}) {
    Sandbox box;
    pid_t pid = box.Start("dialog 109 1001=0 1; timeout 60");
    for (int i = 0; i < 400; ++i) {
      if (Sandbox::Read(box.root() / "game" / "karvo2.log").find("[DirectInput]") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // frames run
    kill(pid, signal);
    ProgramRun r = box.Wait(pid);
    EXPECT_EQ(r.exitCode, 0) << signal << "\n" << r.err;
    EXPECT_EQ(Find(r.err, "automation: timeout"), std::string::npos) << signal;
    EXPECT_EQ(Find(r.err, "message box"), std::string::npos) << "nothing was asked";
    EXPECT_EQ(SafetyQuit(r.registry), "00000000") << signal;
    EXPECT_NE(Find(r.registry, "\"WindowRect\""), std::string::npos) << signal << ": the windowed place is kept";
  }
}

TEST(AppProgram, SafetyQuitStaysOneWhileRunning) {
  REQUIRE_PROGRAM();
  Sandbox box;
  pid_t pid = box.Start("dialog 109 1; after 60 quit; timeout 90");
  std::string registry;
  for (int i = 0; i < 300 && SafetyQuit(registry) != "00000001"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    registry = Sandbox::Read(box.root() / "config" / "karvo2" / "registry.txt");
  }
  EXPECT_EQ(SafetyQuit(registry), "00000001");
  kill(pid, SIGKILL);
  box.Wait(pid);
}

TEST(AppProgram, StartupDialogVariantsSwitchAndBackToDesktopWritesNothing) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript("dialog 109 3; dialog 210 1246; dialog 109 3; dialog 210 2; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Find(r.err, "dialog 210 answered"), std::string::npos);
  size_t first = Find(r.err, "dialog 109 answered");
  EXPECT_NE(Find(r.err, "dialog 109 answered", first + 1), std::string::npos);
  EXPECT_EQ(Find(r.log, "[DirectSound]"), std::string::npos) << "no window or device after leaving";
  EXPECT_EQ(SafetyQuit(r.registry), "") << "leaving from the dialog writes no SafetyQuit";
}

TEST(AppProgram, UnanswerableStartupDialogEndsTheProgram) {
  REQUIRE_PROGRAM();
  Sandbox box;
  // A click on a control the dialog does not have leaves it unanswered: result -1.
  ProgramRun r = box.RunScript("dialog 109 4242; timeout 30");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Find(r.err, "timeout"), std::string::npos);
  EXPECT_EQ(Find(r.log, "[DirectSound]"), std::string::npos);
}

TEST(AppProgram, SecondCopyEndsBeforeCreatingAWindow) {
  REQUIRE_PROGRAM();
  Sandbox first, second;
  fs::path runtime = first.root() / "runtime";
  pid_t pid = first.Start("dialog 109 1; after 60 quit; timeout 90", runtime);
  // Wait until the first copy has its window (its log reached the device).
  for (int i = 0; i < 400; ++i) {
    if (Sandbox::Read(first.root() / "game" / "karvo2.log").find("[DirectInput]") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ProgramRun r = second.Wait(second.Start("dialog 109 1; timeout 30", runtime));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Find(r.log, "[DirectSound]"), std::string::npos) << r.log;
  EXPECT_EQ(SafetyQuit(r.registry), "00000001") << "the second copy wrote 1 and never 0";
  kill(pid, SIGKILL);
  first.Wait(pid);
}

// A second copy started on the same game folder leaves the first copy's log as it is (it says
// so on standard error) rather than starting the log anew.
TEST(AppProgram, SecondCopyOnTheSameFolderLeavesTheFirstCopysLog) {
  REQUIRE_PROGRAM();
  Sandbox box;
  pid_t pid = box.Start("dialog 109 1; after 60 quit; timeout 90");
  const fs::path log = box.root() / "game" / "karvo2.log";
  for (int i = 0; i < 400; ++i) {
    if (Sandbox::Read(log).find("[DirectInput]") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string before = Sandbox::Read(log);
  ASSERT_NE(Find(before, "[DirectInput]"), std::string::npos) << before;
  ProgramRun second = box.Wait(box.Start("dialog 109 1; timeout 30"));
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(Find(second.err, "is in use by another running copy of the program"), std::string::npos) << second.err;
  EXPECT_EQ(second.log.compare(0, before.size(), before), 0) << "the first copy's log is kept:\n" << second.log;
  kill(pid, SIGTERM);
  ProgramRun first = box.Wait(pid);
  EXPECT_EQ(first.exitCode, 0) << first.err;
}

TEST(AppProgram, PauseStopsFramesAndSpaceRunsOneStep) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "dialog 109 1001 1; at 5 key PAUSE; after +1 key SPACE; after +1 key PAUSE; after +1 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<int> keys = ActionFrames(r.err, "key");
  std::vector<int> quit = ActionFrames(r.err, "quit");
  ASSERT_EQ(keys.size(), 3u) << r.err;
  ASSERT_EQ(quit.size(), 1u);
  // Paused for a second: at most the frames already on their way, then nothing.
  EXPECT_LE(keys[1] - keys[0], 2);
  // Space while paused: exactly one frame, then paused again.
  EXPECT_EQ(keys[2] - keys[1], 1);
  // Unpaused: frames run again.
  EXPECT_GT(quit[0] - keys[2], 5);
}

TEST(AppProgram, AcceleratorsAndMenuReachTheirCommands) {
  REQUIRE_PROGRAM();
  Sandbox box;
  std::string shot = (box.root() / "fps.png").string();
  ProgramRun r = box.RunScript("dialog 109 1001 1; dialog 105 1; dialog 163 2; at 3 key F1; at 6 key F8; at 9 key SHIFT+I; at 14 capture " + shot +
                        "; at 16 menu 40001; msgbox yes; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Find(r.err, "dialog 105 answered"), std::string::npos) << "F1 opens the About box";
  EXPECT_NE(Find(r.err, "dialog 163 answered"), std::string::npos) << "F8 opens the settings";
  EXPECT_GT(GreenPixels(shot), 50) << "Shift+I shows the FPS text";
  EXPECT_EQ(SafetyQuit(r.registry), "00000000") << "File/Quit ends the program";
}

// The main window's class carries the program icon (resource 197). The File menu's Load and
// Save sub-menus and its return to the title (40012) are greyed while the story forbids them
// (story switches 0, 1 and 2 of system command 8), usable otherwise. The start script makes a
// save point (so that saving has something to write and the automatic slot can be loaded),
// forbids the three when asked, and waits on a page (the program ends with its last script).
TEST(AppProgram, TheWindowCarriesItsIconAndTheStoryGreysTheFileMenu) {
  REQUIRE_PROGRAM();
  const char* tools = std::getenv("KARVO_TOOLS");
  ASSERT_NE(tools, nullptr) << "the script assembler is needed";
  for (bool forbid : {false, true}) {
    SCOPED_TRACE(forbid ? "forbidden by the story" : "allowed");
    Sandbox box;
    std::string source = ".label top\n";
    if (forbid)
      for (int sw : {0, 1, 2}) source += "  push int 8\n  push int " + std::to_string(sw) + "\n  push int 0\n  cmd 0 3\n  pop\n";
    source += "  push text \"here\"\n  cmd 24 1\n  pop\n  msg \"wait\"\n  cmd 2 0\n  pop\n  end\n";
    box.WriteGameFile("start.txt", source);
    box.WriteGameFile("script/.keep", "");
    const std::string cmd = std::string("'") + tools + "/scrasm' asm '" + (box.root() / "game" / "start.txt").string() +
                            "' '" + (box.root() / "game" / "script" / "start.scr").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // 40012 asks first (unanswered, the box takes its default: no); 40250 saves into slot 0;
    // 40220 loads the automatic slot.
    ProgramRun r = box.RunScript(
        "dialog 109 1001=0 1; at 5 state; at 6 menu 40012; at 8 menu 40250; at 10 menu 40220; at 14 quit; "
        "timeout 60");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("automation: frame 5: window icon 197\n"))) << r.err;
    for (const char* item : {"40012", "40250", "40220"}) {
      const bool refused = Find(r.err, std::string("menu item ") + item + " could not be chosen") != std::string::npos;
      EXPECT_EQ(refused, forbid) << item << "\n" << r.err;
    }
    EXPECT_EQ(Find(r.log, "slot 0 saved") != std::string::npos, !forbid);
  }
}

TEST(AppProgram, DeclinedQuitKeepsRunning) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript("dialog 109 1001 1; msgbox no; at 3 close; at 8 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Find(r.err, "answered 7"), std::string::npos);
  EXPECT_EQ(ActionFrames(r.err, "quit").size(), 1u) << "frames went on after the declined quit";
}

// The window states that automation reported, in order.
std::vector<std::string> WindowStates(const std::string& err) {
  std::vector<std::string> out;
  std::regex re("automation: frame \\d+: window (minimized \\d fullscreen \\d menu \\d)\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST(AppProgram, AltEnterSwitchesToFullScreenThroughReset) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript("dialog 109 1001 1; at 3 state; at 4 key ALT+ENTER; at 8 state; at 10 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Windowed at start (1001 unticked), full screen after the switch, which resets the device:
  // the device logs its new mode and buffers.
  EXPECT_EQ(WindowStates(r.err),
            (std::vector<std::string>{"minimized 0 fullscreen 0 menu 1", "minimized 0 fullscreen 1 menu 0"}));
  size_t windowed = Find(r.log, "\nChanged windowed mode: 800x600x");
  size_t full = Find(r.log, "\nChanged fullscreen mode: 800x600x");
  ASSERT_NE(windowed, std::string::npos) << r.log;
  ASSERT_NE(full, std::string::npos) << r.log;
  EXPECT_LT(windowed, full);
  EXPECT_NE(Find(r.log, "Back Buffer: 800x600(", full), std::string::npos);
  // The window rectangle is written only by a windowed quit.
  EXPECT_EQ(Find(r.registry, "\"WindowRect\""), std::string::npos) << r.registry;
  EXPECT_EQ(SafetyQuit(r.registry), "00000000");
}

// Windowed, losing the focus pauses the game (no frames) and regaining it resumes, also ending
// a pause the Pause key started; the window is not minimised.
TEST(AppProgram, WindowedDeactivationPausesAndReactivationResumes) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "dialog 109 1001=0 1; at 5 focus out; after +0.3 state; after +0.5 focus in; after +1 key PAUSE;"
      "after +0.5 focus out; after +0.5 focus in; after +1 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<int> focus = ActionFrames(r.err, "focus"), key = ActionFrames(r.err, "key"),
                   quit = ActionFrames(r.err, "quit");
  ASSERT_EQ(focus.size(), 4u) << r.err;
  ASSERT_EQ(key.size(), 1u);
  ASSERT_EQ(quit.size(), 1u);
  EXPECT_LE(focus[1] - focus[0], 2) << "no frames while inactive";
  EXPECT_GT(key[0] - focus[1], 3) << "frames again once active";
  EXPECT_LE(focus[3] - key[0], 2) << "paused by the key, then inactive";
  EXPECT_GT(quit[0] - focus[3], 3) << "the reactivation ended the key's pause too";
  EXPECT_EQ(WindowStates(r.err), (std::vector<std::string>{"minimized 0 fullscreen 0 menu 1"}));
}

// In full screen, losing the focus minimises the window (frames stop) and regaining it shows
// it again.
TEST(AppProgram, FullScreenDeactivationMinimises) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "dialog 109 1001=1 1; at 5 focus out; after +0.5 state; after +0.5 focus in; after +1 state; after +0 quit;"
      "timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<int> focus = ActionFrames(r.err, "focus"), quit = ActionFrames(r.err, "quit");
  ASSERT_EQ(focus.size(), 2u) << r.err;
  EXPECT_LE(focus[1] - focus[0], 2) << "no frames while minimised";
  EXPECT_GT(quit[0] - focus[1], 5);
  EXPECT_EQ(WindowStates(r.err),
            (std::vector<std::string>{"minimized 1 fullscreen 1 menu 0", "minimized 0 fullscreen 1 menu 0"}));
}

}  // namespace
