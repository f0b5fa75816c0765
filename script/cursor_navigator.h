// CursorNavigator: keyboard play of a screen of buttons. The arrow keys move the mouse pointer
// from button to button along a neighbour graph built from the buttons' rectangles; confirm and
// cancel become left and right clicks posted to the window. The screen's own mouse handlers
// then do the rest, since they read the pointer's position themselves.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

struct NavigatorItem {
  POINT position;  // the rectangle's centre (integer division)
  RECT rect;
  uint32_t shortcut = 0;               // a key that moves here and clicks (0 = none)
  int32_t neighbour[4] = {-1, -1, -1, -1};  // left, up, right, down; -1 until computed
};

class CursorNavigator {
 public:
  enum Key { kLeft, kUp, kRight, kDown, kConfirm, kCancel, kKeyCount };

  CursorNavigator();
  virtual bool Click(HWND window, uint32_t key);
  virtual bool RightClick(HWND window, uint32_t key);
  virtual bool MoveTo(HWND window, uint32_t key, const RECT& rect);
  virtual ~CursorNavigator() = default;

  void SetDirectionKeys(uint32_t left, uint32_t up, uint32_t right, uint32_t down);
  void SetActionKeys(uint32_t confirm, uint32_t cancel);
  void Clear() { m_Items.clear(); }
  void Add(const RECT& rect, uint32_t shortcut);
  // Computes every item's four neighbours; false for an empty list.
  bool BuildNeighbours();
  // A key with the pointer at the point (client coordinates); true when it moved or clicked.
  bool OnKey(HWND window, POINT point, uint32_t key);

  const std::vector<NavigatorItem>& Items() const { return m_Items; }

 private:
  std::vector<NavigatorItem> m_Items;
  uint32_t m_Keys[kKeyCount];
};
