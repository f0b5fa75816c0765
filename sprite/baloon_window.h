// BaloonWindow: a speech balloon with an optional title, lines of text and an optional icon,
// pointing with a tail at a point of the 800x600 screen. The picture "baloon" of the picture
// folder is cut into a 4 x 4 grid of cells: columns 0 to 2 of rows 0 to 2 are the frame
// (corners, edges, centre), column 3 of rows 0 and 1 the tail pointing down. Text lines are
// separated by "/" or a line feed and may carry the fonts' colour markup, which takes no room.
// Every balloon stands in g_BaloonWindowList and is drawn once per frame after the menu
// windows; its creator deletes it.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9types.h"
#include "platform/win32/types.h"

class D3DTexture;
class D3DFont;

enum : DWORD {
  BALOONWINDOW_DRAWN = 0x1,  // drawn this frame
};

// The colour of a balloon's title.
constexpr D3DCOLOR kBaloonTitleColor = 0xFF40C0FFu;

class BaloonWindow {
 public:
  // Constructed zeroed and appended to g_BaloonWindowList; the destructor releases the
  // pictures and the font and leaves the list.
  BaloonWindow();
  ~BaloonWindow();
  BaloonWindow(const BaloonWindow&) = delete;
  BaloonWindow& operator=(const BaloonWindow&) = delete;

  // Loads the picture (and the icon), measures the text and places the balloon at the point;
  // FALSE when a picture or the font cannot be had or there is no text.
  BOOL Init(int x, int y, const char* title, const char* text, const char* icon);
  BOOL Draw();
  // The text at (x, y) in the colour; any colour but opaque black gets a black shadow one
  // pixel down and right.
  void DrawText(int x, int y, const char* text, D3DCOLOR color);

  // Fields, in order.
  D3DTexture* m_pPicture;
  D3DTexture* m_pIcon;
  D3DFont* m_pFont;
  double m_Timer;        // the text is drawn while it is 0 or more
  DWORD m_Flags;         // BALOONWINDOW_*
  int32_t m_AnchorX, m_AnchorY;
  int32_t m_LongestLine; // bytes of the longest line, markup left out
  int32_t m_LineCount;   // at least 2 with an icon
  RECT m_Rect;           // place on the screen
  int32_t m_LineHeight;  // 1.2 x the measured text height
  std::string m_Title;
  std::string m_Text;
  bool m_HasTitle;
  std::vector<std::string> m_Lines;  // the non-empty pieces of the text, as drawn
};

extern std::list<BaloonWindow*> g_BaloonWindowList;

// A balloon pointing at (x, y); null when it cannot be made. Title and icon may be null.
BaloonWindow* BaloonWindow_Create(int x, int y, const char* title, const char* text, const char* icon);
