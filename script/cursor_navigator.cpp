/*
 * Lets the keyboard drive a screen of rectangular buttons by moving the real mouse pointer and
 * posting mouse messages to the window. Add collects the rectangles and BuildNeighbours then links
 * each one to its nearest item in each of four directions. OnKey is the entry point for a key
 * press. A shortcut key jumps to its button and clicks it, and the confirm and cancel keys post
 * left and right clicks. A direction key follows the neighbour links from the button under the
 * pointer, or searches the items directly when the pointer is on none. Add every button, then call
 * BuildNeighbours, and only then use OnKey.
 */
#include "script/cursor_navigator.h"

#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"

namespace {

// Same order as the first four values of Key, so OnKey uses a matched key index as a direction
// without translating it.
enum { kDirLeft, kDirUp, kDirRight, kDirDown };

// The platform's point-in-rectangle rule: left and top inclusive, right and bottom exclusive.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Strictly on the d side of `from`.
bool OnSide(int d, POINT from, POINT to) {
  switch (d) {
    case kDirLeft: return to.x < from.x;
    case kDirUp: return to.y < from.y;
    case kDirRight: return to.x > from.x;
    default: return to.y > from.y;
  }
}

// The rectangles overlap across the direction (rows for left and right, columns for up and down).
bool InBand(int d, const RECT& a, const RECT& b) {
  // Inclusive on both ends, so two rectangles that only share an edge still count as one band:
  // rows 0–20 and 20–40, for example.
  if (d == kDirLeft || d == kDirRight) return a.top <= b.bottom && b.top <= a.bottom;
  return a.left <= b.right && b.left <= a.right;
}

// Squared distance, which is enough for comparing. It is computed in 64 bits so far-apart points
// cannot overflow: (0,0) to (3,4) gives 25.
int64_t IntDistance(POINT a, POINT b) {
  const int64_t dx = (int64_t)a.x - b.x, dy = (int64_t)a.y - b.y;
  return dx * dx + dy * dy;
}

float FloatDistance(POINT a, POINT b) {
  const float dx = (float)a.x - (float)b.x, dy = (float)a.y - (float)b.y;
  return dx * dx + dy * dy;
}

}  // namespace

// By default the arrow keys move, Return clicks and Escape right-clicks.
CursorNavigator::CursorNavigator() : m_Keys{VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN, VK_ESCAPE} {}

void CursorNavigator::SetDirectionKeys(uint32_t left, uint32_t up, uint32_t right, uint32_t down) {
  m_Keys[kLeft] = left;
  m_Keys[kUp] = up;
  m_Keys[kRight] = right;
  m_Keys[kDown] = down;
}

void CursorNavigator::SetActionKeys(uint32_t confirm, uint32_t cancel) {
  m_Keys[kConfirm] = confirm;
  m_Keys[kCancel] = cancel;
}

void CursorNavigator::Add(const RECT& rect, uint32_t shortcut) {
  NavigatorItem item;
  item.rect = rect;
  // Halved in 64 bits: the sum of two far coordinates does not fit 32.
  item.position = POINT{(LONG)(((int64_t)rect.left + rect.right) / 2), (LONG)(((int64_t)rect.top + rect.bottom) / 2)};
  item.shortcut = shortcut;
  m_Items.push_back(item);
}

