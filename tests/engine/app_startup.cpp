// The start-up dialogs in the real program, started headless as its own process: the hover
// help line of both variants and of the settings pages, the place the dialog keeps when the
// user moves it and switches variants, the draw-mode presets and what the dialog shows of the
// stored settings, the display formats the game then starts with, and an adapter that cannot
// render windowed.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/program_sandbox.h"

using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

// A UTF-8 text in Shift-JIS, escaped as automation reports texts.
std::string ReportedSjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* at = out.data();
  iconv(cd, &in, &inLeft, &at, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  std::string escaped;
  for (unsigned char ch : out) {
    if (ch == '\\' || ch == '"') {
      escaped += '\\';
      escaped += (char)ch;
    } else if (ch >= 0x20 && ch < 0x7F) {
      escaped += (char)ch;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", ch);
      escaped += hex;
    }
  }
  return escaped;
}

// The texts of control `control` of dialog `dialog` in the order reported.
std::vector<std::string> Texts(const std::string& err, int dialog, int control) {
  std::vector<std::string> out;
  std::regex re("automation: dialog " + std::to_string(dialog) + " control " + std::to_string(control) +
                ": position -?\\d+ checked \\d+ selection -?\\d+ enabled \\d visible \\d text \"(.*)\"\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The reports of one control in order: selection, checked and enabled.
struct State {
  int selection, checked, enabled;
  bool operator==(const State& o) const {
    return selection == o.selection && checked == o.checked && enabled == o.enabled;
  }
};
std::ostream& operator<<(std::ostream& out, const State& s) {
  return out << "{selection " << s.selection << " checked " << s.checked << " enabled " << s.enabled << "}";
}
std::vector<State> States(const std::string& err, int dialog, int control) {
  std::vector<State> out;
  std::regex re("automation: dialog " + std::to_string(dialog) + " control " + std::to_string(control) +
                ": position -?\\d+ checked (\\d+) selection (-?\\d+) enabled (\\d) visible \\d text");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(State{std::stoi((*it)[2]), std::stoi((*it)[1]), std::stoi((*it)[3])});
  return out;
}

// A DWORD of "main" in the registry file; -1 when absent.
long long Stored(const std::string& registry, const std::string& name) {
  std::smatch m;
  if (std::regex_search(registry, m, std::regex("\"" + name + "\"=dword:([0-9a-fA-F]{8})")))
    return std::stoll(m[1], nullptr, 16);
  return -1;
}

// The places reported for a dialog, in order: left and top.
std::vector<std::pair<int, int>> Places(const std::string& err, int dialog) {
  std::vector<std::pair<int, int>> out;
  std::regex re("automation: dialog " + std::to_string(dialog) + " place (-?\\d+) (-?\\d+) -?\\d+ -?\\d+\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it)
    out.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return out;
}

TEST(AppStartup, HoverHelpShowsInBothVariantsAndTheirPlaceFollowsTheUser) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "dialog 109 ?place >1001 ?1010 >0 ?1010 >1201 ?1010 @100,120 3;"
      "dialog 210 ?place >1242 ?1010 >1216 ?1010 @300,200 1246;"
      "dialog 109 ?place 2; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string fullScreen = ReportedSjis("フルスクリーンでのプレイを推奨します。");
  const std::string drawMode =
      ReportedSjis("ゲームが想定するビデオメモリの量を設定します。正しく動作しないときに変更してください。");
  // The start-up dialog keeps the last help text when the pointer leaves a control.
  EXPECT_EQ(Texts(r.err, 109, 1010), (std::vector<std::string>{fullScreen, fullScreen, drawMode}));
  EXPECT_EQ(Texts(r.err, 210, 1010),
            (std::vector<std::string>{
                ReportedSjis("16bitはメモリを節約しますが画像が乱れることがあります。通常はAUTOにしてください。"),
                ReportedSjis("ハードウェアが対応していればカーソルが滑らかに動きます。")}));
  // Each variant opens where the other was left, also after the user moved it.
  auto simple = Places(r.err, 109), advanced = Places(r.err, 210);
  ASSERT_EQ(simple.size(), 2u) << r.err;
  ASSERT_EQ(advanced.size(), 1u);
  EXPECT_NE(simple[0], std::make_pair(100, 120)) << "the first one is centred";
  EXPECT_EQ(advanced[0], std::make_pair(100, 120));
  EXPECT_EQ(simple[1], std::make_pair(300, 200));
}

TEST(AppStartup, SettingsPagesShowTheirHelpInTheFrameAndEmptyItOnLeaving) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "dialog 109 1001=0 1; dialog 163 >1134 ?1010 >0 ?1010 1203=1 >1006 ?1010 1203=2 >1214 ?1010 1203=3 >1211 "
      "?1010 2; at 3 key F8; at 8 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Pages 0 (Sound), 1 (Message), 2 (Voice) and 3 (Other).
  EXPECT_EQ(Texts(r.err, 163, 1010),
            (std::vector<std::string>{ReportedSjis("BGMの音量を設定します。"), "",
                                      ReportedSjis("メッセージウィンドウの背景色を調整します。"),
                                      ReportedSjis("男性キャラクター全員のボイスをオン／オフします。"),
                                      ReportedSjis("メニューが開くと、カーソルが自動でメニューに移動します。")}));
}

// The draw-mode presets store their four values at once and the dialog shows them; a change of
// a single value makes the mode custom; windowed play ignores full colour and the retrace.
TEST(AppStartup, DrawModePresetsAndWhatTheDialogShows) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "dialog 109 1201=2 ?1201 3;"
      // low quality: 16-bit colour, 16-bit depth (item 1), field 1/2, characters normal
      "dialog 210 ?1002 ?1242 ?1243 ?1244 ?1201 1243=0 ?1201"
      // lowest quality, then windowed
      " 1201=3 ?1243 ?1244 ?1242 1001=0 ?1002 ?1003"
      // high quality, back to full screen: full colour, automatic depth, the retrace on
      " 1201=0 1001=1 ?1002 ?1242 ?1243 ?1244 ?1003 2; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(States(r.err, 109, 1201), (std::vector<State>{{2, 0, 1}}));
  EXPECT_EQ(States(r.err, 210, 1201), (std::vector<State>{{2, 0, 1}, {4, 0, 1}}));
  EXPECT_EQ(States(r.err, 210, 1002), (std::vector<State>{{-1, 0, 1}, {-1, 1, 0}, {-1, 1, 1}}));
  EXPECT_EQ(States(r.err, 210, 1242), (std::vector<State>{{1, 0, 1}, {1, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(States(r.err, 210, 1243), (std::vector<State>{{1, 0, 1}, {2, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(States(r.err, 210, 1244), (std::vector<State>{{0, 0, 1}, {1, 0, 1}, {0, 0, 1}}));
  EXPECT_EQ(States(r.err, 210, 1003), (std::vector<State>{{-1, 0, 0}, {-1, 1, 1}}));
  // What the last preset and the last box stored.
  EXPECT_EQ(Stored(r.registry, "DrawMode"), 0);
  EXPECT_EQ(Stored(r.registry, "Fullcolor"), 1);
  EXPECT_EQ(Stored(r.registry, "DepthFormat"), 0);
  EXPECT_EQ(Stored(r.registry, "FieldReduce"), 0);
  EXPECT_EQ(Stored(r.registry, "CharReduce"), 0);
  EXPECT_EQ(Stored(r.registry, "Fullscreen"), 1);
}

// A stored depth format the adapter cannot use falls back to the automatic choice (32 bits
// here) and is not offered; windowed play takes the desktop's format whatever "Fullcolor" says.
TEST(AppStartup, AnUnusableDepthFallsBackAndWindowedTakesTheDesktopFormat) {
  REQUIRE_PROGRAM();
  Sandbox box;
  std::filesystem::create_directories(box.root() / "config" / "karvo2");
  std::ofstream(box.root() / "config" / "karvo2" / "registry.txt")
      << "[Software\\Ferrow Works\\karvo2\\main]\n\"DepthFormat\"=dword:00000016\n\"Fullcolor\"=dword:00000000\n";
  ProgramRun r = box.RunScript("dialog 109 3; dialog 210 ?1242 1001=0 1; at 3 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(States(r.err, 210, 1242), (std::vector<State>{{-1, 0, 1}})) << "no item holds the stored value";
  EXPECT_TRUE(std::regex_search(r.log, std::regex("Changed windowed mode: [^\r]*\r\nBack Buffer: 800x600\\(X8R8G8B8\\)\r\n"
                                                  "Depth Buffer: \\d+x\\d+\\(D32\\)\r\n")))
      << r.log;
}

// On an adapter that cannot render windowed, full screen is forced and its box greyed; the
// full-screen switch is greyed in the menu bar (shown when the pointer reaches the top row)
// and Alt+Enter does nothing.
TEST(AppStartup, AnAdapterWithoutWindowedRenderingForcesFullScreen) {
  REQUIRE_PROGRAM();
  Sandbox box;
  ProgramRun r = box.RunScript(
      "adapter no-windowed; dialog 109 ?1001 1001=0 ?1001 3; dialog 210 ?1001 1; dialog 105 1;"
      // With the menu bar shown the game is paused (no frames): the rest goes by time.
      "at 3 state; at 4 move 400 0; after +1 state; after +0.5 menu 40100; after +0.5 menu 40005; after +1 move 400 300;"
      "after +1 key ALT+ENTER; after +1 state; after +0 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(States(r.err, 109, 1001), (std::vector<State>{{-1, 1, 0}, {-1, 1, 0}}));
  EXPECT_EQ(States(r.err, 210, 1001), (std::vector<State>{{-1, 1, 0}}));
  EXPECT_NE(r.err.find("dialog 109: control 1001 could not be used"), std::string::npos);
  std::vector<std::string> states;
  std::regex re("automation: frame \\d+: window (minimized \\d fullscreen \\d menu \\d)\n");
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), re); it != std::sregex_iterator(); ++it)
    states.push_back((*it)[1]);
  EXPECT_EQ(states, (std::vector<std::string>{"minimized 0 fullscreen 1 menu 0", "minimized 0 fullscreen 1 menu 1",
                                              "minimized 0 fullscreen 1 menu 0"}))
      << r.err;
  EXPECT_NE(r.err.find("menu item 40100 could not be chosen"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("dialog 105 answered"), std::string::npos) << "the other items work";
  EXPECT_NE(r.log.find("Changed fullscreen mode"), std::string::npos);
  EXPECT_EQ(r.log.find("Changed windowed mode"), std::string::npos);
}

// A script that does not parse ends the run at once with its bad line reported, rather than
// leaving the program waiting for input nobody gives.
TEST(AppStartup, AScriptThatDoesNotParseEndsTheRun) {
  REQUIRE_PROGRAM();
  Sandbox box;
  // The semicolon separates statements, so the comment's second half is a line of its own.
  ProgramRun r = box.RunScript("dialog 109 1001=0 1\n# a comment; with a semicolon\nat 30 quit\ntimeout 60");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("automation: line 3 does not parse:  with a semicolon"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("karvo2: the automation script does not start"), std::string::npos) << r.err;
}

}  // namespace
