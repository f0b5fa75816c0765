// Menu window input driven through the window layer, as the player gives it: keys with the
// module's own repeat, Enter that never repeats, wrap, pages, the suppression after creation,
// clicks inside and outside the rows, the arrows held and left, the thumb dragged, wheel
// turns, hover focus and modal windows, and the balloon that opens after "BaloonTime".
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_test_env.h"

using namespace menutest;

namespace {

constexpr double kStep = 0.07;

class MenuInput : public MenuScreen {
 protected:
  // A window at (100, 100) with an inner size of 200 x 60, rows of 20 and the test frame:
  // outer (92, 92)-(308, 168); the down arrow at (196, 160)-(204, 168).
  MenuWindow* Open(int rows, DWORD flags = 0) {
    MenuWindow* w = rec_.Make(100, 100, 200, 60, 20, flags, rows);
    w->SetFocus();
    return w;
  }
  // Frames with nothing held, so that the suppression after creation ends; the events are
  // dropped.
  void Settle() {
    Frame(kStep);
    Frame(kStep);
    rec_.Take();
  }
  void Press(int scancode) {
    Key(scancode, true);
    Frame(kStep);
  }
  void Release(int scancode) {
    Key(scancode, false);
    Frame(kStep);
  }
  void Click(int x, int y, int button = 1) {
    MoveTo(x, y);
    Button(button, true);
    Frame(kStep);
    Button(button, false);
    Frame(kStep);
  }
  // The recorded events of one kind.
  std::vector<intptr_t> Params(const std::vector<Event>& events, int kind) {
    std::vector<intptr_t> out;
    for (const Event& e : events)
      if (e.event == kind) out.push_back(e.param);
    return out;
  }
};

TEST_F(MenuInput, HeldKeysRepeatAfterTheDelayAndEnterDecidesOnce) {
  LoadFrame();
  MenuWindow* w = Open(30);
  Settle();
  // Delay 0.5 s, interval 0.4 s, frames of 0.07 s: the key acts in frame 0, then when the
  // timer has run out: 0.5 - 8 x 0.07 < 0 (frame 8), 8 x 0.07 - 0.5 + 0.4 - 5 x 0.07 < 0
  // (frame 13), and 6 frames later (frame 19).
  Key(SDL_SCANCODE_DOWN, true);
  std::vector<int> selection;
  for (int frame = 0; frame < 20; ++frame) {
    Frame(kStep);
    selection.push_back(w->GetSelection());
  }
  Key(SDL_SCANCODE_DOWN, false);
  Frame(kStep);
  const std::vector<int> expected = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4};
  EXPECT_EQ(expected, selection);
  // Each step is announced first (event 7 with the old row), then the change.
  const std::vector<Event> events = rec_.Take();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ((Event{w, MENUWINDOW_EV_DOWN, 0}), events[0]);
  EXPECT_EQ((Event{w, MENUWINDOW_EV_SELCHANGE, 1}), events[1]);
  EXPECT_EQ((std::vector<intptr_t>{0, 1, 2, 3}), Params(events, MENUWINDOW_EV_DOWN));
  EXPECT_EQ(1, GetCursorShape()) << "cell 1 while no key is held";

  Key(SDL_SCANCODE_RETURN, true);
  for (int frame = 0; frame < 12; ++frame) Frame(kStep);
  Key(SDL_SCANCODE_RETURN, false);
  Frame(kStep);
  Press(SDL_SCANCODE_KP_ENTER);
  Release(SDL_SCANCODE_KP_ENTER);
  Press(SDL_SCANCODE_ESCAPE);
  Release(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{w, MENUWINDOW_EV_DECIDE, 4},
                                             {w, MENUWINDOW_EV_DECIDE, 4},
                                             {w, MENUWINDOW_EV_CANCEL, 4}}));
}

