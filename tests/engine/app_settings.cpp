// The settings dialog in the real program, started headless as its own process: each
// accelerator opens its page, sliders and boxes moved through automation reach the live
// settings and the registry when the dialog closes, the next start reads them back, and the
// System page shows the log's lines and copies the log to the clipboard.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_sandbox.h"

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

// The reports of one control in order: each a map of its fields.
struct Report {
  int position = 0, checked = 0, selection = 0, enabled = 0, visible = 0;
  std::string text;
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
      i += 2;
    } else out += c;
  }
  return out;
}

std::vector<Report> Reports(const std::string& err, int control) {
  std::vector<Report> out;
  std::regex re("automation: dialog 163 control " + std::to_string(control) +
                ": position (-?\\d+) checked (\\d+) selection (-?\\d+) enabled (\\d) visible (\\d) text \"(.*)\"\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator(); ++it) {
    Report r;
    r.position = std::stoi((*it)[1]);
    r.checked = std::stoi((*it)[2]);
    r.selection = std::stoi((*it)[3]);
    r.enabled = std::stoi((*it)[4]);
    r.visible = std::stoi((*it)[5]);
    r.text = Unescape((*it)[6]);
    out.push_back(r);
  }
  return out;
}

// A DWORD of "main" in the registry file; -1 when absent.
long long Stored(const std::string& registry, const std::string& name) {
  std::smatch m;
  if (std::regex_search(registry, m, std::regex("\"" + name + "\"=dword:([0-9a-fA-F]{8})")))
    return std::stoll(m[1], nullptr, 16);
  return -1;
}

// The value after `prefix` in the log, up to the line's end.
std::string LogField(const std::string& log, const std::string& prefix) {
  size_t at = log.find(prefix);
  if (at == std::string::npos) return "";
  at += prefix.size();
  return log.substr(at, log.find('\r', at) - at);
}

TEST(AppSettings, PagesOpenByKeyChangesLiveAndLastAcrossAStart) {
  REQUIRE_PROGRAM();
  Sandbox box;
  // F7 System, F8 Sound, F9 Message, F10 Other, F11 Voice, then F9 again within the same run.
  ProgramRun first = box.RunScript(
      "dialog 109 1001 1;"
      "dialog 163 ?1203 ?1225 ?1236 ?1229 ?1226 ?1234 ?1207 1227 ?1207 1206 ?clipboard 1;"
      "dialog 163 ?1203 ?1134 1134=2500 1135=3000 ?1134 1;"
      "dialog 163 ?1203 ?1006 1006=240 1108=255 1009=255 1256=255 1190 1;"
      "dialog 163 ?1203 1213=3 1;"
      "dialog 163 ?1203 ?1214 1;"
      "dialog 163 ?1006 ?1190 ?1108 1203=0 ?1134 1;"
      "at 3 key F7; at 5 key F8; at 7 key F9; at 9 key F10; at 11 key F11; at 13 key F9; at 16 quit; timeout 90");
  ASSERT_EQ(first.exitCode, 0) << first.err;

  // Each key opened its page: the tab control shows it.
  std::vector<Report> tabs = Reports(first.err, 1203);
  ASSERT_EQ(tabs.size(), 5u) << first.err;
  const int expectedTabs[] = {4, 0, 1, 3, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs[(size_t)i].selection, expectedTabs[i]) << i;
  EXPECT_EQ(Reports(first.err, 1214).size(), 1u) << "the Voice page has its master switch";

  // System page: the log's lines, the full text shown by the check box, the copy.
  ASSERT_EQ(Reports(first.err, 1225).size(), 1u);
  std::string cpu = LogField(first.log, "CPU Detected: ");
  ASSERT_FALSE(cpu.empty()) << first.log;
  EXPECT_EQ(Reports(first.err, 1225)[0].text, cpu);
  EXPECT_EQ(Reports(first.err, 1236)[0].text, LogField(first.log, "CPU Frequency: "));
  EXPECT_EQ(Reports(first.err, 1229)[0].text, LogField(first.log, "OS: "));
  EXPECT_EQ(Reports(first.err, 1226)[0].text, LogField(first.log, "Memory: "));
  EXPECT_EQ(Reports(first.err, 1234)[0].text, LogField(first.log, "Sound Driver Name: "));
  std::vector<Report> full = Reports(first.err, 1207);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0].visible, 0);
  EXPECT_EQ(full[1].visible, 1);
  EXPECT_EQ(first.log.compare(0, full[1].text.size(), full[1].text), 0) << "1207 holds the log";
  std::smatch clip;
  ASSERT_TRUE(std::regex_search(first.err, clip, std::regex("automation: clipboard \"(.*)\"\n"))) << first.err;
  std::string copied = Unescape(clip[1]);
  EXPECT_NE(copied.find("CPU Detected: " + cpu), std::string::npos);
  EXPECT_EQ(first.log.compare(0, copied.size(), copied), 0) << "the clipboard holds the log as it was";

  // Sliders: the live record changed (the page opened again in the same run shows it) and the
  // registry got the values when the dialog closed.
  std::vector<Report> music = Reports(first.err, 1134);
  ASSERT_EQ(music.size(), 3u);
  EXPECT_EQ(music[0].position, 10000);
  EXPECT_EQ(music[1].position, 2500);
  EXPECT_EQ(music[2].position, 2500) << "the Sound page reads the live record again";
  std::vector<Report> hue = Reports(first.err, 1006);
  ASSERT_EQ(hue.size(), 2u);
  EXPECT_EQ(hue[0].position, 0);
  EXPECT_EQ(hue[1].position, 240);
  EXPECT_EQ(Reports(first.err, 1108).at(0).position, 255);
  std::vector<Report> ruby = Reports(first.err, 1190);
  ASSERT_EQ(ruby.size(), 1u);
  EXPECT_EQ(ruby[0].checked, 0);
  // Dragging the sound-effect slider asked the program's sound device for the test sound
  // (the sandbox has none: its loader logs the path).
  EXPECT_NE(first.log.find("sound\\se019.wav"), std::string::npos) << first.log;
  EXPECT_EQ(Stored(first.registry, "MusicVolume"), 2500);
  EXPECT_EQ(Stored(first.registry, "SoundVolume"), 3000);
  EXPECT_EQ(Stored(first.registry, "WndColor"), 0xFF0000FF);
  EXPECT_EQ(Stored(first.registry, "MsgUseRuby"), 0);
  EXPECT_EQ(Stored(first.registry, "CursorSpeed"), 2);

  // The next start reads them back.
  ProgramRun second = box.RunScript(
      "dialog 109 1001 1;"
      "dialog 163 ?1134 ?1135 1;"
      "dialog 163 ?1006 ?1009 ?1190 1;"
      "dialog 163 ?1213 1;"
      "at 3 key F8; at 5 key F9; at 7 key F10; at 10 quit; timeout 90");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  ASSERT_EQ(Reports(second.err, 1134).size(), 1u) << second.err;
  EXPECT_EQ(Reports(second.err, 1134)[0].position, 2500);
  EXPECT_EQ(Reports(second.err, 1135)[0].position, 3000);
  EXPECT_EQ(Reports(second.err, 1006)[0].position, 240);
  EXPECT_EQ(Reports(second.err, 1009)[0].position, 255);
  EXPECT_EQ(Reports(second.err, 1190)[0].checked, 0) << "the reading-aids choice lasts";
  EXPECT_EQ(Reports(second.err, 1213)[0].position, 3) << "cursor speed 2 sits at 5 - 2";
}

}  // namespace
