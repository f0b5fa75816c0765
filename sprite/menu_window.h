// MenuWindow: the game's list window, a framed box on the 800x600 screen showing a column of
// MenuItem rows with one selected row, scrolling, and one callback that hears everything that
// happens to it. All windows stand in g_MenuWindowList in creation order; at most one has the
// focus and takes keyboard, pad, mouse and wheel input (MenuWindow_UpdateAll). Every frame the
// windows are drawn (MenuWindow_DrawAll), the focused one last, and after the mouse and keys
// have rested a balloon shows the selected row's help text (BaloonWindow).
//
// Ownership of texts: an item passed to MenuWindow::AddItem is copied, and the window's copy
// holds private copies of the text and the help text, freed with the item. MenuItem::SetText
// and MenuItem::SetHelp replace a text by a private copy of the item; a text pointer set by
// hand stays the caller's and is never freed by the item.
//
// Callbacks run inside the operation that fires them and may create, focus or destroy windows
// (also the one that called them); every operation asks MenuWindow_IsAlive before it touches a
// window again after an event.
#pragma once
#include <cstdint>
#include <list>
#include <vector>

#include "platform/d3d9/d3d9types.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/types.h"

class D3DTexture;
class D3DFont;
class MenuWindow;

// Item flags.
enum : DWORD {
  MENUITEM_NOHIGHLIGHT = 0x2,  // the row is never highlighted
  MENUITEM_DISABLED = 0x8,     // cannot be selected or clicked
};

// Window flags.
enum : DWORD {
  MENUWINDOW_DRAWN = 0x1,       // drawn this frame (set by drawing, cleared every frame)
  MENUWINDOW_INACTIVE = 0x2,    // no selection moves, hover focus, highlight or scroll parts
  MENUWINDOW_HIDDEN = 0x4,      // not drawn
  MENUWINDOW_SMOOTH = 0x8,      // scrolls in pixels (else rows snap to whole rows)
  MENUWINDOW_NOARROWS = 0x10,   // no scroll arrows
  MENUWINDOW_NOBAR = 0x20,      // no scroll bar
  MENUWINDOW_WRAP = 0x40,       // single steps past either end continue at the other
  MENUWINDOW_MODAL = 0x80,      // keeps the hover focus
  MENUWINDOW_NOFRAME = 0x100,   // no frame edges or corners
  MENUWINDOW_NOBACK = 0x200,    // no background
  MENUWINDOW_GLIDE = 0x400,     // glide the mouse cursor to the selected row at the next draw
};

// Placement and size given as automatic.
constexpr int32_t MENUWINDOW_AUTO = INT32_MIN;

// Callback events (the callback's second argument). A callback answering 0 lets the default
// action run.
enum : int {
  MENUWINDOW_EV_CREATE = 0,      // in Create; non-zero: the window is not made
  MENUWINDOW_EV_DECIDE = 1,      // the selection, or -1 for another left click on an inactive or
                                 // modal window (non-zero then ends that frame's update)
  MENUWINDOW_EV_CANCEL = 2,      // the selection
  MENUWINDOW_EV_HOVER = 3,       // the point: y << 16 | (x & 0xFFFF)
  MENUWINDOW_EV_PAGEUP = 4,      // the selection; non-zero: no page move
  MENUWINDOW_EV_PAGEDOWN = 5,    // the selection; non-zero: no page move
  MENUWINDOW_EV_UP = 6,          // the selection; non-zero: no step
  MENUWINDOW_EV_DOWN = 7,        // the selection; non-zero: no step
  MENUWINDOW_EV_WHEEL = 8,       // the steps (positive toward the end); non-zero: no scroll
  MENUWINDOW_EV_SELCHANGE = 9,   // the new selection; -1 to a window losing the focus
  MENUWINDOW_EV_BEFOREDRAW = 10, // non-zero: nothing is drawn
  MENUWINDOW_EV_ITEMDRAW = 11,   // a MenuItemDrawInfo*; non-zero: the row's text is not drawn
  MENUWINDOW_EV_AFTERDRAW = 12,
  MENUWINDOW_EV_DESTROY = 13,
};
constexpr int kMenuWindowEventCount = 14;

// The callback: (window, event, parameter, user data) -> answer. The parameter is wide enough
// for the pointer of event 11; the user data carries what the creator gave.
typedef intptr_t (*MENUWINDOW_CALLBACK)(MenuWindow* window, int event, intptr_t param, uintptr_t user);

// One row.
class MenuItem {
 public:
  MenuItem();
  MenuItem(const char* text, uintptr_t user);
  MenuItem(DWORD flags, const char* text);
  MenuItem(DWORD flags, const char* text, D3DCOLOR color, uintptr_t user);
  // A copy shares the texts of the original (it owns none of them).
  MenuItem(const MenuItem& other);
  MenuItem& operator=(const MenuItem& other);
  ~MenuItem();

  // Replace the text (the help text) by a private copy; null clears it.
  void SetText(const char* text);
  void SetHelp(const char* help);

  // Fields, in order.
  DWORD flags;       // MENUITEM_*
  const char* text;  // null: measured as a single space, drawn as nothing
  D3DCOLOR color;    // 0xFFFFFFFF unless given
  const char* help;  // shown in a balloon; null for none
  uintptr_t user;
  RECT extent;       // (0, 0, text width, item height), filled by MenuWindow::AddItem