TEST_F(MenuInput, PagesWrapAndAnswersThatStopTheMove) {
  LoadFrame();
  MenuWindow* w = Open(5, MENUWINDOW_WRAP);
  Settle();
  struct Step {
    int scancode;
    int event;
    int selection;
  };
  // Three rows to a page (60 / 20); Left and Right page as Page Up and Page Down do.
  const Step steps[] = {
      {SDL_SCANCODE_UP, MENUWINDOW_EV_UP, 4},         {SDL_SCANCODE_DOWN, MENUWINDOW_EV_DOWN, 0},
      {SDL_SCANCODE_PAGEDOWN, MENUWINDOW_EV_PAGEDOWN, 3}, {SDL_SCANCODE_PAGEDOWN, MENUWINDOW_EV_PAGEDOWN, 4},
      {SDL_SCANCODE_LEFT, MENUWINDOW_EV_PAGEUP, 1},   {SDL_SCANCODE_PAGEUP, MENUWINDOW_EV_PAGEUP, 0},
      {SDL_SCANCODE_RIGHT, MENUWINDOW_EV_PAGEDOWN, 3},
  };
  for (const Step& s : steps) {
    const int before = w->GetSelection();
    Press(s.scancode);
    Release(s.scancode);
    EXPECT_EQ(s.selection, w->GetSelection()) << s.scancode;
    const std::vector<Event> events = rec_.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ((Event{w, s.event, before}), events[0]);
  }
  // A callback answering non-zero to a move keeps the row.
  rec_.react = [](MenuWindow*, int event, intptr_t) -> intptr_t { return event == MENUWINDOW_EV_DOWN; };
  Press(SDL_SCANCODE_DOWN);
  Release(SDL_SCANCODE_DOWN);
  EXPECT_EQ(3, w->GetSelection());
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{w, MENUWINDOW_EV_DOWN, 3}}));
}

TEST_F(MenuInput, AWindowOpenedWhileAKeyIsHeldWaitsForItsRelease) {
  LoadFrame();
  Key(SDL_SCANCODE_RETURN, true);
  Frame(kStep);
  MenuWindow* w = Open(5);
  rec_.Take();
  for (int frame = 0; frame < 10; ++frame) Frame(kStep);
  Key(SDL_SCANCODE_DOWN, true);
  Frame(kStep);
  EXPECT_TRUE(rec_.Take().empty()) << "held keys do nothing to the new window";
  Key(SDL_SCANCODE_RETURN, false);
  Key(SDL_SCANCODE_DOWN, false);
  Frame(kStep);
  Press(SDL_SCANCODE_DOWN);
  EXPECT_EQ(1, w->GetSelection());
}

TEST_F(MenuInput, ClicksDecideInsideTheRowsAndCancelWithTheRightButton) {
  LoadFrame();
  MenuWindow* w = Open(3);
  Settle();
  // Moving over row 2 selects it; the click decides it.
  Click(150, 145);
  std::vector<Event> events = rec_.Take();
  EXPECT_EQ(2, w->GetSelection());
  EXPECT_EQ((std::vector<intptr_t>{2}), Params(events, MENUWINDOW_EV_SELCHANGE));
  EXPECT_EQ((std::vector<intptr_t>{2}), Params(events, MENUWINDOW_EV_DECIDE));
  EXPECT_EQ((std::vector<intptr_t>{(145 << 16) | 150}), Params(events, MENUWINDOW_EV_HOVER));
  // Outside the rows of an ordinary window a left click does nothing; the right one cancels.
  Click(500, 400);
  EXPECT_TRUE(Params(rec_.Take(), MENUWINDOW_EV_DECIDE).empty());
  Click(500, 400, 3);
  EXPECT_EQ((std::vector<intptr_t>{2}), Params(rec_.Take(), MENUWINDOW_EV_CANCEL));
}

