// The story mode in the real program, started headless and driven through automation: Start on
// the title screen begins the story, a click and Enter advance pages, Ctrl and F3 skip, the main
// menu's auto mode waits its interval and turns pages, the wheel browses the backlog and the
// middle button replays a page's voice, a selection of three sets variables 9 and 10 and a
// branch follows it, and the end of the last script ends the program. The log tells each step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "support/audio_fixtures.h"
#include "support/image_builder.h"
#include "support/picture_compare.h"
#include "support/program_sandbox.h"
#include "support/title_fixture.h"
#include "tools/scrasm/scrasm.h"

namespace fs = std::filesystem;
using program_sandbox::ProgramRun;
using program_sandbox::Sandbox;

namespace {

const char* const kStory = R"(
.label story
  push text "ミナ"
  cmd 1 1
  pop
  push text "face"
  cmd 5 1
  pop
  push text "Ko001"
  cmd 18 1
  pop
  msg "一ページ目。{漢字/かんじ}の読み。"
  cmd 2 0
  pop
  msg "二ページ目。"
  cmd 2 0
  pop
  msg "三ページ目。"
  cmd 2 0
  pop
  msg "四ページ目。"
  cmd 2 0
  pop
  push text "As002"
  cmd 18 1
  pop
  msg "五ページ目。"
  cmd 2 0
  pop
  push text "いち"
  push int 100
  cmd 22 2
  pop
  push text "に"
  push int 200
  cmd 22 2
  pop
  push text "さん"
  push int 300
  cmd 22 2
  pop
  cmd 20 0
  pop
  push text "choice"
  push g:9
  cmd 16 2
  pop
  push text "data"
  push g:10
  cmd 16 2
  pop
  push g:9
  push text "a"
  push text "b"
  push text "c"
  cmd 23 4
  pop
  end
.label a
  end
.label b
  push text "branch"
  push int 2
  cmd 16 2
  pop
  msg "六ページ目。"
  cmd 2 0
  pop
  msg "七ページ目。"
  cmd 2 0
  pop
  push text "はい"
  push text "いいえ"
  cmd 20 2
  pop
  msg "八ページ目。"
  cmd 2 0
  pop
  msg "九ページ目。"
  cmd 2 0
  pop
  msg "十ページ目。"
  cmd 2 0
  pop
  end
.label c
  end
)";