 private:
  friend class MenuWindow;
  char* m_OwnText = nullptr;  // the private copies behind text and help, if any
  char* m_OwnHelp = nullptr;
};

// The record of event 11.
struct MenuItemDrawInfo {
  int32_t index;
  RECT rect;        // x to x + text width, row top to row top + item height (before clipping)
  MenuItem* item;
  MenuItem copy;    // the item with its extent clipped: top = pixels cut off at the top,
                    // bottom - top = visible height, right = min(text width, inner width)
};

class MenuWindow {
 public:
  // Allocates, initialises and announces a window (event 0); null when that fails or the
  // callback refuses it. The window shares the global frame pictures and font description.
  static MenuWindow* Create(int x, int y, int width, int height, int itemHeight, MENUWINDOW_CALLBACK callback,
                            uintptr_t user, DWORD flags);

  // Constructed zeroed and appended to g_MenuWindowList; destruction sends event 13, releases
  // the pictures and items and leaves the list (the focus moves on, see menu_window.cpp).
  MenuWindow();
  ~MenuWindow();
  MenuWindow(const MenuWindow&) = delete;
  MenuWindow& operator=(const MenuWindow&) = delete;

  BOOL Init(int x, int y, int width, int height, int itemHeight, MENUWINDOW_CALLBACK callback, uintptr_t user,
            DWORD flags);
  // The new row's index, or -1 when the font to measure it cannot be made (the row is added
  // all the same).
  int AddItem(const MenuItem& item);
  // Removes every row and the font; the selection and the content go back to 0.
  void ClearItems();
  int GetSelection() const { return m_Selection; }
  // The row of the index (-1: the selection), or null when there is no such row.
  MenuItem* GetItem(int index);
  int GetItemCount() const { return (int)m_Items.size(); }
  // The row's place (inner width wide) clamped into the inner rectangle; FALSE when the index
  // names no row.
  BOOL GetItemRect(RECT* out, int index);
  void GetInnerRect(RECT* out) const;
  void SetFont(const LOGFONTA* font);
  void SetFocus();
  BOOL MoveSelection(int steps);
  // The window's own five frame pictures from a base path ("frame.png": frame0.png ..
  // frame4.png); null releases them. TRUE.
  BOOL LoadFrame(const char* basePath);
  intptr_t Notify(int event, intptr_t param);
  // Lays the window out and draws it; FALSE when the render target or the font cannot be had.
  BOOL Draw();

  // Fields, in order.
  D3DTexture* m_pFrame[5];  // 0 background, 1 side edges, 2 top/bottom edges, 3 corners, 4 scroll parts
  LOGFONTA m_LogFont;
  std::vector<MenuItem*> m_Items;
  D3DFont* m_pFont;         // made on the first draw with items
  RECT m_UpArrowRect, m_DownArrowRect, m_ThumbRect;
  int32_t m_Selection;
  MENUWINDOW_CALLBACK m_Callback;
  uintptr_t m_UserData;
  DWORD m_Flags;
  int32_t m_X, m_Y, m_Width, m_Height;  // MENUWINDOW_AUTO: automatic
  int32_t m_ContentWidth;   // widest text so far
  int32_t m_ContentHeight;  // item count x item height
  int32_t m_ItemHeight;
  int32_t m_ScrollOffset;   // pixels of content scrolled above the inner top
  RECT m_OuterRect;         // frame included, as last laid out
  RECT m_InnerRect;         // the rows' area, as last laid out
};

extern std::list<MenuWindow*> g_MenuWindowList;
// The balloon help switch and delay in milliseconds ("BaloonEnable", "BaloonTime"); start-up
// and the settings dialog keep them.
extern uint32_t g_BaloonEnable;
extern uint32_t g_BaloonTime;

// The global frame pictures from a base path ("frame.png" of the picture folder). True.
bool MenuWindow_LoadFramePictures(const char* basePath);
// Releases the global frame pictures.
void MenuWindow_ReleaseFramePictures();
void MenuWindow_SetFont(const LOGFONTA* font);
// The font record new windows copy.
const LOGFONTA* MenuWindow_GetFont();
MenuWindow* MenuWindow_GetFocus();
// SetFocus and a balloon restart when the window is alive; else FALSE.
BOOL MenuWindow_Focus(MenuWindow* window);
BOOL MenuWindow_IsAlive(const MenuWindow* window);
// Windows whose flags have none of the mask's bits.
int MenuWindow_Count(DWORD mask);
void MenuWindow_DestroyAll();
// Called first by the main window procedure: WM_DESTROY destroys every window and releases
// the frame pictures; WM_MOUSEMOVE runs the hover logic while windows exist. Answers 0.
LRESULT MenuWindow_HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Once per frame: keys, pad, buttons and wheel to the focused window, the balloon countdown.
void MenuWindow_UpdateAll(double seconds);
// The window under the mouse takes the focus and the row under it the selection.
void MenuWindow_UpdateHover();
// Pulse time 0, the balloon countdown re-armed and the current balloon deleted.
void MenuWindow_RestartBalloon();
// Draws every window, the focused one last, then the balloons.
void MenuWindow_DrawAll();
// The highlight pulse time in seconds (grows with the frame time, 0 at every selection or
// focus change).
double MenuWindow_GetPulseTime();