TEST_F(MenuInput, InactiveAndModalWindowsHearEveryOtherLeftClick) {
  LoadFrame();
  for (DWORD flags : {MENUWINDOW_INACTIVE, MENUWINDOW_MODAL}) {
    MenuWindow* w = Open(3, flags);
    w->GetItem(1)->flags |= MENUITEM_DISABLED;
    Settle();
    Click(500, 400);
    EXPECT_EQ((std::vector<intptr_t>{-1}), Params(rec_.Take(), MENUWINDOW_EV_DECIDE)) << flags;
    Click(150, 110);  // row 0 (hover does not move an inactive window's selection)
    EXPECT_EQ((std::vector<intptr_t>{0}), Params(rec_.Take(), MENUWINDOW_EV_DECIDE)) << flags;
    w->m_Selection = 1;  // a disabled selected row is not decided
    Click(150, 130);
    EXPECT_EQ((std::vector<intptr_t>{-1}), Params(rec_.Take(), MENUWINDOW_EV_DECIDE)) << flags;
    // A non-zero answer to -1 ends the frame's update: the held Escape goes unheard.
    rec_.react = [](MenuWindow*, int event, intptr_t param) -> intptr_t {
      return event == MENUWINDOW_EV_DECIDE && param == -1;
    };
    MoveTo(500, 400);
    Key(SDL_SCANCODE_ESCAPE, true);
    Button(1, true);
    Frame(kStep);
    Button(1, false);
    Key(SDL_SCANCODE_ESCAPE, false);
    Frame(kStep);
    EXPECT_TRUE(Params(rec_.Take(), MENUWINDOW_EV_CANCEL).empty()) << flags;
    rec_.react = nullptr;
    delete w;
  }
}

TEST_F(MenuInput, AHeldArrowStepsUntilThePointerLeavesIt) {
  LoadFrame();
  MenuWindow* w = Open(30);
  // Scrolled to row 5 (offset 60): both arrows show, the up arrow at (196, 92)-(204, 100).
  w->MoveSelection(5);
  Settle();
  ASSERT_EQ(196, w->m_DownArrowRect.left);
  ASSERT_EQ(92, w->m_UpArrowRect.top);
  MoveTo(200, 164);
  Button(1, true);
  for (int frame = 0; frame < 9; ++frame) Frame(kStep);
  EXPECT_EQ(7, w->GetSelection()) << "once at the press, once after the repeat delay";
  // Still held, onto the other arrow and off the arrows: no more steps either way, and none
  // when coming back onto the up arrow.
  for (POINT p : {POINT{200, 96}, POINT{250, 164}, POINT{200, 96}}) {
    MoveTo(p.x, p.y);
    for (int frame = 0; frame < 12; ++frame) Frame(kStep);
    EXPECT_EQ(7, w->GetSelection()) << p.x << "," << p.y;
  }
  Button(1, false);
  Frame(kStep);
  rec_.Take();
  // A click on the up arrow steps up.
  Click(200, 96);
  EXPECT_EQ(6, w->GetSelection());
  EXPECT_EQ((std::vector<intptr_t>{7}), Params(rec_.Take(), MENUWINDOW_EV_UP));
}

TEST_F(MenuInput, DraggingTheThumbScrollsAndPullsTheSelectionAlong) {
  LoadFrame();
  // Ten rows: content 200 in 60, the thumb (300, 96)-(308, 122) with its caps, the outer
  // height 76, so the track is 76 - 26 = 50 pixels for 140 pixels of scrolling.
  MenuWindow* w = Open(10);
  Settle();
  ASSERT_EQ(96, w->m_ThumbRect.top);
  ASSERT_EQ(122, w->m_ThumbRect.bottom);
  MoveTo(304, 100);  // 4 pixels below the thumb's top
  Button(1, true);
  Frame(kStep);
  EXPECT_EQ(0, w->m_ScrollOffset);
  // y 125: position 125 - 4 - 92 = 29, offset 140 x 29 / 50 = 81, whole rows: 80; the
  // selection comes down to the first row in view, row 4.
  MoveTo(304, 125);
  Frame(kStep);
  EXPECT_EQ(80, w->m_ScrollOffset);
  EXPECT_EQ(4, w->GetSelection());
  // Far below (even off the thumb and the window) the thumb stops at the track's end.
  MoveTo(600, 300);
  Frame(kStep);
  EXPECT_EQ(140, w->m_ScrollOffset);
  EXPECT_EQ(7, w->GetSelection());
  // Back up: the selection is pulled up to the last row in view.
  MoveTo(304, 106);  // position 10: offset 28, rows 20; rows 1 to 3 in view
  Frame(kStep);
  EXPECT_EQ(20, w->m_ScrollOffset);
  EXPECT_EQ(3, w->GetSelection());
  Button(1, false);
  Frame(kStep);
  MoveTo(304, 150);
  Frame(kStep);
  EXPECT_EQ(20, w->m_ScrollOffset) << "the drag ended with the button";

  // A smooth window follows the pointer in pixels.
  w->m_Flags |= MENUWINDOW_SMOOTH;
  Frame(kStep);
  MoveTo(304, w->m_ThumbRect.top + 4);
  Button(1, true);
  Frame(kStep);
  MoveTo(304, 125);
  Frame(kStep);
  EXPECT_EQ(81, w->m_ScrollOffset);
  Button(1, false);
  Frame(kStep);
}

