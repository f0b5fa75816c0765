// Menus and accelerators.
//
// A menu is a list of items (commands, pop-ups and separators) with check marks, greyed items
// and texts that can be replaced. The menu bar of a window (SetMenu) is drawn with Dear ImGui
// over the top kMenuBarHeight rows of the window's picture, right before the device presents
// it (Win32_BeforePresent): in a window it shows while the pointer is over those rows or a menu
// is open; it needs the window to be repainted while the game is paused, which the menu asks
// for by invalidating the window. Choosing an item sends the window the messages of the menu
// loop in the usual order: WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP for the opened
// pop-up (and again for an opened sub-menu), WM_MENUSELECT for the item under the pointer,
// WM_MENUSELECT with 0xFFFF when the menus close, WM_EXITMENULOOP, then a posted WM_COMMAND
// with the item's id. The pointer drives the drawn bar (a press on a bar entry opens its pop-up,
// a release over an item chooses it, a press elsewhere or Esc closes the menus); automation
// chooses through Win32_ChooseMenuItem, which sends the same messages. A pop-up opens on the
// press or call that asks for it at any time, also in the frame that draws the bar for the first
// time.
//
// Accelerator tables translate WM_KEYDOWN/WM_SYSKEYDOWN into a WM_COMMAND (high word 1) sent to
// the window at once; the modifier state is the keyboard state of the window layer.
#pragma once
#include "platform/win32/resource.h"
#include "platform/win32/types.h"

union SDL_Event;
struct tagMSG;

constexpr int kMenuBarHeight = 19;

#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_STRING 0x00000000u
#define MF_POPUP 0x00000010u
#define MF_SEPARATOR 0x00000800u
#define MF_HILITE 0x00000080u
#define MF_MOUSESELECT 0x00008000u

// Sent while the menus are open: wParam = MAKEWPARAM(command, or the position of a pop-up
// entry, MF_ flags), lParam = the menu holding the item; MAKEWPARAM(0, 0xFFFF) with no menu
// when the menus close.
#define WM_MENUSELECT 0x011F

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// TrackPopupMenu flags: where the point lies on the pop-up.
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The id of the item at the position; -1 for a pop-up or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
// Previous state (MF_CHECKED or 0), or -1 when the item does not exist.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Previous state (MF_GRAYED / MF_DISABLED bits), or -1 when the item does not exist.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Replaces an item's text (Shift-JIS), id and state.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text);
// The item's text in Shift-JIS; the length.
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);

typedef struct tagACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL;
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int TranslateAcceleratorA(HWND window, HACCEL table, tagMSG* msg);

// Shows the pop-up menu at the point (screen coordinates; the flags say where the point lies
// on it) over the owner's picture and runs the menu loop until an item is chosen, a press falls
// outside the pop-up or Esc closes it: window messages keep being dispatched (the owner goes on
// painting, which draws the pop-up), the owner gets WM_ENTERMENULOOP (TRUE), WM_INITMENUPOPUP,
// WM_MENUSELECT and WM_EXITMENULOOP, and the chosen item arrives as a posted WM_COMMAND.
// FALSE when the menu or the owner is not there or a pop-up is already tracked.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// ---- platform-internal -------------------------------------------------------------------
// Runs the menu loop for choosing the item `command` of the window's menu bar as a user would
// (see above). False when the window has no menu, the item is missing or it is greyed.
bool Win32_ChooseMenuItem(HWND window, UINT command);
// Chooses the item of a tracked pop-up (TrackPopupMenu) as a user would; false when no pop-up
// is tracked or it has no such usable item. Win32_ChooseMenuItem tries it first.
bool Win32_ChooseTrackedItem(UINT command);
// Is the menu bar of the window open or under the pointer (the bar takes the mouse)?
bool Win32_MenuBarWantsMouse(HWND window);
// An SDL event for an open menu bar; true when the bar took it.
bool Win32_MenuHandleEvent(const SDL_Event* event);
// Draws the window's menu bar over the picture (the device's render target, right before
// its present). The bar shows while the pointer is over its rows or a pop-up is open; it is
// drawn into the colour texture of the bound draw framebuffer and nothing is drawn when the
// default framebuffer is bound.
void Win32_DrawMenuBar(HWND window);
// Where the last drawn frame put the item at the position of the menu (picture coordinates),
// and whether a pop-up of the bar (or a tracked one) is open; for tests.
bool Win32_GetMenuItemRect(HMENU menu, UINT position, RECT* rect);
bool Win32_MenuIsOpen();
// Releases the menu bar's drawing resources (before the GL context goes).
void Win32_MenuShutdown();
// The menu item's text as shown (UTF-8, mnemonic marks removed); for tests.
bool Win32_GetMenuItemText(HMENU menu, UINT command, char* out, int size);
