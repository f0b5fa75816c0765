// MenuWindow's model without drawing: creation and its refusal, items and their private texts,
// measuring with the window's font, selection moves with wrap, pages and disabled rows, the
// scroll offset that keeps the selection in view, focus hand-over on destruction, counting,
// the main window's hook, and callbacks that destroy windows in the middle of an operation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu_test_env.h"
#include "platform/win32/mbcs.h"
#include "sprite/menu_window.h"

using menutest::Event;
using menutest::Recorder;

namespace {

class MenuWindowModel : public ::testing::Test {
 protected:
  void TearDown() override { MenuWindow_DestroyAll(); }
  Recorder rec_;
};

TEST_F(MenuWindowModel, CreateAnnouncesTheWindowAndARefusedOneIsGone) {
  MenuWindow* w = rec_.Make(10, 20, 100, 60, 20, MENUWINDOW_WRAP);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{w, MENUWINDOW_EV_CREATE, 0}}));
  EXPECT_TRUE(MenuWindow_IsAlive(w));
  EXPECT_EQ(MENUWINDOW_WRAP | MENUWINDOW_GLIDE, w->m_Flags) << "a new window glides the cursor to its row";
  EXPECT_EQ(0, w->GetSelection());
  EXPECT_EQ(nullptr, MenuWindow_GetFocus()) << "creating does not take the focus";
  EXPECT_EQ(20, w->m_LogFont.lfHeight) << "the global menu font description";
  EXPECT_EQ(FW_BOLD, w->m_LogFont.lfWeight);
  EXPECT_EQ(SHIFTJIS_CHARSET, w->m_LogFont.lfCharSet);

  // A callback that refuses the window: it hears the destruction and the window is gone.
  MenuWindow* refused = nullptr;
  rec_.react = [&](MenuWindow* win, int event, intptr_t) -> intptr_t {
    if (event == MENUWINDOW_EV_CREATE) refused = win;
    return event == MENUWINDOW_EV_CREATE ? 1 : 0;
  };
  EXPECT_EQ(nullptr, rec_.Make(0, 0, 10, 10, 10, 0));
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{refused, MENUWINDOW_EV_CREATE, 0}, {refused, MENUWINDOW_EV_DESTROY, 0}}));
  EXPECT_EQ(1u, g_MenuWindowList.size());

  // A callback that destroys the window while it is being created.
  rec_.react = [](MenuWindow* win, int event, intptr_t) -> intptr_t {
    if (event == MENUWINDOW_EV_CREATE) delete win;
    return 0;
  };
  EXPECT_EQ(nullptr, rec_.Make(0, 0, 10, 10, 10, 0));
  EXPECT_EQ(1u, g_MenuWindowList.size());
}

TEST_F(MenuWindowModel, ItemsKeepPrivateCopiesOfTheirTexts) {
  MenuWindow* w = rec_.Make(0, 0, 100, 60, 24, 0);
  char text[] = "Attack";
  char help[] = "Strike one enemy";
  MenuItem item(MENUITEM_DISABLED, text, 0xFF00FF00u, 7);
  item.help = help;
  EXPECT_EQ(0, w->AddItem(item));
  std::strcpy(text, "xxxxxx");
  std::strcpy(help, "yyyy");
  MenuItem* row = w->GetItem(0);
  ASSERT_NE(nullptr, row);
  EXPECT_STREQ("Attack", row->text);
  EXPECT_STREQ("Strike one enemy", row->help);
  EXPECT_EQ(MENUITEM_DISABLED, row->flags);
  EXPECT_EQ(0xFF00FF00u, row->color);
  EXPECT_EQ(7u, row->user);

  // Constructors: colour white, no help, no extent.
  const MenuItem plain("a", 3), flagged(MENUITEM_NOHIGHLIGHT, "b");
  EXPECT_EQ(0xFFFFFFFFu, plain.color);
  EXPECT_EQ(nullptr, plain.help);
  EXPECT_EQ(3u, plain.user);
  EXPECT_EQ(MENUITEM_NOHIGHLIGHT, flagged.flags);
  EXPECT_EQ(0u, flagged.user);

  // SetText replaces a row's text by a copy; a help text set by hand stays the caller's.
  row->SetText(text);
  std::strcpy(text, "zz");
  EXPECT_STREQ("xxxxxx", row->text);
  static const char kHelp[] = "a literal";
  row->help = kHelp;
  // A caller's own item may take a private text too.
  MenuItem mine("literal", 0);
  mine.SetText("copied");
  EXPECT_STREQ("copied", mine.text);

  // Clearing frees the copies (the sanitizers watch) and starts the rows anew.
  w->AddItem(MenuItem("b", 0));
  w->AddItem(MenuItem("c", 0));
  w->MoveSelection(2);
  ASSERT_EQ(2, w->GetSelection());
  w->ClearItems();
  EXPECT_EQ(0, w->GetItemCount());
  EXPECT_EQ(0, w->m_ContentHeight);
  EXPECT_EQ(0, w->GetSelection()) << "the selection named a row that is gone";
  EXPECT_EQ(nullptr, w->GetItem(-1));
  EXPECT_EQ(nullptr, w->GetItem(0));
  EXPECT_EQ(nullptr, w->GetItem(-2));
}

