// The start-up dialogs in the real program, started headless as its own process: the hover
// help line of both variants and of the settings pages, and the place the dialog keeps when
// the user moves it and switches variants.
#include <gtest/gtest.h>
#include <iconv.h>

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
      "dialog 109 1001=0 1; dialog 163 >1134 ?1010 >0 ?1010 1203=3 >1211 ?1010 2; at 3 key F8; at 8 quit; timeout 60");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Texts(r.err, 163, 1010),
            (std::vector<std::string>{ReportedSjis("BGMの音量を設定します。"), "",
                                      ReportedSjis("メニューが開くと、カーソルが自動でメニューに移動します。")}));
}

}  // namespace
