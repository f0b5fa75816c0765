// The variable list: typing "checkvar" in the story opens it (in a window only, once at a
// time), it names the variables from "script\variable.txt" and shows their live values in
// decimal and hexadecimal, and closing it lets the next "checkvar" read the file again.
#include "script/variable_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/typed_keys.h"
#include "platform/win32/dialog.h"
#include "platform/win32/resource.h"
#include "resources/karvo2_resources.h"
#include "script/script_machine.h"
#include "support/story_fixture.h"

using storytest::StoryEnv;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string Cell(int row, int column) {
  char text[64] = "?";
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendDlgItemMessageA(VariableDialog_Window(), 1004, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
  return text;
}

int Rows() { return (int)SendDlgItemMessageA(VariableDialog_Window(), 1004, LVM_GETITEMCOUNT, 0, 0); }

void Type(StoryEnv& env, const char* word) {
  for (const char* p = word; *p; ++p) AddTypedKey(*p);
  env.Frame();
}

constexpr const char* kWaitScript = ".label top\n  push int 600\n  cmd 6 1\n  pop\n  end\n";

class VariableDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Win32_RegisterResources(&karvo_resources::kTable);
    MatchTypedKeyword(nullptr);
  }
  void TearDown() override {
    if (VariableDialog_Window()) SendMessageA(VariableDialog_Window(), WM_CLOSE, 0, 0);
    // As at the program's end: the dialog classes go.
    Win32_DialogShutdown();
  }
};

}  // namespace

TEST_F(VariableDialog, CheckvarListsTheNamedVariablesWithLiveValues) {
  StoryEnv env;
  // Tokens up to "var" are ignored; each name is cut at its first character that is not a
  // letter or digit, and a token that begins with one is skipped without taking a number.
  env.WriteFile("script/variable.txt",
                Bytes("header\tvar\r\nresult\r\nhp[3]\r\n(note)\r\n\tmp_max\r\nmusic\r\nend\r\nafter\r\n"));
  ASSERT_TRUE(env.Start("story", kWaitScript));
  Type(env, "check");
  EXPECT_FALSE(VariableDialog_IsOpen());
  Type(env, "var");
  ASSERT_TRUE(VariableDialog_IsOpen());
  ASSERT_EQ(Rows(), 4);
  const char* names[4] = {"result", "hp", "mp", "music"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Cell(i, 0), std::to_string(i));
    EXPECT_EQ(Cell(i, 1), names[i]);
    EXPECT_EQ(Cell(i, 2), "0");
    EXPECT_EQ(Cell(i, 3), "00000000");
  }
  char title[32] = {};
  GetWindowTextA(VariableDialog_Window(), title, sizeof title);
  EXPECT_STREQ(title, "Value List");
  LVCOLUMNA column{};
  char header[16];
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = header;
  column.cchTextMax = sizeof header;
  ASSERT_TRUE(SendDlgItemMessageA(VariableDialog_Window(), 1004, LVM_GETCOLUMNA, 3, (LPARAM)&column));
  EXPECT_STREQ(header, "Hex");
  EXPECT_EQ(column.cx, 80);

  // Values show after the next refresh (the story frame sends one before each script run).
  SetVar(1, (uint32_t)-2);
  SetVar(3, 0x1234ABCD);
  VariableDialog_Refresh();
  EXPECT_EQ(Cell(1, 2), "-2");
  EXPECT_EQ(Cell(1, 3), "fffffffe");
  EXPECT_EQ(Cell(3, 2), "305441741");
  EXPECT_EQ(Cell(3, 3), "1234abcd");

  // The list cannot be edited.
  NMHDR edit{GetDlgItem(VariableDialog_Window(), 1004), 1004, (UINT)LVN_BEGINLABELEDITA};
  EXPECT_EQ(VariableDialogProc(VariableDialog_Window(), WM_NOTIFY, 1004, (LPARAM)&edit), 1);

  // Typing it again while it is open opens nothing more.
  const int dialogs = Win32_DialogCount();
  Type(env, "checkvar");
  EXPECT_EQ(Win32_DialogCount(), dialogs);

  // Closed, it reads the file anew when opened again, and lists each name once.
  SendMessageA(VariableDialog_Window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(VariableDialog_IsOpen());
  EXPECT_EQ(Win32_DialogCount(), dialogs - 1);
  env.WriteFile("script/variable.txt", Bytes("var\nfirst\nsecond\nend\n"));
  Type(env, "CHECKVAR");
  ASSERT_TRUE(VariableDialog_IsOpen());
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Cell(1, 1), "second");
  EXPECT_EQ(Cell(1, 2), "-2");
}

TEST_F(VariableDialog, MissingFileGivesAnEmptyList) {
  StoryEnv env;
  ASSERT_TRUE(env.Start("story", kWaitScript));
  Type(env, "checkvar");
  ASSERT_TRUE(VariableDialog_IsOpen());
  EXPECT_EQ(Rows(), 0);
  VariableDialog_Refresh();
  EXPECT_EQ(Rows(), 0);
}

TEST_F(VariableDialog, FullScreenOpensNothing) {
  storytest::StoryOptions o;
  o.device = true;
  StoryEnv env(o);
  ASSERT_NE(D3D_GetDevice(), nullptr);
  env.WriteFile("script/variable.txt", Bytes("var\nresult\nend\n"));
  ASSERT_TRUE(env.Start("story", kWaitScript));
  g_D3DApplication->m_PresentParams.Windowed = FALSE;
  Type(env, "checkvar");
  EXPECT_FALSE(VariableDialog_IsOpen());
  g_D3DApplication->m_PresentParams.Windowed = TRUE;
  Type(env, "checkvar");
  EXPECT_TRUE(VariableDialog_IsOpen());
}