TEST_F(MenuWindowModel, RowsAreMeasuredWithTheWindowFont) {
  MenuWindow* w = rec_.Make(0, 0, MENUWINDOW_AUTO, MENUWINDOW_AUTO, 24, 0);
  std::string one, two;
  ASSERT_TRUE(Win32_Utf8ToCp932("剣", &one));
  ASSERT_TRUE(Win32_Utf8ToCp932("剣盾", &two));
  EXPECT_EQ(0, w->AddItem(MenuItem(one.c_str(), 0)));
  EXPECT_EQ(1, w->AddItem(MenuItem(two.c_str(), 0)));
  EXPECT_EQ(2, w->AddItem(MenuItem()));
  EXPECT_EQ(3, w->AddItem(MenuItem(" ", 0)));
  const RECT& a = w->GetItem(0)->extent;
  const RECT& b = w->GetItem(1)->extent;
  EXPECT_EQ(0, a.left);
  EXPECT_EQ(0, a.top);
  EXPECT_EQ(24, a.bottom) << "the item height";
  // The Japanese font sets both full-width characters on the same advance.
  EXPECT_GE(a.right, 18);
  EXPECT_EQ(2 * a.right, b.right);
  EXPECT_EQ(w->GetItem(3)->extent.right, w->GetItem(2)->extent.right) << "no text is measured as a space";
  EXPECT_GT(w->GetItem(2)->extent.right, 0);
  EXPECT_EQ(b.right, w->m_ContentWidth);
  EXPECT_EQ(4 * 24, w->m_ContentHeight);

  // Without a font height nothing is measured, but the row counts.
  LOGFONTA none{};
  w->SetFont(&none);
  EXPECT_EQ(4, w->AddItem(MenuItem(two.c_str(), 0)));
  EXPECT_EQ(0, w->GetItem(4)->extent.right);
  EXPECT_EQ(5 * 24, w->m_ContentHeight);
}

