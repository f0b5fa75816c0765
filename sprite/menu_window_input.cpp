// Menu window input: once per frame the keyboard, pad, mouse buttons and wheel become events
// and selection moves of the focused window, with the module's own key repeat; the balloon of
// the selected row opens once mouse and keys have rested. Mouse movement is handled apart, when
// the main window hears WM_MOUSEMOVE.
#include <algorithm>
#include <cstdlib>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/input.h"
#include "engine/app_state.h"
#include "platform/dinput/dikeys.h"
#include "platform/win32/sdl_window.h"
#include "sprite/baloon_window.h"
#include "sprite/menu_window.h"
#include "sprite/menu_window_internal.h"

using namespace menu_window_detail;

uint32_t g_BaloonEnable = 1;
uint32_t g_BaloonTime = 1000;

namespace {

// Keys in the order they are tried: the first one that is down wins.
constexpr int kMenuKeys[] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_PRIOR, DIK_NEXT, DIK_RETURN, DIK_NUMPADENTER,
                             DIK_ESCAPE};

// Where a left press landed: nothing, the up arrow, the down arrow, the thumb.
enum DragArea { kAreaNone = 0, kAreaUpArrow = 1, kAreaDownArrow = 2, kAreaThumb = 3 };

int g_LastKey = 0;             // the key acted on last frame (a DIK_ code or 0)
double g_RepeatTimer = 0.0;    // seconds until the held key acts again
int g_DragArea = kAreaNone;
int g_DragOffset = 0;          // cursor y - thumb top at the press

// The pointer in client coordinates of the main window unless the picture is full screen.
POINT MenuCursorPos() {
  POINT p{0, 0};
  GetCursorPos(&p);
  const bool windowed = !g_D3DApplication || !g_D3DApplication->m_pDevice || g_D3DPresentParameters.Windowed;
  if (windowed) ScreenToClient(g_hWnd, &p);
  return p;
}

// The window's inner height as its layout gives it.
int32_t ViewHeight(const MenuWindow* w) { return w->m_Height == MENUWINDOW_AUTO ? w->m_ContentHeight : w->m_Height; }

// Rows per page; a window without a row height has none.
int PageRows(const MenuWindow* w) { return w->m_ItemHeight > 0 ? ViewHeight(w) / w->m_ItemHeight : 0; }

}  // namespace

double MenuWindow_GetPulseTime() { return g_PulseTime; }

void MenuWindow_RestartBalloon() {
  g_PulseTime = 0.0;
  g_BalloonCountdown = (int32_t)g_BaloonTime;
  BaloonWindow* b = g_Balloon;
  g_Balloon = nullptr;
  delete b;
}

