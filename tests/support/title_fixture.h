// A small title screen in front of a test's story, as a game's start script shows it: two
// buttons down the middle, Start (id 1, at 400,120) and Load (id 2, at 400,180). `TitleScript`
// is the source of the start script's title part: "top" builds the screen and waits in title
// mode; Start writes the settings value "newgame" (1), closes the title and the script goes on
// at "story"; Load opens the load menu at the pointer. The test's own story follows it under the label "story".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/title_layout.h"
#include "support/image_builder.h"
#include "support/program_sandbox.h"

namespace title_fixture {

// The button picture "bmp\title\btn.png": three 200 x 40 cells side by side (normal, hover,
// selected).
inline void WriteButtonPicture(const program_sandbox::Sandbox& box) {
  std::vector<uint32_t> px(600 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 600; ++x) px[(size_t)y * 600 + x] = x < 200 ? 0xFF8080C0u : x < 400 ? 0xFFFFD040u : 0xFFFF8000u;
  const std::vector<uint8_t> png = BuildPng(600, 40, px, PngKind::kRgba);
  box.WriteGameFile("bmp/title/btn.png", std::string(png.begin(), png.end()));
}

// `count` buttons of that picture down the middle (ids 1 to count, the first at 300,100, one
// every 60 pixels), each going to "pick" in `script`.
inline TitleLayoutRecord ButtonColumn(int count, const char* script) {
  TitleLayoutRecord column;
  for (int s = 0; s < kTitleStates; ++s) {
    column.picture[s] = "btn";
    column.sourceX[s] = 200 * s;
  }
  column.countA = 1;
  column.countB = count;
  column.maximum = count;
  column.order = 1;
  column.cellWidth = 200;
  column.cellHeight = 40;
  column.stepY = 60;
  column.originX = 300;
  column.originY = 100;
  column.script = script;
  column.label = "pick";
  column.clickId = 1;
  return column;
}

// The button picture and the layout file "data\main.dat" in the sandbox's game folder.
inline void WriteTitle(const program_sandbox::Sandbox& box) {
  WriteButtonPicture(box);
  const TitleLayoutRecord column = ButtonColumn(2, "start");
  std::vector<uint8_t> layout;
  TitleLayout_Append(column, &layout);
  box.WriteGameFile("data/main.dat", std::string(layout.begin(), layout.end()));
}

// The start script's "top", "pick", "newgame" and "load"; the story goes under "story".
inline std::string TitleScript() {
  auto title = [](const std::string& args, int count) {
    return "  push int 9\n" + args + "  cmd 0 " + std::to_string(count + 1) + "\n  pop\n";
  };
  return ".label top\n" + title("  push int 1\n", 1) +             // a new title screen
         title("  push int 8\n  push text \"main.dat\"\n", 2) +     // its buttons
         title("  push int 7\n", 1) +                               // committed
         title("  push int 2\n", 1) +                               // title mode until Start
         "  goto \"story\"\n"
         ".label pick\n"
         "  push g:9\n  push text \"\"\n  push text \"newgame\"\n  push text \"load\"\n  cmd 23 4\n  pop\n  end\n"
         ".label newgame\n"
         "  push text \"newgame\"\n  push int 1\n  cmd 16 2\n  pop\n" +  // settings value "newgame" := 1
         title("  push int 0\n  push int 0\n", 2) +                          // the title closes at its next frame
         "  end\n"
         ".label load\n" +
         title("  push int 9\n", 1) +  // the load menu
         "  end\n";
}

// Automation lines that press Start from frame `at` on (the pointer over it, then a click).
inline std::string PressStart(int at) {
  return "at " + std::to_string(at) + " move 400 120; at " + std::to_string(at + 2) + " click; ";
}

// Automation lines that press Load from frame `at` on.
inline std::string PressLoad(int at) {
  return "at " + std::to_string(at) + " move 400 180; at " + std::to_string(at + 2) + " click; ";
}

}  // namespace title_fixture