std::vector<uint8_t> Assemble(const char* source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(scrasm::Assemble(source, &bytes, &error)) << error;
  return bytes;
}

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Where `what` stands in the text from `from` on (npos when it does not).
size_t After(const std::string& text, const std::string& what, size_t from) {
  return from == std::string::npos ? std::string::npos : text.find(what, from);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The pixels of a captured PNG as 0xAARRGGBB words.
bool ReadPicture(const fs::path& path, std::vector<uint32_t>* px, int* w, int* h) {
  return picture_compare::ReadPngAs(path, PNG_FORMAT_BGRA, px, w, h);
}

// Writes a value of "main" into the sandbox's settings file before the program starts.
void Preset(const Sandbox& box, const char* name, uint32_t value) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", (box.root() / "config").c_str(), 1);
  WriteRegistryDword(kSettingsSubkeyMain, name, value);
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(StoryProgram, ClicksSkipAutoModeBacklogAndASelectionRunTheStoryToItsEnd) {
  REQUIRE_PROGRAM();
  Sandbox box;
  title_fixture::WriteTitle(box);
  box.WriteGameFile("script/start.scr", Text(Assemble((title_fixture::TitleScript() + kStory).c_str())));
  box.WriteGameFile("script/global.scr", Text(Assemble(".globals 32\n")));
  const std::vector<uint8_t> mp3 = fixtures::HaveLame()
      ? fixtures::EncodeMp3(fixtures::MakeSine(8820, 2, 44100, 440.0, 6000.0), 2, 44100, 128)
      : fixtures::MakeSilentMp3(8);
  box.WriteGameFile("voice/Ko001.mp3", Text(mp3));
  box.WriteGameFile("voice/As002.mp3", Text(mp3));
  box.WriteGameFile("sound/se001.wav", Text(fixtures::MakeWav(fixtures::MakePattern16(2000, 2, 1), 2, 44100, 16)));
  box.WriteGameFile("bmp/face.png", Text(BuildPng(64, 100, std::vector<uint32_t>(64 * 100, 0xFFFF0000u), PngKind::kRgba)));
  Preset(box, "MsgAutoInterval", 300);
  const fs::path shot = box.root() / "page1.png";
  // Frames apart, so that every step has had its frames whatever the machine's speed.
  const std::string script =
      "dialog 109 3; dialog 210 1001=0 1; " + title_fixture::PressStart(4) +
      "at 25 capture " + shot.string() + "; "
      "at 30 click; "            // page 1 -> 2
      "at 50 key RETURN; "       // page 2 -> 3
      "at 70 keydown CTRL; "     // pages 3 to 5 fly by; the selection stops the skip
      "at 90 keyup CTRL; "
      "at 110 key DOWN; "        // the second of three
      "at 130 key RETURN; "      // chosen: the branch shows page 6
      "at 150 wheel 1; "         // the backlog shows page 5
      "at 170 click middle; "    // and replays its voice
      "at 190 click; "           // back to the newest page, which does not advance
      "at 210 key F3; "          // skip: pages 6 and 7 end; the second selection holds it
      "at 230 key RETURN; "      // the first answer; Enter also ends the skip
      "at 250 command 40096; "   // auto mode during page 8: page 9 follows on the same page
                                 // after the interval, then pages turn by themselves to the end
      "timeout 120";
  ProgramRun r = box.RunScript(script);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.log;

  const std::string& log = r.log;
  size_t at = After(log, "story: voice Ko001", 0);
  at = After(log, "story: click wait\r\n", at);
  at = After(log, "story: page ends (click)", at);      // the click
  at = After(log, "story: page ends (click)", at + 1);  // Enter
  at = After(log, "story: page ends (skip)", at);       // Ctrl
  at = After(log, "story: choice of 3", at);
  at = After(log, "story: choice 1 (200)", at);
  at = After(log, "story: backlog shows page 2 of", at);
  at = After(log, "story: voice As002", at);
  at = After(log, "story: backlog shows page 1 of", at);
  at = After(log, "story: page ends (skip)", at);       // F3
  at = After(log, "story: choice of 2", at);
  at = After(log, "story: choice 0 (0)", at);
  at = After(log, "story: auto mode goes on in 300 ms", at);
  at = After(log, "story: click wait, or", at);
  at = After(log, "story: page ends (auto)", at);
  at = After(log, "script: the last script has ended.", at);
  EXPECT_NE(at, std::string::npos) << log << r.err;
  EXPECT_EQ(Count(log, "story: page ends (skip)"), 3 + 2) << "pages 3 to 5, then 6 and 7";
  EXPECT_EQ(Count(log, "story: page ends (click)"), 2);
  EXPECT_EQ(Count(log, "story: voice As002"), 1) << "not played while skipping, played again from the backlog";

  EXPECT_NE(r.registry.find("\"newgame\"=dword:00000001"), std::string::npos) << "the title's Start began the story";
  // The selection and the branch, as the script wrote them.
  EXPECT_NE(r.registry.find("\"choice\"=dword:00000001"), std::string::npos) << r.registry;
  EXPECT_NE(r.registry.find("\"data\"=dword:000000c8"), std::string::npos) << r.registry;
  EXPECT_NE(r.registry.find("\"branch\"=dword:00000002"), std::string::npos) << r.registry;
  // Both voiced characters were heard.
  EXPECT_NE(r.registry.find("\"VOICE_KO\"=dword:00000001"), std::string::npos);
  EXPECT_NE(r.registry.find("\"VOICE_AS\"=dword:00000001"), std::string::npos);

  // Page 1: the face in the corner, the speaker and the text over the band.
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPicture(shot, &px, &w, &h)) << r.err;
  ASSERT_GE(h, 600);
  const int top = h - 600;  // below the menu bar
  auto at2 = [&](int x, int y) { return px[(size_t)(y + top) * w + x] | 0xFF000000u; };
  EXPECT_EQ(at2(30, 560), 0xFFFF0000u) << "the face picture";
  int bright = 0;
  for (int y = 429 + 51; y < 429 + 51 + 28; ++y)
    for (int x = 234; x < 600; ++x) {
      const uint32_t c = at2(x, y);
      if ((c & 0xFF) > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && ((c >> 16) & 0xFF) > 0xE0) ++bright;
    }
  EXPECT_GT(bright, 50) << "the first text line beside the face";
}

}  // namespace