TEST_F(MenuWindowModel, SelectionMovesPassDisabledRowsAndWrapOnlySingleSteps) {
  struct Case {
    const char* name;
    int rows;
    std::vector<int> disabled;
    DWORD flags;
    int from, steps;
    int expected;
  };
  const Case cases[] = {
      {"down passes a disabled row", 3, {1}, 0, 0, 1, 2},
      {"up passes a disabled row", 3, {1}, 0, 2, -1, 0},
      {"up on the first row stays", 5, {}, 0, 0, -1, 0},
      {"up on the first row wraps", 5, {}, MENUWINDOW_WRAP, 0, -1, 4},
      {"down on the last row wraps", 5, {}, MENUWINDOW_WRAP, 4, 1, 0},
      {"wrap passes disabled rows", 5, {0, 4}, MENUWINDOW_WRAP, 3, 1, 1},
      {"a page stops at the first row", 5, {}, MENUWINDOW_WRAP, 1, -3, 0},
      {"a page stops at the last row", 5, {}, MENUWINDOW_WRAP, 3, 3, 4},
      {"a page stops at the last enabled row", 6, {4, 5}, 0, 0, 10, 3},
      {"nothing enabled ahead", 5, {3, 4}, 0, 2, 1, 2},
      {"nothing enabled anywhere else", 3, {0, 2}, MENUWINDOW_WRAP, 1, 1, 1},
      {"inactive windows do not move", 5, {}, MENUWINDOW_INACTIVE, 1, 1, 1},
  };
  for (const Case& c : cases) {
    MenuWindow* w = rec_.Make(0, 0, 100, 1000, 20, c.flags);
    for (int i = 0; i < c.rows; ++i) {
      MenuItem item(0, "row");
      for (int d : c.disabled)
        if (d == i) item.flags = MENUITEM_DISABLED;
      w->AddItem(item);
    }
    w->m_Selection = c.from;
    rec_.Take();
    const BOOL moved = w->MoveSelection(c.steps);
    EXPECT_EQ(!(c.flags & MENUWINDOW_INACTIVE), moved != FALSE) << c.name;
    EXPECT_EQ(c.expected, w->GetSelection()) << c.name;
    const std::vector<Event> expected =
        c.expected != c.from ? std::vector<Event>{{w, MENUWINDOW_EV_SELCHANGE, c.expected}} : std::vector<Event>{};
    EXPECT_EQ(expected, rec_.Take()) << c.name << ": event 9 only for a change";
    delete w;
    rec_.Take();
  }
}

TEST_F(MenuWindowModel, TheSelectionIsKeptInView) {
  // Ten rows of 20 pixels in an inner height of 60.
  MenuWindow* w = rec_.Make(0, 0, 100, 60, 20, 0, 10);
  struct Step {
    int steps;
    int selection, offset;
  };
  const Step steps[] = {{2, 2, 0}, {3, 5, 60}, {-3, 2, 40}, {-2, 0, 0}, {9, 9, 140}};
  for (const Step& s : steps) {
    w->MoveSelection(s.steps);
    EXPECT_EQ(s.selection, w->GetSelection());
    EXPECT_EQ(s.offset, w->m_ScrollOffset) << "row " << s.selection;
  }
  // A window of automatic height shows every row: nothing scrolls.
  MenuWindow* tall = rec_.Make(0, 0, 100, MENUWINDOW_AUTO, 20, 0, 10);
  tall->MoveSelection(9);
  EXPECT_EQ(0, tall->m_ScrollOffset);
}

TEST_F(MenuWindowModel, FocusChangesAreAnnounced) {
  MenuWindow* a = rec_.Make(0, 0, 100, 60, 20, 0, 3);
  MenuWindow* b = rec_.Make(0, 0, 100, 60, 20, 0, 3);
  b->MoveSelection(2);
  a->m_Flags &= ~MENUWINDOW_GLIDE;
  rec_.Take();
  a->SetFocus();
  EXPECT_EQ(a, MenuWindow_GetFocus());
  EXPECT_TRUE(a->m_Flags & MENUWINDOW_GLIDE);
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{a, MENUWINDOW_EV_SELCHANGE, 0}}));
  a->SetFocus();
  EXPECT_TRUE(rec_.Take().empty()) << "focusing the focus again says nothing";
  EXPECT_TRUE(MenuWindow_Focus(b));
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{a, MENUWINDOW_EV_SELCHANGE, -1}, {b, MENUWINDOW_EV_SELCHANGE, 2}}));
  EXPECT_FALSE(MenuWindow_Focus(nullptr));
  EXPECT_FALSE(MenuWindow_Focus(reinterpret_cast<MenuWindow*>(&rec_)));
  EXPECT_EQ(b, MenuWindow_GetFocus());
}

