// Dialogs and message boxes.
//
// DialogBoxParamA builds a dialog from a template registered as a resource (resource.h): the
// dialog and each control are windows (GetDlgItem, SendMessageA and SendDlgItemMessageA reach
// them); the dialog procedure receives WM_INITDIALOG (lParam: the caller's parameter), then
// WM_COMMAND (low word the control id, high word the notification: BN_CLICKED, CBN_SELCHANGE,
// LBN_SELCHANGE), WM_HSCROLL for track bars (lParam the track bar) and WM_NOTIFY for tab
// controls (TCN_SELCHANGE), until it calls EndDialog; Esc and the close box send IDCANCEL (2).
// The dialog is shown in a window of its own (placed and, when the user moves it, followed by
// the dialog's window rectangle), drawn with Dear ImGui on a GL context of its own;
// texts are Shift-JIS and shown with the Japanese font. Without a display (the offscreen or
// dummy video driver) and without an automation answer, the default push button is clicked
// (else IDCANCEL sent). DialogBoxParamA returns the value given
// to EndDialog, or -1 when the dialog cannot be made (no template, no window).
//
// A list view (LVM_ messages) holds columns (header text, width, alignment) and rows of one
// text per column; LVM_INSERTITEMA inserts a row at iItem (clamped to the end) with its first
// text, LVM_SETITEMTEXTA sets the text of column iSubItem, LVM_GETITEMTEXTA copies it out
// (answering its length). It is shown as a scrolling table filling its window; its texts
// cannot be edited, so it never asks its owner LVN_BEGINLABELEDITA.
//
// MessageBoxA asks its question modally and answers the button chosen; MB_DEFBUTTON2 makes the
// second button the default (Enter) button. It is drawn in the game window (the owner, else the
// foreground window, when a device presents a picture there): a box over the last picture,
// with the caption, the text (Shift-JIS, shown with the Japanese font) and the buttons of the
// type, presented again and again until answered. The box takes the window's pointer and every
// key: a click on a button (pressed and released on it), Enter or Space (the focused button,
// at first the default one; Left, Right and Tab move the focus), Esc (Cancel, else No, else
// the only button) and Y or N (Yes, No) answer it; the buttons carry the words of a Japanese
// system; the window's close box does nothing while
// it shows. The game's frames stand still meanwhile (the window's messages wait in the queue).
// Without such a window it asks with the system's message box (SDL's), and where that cannot
// be shown (no helper programs on the desktop) in a window of its own drawn the same way.
// Without a display it answers the default button, unless Win32_ShowMessageBoxesHeadless
// asked for boxes in the game window there too. A termination request (sdl_window.h) answers
// a shown box as Esc would (the default button when Esc answers nothing).
//
// Destroying a dialog (DestroyWindow, or the end of DialogBoxParamA) sends WM_DESTROY to its
// procedure, destroys the pages inside it and its controls, and forgets the dialog with its
// last message (WM_NCDESTROY), so that a later window at the same address is never taken for
// it. ShowWindow on a control shows or hides it on screen (IsWindowVisible). A track bar
// reports a drag with TB_THUMBTRACK and the thumb's release with TB_ENDTRACK (WM_HSCROLL).
// A static control shows an icon handed to it with STM_SETIMAGE (IMAGE_ICON); LoadIconA
// makes icons from the records registered with Win32_RegisterIcons (resource.h), and the one
// who loaded an icon destroys it (DestroyIcon).
//
// Automation (platform/automation) can answer both: a dialog is then run without a window
// (WM_INITDIALOG and the scripted steps still reach its procedure) and a message box is not
// shown at all.
#pragma once
#include "platform/win32/types.h"
#include "platform/win32/window.h"

union SDL_Event;

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONERROR 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_TYPEMASK 0x0000000Fu
#define MB_DEFMASK 0x00000F00u

// Notifications and control messages.
#define BN_CLICKED 0
#define CBN_SELCHANGE 1
#define LBN_SELCHANGE 1
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETCOUNT 0x018B
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define TBM_GETPOS 0x0400
#define TBM_SETPOS 0x0405
#define TBM_SETRANGE 0x0406
#define TBM_SETRANGEMIN 0x0407
#define TBM_SETRANGEMAX 0x0408
#define TCM_GETCURSEL 0x130B
#define TCM_SETCURSEL 0x130C
#define TCM_INSERTITEMA 0x1307
#define TCN_SELCHANGE (-551)
#define TB_THUMBTRACK 5
#define TB_ENDTRACK 8
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_ICON 1

// Report-style list views.
#define LVM_GETITEMCOUNT 0x1004
#define LVM_INSERTITEMA 0x1007
#define LVM_DELETEALLITEMS 0x1009
#define LVM_GETCOLUMNA 0x1019
#define LVM_INSERTCOLUMNA 0x101B
#define LVM_GETITEMTEXTA 0x102D
#define LVM_SETITEMTEXTA 0x102E
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0
#define LVCFMT_RIGHT 1
#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004
#define LVN_BEGINLABELEDITA (-105)

typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
} LVCOLUMNA;

typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} LVITEMA;

typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR;

typedef struct tagTCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA;

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
// A modeless dialog (or a page inside another dialog when the template is a child page: its
// parent is `owner`, a dialog or a control of one such as a tab control, and it is shown in
// that dialog at its place in the parent); destroyed with DestroyWindow.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Icons of the registered records (resource.h); null for an unknown id.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);
// The pixels of a live icon as ARGB rows, top row first; false for anything else.
bool Win32_GetIconPixels(HICON icon, int* width, int* height, const uint32_t** argb);
// The resource id a live icon was loaded from; 0 for anything else.
WORD Win32_GetIconResourceId(HICON icon);