TEST_F(MenuInput, ThumbDragOnAZeroTrackDoesNothing) {
  LoadFrame();
  MenuWindow* w = Open(10);
  Settle();
  // A thumb as tall as the whole window leaves no track.
  w->m_Flags |= MENUWINDOW_NOBAR;
  w->m_ThumbRect = w->m_OuterRect;
  MoveTo(304, 120);
  Button(1, true);
  Frame(kStep);
  MoveTo(304, 160);
  Frame(kStep);
  Button(1, false);
  Frame(kStep);
  EXPECT_EQ(0, w->m_ScrollOffset);
}

TEST_F(MenuInput, RowsWithoutHeightNeitherDivideByZeroNorHang) {
  LoadFrame();
  MenuWindow* w = Open(5);
  w->m_ItemHeight = 0;
  Settle();
  Press(SDL_SCANCODE_PAGEDOWN);  // a page of no rows
  Release(SDL_SCANCODE_PAGEDOWN);
  EXPECT_EQ(0, w->GetSelection());
  MoveTo(150, 130);  // hovering finds no row
  Frame(kStep);
  EXPECT_EQ(0, w->GetSelection());
  Wheel(-1);
  Frame(kStep);
  EXPECT_EQ(1, w->GetSelection());
  EXPECT_EQ(0, w->m_ScrollOffset);
}

TEST_F(MenuInput, TheWheelScrollsAndMovesTheSelection) {
  LoadFrame();
  MenuWindow* w = Open(10);
  Settle();
  MoveTo(500, 400);
  Frame(kStep);
  rec_.Take();
  Wheel(-1);  // one notch toward the user: -120 on Z
  Frame(kStep);
  EXPECT_EQ(20, w->m_ScrollOffset);
  EXPECT_EQ(1, w->GetSelection());
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{w, MENUWINDOW_EV_WHEEL, 1}, {w, MENUWINDOW_EV_SELCHANGE, 1}}));
  Wheel(-20);
  Frame(kStep);
  EXPECT_EQ(140, w->m_ScrollOffset) << "the offset stops at the content's end";
  EXPECT_EQ(9, w->GetSelection());
  Wheel(2);
  Frame(kStep);
  EXPECT_EQ(100, w->m_ScrollOffset);
  EXPECT_EQ(7, w->GetSelection());
  rec_.Take();
  rec_.react = [](MenuWindow*, int event, intptr_t) -> intptr_t { return event == MENUWINDOW_EV_WHEEL; };
  Wheel(1);
  Frame(kStep);
  EXPECT_EQ(100, w->m_ScrollOffset);
  EXPECT_EQ(7, w->GetSelection());
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{w, MENUWINDOW_EV_WHEEL, -1}}));
}