void MenuWindow_UpdateAll(double seconds) {
  if (g_MenuWindowList.empty()) return;
  g_PulseTime += seconds;
  g_BalloonCountdown = std::max<int32_t>(0, g_BalloonCountdown - (int32_t)(seconds * 1000.0));
  for (MenuWindow* w : g_MenuWindowList) w->m_Flags &= ~MENUWINDOW_DRAWN;
  for (BaloonWindow* b : g_BaloonWindowList) b->m_Flags &= ~BALOONWINDOW_DRAWN;

  MenuWindow* w = g_Focus;
  if (!w || w->m_Items.empty()) return;
  const DIApplication* input = g_DIApplication;

  // Pad: an axis under half its range counts as centred; of two deflected axes the smaller
  // one is dropped (x wins a tie).
  DIJOYSTATE2 pad{};
  LONG padMax = 0;
  if (input) {
    input->GetPadState(&pad);
    padMax = input->GetPadMaximum();
  }
  LONG px = pad.lX, py = pad.lY;
  if (std::labs(px) < padMax / 2) px = 0;
  if (std::labs(py) < padMax / 2) py = 0;
  if (px && py) {
    if (std::labs(px) < std::labs(py))
      px = 0;
    else
      py = 0;
  }

  int key = 0;
  if (input) {
    for (int k : kMenuKeys)
      if (input->IsKeyDown(k)) {
        key = k;
        break;
      }
  }
  if (px < 0) key = DIK_LEFT;
  if (px > 0) key = DIK_RIGHT;
  if (py < 0) key = DIK_UP;
  if (py > 0) key = DIK_DOWN;
  if (input && input->IsPadPressed(0)) key = DIK_RETURN;
  if (input && input->IsPadPressed(1)) key = DIK_ESCAPE;

  // A window opened while a key is held hears nothing until every key is up.
  if (key && g_InputSuppressed) return;
  if (!key) g_InputSuppressed = false;
  const int cursorCell = key ? 0 : 1;

  // Mouse.
  const POINT cursor = MenuCursorPos();
  int area = kAreaNone;
  if (PointIn(w->m_UpArrowRect, cursor.x, cursor.y)) area = kAreaUpArrow;
  if (PointIn(w->m_DownArrowRect, cursor.x, cursor.y)) area = kAreaDownArrow;
  if (PointIn(w->m_ThumbRect, cursor.x, cursor.y)) area = kAreaThumb;
  int step = 0;
  if (input && input->IsMousePressed(0)) {
    g_DragArea = area;
    g_DragOffset = cursor.y - w->m_ThumbRect.top;
    const MenuItem* selected = w->GetItem(-1);
    if (PointIn(w->m_InnerRect, cursor.x, cursor.y) && selected && !(selected->flags & MENUITEM_DISABLED)) {
      key = DIK_RETURN;
      area = kAreaNone;
    } else if (w->m_Flags & (MENUWINDOW_INACTIVE | MENUWINDOW_MODAL)) {
      const intptr_t answer = w->Notify(MENUWINDOW_EV_DECIDE, -1);
      if (answer || !MenuWindow_IsAlive(w)) return;
    }
  } else if (input && input->IsMouseDown(0)) {
    if (g_DragArea != area) area = kAreaNone;
  } else {
    area = kAreaNone;
    g_DragArea = kAreaNone;
  }
  if (area == kAreaUpArrow) key = DIK_UP;
  if (area == kAreaDownArrow) key = DIK_DOWN;
  if (input && input->IsMousePressed(1)) {
    key = DIK_ESCAPE;
    area = kAreaNone;
  }

  // Wheel.
  const LONG unit = input ? (LONG)input->GetWheelGranularity() : 0;
  const LONG wheel = input ? input->GetMouseState().lZ : 0;
  if (unit != 0 && wheel != 0) {
    const int steps = (int)(-wheel / unit);
    if (w->Notify(MENUWINDOW_EV_WHEEL, steps) == 0) {
      if (!MenuWindow_IsAlive(w)) return;
      step = steps;
      const int32_t limit = std::max<int32_t>(0, w->m_ContentHeight - ViewHeight(w));
      const long long offset = (long long)w->m_ScrollOffset + (long long)steps * w->m_ItemHeight;
      w->m_ScrollOffset = (int32_t)std::clamp<long long>(offset, 0, limit);
    }
    if (!MenuWindow_IsAlive(w)) return;
  }

  // Thumb drag: the scroll offset follows the pointer along the track, and the selection is
  // pulled into view.
  if (g_DragArea == kAreaThumb) {
    const int track = (w->m_OuterRect.bottom - w->m_OuterRect.top) - (w->m_ThumbRect.bottom - w->m_ThumbRect.top);
    if (track > 0) {
      const int position = std::clamp<int>(cursor.y - g_DragOffset - w->m_OuterRect.top, 0, track);
      const int32_t range = std::max<int32_t>(0, w->m_ContentHeight - ViewHeight(w));
      int32_t offset = (int32_t)((long long)range * position / track);
      if (!(w->m_Flags & MENUWINDOW_SMOOTH) && w->m_ItemHeight > 0) offset -= offset % w->m_ItemHeight;
      w->m_ScrollOffset = offset;
      key = 0;
      step = 0;
      if (w->m_ItemHeight > 0) {
        const long long h = w->m_ItemHeight;
        while ((w->m_Selection + step) * h < w->m_ScrollOffset) ++step;
        while ((w->m_Selection + 1 + step) * h > (long long)w->m_ScrollOffset + ViewHeight(w)) --step;
      }
    }
  }

  // Repeat: a held key acts at once, again after the repeat delay, then once per interval;
  // Enter never repeats.
  bool acts;
  if (key == g_LastKey) {
    if (key == DIK_RETURN || key == DIK_NUMPADENTER) {
      acts = false;
    } else {
      g_RepeatTimer -= seconds;
      acts = g_RepeatTimer <= 0.0;
      if (acts) {
        const double interval = input ? input->GetKeyRepeatInterval() : 0.0;
        if (interval > 0.0) {
          while (g_RepeatTimer <= 0.0) g_RepeatTimer += interval;
        } else {
          g_RepeatTimer = 0.0;
        }
      }
    }
  } else {
    g_RepeatTimer = input ? input->GetKeyRepeatDelay() : 0.0;
    acts = true;
  }
  g_LastKey = key;
  if (!acts) key = 0;

  SetCursorShape(cursorCell);
  if (key) SetCursorTarget(-1, -1);

  const int sel = w->m_Selection;
  switch (key) {
    case DIK_ESCAPE:
      w->Notify(MENUWINDOW_EV_CANCEL, sel);
      break;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
      w->Notify(MENUWINDOW_EV_DECIDE, sel);
      break;
    case DIK_UP:
      if (w->Notify(MENUWINDOW_EV_UP, sel) == 0) step = -1;
      break;
    case DIK_DOWN:
      if (w->Notify(MENUWINDOW_EV_DOWN, sel) == 0) step = 1;
      break;
    case DIK_PRIOR:
    case DIK_LEFT:
      if (w->Notify(MENUWINDOW_EV_PAGEUP, sel) == 0) step = -PageRows(w);
      break;
    case DIK_NEXT:
    case DIK_RIGHT:
      if (w->Notify(MENUWINDOW_EV_PAGEDOWN, sel) == 0) step = PageRows(w);
      break;
    default:
      break;
  }
  if (!MenuWindow_IsAlive(w)) return;
  if (step) w->MoveSelection(step);

  // Balloon of the selected row.
  if (!MenuWindow_IsAlive(w) || !g_BaloonEnable || g_Balloon || w->m_Items.empty() || g_BalloonCountdown != 0)
    return;
  const MenuItem* selected = w->GetItem(-1);
  if (w->m_Selection < 0 || !selected || !selected->help || w->m_InnerRect.right - w->m_InnerRect.left <= 0) return;
  const int x = (w->m_InnerRect.left + w->m_InnerRect.right) / 2;
  const int y = w->m_InnerRect.top + w->m_Selection * w->m_ItemHeight - w->m_ScrollOffset;
  g_Balloon = BaloonWindow_Create(x, y, nullptr, selected->help, nullptr);
}