bool CursorNavigator::BuildNeighbours() {
  if (m_Items.empty()) return false;
  const int32_t count = (int32_t)m_Items.size();
  for (int32_t i = 0; i < count; ++i) {
    NavigatorItem& self = m_Items[i];
    for (int d = 0; d < 4; ++d) {
      int32_t best = -1;
      int64_t bestDistance = 0;
      // Prefers items in the same band whose centre lies strictly on that side. Strict < keeps the
      // lowest index on ties. With centres at x = 100, 200 and 300 in one row, item 0's right
      // neighbour is item 1 (10000 against 40000).
      for (int32_t j = 0; j < count; ++j) {
        const NavigatorItem& other = m_Items[j];
        if (j == i || !InBand(d, self.rect, other.rect) || !OnSide(d, self.position, other.position)) continue;
        const int64_t dist = IntDistance(self.position, other.position);
        if (best < 0 || dist < bestDistance) best = j, bestDistance = dist;
      }
      // With no item in the band, any item whose centre is on that side will do.
      if (best < 0) {
        float bestFloat = 0;
        for (int32_t j = 0; j < count; ++j) {
          const NavigatorItem& other = m_Items[j];
          if (j == i || !OnSide(d, self.position, other.position)) continue;
          const float dist = FloatDistance(self.position, other.position);
          if (best < 0 || dist < bestFloat) best = j, bestFloat = dist;
        }
      }
      // With nothing on that side, the item is its own neighbour, so the key leaves the pointer
      // where it is.
      self.neighbour[d] = best < 0 ? i : best;
    }
  }
  return true;
}

bool CursorNavigator::OnKey(HWND window, POINT point, uint32_t key) {
  if (m_Items.empty()) return false;
  // Key 0 never matches a shortcut. If MoveTo fails, the search stops at the first match and the
  // key is then tried as a direction, confirm or cancel key.
  if (key != 0) {
    for (const NavigatorItem& item : m_Items) {
      if (item.shortcut == key) {
        if (MoveTo(window, key, item.rect)) return Click(window, key);
        break;
      }
    }
  }
  int d = -1;
  for (int k = 0; k < kKeyCount; ++k) {
    if (m_Keys[k] != key) continue;
    if (k == kConfirm) return Click(window, key);
    if (k == kCancel) return RightClick(window, key);
    d = k;
    break;
  }
  if (d < 0) return false;

  const int32_t count = (int32_t)m_Items.size();
  int32_t target = -1;
  int32_t current = -1;
  // With overlapping rectangles, the lowest index containing the pointer counts as current.
  for (int32_t i = 0; i < count && current < 0; ++i)
    if (Contains(m_Items[i].rect, point)) current = i;
  if (current >= 0) {
    target = m_Items[current].neighbour[d];
  } else {
    // The pointer is on no item: the nearest centre on the key's side is chosen, and failing that,
    // the nearest centre of all.
    int64_t bestDistance = 0;
    for (int32_t j = 0; j < count; ++j) {
      const NavigatorItem& item = m_Items[j];
      if (Contains(item.rect, point) || !OnSide(d, point, item.position)) continue;
      const int64_t dist = IntDistance(point, item.position);
      if (target < 0 || dist < bestDistance) target = j, bestDistance = dist;
    }
    if (target < 0) {
      float bestFloat = 0;
      for (int32_t j = 0; j < count; ++j) {
        const float dist = FloatDistance(point, m_Items[j].position);
        if (target < 0 || dist < bestFloat) target = j, bestFloat = dist;
      }
    }
  }
  // A neighbour that is still -1 because BuildNeighbours has not run ends up here and returns
  // false.
  if (target < 0 || target >= count) return false;
  return MoveTo(window, key, m_Items[target].rect);
}

bool CursorNavigator::MoveTo(HWND window, uint32_t, const RECT& rect) {
  // The bottom-right pixel still lies inside the rectangle under Contains's exclusive right and
  // bottom, so the next key finds this item as current.
  const LONG x = rect.right - 1, y = rect.bottom - 1;
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  // Client coordinates packed as x in the low word and y in the high word, as WM_MOUSEMOVE carries
  // them.
  PostMessageA(window, WM_MOUSEMOVE, 0, (LPARAM)(DWORD)(((DWORD)x & 0xFFFF) | ((DWORD)y << 16)));
  return true;
}

bool CursorNavigator::Click(HWND window, uint32_t) {
  PostMessageA(window, WM_LBUTTONDOWN, 0, 0);
  PostMessageA(window, WM_LBUTTONUP, 0, 0);
  return true;
}

bool CursorNavigator::RightClick(HWND window, uint32_t) {
  PostMessageA(window, WM_RBUTTONDOWN, 0, 0);
  PostMessageA(window, WM_RBUTTONUP, 0, 0);
  return true;
}