TEST_F(MenuWindowModel, DestroyingTheFocusHandsItToTheOldestEligibleWindow) {
  MenuWindow* empty = rec_.Make(0, 0, 10, 10, 10, 0);
  MenuWindow* hidden = rec_.Make(0, 0, 10, 10, 10, MENUWINDOW_HIDDEN, 2);
  MenuWindow* inactive = rec_.Make(0, 0, 10, 10, 10, MENUWINDOW_INACTIVE, 2);
  MenuWindow* oldest = rec_.Make(0, 0, 10, 10, 10, 0, 2);
  MenuWindow* newer = rec_.Make(0, 0, 10, 10, 10, 0, 2);
  MenuWindow* focus = rec_.Make(0, 0, 10, 10, 10, 0, 2);
  (void)empty;
  (void)hidden;
  (void)inactive;
  (void)newer;
  focus->SetFocus();
  rec_.Take();
  // What is expected of the window is taken while it lives: its address means nothing after.
  const std::vector<Event> destroyed = {{focus, MENUWINDOW_EV_DESTROY, 0}};
  const int windows = MenuWindow_Count(0);
  delete focus;
  EXPECT_EQ(rec_.Take(), destroyed);
  EXPECT_EQ(oldest, MenuWindow_GetFocus());
  EXPECT_EQ(MenuWindow_Count(0), windows - 1);
  // Destroying a window without the focus leaves the focus.
  delete newer;
  EXPECT_EQ(oldest, MenuWindow_GetFocus());
  delete oldest;
  EXPECT_EQ(nullptr, MenuWindow_GetFocus()) << "no eligible window is left";
}

TEST_F(MenuWindowModel, CountLeavesOutWindowsWithAnyBitOfTheMask) {
  rec_.Make(0, 0, 10, 10, 10, 0);
  rec_.Make(0, 0, 10, 10, 10, MENUWINDOW_HIDDEN);
  rec_.Make(0, 0, 10, 10, 10, MENUWINDOW_HIDDEN | MENUWINDOW_MODAL);
  rec_.Make(0, 0, 10, 10, 10, MENUWINDOW_MODAL);
  EXPECT_EQ(2, MenuWindow_Count(MENUWINDOW_HIDDEN));
  EXPECT_EQ(1, MenuWindow_Count(MENUWINDOW_HIDDEN | MENUWINDOW_MODAL));
  EXPECT_EQ(0, MenuWindow_Count(MENUWINDOW_GLIDE));
  EXPECT_EQ(4, MenuWindow_Count(0));
}

TEST_F(MenuWindowModel, TheMainWindowsDestructionDestroysEveryWindow) {
  MenuWindow* a = rec_.Make(0, 0, 10, 10, 10, 0, 1);
  MenuWindow* b = rec_.Make(0, 0, 10, 10, 10, 0, 1);
  rec_.Take();
  EXPECT_EQ(0, MenuWindow_HookProc(nullptr, WM_DESTROY, 0, 0));
  EXPECT_TRUE(g_MenuWindowList.empty());
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{a, MENUWINDOW_EV_DESTROY, 0}, {b, MENUWINDOW_EV_DESTROY, 0}}));
  EXPECT_EQ(0, MenuWindow_HookProc(nullptr, WM_MOUSEMOVE, 0, 0)) << "no windows: nothing to hover";
}

TEST_F(MenuWindowModel, CallbacksMayDestroyTheirWindow) {
  // Destroyed on its selection change: the move returns without touching it again.
  MenuWindow* w = rec_.Make(0, 0, 100, 60, 20, 0, 3);
  rec_.react = [](MenuWindow* win, int event, intptr_t) -> intptr_t {
    if (event == MENUWINDOW_EV_SELCHANGE) delete win;
    return 0;
  };
  w->MoveSelection(1);
  EXPECT_FALSE(MenuWindow_IsAlive(w));
  // Destroyed when it loses the focus: the new focus still takes it.
  MenuWindow* a = rec_.Make(0, 0, 100, 60, 20, 0, 3);
  MenuWindow* b = rec_.Make(0, 0, 100, 60, 20, 0, 3);
  rec_.react = nullptr;
  a->SetFocus();
  rec_.react = [&](MenuWindow* win, int event, intptr_t param) -> intptr_t {
    if (win == a && event == MENUWINDOW_EV_SELCHANGE && param == -1) delete win;
    return 0;
  };
  b->SetFocus();
  EXPECT_FALSE(MenuWindow_IsAlive(a));
  EXPECT_EQ(b, MenuWindow_GetFocus());
}

}  // namespace