// ---- platform-internal -------------------------------------------------------------------
// Answers for automation: a function asked for each modal dialog right after WM_INITDIALOG
// (its resource id and window). It returns false to let the dialog show; or it acts on the
// dialog with the functions below and returns true, and the dialog then runs without a window
// (ended with -1 when the answer did not end it). One function is asked for each message box
// (returns 0 to let it show).
typedef bool (*DIALOG_ANSWER_FN)(int dialogId, HWND dialog);
typedef int (*MESSAGEBOX_ANSWER_FN)(const char* textUtf8, UINT type);
void Win32_SetDialogAnswerer(DIALOG_ANSWER_FN dialogs, MESSAGEBOX_ANSWER_FN messageBoxes);
// The control `id` of the dialog or of a page shown inside it (the dialog's own first); null
// when there is none.
HWND Win32_DialogFindControl(HWND dialog, int id);
// Clicks the control as the user would (a check box or radio button changes first, then the
// owner hears BN_CLICKED); 2 without a control 2 is Esc. False when there is no such enabled
// control.
bool Win32_DialogPress(HWND dialog, int id);
// Sets a control as the user would: a track bar is dragged to `value` and let go
// (TB_THUMBTRACK, then TB_ENDTRACK), a combo or list box selects item `value`
// (CBN_SELCHANGE), a tab control selects tab `value` (TCN_SELCHANGE). False when there is no
// such enabled control, it takes no value or the item does not exist.
bool Win32_DialogSetValue(HWND dialog, int id, int value);
// The pointer at (x, y) of the dialog's client area, as the dialog's window feeds it to the
// controls: WM_MOUSEMOVE (MK_LBUTTON while the left button is held) and, with `press`, then
// WM_LBUTTONDOWN, with lParam in the control's client coordinates, to the control holding the
// mouse capture when it belongs to this dialog or a page in it, else to the control under the
// pointer (pages over the dialog; static texts and group boxes let the mouse through).
void Win32_DialogMouse(HWND dialog, int x, int y, bool leftDown, bool press);
// Moves the pointer onto the centre of control `id` of the dialog or of a page shown in it
// (Win32_DialogMouse, twice, as a pointer arriving there moves more than once: a control that
// holds the capture hears the first move); id 0 moves it out of the dialog. False without
// such a control.
bool Win32_DialogPointAt(HWND dialog, int id);
// Draws the modeless top-level dialogs (CreateDialogParamA) in windows of their own, one frame
// each, and hands them their input; a dialog whose window was resized hears WM_SIZE, one whose
// close box was clicked WM_CLOSE. The main loop calls it once a turn; without a display it
// does nothing.
void Win32_DialogDrawModeless();
// Whether EndDialog was called for the dialog (true for a window that is no dialog).
bool Win32_DialogEnded(HWND dialog);
// The number of dialogs alive (tests).
int Win32_DialogCount();
// The button that MessageBoxA answers by default for a type (Enter).
int Win32_MessageBoxDefault(UINT type);
// The function that Win32_SetDialogAnswerer set for message boxes (null: none).
MESSAGEBOX_ANSWER_FN Win32_MessageBoxAnswerer();
// True without a display (the offscreen or dummy video driver, or no video at all).
bool Win32_NoDisplay();
// Message boxes show in the game window even without a display (automation that answers them
// there as a user would; see Win32_MessageBoxShown).
void Win32_ShowMessageBoxesHeadless(bool on);
// The message box shown in a window now, once it has been drawn: its text (UTF-8), type and
// how many times it has been drawn. False when none is shown.
bool Win32_MessageBoxShown(const char** textUtf8, UINT* type, int* timesDrawn);
// The word on button `id` (IDOK to IDNO) of every message box, UTF-8: the words of a Japanese
// system (はい(Y), いいえ(N), キャンセル, ...); empty for another id.
const char* Win32_MessageBoxButtonText(int id);
// Where button `id` of the shown box stands, in client coordinates of its window; false when
// no box is shown or it has no such button.
bool Win32_MessageBoxButtonRect(int id, RECT* rect);
// Keystrokes made with Alt (Windows' system keystrokes): Win32_NoteKeystroke follows every key
// event, whichever window takes it; Win32_IsAltKeystroke answers true for a key (SDL scan code)
// that is held and went down while Alt was held, also once Alt is up again. Dialogs and message
// boxes take Enter only as a plain keystroke: Alt+Enter is the program's full-screen switch,
// never their default button.
void Win32_NoteKeystroke(const SDL_Event* event);
bool Win32_IsAltKeystroke(int sdlScancode);
// Input of a shown message box (true: taken) and its drawing into the picture of `window`
// about to be presented (Win32_BeforePresent calls it after the menu bar).
bool Win32_MessageBoxHandleEvent(const SDL_Event* event);
void Win32_DrawMessageBox(HWND window);
// Releases the box's drawing resources (end of the program).
void Win32_MessageBoxShutdown();
// Hooks of the window functions for controls; -1 (or false) when the window is no control.
bool Win32_DialogSetText(HWND window, LPCSTR text);
int Win32_DialogGetText(HWND window, LPSTR text, int size);
int Win32_DialogEnable(HWND window, BOOL enable);
int Win32_DialogIsEnabled(HWND window);
bool Win32_DialogHandleEvent(const SDL_Event* event);
// The number of dialogs shown so far in windows (tests).
int Win32_DialogWindowCount();
// Destroys every dialog and forgets the dialog classes (end of the program).
void Win32_DialogShutdown();