void MenuWindow_UpdateHover() {
  const POINT p = MenuCursorPos();
  MenuWindow* focus = g_Focus;
  MenuWindow* target = nullptr;
  if (focus && PointIn(focus->m_OuterRect, p.x, p.y)) {
    target = focus;
  } else {
    for (MenuWindow* w : g_MenuWindowList)
      if (!(w->m_Flags & MENUWINDOW_INACTIVE) && PointIn(w->m_OuterRect, p.x, p.y)) {
        target = w;
        break;
      }
  }
  if (!target) return;
  target->Notify(MENUWINDOW_EV_HOVER, (intptr_t)(int32_t)(((uint32_t)p.y << 16) | ((uint32_t)p.x & 0xFFFFu)));
  // The callback may have changed the windows.
  if (!MenuWindow_IsAlive(target)) return;
  focus = g_Focus;
  if (!focus || (target->m_Flags & MENUWINDOW_INACTIVE)) return;
  if (target != focus && (focus->m_Flags & MENUWINDOW_MODAL)) return;
  if (target->m_Items.empty() || !PointIn(target->m_InnerRect, p.x, p.y)) return;
  if (target->m_ItemHeight <= 0) return;

  const int before = target->m_Selection;
  const int row = (p.y - target->m_InnerRect.top + target->m_ScrollOffset) / target->m_ItemHeight;
  const bool onRow = row >= 0 && row < (int)target->m_Items.size();
  if (onRow) {
    if (target->m_Items[(size_t)row]->flags & MENUITEM_DISABLED) return;
    target->m_Selection = row;
  }
  const bool wasFocus = target == focus;
  if (!wasFocus) {
    focus->Notify(MENUWINDOW_EV_SELCHANGE, -1);
    if (!MenuWindow_IsAlive(target)) return;
  }
  if (!wasFocus || (onRow && row != before)) {
    g_Focus = target;
    target->Notify(MENUWINDOW_EV_SELCHANGE, target->m_Selection);
    MenuWindow_RestartBalloon();
  }
}