TEST_F(MenuInput, HoverMovesFocusAndSelectionUnlessAModalWindowHoldsIt) {
  LoadFrame();
  MenuWindow* a = Open(3);
  MenuWindow* b = rec_.Make(400, 100, 200, 60, 20, 0, 3);
  b->GetItem(2)->flags |= MENUITEM_DISABLED;
  Settle();
  // Over b's row 1: a hears it lose the focus, b takes it with the row.
  MoveTo(450, 130);
  Frame(kStep);
  EXPECT_EQ(b, MenuWindow_GetFocus());
  EXPECT_EQ(1, b->GetSelection());
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{b, MENUWINDOW_EV_HOVER, (130 << 16) | 450},
                                             {a, MENUWINDOW_EV_SELCHANGE, -1},
                                             {b, MENUWINDOW_EV_SELCHANGE, 1}}));
  // The disabled row is not taken; the same row again changes nothing.
  MoveTo(450, 150);
  Frame(kStep);
  MoveTo(460, 132);
  Frame(kStep);
  EXPECT_EQ(1, b->GetSelection());
  EXPECT_EQ(Params(rec_.Take(), MENUWINDOW_EV_SELCHANGE).size(), 0u);

  // A modal focus keeps focus and selection; the window under the mouse only hears it.
  a->m_Flags |= MENUWINDOW_MODAL;
  a->SetFocus();
  rec_.Take();
  MoveTo(450, 110);
  Frame(kStep);
  EXPECT_EQ(a, MenuWindow_GetFocus());
  EXPECT_EQ(1, b->GetSelection());
  EXPECT_EQ(rec_.Take(), (std::vector<Event>{{b, MENUWINDOW_EV_HOVER, (110 << 16) | 450}}));
}

TEST_F(MenuInput, TheBalloonOpensAfterTheRestingTimeAndStaysOnTheScreen) {
  LoadFrame();
  folder_->Write("bmp/baloon.png", BalloonPicture());
  // The window sits at the right edge, so the balloon must be pushed left.
  MenuWindow* w = rec_.Make(560, 300, 240, 60, 20, 0);
  MenuItem item(0, "Long row");
  item.help = "A rather long help text for a row/with a second line";
  w->AddItem(item);
  w->AddItem(MenuItem(0, "No help"));
  w->SetFocus();
  Frame(1.0 / 30);
  Frame(1.0 / 30);
  // A frame of 1/30 s takes 33 ms off the 1000 ms: the countdown reaches 0 in the 31st frame
  // after the last restart (here the focus).
  w->MoveSelection(0);  // restarts the countdown without moving
  for (int frame = 1; frame <= 30; ++frame) Frame(1.0 / 30);
  EXPECT_TRUE(g_BaloonWindowList.empty());
  Frame(1.0 / 30);
  ASSERT_EQ(1u, g_BaloonWindowList.size());
  const BaloonWindow* b = g_BaloonWindowList.front();
  // The window itself was pushed left to x 552 (800 - 240 - its 8-pixel edge).
  EXPECT_EQ(672, b->m_AnchorX) << "the middle of the inner rectangle";
  EXPECT_EQ(300, b->m_AnchorY) << "the top of the selected row";
  EXPECT_EQ(800, b->m_Rect.right) << "kept on the screen";
  EXPECT_EQ(2, b->m_LineCount);
  EXPECT_TRUE(b->m_Flags & BALOONWINDOW_DRAWN);
  const Picture p = Capture();
  EXPECT_EQ(BalloonCellColour(0, 0) & 0xFFFFFF, p.At(b->m_Rect.left + 2, b->m_Rect.top + 2));
  EXPECT_EQ(BalloonCellColour(2, 1) & 0xFFFFFF, p.At(b->m_Rect.right - 8, b->m_Rect.top + 30));
  // A selection change closes it; a row without help opens none.
  w->MoveSelection(1);
  EXPECT_TRUE(g_BaloonWindowList.empty());
  for (int frame = 0; frame < 40; ++frame) Frame(1.0 / 30);
  EXPECT_TRUE(g_BaloonWindowList.empty());
  // Switched off, no balloon opens.
  w->MoveSelection(-1);
  g_BaloonEnable = 0;
  for (int frame = 0; frame < 40; ++frame) Frame(1.0 / 30);
  EXPECT_TRUE(g_BaloonWindowList.empty());
}

}  // namespace
