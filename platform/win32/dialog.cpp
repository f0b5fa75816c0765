/*
 * Emulates dialog boxes built from compiled resource templates. Build creates a window for the
 * dialog and one per control, keeping a Dialog record per dialog window and a Control record per
 * control window; the control window procedure answers list, combo, track bar, tab and list view
 * messages from that record. Modal dialogs run their own frame loop in RunWindow, modeless ones
 * are drawn each frame by Win32_DialogDrawModeless, and both draw through Dear ImGui. Clicks and
 * selections taken while drawing are queued and replayed afterwards as WM_COMMAND, WM_NOTIFY or
 * WM_HSCROLL. Child templates act as pages drawn inside the dialog that holds them. Without a
 * display, a modal dialog is answered by the registered answerer or by its default button and Esc.
 */
#include "platform/win32/dialog.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/imgui_host.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/message.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/timer.h"

namespace {

constexpr const char* kDialogClass = "#32770";
constexpr const char* kControlClass = "KarvoDialogControl";

// The state one control keeps. items serves list boxes, combo boxes and tabs alike; selection is
// -1 for none; rangeMin, rangeMax and position serve track bars. dialog is the window of the
// dialog that created the control.
struct Control {
  RES_CONTROL_KIND kind = RES_STATIC;
  int id = 0;
  std::string text;  // Shift-JIS
  RECT rect{};
  bool group = false;
  bool readOnly = false;
  bool multiLine = false;
  bool enabled = true;
  bool checked = false;
  HICON image = nullptr;  // STM_SETIMAGE
  struct Item {
    std::string text;
    LPARAM data = 0;
  };
  std::vector<Item> items;
  int selection = -1;
  int rangeMin = 0, rangeMax = 100, position = 0;
  // List views: the columns and the rows (one text per column).
  struct Column {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  HWND hwnd = nullptr;
  HWND dialog = nullptr;
};

// One dialog or page. ended and result are set by EndDialog and read by the modal path. gui is the
// drawing window, created only when the dialog is shown on a display.
struct Dialog {
  const RES_DIALOG_DEF* def = nullptr;
  DLGPROC proc = nullptr;
  HWND hwnd = nullptr;
  HWND owner = nullptr;
  std::vector<Control*> controls;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  ImGuiHost* gui = nullptr;
  int guiWidth = 0, guiHeight = 0;  // the client size a modeless dialog's window was last drawn at
};

// An icon made by LoadIconA: its pixels as ARGB rows.
struct Icon {
  WORD id = 0;  // the resource it was loaded from
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

// Input taken while the dialogs are drawn, acted on once drawing is done (the owner's answer
// may destroy pages and controls that the drawing still walks).
struct PendingInput {
  // Controls are recorded by window handle rather than pointer, so a control destroyed before
  // replay is simply skipped.
  enum Kind { kNone, kClick, kSelect, kScroll } kind = kNone;
  HWND control = nullptr;
  int value = 0;
  int code = 0;
};
// Input beyond eight items in one frame is dropped.
constexpr int kMaxPendingInput = 8;

// Sets of live records: membership is how handles and pointers are checked before use.
std::set<Dialog*> g_dialogs;
std::set<Control*> g_controls;
// Each control window's record. Not the window's user data: that is left to the program (its
// hover help keeps a record of its own there).
std::map<HWND, Control*> g_controlWindows;
std::set<Icon*> g_icons;
// Each registered icon table with its entry count, searched by LoadIconA in registration order.
std::vector<std::pair<const RES_ICON_DEF*, int>> g_iconTables;
PendingInput g_pending[kMaxPendingInput];
int g_pendingCount = 0;
bool g_classesRegistered = false;
DIALOG_ANSWER_FN g_dialogAnswer = nullptr;
MESSAGEBOX_ANSWER_FN g_boxAnswer = nullptr;
// Counts the drawing windows ever created; it is never decreased.
int g_windowCount = 0;

// A linear search over all records; a null or unknown handle gives null.
Dialog* DialogOf(HWND h) {
  for (Dialog* d : g_dialogs)
    if (d->hwnd == h) return d;
  return nullptr;
}

Control* ControlOf(HWND h) {
  if (!h) return nullptr;
  auto it = g_controlWindows.find(h);
  // The map entry must also point to a live record, so an entry left behind after its record was
  // deleted yields null.
  return it != g_controlWindows.end() && g_controls.count(it->second) ? it->second : nullptr;
}

// When conversion fails, the bytes are kept as given.
std::string ToCp932(const char* utf8) {
  std::string out;
  if (!utf8) return out;
  if (!Win32_Utf8ToCp932(utf8, &out)) out = utf8;
  return out;
}

std::string ToUtf8(const std::string& cp932) {
  std::string out;
  if (!Win32_Cp932ToUtf8(cp932, &out)) out = cp932;
  return out;
}

// The dialog that shows a page: the dialog the page is a child of, or the dialog of the
// control (a tab control) it is a child of.
Dialog* HolderOf(const Dialog* page) {
  // Only child templates can be pages; a top-level dialog has no holder.
  if (!page || !page->def->child) return nullptr;
  HWND parent = GetParent(page->hwnd);
  if (Dialog* d = DialogOf(parent)) return d;
  if (Control* c = ControlOf(parent)) return DialogOf(c->dialog);
  return nullptr;
}

// Where a page's client origin lies in its holder's client area.
POINT PageOrigin(const Dialog* page) {
  RECT r{};
  // The page's window rectangle is taken as relative to its parent. When that parent is a tab
  // control, the control's place in the dialog is added: a page at (4, 20) in a tab at (10, 10)
  // starts at (14, 30).
  GetWindowRect(page->hwnd, &r);
  POINT at{r.left, r.top};
  if (Control* c = ControlOf(GetParent(page->hwnd))) {
    at.x += c->rect.left;
    at.y += c->rect.top;
  }
  return at;
}

// Answers control messages from the Control bound at WM_NCCREATE; it draws nothing, since the
// dialog draws its controls. Out-of-range indices either fail with CB_ERR or, for inserts, append.
LRESULT ControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    // Binds the window to the Control that Build passed as the creation parameter.
    g_controlWindows[h] = static_cast<Control*>(cs->lpCreateParams);
    return TRUE;
  }
  if (msg == WM_NCDESTROY) {
    // Drops only the binding; the Control itself is freed by DestroyChildren.
    g_controlWindows.erase(h);
    return 0;
  }
  Control* c = ControlOf(h);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  auto& items = c->items;
  // n is the item count before this message, so ADDSTRING returns it as the new item's index.
  int n = (int)items.size();
  switch (msg) {
    case WM_PAINT: {
      // Controls are drawn with their dialog; painting only validates.
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case STM_SETIMAGE: {
      if (wp != IMAGE_ICON) return 0;
      HICON old = c->image;
      c->image = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return wp == IMAGE_ICON ? reinterpret_cast<LRESULT>(c->image) : 0;
    case BM_GETCHECK: return c->checked ? BST_CHECKED : BST_UNCHECKED;
    // Any value other than BST_CHECKED unchecks the box; there is no indeterminate state.
    case BM_SETCHECK: c->checked = wp == BST_CHECKED; return 0;
    case CB_ADDSTRING:
    case LB_ADDSTRING:
      items.push_back({lp ? reinterpret_cast<const char*>(lp) : "", 0});
      return n;
    case CB_INSERTSTRING: {
      // An index of -1, or any index past the end, appends.
      int at = (int)wp < 0 || (int)wp > n ? n : (int)wp;
      items.insert(items.begin() + at, {lp ? reinterpret_cast<const char*>(lp) : "", 0});
      return at;
    }
    case CB_DELETESTRING:
      if ((int)wp < 0 || (int)wp >= n) return CB_ERR;
      items.erase(items.begin() + (int)wp);
      // Only a selection past the new end is cleared; otherwise the index stays as it was.
      if (c->selection >= (int)items.size()) c->selection = -1;
      return (LRESULT)items.size();
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      items.clear();
      c->selection = -1;
      return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT: return n;
    case CB_GETCURSEL:
    case LB_GETCURSEL: return c->selection;
    case CB_SETCURSEL:
    case LB_SETCURSEL:
      // An out-of-range index clears the selection as well as failing.
      if ((int)wp < 0 || (int)wp >= n) {
        c->selection = -1;
        return CB_ERR;
      }
      c->selection = (int)wp;
      return c->selection;
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
      if ((int)wp < 0 || (int)wp >= n) return CB_ERR;
      return items[(size_t)wp].data;
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
      if ((int)wp < 0 || (int)wp >= n) return CB_ERR;
      items[(size_t)wp].data = lp;
      return 0;
    case CB_GETLBTEXT:
      if ((int)wp < 0 || (int)wp >= n || !lp) return CB_ERR;
      // The caller's buffer must hold the whole text; the return value is its length without the
      // terminator.
      strcpy(reinterpret_cast<char*>(lp), items[(size_t)wp].text.c_str());
      return (LRESULT)items[(size_t)wp].text.size();
    case TBM_GETPOS: return c->position;
    case TBM_SETPOS: c->position = std::clamp((int)lp, c->rangeMin, c->rangeMax); return 0;
    // TBM_SETRANGE packs the minimum and maximum as signed 16-bit halves of lParam; the current
    // position is not clamped again to the new range.
    case TBM_SETRANGE: c->rangeMin = (SHORT)LOWORD(lp); c->rangeMax = (SHORT)HIWORD(lp); return 0;
    case TBM_SETRANGEMIN: c->rangeMin = (int)lp; return 0;
    case TBM_SETRANGEMAX: c->rangeMax = (int)lp; return 0;
    case TCM_INSERTITEMA: {
      const auto* it = reinterpret_cast<const TCITEMA*>(lp);
      int at = (int)wp < 0 || (int)wp > n ? n : (int)wp;
      items.insert(items.begin() + at, {it && it->pszText ? it->pszText : "", it ? it->lParam : 0});
      // The first tab inserted becomes the selected one.
      if (c->selection < 0) c->selection = 0;
      return at;
    }
    case LVM_GETITEMCOUNT: return (LRESULT)c->rows.size();
    case LVM_DELETEALLITEMS: c->rows.clear(); return TRUE;
    case LVM_INSERTCOLUMNA: {
      const auto* col = reinterpret_cast<const LVCOLUMNA*>(lp);
      if (!col) return -1;
      int at = (int)wp < 0 || (int)wp > (int)c->columns.size() ? (int)c->columns.size() : (int)wp;
      Control::Column added;
      if ((col->mask & LVCF_TEXT) && col->pszText) added.text = col->pszText;
      if (col->mask & LVCF_WIDTH) added.width = col->cx;
      if (col->mask & LVCF_FMT) added.format = col->fmt;
      c->columns.insert(c->columns.begin() + at, added);
      // Rows already present get an empty cell at the new column's place; a row shorter than that
      // place is left alone.
      for (auto& row : c->rows)
        if ((size_t)at <= row.size()) row.insert(row.begin() + at, std::string());
      return at;
    }
    case LVM_GETCOLUMNA: {
      auto* col = reinterpret_cast<LVCOLUMNA*>(lp);
      if (!col || (int)wp < 0 || (int)wp >= (int)c->columns.size()) return FALSE;
      const Control::Column& from = c->columns[(size_t)wp];
      if (col->mask & LVCF_WIDTH) col->cx = from.width;
      if (col->mask & LVCF_FMT) col->fmt = from.format;
      if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
        // Copies at most cchTextMax-1 bytes and always terminates: with cchTextMax 4 and the text
        // "Name", "Nam" is returned.
        size_t k = std::min(from.text.size(), (size_t)col->cchTextMax - 1);
        memcpy(col->pszText, from.text.data(), k);
        col->pszText[k] = 0;
      }
      return TRUE;
    }
    case LVM_INSERTITEMA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lp);
      // Insertion can set only the first column; the other cells come from LVM_SETITEMTEXTA.
      if (!item || item->iSubItem != 0) return -1;
      int at = item->iItem < 0 || item->iItem > (int)c->rows.size() ? (int)c->rows.size() : item->iItem;
      // A new row gets one cell per column, with at least one cell.
      std::vector<std::string> row(std::max<size_t>(c->columns.size(), 1));
      if ((item->mask & LVIF_TEXT) && item->pszText) row[0] = item->pszText;
      c->rows.insert(c->rows.begin() + at, std::move(row));
      return at;
    }
    case LVM_SETITEMTEXTA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lp);
      if (!item || (int)wp < 0 || (int)wp >= (int)c->rows.size() || item->iSubItem < 0) return FALSE;
      auto& row = c->rows[(size_t)wp];
      // Setting a cell beyond the row's end grows the row to reach it.
      if ((size_t)item->iSubItem >= row.size()) row.resize((size_t)item->iSubItem + 1);
      row[(size_t)item->iSubItem] = item->pszText ? item->pszText : "";
      return TRUE;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lp);
      if (!item || !item->pszText || item->cchTextMax <= 0) return 0;
      // The buffer is emptied first, so each failure below still leaves a terminated empty string.
      item->pszText[0] = 0;
      if ((int)wp < 0 || (int)wp >= (int)c->rows.size() || item->iSubItem < 0) return 0;
      const auto& row = c->rows[(size_t)wp];
      if ((size_t)item->iSubItem >= row.size()) return 0;
      const std::string& text = row[(size_t)item->iSubItem];
      size_t k = std::min(text.size(), (size_t)item->cchTextMax - 1);
      memcpy(item->pszText, text.data(), k);
      item->pszText[k] = 0;
      return (LRESULT)k;
    }
    case TCM_GETCURSEL: return c->selection;
    case TCM_SETCURSEL: {
      int old = c->selection;
      // An out-of-range index leaves the selection unchanged, and the old selection is returned
      // either way. A change made by this message sends no TCN_SELCHANGE.
      if ((int)wp >= 0 && (int)wp < n) c->selection = (int)wp;
      return old;
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// Ends the dialog as EndDialog would, for cases this layer decides rather than the procedure.
void EndFromDefault(Dialog* d, INT_PTR result) {
  d->ended = true;
  d->result = result;
}

// Destroys the pages shown inside the dialog and its controls (the dialog's procedure has had
// its WM_DESTROY and may have read them).
void DestroyChildren(Dialog* d) {
  // At most 16 pages are collected. Handles are gathered first because destroying a page erases it
  // from g_dialogs, which must not change while it is being iterated.
  HWND pages[16];
  int pageCount = 0;
  for (Dialog* page : g_dialogs)
    if (page != d && HolderOf(page) == d && pageCount < 16) pages[pageCount++] = page->hwnd;
  for (int i = 0; i < pageCount; ++i)
    if (IsWindow(pages[i])) DestroyWindow(pages[i]);
  for (Control* c : d->controls) {
    if (c->hwnd) {
      // The control's entry in the window layer is dropped whether or not its window still exists.
      Win32_NoteWindowDestroyed(c->hwnd);
      if (IsWindow(c->hwnd)) DestroyWindow(c->hwnd);
    }
    // The Control is deleted only after its window, so ControlOf still finds it while that window
    // is being destroyed.
    g_controls.erase(c);
    delete c;
  }
  d->controls.clear();
}

// Forgets the dialog: its record goes with its window.
void Forget(Dialog* d) {
  // Children go first, so pages and controls never outlive their dialog's record.
  DestroyChildren(d);
  if (d->gui) {
    ImGuiHost_Destroy(d->gui);
    d->gui = nullptr;
  }
  Win32_NoteWindowDestroyed(d->hwnd);
  g_dialogs.erase(d);
  delete d;
}

// Passes each message to the dialog procedure first, then applies the default dialog behaviour. An
// unhandled WM_CLOSE becomes an IDCANCEL click, WM_DESTROY destroys the children, and WM_NCDESTROY
// frees the record.
LRESULT DialogWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // During creation the record's hwnd is not yet set, so DialogOf cannot find it; creation is
  // accepted here.
  if (msg == WM_NCCREATE) return TRUE;
  Dialog* d = DialogOf(h);
  if (!d) return DefWindowProcA(h, msg, wp, lp);
  INT_PTR r = d->proc ? d->proc(h, msg, wp, lp) : 0;
  switch (msg) {
    case WM_CLOSE:
      // A procedure returning 0 for WM_CLOSE is sent the IDCANCEL command that Esc would send.
      if (!r && d->proc) d->proc(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_DESTROY:
      // The record is looked up again because the procedure's own WM_DESTROY handling may already
      // have removed it.
      if ((d = DialogOf(h))) DestroyChildren(d);
      break;
    case WM_NCDESTROY:
      if ((d = DialogOf(h))) Forget(d);
      return 0;
    default:
      break;
  }
  return r;
}

// Win32_DialogShutdown unregisters the classes and clears the flag, so a later Build registers
// them again.
void RegisterClasses() {
  if (g_classesRegistered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DialogWindowProc;
  wc.lpszClassName = kDialogClass;
  RegisterClassA(&wc);
  wc.lpfnWndProc = ControlProc;
  wc.lpszClassName = kControlClass;
  RegisterClassA(&wc);
  g_classesRegistered = true;
}

// Creates the dialog window, then one window per template control in template order, and reports
// each window to the window layer. Child templates become WS_CHILD windows of owner; others are
// popups centred on the screen. The dialog procedure is not called here; callers send
// WM_INITDIALOG afterwards.
Dialog* Build(const RES_DIALOG_DEF* def, HWND owner, DLGPROC proc) {
  RegisterClasses();
  auto* d = new Dialog;
  d->def = def;
  d->proc = proc;
  d->owner = owner;
  // The record is inserted before the window exists so it is already live once hwnd is set; it is
  // removed again if creation fails.
  g_dialogs.insert(d);
  d->hwnd = CreateWindowExA(0, kDialogClass, "", def->child ? WS_CHILD : (WS_POPUP | WS_CAPTION | WS_SYSMENU),
                            0, 0, def->width, def->height, def->child ? owner : nullptr, nullptr, nullptr, nullptr);
  if (!d->hwnd) {
    g_dialogs.erase(d);
    delete d;
    return nullptr;
  }
  // The platform centres a new dialog on the screen.
  int sw, sh;
  Win32_GetScreenSize(&sw, &sh);
  RECT r{0, 0, def->width, def->height};
  // The frame size adds the caption frame to the template's client size. On a 1920x1080 screen, a
  // frame of 400x300 is placed at (760, 390).
  AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION, FALSE, 0);
  int ww = r.right - r.left, wh = r.bottom - r.top;
  Win32_NoteWindowCreated(d->hwnd, kDialogClass, ToCp932(def->caption).c_str(),
                          def->child ? WS_CHILD : (WS_POPUP | WS_CAPTION | WS_SYSMENU), 0,
                          def->child ? 0 : (sw - ww) / 2, def->child ? 0 : (sh - wh) / 2, ww, wh,
                          def->child ? owner : nullptr);
  for (int i = 0; i < def->count; ++i) {
    const RES_CONTROL_DEF& cd = def->controls[i];
    auto* c = new Control;
    c->kind = cd.kind;
    c->id = cd.id;
    // Template text is converted to Shift-JIS, the encoding in which the program reads and writes
    // control text.
    c->text = ToCp932(cd.text);
    c->rect = RECT{cd.x, cd.y, cd.x + cd.width, cd.y + cd.height};
    c->group = cd.group;
    c->readOnly = cd.readOnly;
    c->multiLine = cd.multiLine;
    c->dialog = d->hwnd;
    // The Control is inserted before its window is created, so ControlOf accepts it as soon as the
    // window binds to it.
    g_controls.insert(c);
    c->hwnd = CreateWindowExA(0, kControlClass, "", WS_CHILD | WS_VISIBLE, cd.x, cd.y, cd.width, cd.height,
                              d->hwnd, nullptr, nullptr, c);
    // A control whose window could not be created is still kept, so FindControl and
    // DestroyChildren see every template entry.
    d->controls.push_back(c);
    if (c->hwnd) {
      // The window layer keeps the control's visibility (ShowWindow, IsWindowVisible).
      Win32_NoteWindowCreated(c->hwnd, kControlClass, "", WS_CHILD | WS_VISIBLE, 0, cd.x, cd.y, cd.width,
                              cd.height, d->hwnd);
      ShowWindow(c->hwnd, SW_SHOWNOACTIVATE);
    }
  }
  return d;
}

// Destroys the dialog's window, which sends WM_DESTROY and WM_NCDESTROY (the record goes with
// the last); a record whose window is already gone is forgotten directly.
void Destroy(Dialog* d) {
  if (!d) return;
  HWND h = d->hwnd;
  if (h && IsWindow(h)) DestroyWindow(h);
  // When DestroyWindow has already reached WM_NCDESTROY, the record is gone from g_dialogs and is
  // not touched again.
  if (g_dialogs.count(d) && DialogOf(h) == d) Forget(d);
}

Control* FindControl(Dialog* d, int id) {
  for (Control* c : d->controls)
    if (c->id == id) return c;
  return nullptr;
}

// Where a control's client origin lies in the client area of the dialog that shows it.
POINT ControlOrigin(const Control* c) {
  // Control rectangles are relative to their own dialog; a control on a page also gets the page's
  // origin added.
  POINT at{c->rect.left, c->rect.top};
  Dialog* owner = DialogOf(c->dialog);
  if (owner && owner->def->child) {
    POINT page = PageOrigin(owner);
    at.x += page.x;
    at.y += page.y;
  }
  return at;
}

// The control that takes the mouse at (x, y) of the dialog's client area: pages lie over the
// dialog, and in each the first control of the template is the top one. Static texts and
// group boxes let the mouse through; hidden and disabled controls take nothing.
Control* ControlAt(Dialog* d, int x, int y) {
  // Within each dialog the first matching control in template order wins.
  auto hit = [&](Dialog* owner, POINT base) -> Control* {
    for (Control* c : owner->controls) {
      if (c->kind == RES_STATIC || c->kind == RES_GROUPBOX || !c->enabled || !IsWindowVisible(c->hwnd)) continue;
      int left = base.x + c->rect.left, top = base.y + c->rect.top;
      if (x >= left && y >= top && x < left + (c->rect.right - c->rect.left) && y < top + (c->rect.bottom - c->rect.top))
        return c;
    }
    return nullptr;
  };
  // Visible pages are tried before the holder's own controls, since pages lie over them.
  for (Dialog* page : g_dialogs)
    if (page != d && HolderOf(page) == d && IsWindowVisible(page->hwnd))
      if (Control* c = hit(page, PageOrigin(page))) return c;
  return hit(d, POINT{0, 0});
}

// What a click on a control does before the dialog hears of it.
void Click(Dialog* d, Control* c) {
  // A disabled control ignores the click entirely and sends no command.
  if (!c->enabled) return;
  // A check box toggles on every click.
  if (c->kind == RES_CHECKBOX) c->checked = !c->checked;
  if (c->kind == RES_RADIOBUTTON) {
    // Uncheck the other buttons of the group.
    size_t at = std::find(d->controls.begin(), d->controls.end(), c) - d->controls.begin();
    // The group runs back from the clicked button to the nearest button marked group, or to the
    // first of a run of radio buttons. It runs forward until a control that is not a radio button
    // or the next group mark.
    size_t first = at;
    while (first > 0 && !d->controls[first]->group && d->controls[first - 1]->kind == RES_RADIOBUTTON) --first;
    for (size_t i = first; i < d->controls.size() && d->controls[i]->kind == RES_RADIOBUTTON; ++i) {
      if (i > first && d->controls[i]->group) break;
      d->controls[i]->checked = false;
    }
    c->checked = true;
  }
  // The command is sent, not posted, so the dialog procedure has already run when Click returns
  // and may have ended or destroyed the dialog.
  SendMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(c->id, BN_CLICKED), (LPARAM)c->hwnd);
}

// Hands a track bar's position to its owner as WM_HSCROLL with `code`.
void Scroll(Dialog* d, Control* c, int code) {
  // The position travels in the high word of wParam and is therefore cut to 16 bits.
  SendMessageA(d->hwnd, WM_HSCROLL, MAKEWPARAM(code, c->position), (LPARAM)c->hwnd);
}

void Select(Dialog* d, Control* c, int index) {
  // The selection is stored before the notice, so a procedure that reads the current selection
  // sees the new item.
  c->selection = index;
  if (c->kind == RES_TAB) {
    // Tabs report through WM_NOTIFY with TCN_SELCHANGE; combo boxes and list boxes both get
    // CBN_SELCHANGE.
    NMHDR n{c->hwnd, (UINT_PTR)c->id, (UINT)TCN_SELCHANGE};
    SendMessageA(d->hwnd, WM_NOTIFY, (WPARAM)c->id, (LPARAM)&n);
    return;
  }
  SendMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(c->id, CBN_SELCHANGE), (LPARAM)c->hwnd);
}

void Defer(PendingInput::Kind kind, Control* c, int value, int code = 0) {
  if (g_pendingCount >= kMaxPendingInput) return;
  g_pending[g_pendingCount++] = PendingInput{kind, c->hwnd, value, code};
}

// Acts on the input taken while drawing, for controls that still exist.
void RunPendingInput() {
  // The count is taken and reset before any handler runs.
  int count = g_pendingCount;
  g_pendingCount = 0;
  for (int i = 0; i < count; ++i) {
    const PendingInput& p = g_pending[i];
    Control* c = ControlOf(p.control);
    // Each entry is resolved again from its window handle, so controls or dialogs destroyed by an
    // earlier entry's handler are skipped.
    Dialog* d = c ? DialogOf(c->dialog) : nullptr;
    if (!d) continue;
    switch (p.kind) {
      case PendingInput::kClick: Click(d, c); break;
      case PendingInput::kSelect: Select(d, c, p.value); break;
      case PendingInput::kScroll: Scroll(d, c, p.code); break;
      default: break;
    }
  }
}

// An icon drawn cell by cell, runs of one colour as one rectangle.
void DrawIcon(const Icon* icon, ImVec2 at, ImVec2 size) {
  // Each source pixel becomes a cell of size.x/width by size.y/height, so a 16-pixel icon drawn at
  // 32x32 uses 2x2 cells.
  if (!icon || icon->width <= 0 || icon->height <= 0) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  float cw = size.x / (float)icon->width, ch = size.y / (float)icon->height;
  for (int y = 0; y < icon->height; ++y) {
    const uint32_t* row = &icon->argb[(size_t)y * (size_t)icon->width];
    for (int x = 0; x < icon->width;) {
      int end = x + 1;
      while (end < icon->width && row[end] == row[x]) ++end;
      uint32_t p = row[x];
      // Pixels with zero alpha are skipped; the others are reordered from ARGB into ImGui's colour
      // macro, keeping their alpha.
      if (p >> 24)
        list->AddRectFilled(ImVec2(at.x + cw * (float)x, at.y + ch * (float)y),
                            ImVec2(at.x + cw * (float)end, at.y + ch * (float)(y + 1)),
                            IM_COL32((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24));
      x = end;
    }
  }
}

// Draws every visible control of the dialog at its template place shifted by (offsetX, offsetY),
// then recurses into the visible pages it holds with their origins added. User input is only
// queued with Defer; except for a track bar's position, state changes wait for RunPendingInput.
void DrawControls(Dialog* d, float offsetX, float offsetY) {
  for (Control* c : d->controls) {
    if (!IsWindowVisible(c->hwnd)) continue;
    // Using the Control pointer as the id keeps widgets distinct when controls share a label.
    ImGui::PushID(c);
    ImGui::SetCursorPos(ImVec2(offsetX + (float)c->rect.left, offsetY + (float)c->rect.top));
    ImVec2 size((float)(c->rect.right - c->rect.left), (float)(c->rect.bottom - c->rect.top));
    std::string label = ToUtf8(c->text);
    // Every '&' is removed, including a doubled one.
    for (size_t p; (p = label.find('&')) != std::string::npos;) label.erase(p, 1);
    if (!c->enabled) ImGui::BeginDisabled();
    switch (c->kind) {
      case RES_PUSHBUTTON:
      case RES_DEFPUSHBUTTON:
        if (ImGui::Button(label.c_str(), size)) Defer(PendingInput::kClick, c, 0);
        break;
      case RES_CHECKBOX: {
        // The box shows the stored state; the toggle happens in Click when the queued input is
        // replayed.
        bool v = c->checked;
        if (ImGui::Checkbox(label.c_str(), &v)) Defer(PendingInput::kClick, c, 0);
        break;
      }
      case RES_RADIOBUTTON:
        if (ImGui::RadioButton(label.c_str(), c->checked)) Defer(PendingInput::kClick, c, 0);
        break;
      case RES_COMBOBOX: {
        ImGui::SetNextItemWidth(size.x);
        std::string cur = c->selection >= 0 && c->selection < (int)c->items.size() ? ToUtf8(c->items[(size_t)c->selection].text) : "";
        if (ImGui::BeginCombo("##combo", cur.c_str())) {
          for (size_t i = 0; i < c->items.size(); ++i)
            if (ImGui::Selectable(ToUtf8(c->items[i].text).c_str(), (int)i == c->selection))
              Defer(PendingInput::kSelect, c, (int)i);
          ImGui::EndCombo();
        }
        break;
      }
      case RES_LISTBOX:
        if (ImGui::BeginListBox("##list", size)) {
          for (size_t i = 0; i < c->items.size(); ++i)
            if (ImGui::Selectable(ToUtf8(c->items[i].text).c_str(), (int)i == c->selection))
              Defer(PendingInput::kSelect, c, (int)i);
          ImGui::EndListBox();
        }
        break;
      case RES_TRACKBAR: {
        ImGui::SetNextItemWidth(size.x);
        int v = c->position;
        if (ImGui::SliderInt("##track", &v, c->rangeMin, c->rangeMax)) {
          // The position changes at once so the slider follows the drag; the owner hears
          // TB_THUMBTRACK only after drawing.
          c->position = v;
          Defer(PendingInput::kScroll, c, v, TB_THUMBTRACK);
        }
        // The thumb let go ends the drag.
        if (ImGui::IsItemDeactivated()) Defer(PendingInput::kScroll, c, c->position, TB_ENDTRACK);
        break;
      }
      case RES_TAB:
        for (size_t i = 0; i < c->items.size(); ++i) {
          if (i) ImGui::SameLine();
          // Tabs are drawn as a row of selectable labels, each sized to its text.
          if (ImGui::Selectable(ToUtf8(c->items[i].text).c_str(), (int)i == c->selection, 0,
                                ImGui::CalcTextSize(ToUtf8(c->items[i].text).c_str())))
            Defer(PendingInput::kSelect, c, (int)i);
        }
        break;
      case RES_EDIT:
        // An edit is shown as wrapped text only; no typing is taken here.
        ImGui::BeginChild("##edit", size, true);
        ImGui::PushTextWrapPos(size.x - 8);
        ImGui::TextUnformatted(label.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        break;
      case RES_LISTVIEW: {
        // The control's window may have been moved or sized since the template placed it.
        RECT wr{};
        if (GetWindowRect(c->hwnd, &wr) && wr.right > wr.left && wr.bottom > wr.top) {
          ImGui::SetCursorPos(ImVec2(offsetX + (float)wr.left, offsetY + (float)wr.top));
          size = ImVec2((float)(wr.right - wr.left), (float)(wr.bottom - wr.top));
        }
        // The table gets between 1 and 64 columns; a list view with no columns is given one
        // 80-pixel column.
        const int columns = (int)std::min<size_t>(std::max<size_t>(c->columns.size(), 1), 64);
        if (ImGui::BeginTable("##listview", columns,
                              ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollY | ImGuiTableFlags_ScrollX |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg,
                              size)) {
          ImGui::TableSetupScrollFreeze(0, 1);
          for (int i = 0; i < columns; ++i) {
            const bool has = (size_t)i < c->columns.size();
            // Column widths under 8 pixels are raised to 8.
            ImGui::TableSetupColumn(has ? ToUtf8(c->columns[(size_t)i].text).c_str() : "",
                                    ImGuiTableColumnFlags_WidthFixed,
                                    has ? (float)std::max(c->columns[(size_t)i].width, 8) : 80.0f);
          }
          ImGui::TableHeadersRow();
          // The clipper builds only the rows in view, so long lists cost little per frame.
          ImGuiListClipper clipper;
          clipper.Begin((int)c->rows.size());
          while (clipper.Step())
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
              ImGui::TableNextRow();
              const auto& row = c->rows[(size_t)r];
              for (int i = 0; i < columns; ++i) {
                ImGui::TableSetColumnIndex(i);
                if ((size_t)i < row.size()) ImGui::TextUnformatted(ToUtf8(row[(size_t)i]).c_str());
              }
            }
          ImGui::EndTable();
        }
        break;
      }
      case RES_GROUPBOX:
        // The frame is drawn directly in screen coordinates, with its top 6 pixels below the
        // control's top.
        ImGui::GetWindowDrawList()->AddRect(
            ImVec2(ImGui::GetWindowPos().x + offsetX + (float)c->rect.left, ImGui::GetWindowPos().y + offsetY + (float)c->rect.top + 6),
            ImVec2(ImGui::GetWindowPos().x + offsetX + (float)c->rect.right, ImGui::GetWindowPos().y + offsetY + (float)c->rect.bottom),
            ImGui::GetColorU32(ImGuiCol_Border));
        ImGui::TextUnformatted(label.c_str());
        break;
      case RES_STATIC:
      default:
        if (c->image) {
          // An image is drawn only when it is a live icon from LoadIconA. Any other handle draws
          // nothing, not even the label.
          if (g_icons.count(reinterpret_cast<Icon*>(c->image))) {
            ImVec2 origin = ImGui::GetCursorScreenPos();
            DrawIcon(reinterpret_cast<const Icon*>(c->image), origin, size);
            ImGui::Dummy(size);
          }
          break;
        }
        ImGui::TextUnformatted(label.c_str());
        break;
    }
    if (!c->enabled) ImGui::EndDisabled();
    ImGui::PopID();
  }
  // Pages shown inside this dialog.
  for (Dialog* page : g_dialogs) {
    // Pages are drawn after the holder's own controls, so they appear over them.
    if (page != d && HolderOf(page) == d && IsWindowVisible(page->hwnd)) {
      POINT at = PageOrigin(page);
      DrawControls(page, offsetX + (float)at.x, offsetY + (float)at.y);
    }
  }
}

Control* DefaultButton(Dialog* d) {
  for (Control* c : d->controls)
    if (c->kind == RES_DEFPUSHBUTTON) return c;
  return nullptr;
}

// True when video cannot be started, or when it runs on SDL's offscreen or dummy driver. The first
// call starts SDL video if it is not yet running.
bool NoDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

// The modal loop. It creates the drawing window at the dialog's client position and runs frames
// until the dialog ends, its record disappears or the host stops drawing. Each frame pumps events,
// dispatches the dialog's messages, draws, copies a user move back to the dialog window, replays
// queued input, forwards the pointer and handles Esc and Enter, then sleeps 10 ms.
void RunWindow(HWND h) {
  Dialog* d = DialogOf(h);
  if (!d) return;
  RECT r;
  GetWindowRect(d->hwnd, &r);
  RECT in{0, 0, 0, 0};
  AdjustWindowRectEx(&in, WS_POPUP | WS_CAPTION, FALSE, 0);
  std::string caption;
  char buf[512];
  GetWindowTextA(d->hwnd, buf, sizeof buf);
  caption = ToUtf8(buf);
  // The host takes client coordinates, so the frame offset from AdjustWindowRectEx is removed from
  // the window rectangle.
  d->gui = ImGuiHost_Create(caption.c_str(), r.left - in.left, r.top - in.top, d->def->width, d->def->height);
  if (!d->gui) {
    // Without a drawing window the dialog ends with the result -1.
    EndFromDefault(d, -1);
    return;
  }
  ++g_windowCount;
  POINT lastMouse{-1, -1};
  // d is looked up again at each step, because any call into the dialog procedure can end or
  // destroy the dialog.
  while ((d = DialogOf(h)) && !d->ended) {
    Win32_PumpEvents();
    if (Win32_TerminationRequested()) {
      // The program is asked to end: the dialog goes as with Esc.
      SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      if ((d = DialogOf(h)) && !d->ended) EndFromDefault(d, -1);
      break;
    }
    MSG m;
    // Messages for the dialog's windows (timers, posted commands) are handled here.
    while ((d = DialogOf(h)) && !d->ended && PeekMessageA(&m, h, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    if (!(d = DialogOf(h)) || d->ended) break;
    // The host's close button acts as WM_CLOSE, which DialogWindowProc turns into IDCANCEL when
    // the procedure does not handle it.
    if (ImGuiHost_CloseRequested(d->gui)) {
      SendMessageA(d->hwnd, WM_CLOSE, 0, 0);
      continue;
    }
    if (!ImGuiHost_BeginFrame(d->gui)) break;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##dialog", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    DrawControls(d, 0, 0);
    // The pointer as the controls see it (their window procedures, the hover help).
    POINT mouse{-1, -1};
    if (ImGui::IsMousePosValid()) mouse = POINT{(LONG)io.MousePos.x, (LONG)io.MousePos.y};
    bool leftDown = io.MouseDown[0], pressed = ImGui::IsMouseClicked(0);
    bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    // Enter clicks the default button only when Esc was not pressed this frame and no widget is
    // active, so Enter used inside an active widget does not end the dialog.
    Control* def = !escape && ImGuiHost_EnterPressed() && !ImGui::IsAnyItemActive() ? DefaultButton(d) : nullptr;
    HWND enter = def ? def->hwnd : nullptr;
    ImGui::End();
    ImGuiHost_EndFrame(d->gui);
    // A dialog the user moved stands there for the program too (GetWindowRect).
    int cx, cy;
    if ((d = DialogOf(h)) && d->gui && ImGuiHost_GetPosition(d->gui, &cx, &cy)) {
      RECT now{};
      GetWindowRect(h, &now);
      if (now.left != cx + in.left || now.top != cy + in.top)
        SetWindowPos(h, nullptr, cx + in.left, cy + in.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RunPendingInput();
    // The pointer is forwarded only when it moved or was pressed, and only while the dialog still
    // exists after replay.
    if ((mouse.x != lastMouse.x || mouse.y != lastMouse.y || pressed) && DialogOf(h)) {
      lastMouse = mouse;
      Win32_DialogMouse(h, mouse.x, mouse.y, leftDown, pressed);
    }
    // Esc is handled first. Otherwise the default button is looked up again by handle, since
    // replayed input may have destroyed it, and then clicked.
    if (escape) SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    else if (Control* c = ControlOf(enter); c && DialogOf(c->dialog)) Click(DialogOf(c->dialog), c);
    SDL_Delay(10);
  }
}

}  // namespace

// Draws one frame for each visible top-level modeless dialog, creating its drawing window at its
// client size on first show. Handles are collected first because a procedure reached during
// drawing can create or destroy dialogs. After drawing, a size change of the host window is passed
// to the dialog window and announced with WM_SIZE.
void Win32_DialogDrawModeless() {
  if (g_dialogs.empty() || NoDisplay()) return;
  std::vector<HWND> shown;
  for (Dialog* d : g_dialogs)
    if (!d->modal && !d->def->child && IsWindowVisible(d->hwnd)) shown.push_back(d->hwnd);
  for (HWND h : shown) {
    Dialog* d = DialogOf(h);
    if (!d) continue;
    RECT in{0, 0, 0, 0};
    AdjustWindowRectEx(&in, WS_POPUP | WS_CAPTION, FALSE, 0);
    if (!d->gui) {
      RECT r{};
      GetWindowRect(h, &r);
      char buf[512];
      GetWindowTextA(h, buf, sizeof buf);
      RECT client{};
      GetClientRect(h, &client);
      // A client size of 0 falls back to the template size.
      d->guiWidth = client.right > 0 ? client.right : d->def->width;
      d->guiHeight = client.bottom > 0 ? client.bottom : d->def->height;
      d->gui = ImGuiHost_Create(ToUtf8(buf).c_str(), r.left - in.left, r.top - in.top, d->guiWidth, d->guiHeight);
      // If the host window cannot be made, the dialog is skipped and tried again on the next
      // frame.
      if (!d->gui) continue;
      ++g_windowCount;
    }
    if (ImGuiHost_CloseRequested(d->gui)) {
      SendMessageA(h, WM_CLOSE, 0, 0);
      continue;
    }
    if (!ImGuiHost_BeginFrame(d->gui)) continue;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##dialog", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    DrawControls(d, 0, 0);
    const int w = (int)io.DisplaySize.x, hgt = (int)io.DisplaySize.y;
    ImGui::End();
    ImGuiHost_EndFrame(d->gui);
    RunPendingInput();
    // A window the user resized tells its dialog.
    if ((d = DialogOf(h)) && w > 0 && hgt > 0 && (w != d->guiWidth || hgt != d->guiHeight)) {
      d->guiWidth = w;
      d->guiHeight = hgt;
      RECT r{};
      GetWindowRect(h, &r);
      // The dialog window gets the new client size plus the caption frame, keeping its position.
      SetWindowPos(h, nullptr, 0, 0, w + in.right - in.left, hgt + in.bottom - in.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // WM_SIZE carries the new client size, with the width in the low word and the height in the
      // high word.
      SendMessageA(h, WM_SIZE, 0, MAKELPARAM(w, hgt));
    }
  }
}

void Win32_SetDialogAnswerer(DIALOG_ANSWER_FN dialogs, MESSAGEBOX_ANSWER_FN messageBoxes) {
  g_dialogAnswer = dialogs;
  g_boxAnswer = messageBoxes;
}

// Only numeric template ids are supported, and the owner is disabled until just before returning.
// After WM_INITDIALOG, the dialog is answered by the registered answerer if there is one.
// Otherwise, with no display, it is answered by its default button and then Esc; with a display,
// by the modal loop. The result is whatever EndDialog stored, or -1.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  if (!IS_INTRESOURCE(templateName)) return -1;
  int id = (int)(uintptr_t)templateName;
  const RES_DIALOG_DEF* def = Win32_FindDialogResource((WORD)id);
  if (!def || !proc) return -1;
  Dialog* d = Build(def, owner, proc);
  if (!d) return -1;
  d->modal = true;
  HWND h = d->hwnd;
  if (owner) EnableWindow(owner, FALSE);
  // The value WM_INITDIALOG returns is ignored, and the dialog may already have ended by this
  // point.
  proc(h, WM_INITDIALOG, 0, param);
  // Each step may end the dialog, or its procedure may even destroy the window: the record is
  // looked up again after every call into the game.
  auto open = [h]() {
    Dialog* alive = DialogOf(h);
    return alive && !alive->ended ? alive : nullptr;
  };
  if (open() && g_dialogAnswer && g_dialogAnswer(id, h)) {
    // An answerer that returns true without calling EndDialog leaves the result at -1.
    if ((d = open())) EndFromDefault(d, -1);
  } else if ((d = open()) && NoDisplay()) {
    // Nobody could answer a window here: the default button (else Esc) answers, as for a
    // message box.
    if (Control* c = DefaultButton(d)) Click(d, c);
    // If the default button did not end the dialog, or there is none, Esc is tried; a dialog still
    // open after that ends with -1.
    if (open()) SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if ((d = open())) EndFromDefault(d, -1);
  } else if (open()) {
    RunWindow(h);
  }
  // The procedure may have destroyed its own window meanwhile.
  d = DialogOf(h);
  INT_PTR result = d ? d->result : -1;
  // Destroy accepts null, which covers a dialog that its own procedure already destroyed.
  Destroy(d);
  if (owner) EnableWindow(owner, TRUE);
  return result;
}

// No frame loop runs here: the dialog is drawn by Win32_DialogDrawModeless while it is visible.
// Unlike DialogBoxParamA, this allows a null proc.
HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  if (!IS_INTRESOURCE(templateName)) return nullptr;
  const RES_DIALOG_DEF* def = Win32_FindDialogResource((WORD)(uintptr_t)templateName);
  if (!def) return nullptr;
  Dialog* d = Build(def, owner, proc);
  if (!d) return nullptr;
  if (proc) proc(d->hwnd, WM_INITDIALOG, 0, param);
  return d->hwnd;
}

// Only marks the record; destroying the window is left to DialogBoxParamA or to the caller.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Dialog* d = DialogOf(dialog);
  if (!d) return FALSE;
  d->ended = true;
  d->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  Dialog* d = DialogOf(dialog);
  if (!d) return nullptr;
  // Searches the dialog's own controls only; Win32_DialogFindControl also searches its visible
  // pages.
  Control* c = FindControl(d, id);
  return c ? c->hwnd : nullptr;
}

int GetDlgCtrlID(HWND control) {
  Control* c = ControlOf(control);
  return c ? c->id : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  // The text is stored as given, in the program's encoding, and appears on the next frame.
  return c && Win32_DialogSetText(c, text) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (text && size > 0) text[0] = 0;
    return 0;
  }
  int n = Win32_DialogGetText(c, text, size);
  // A window that is not a dialog control gives -1, which is reported here as 0.
  return n < 0 ? 0 : (UINT)n;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  // Goes through BM_SETCHECK, so other radio buttons are not unchecked and no command is sent.
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? (UINT)SendMessageA(c, BM_GETCHECK, 0, 0) : 0;
}

// Every id in [first, last] is set, and only the id equal to check ends up checked; ids without a
// control are skipped silently.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

bool Win32_DialogSetText(HWND window, LPCSTR text) {
  if (Control* c = ControlOf(window)) {
    c->text = text ? text : "";
    return true;
  }
  return false;
}

int Win32_DialogGetText(HWND window, LPSTR text, int size) {
  Control* c = ControlOf(window);
  if (!c) return -1;
  if (!text || size <= 0) return 0;
  int n = (int)std::min<size_t>(c->text.size(), (size_t)size - 1);
  memcpy(text, c->text.data(), (size_t)n);
  text[n] = 0;
  return n;
}

int Win32_DialogEnable(HWND window, BOOL enable) {
  Control* c = ControlOf(window);
  if (!c) return -1;
  // Returns 1 when the control was disabled before and 0 when it was enabled, as EnableWindow
  // does; -1 means the window is not a dialog control.
  bool wasDisabled = !c->enabled;
  c->enabled = enable != FALSE;
  return wasDisabled ? 1 : 0;
}

int Win32_DialogIsEnabled(HWND window) {
  Control* c = ControlOf(window);
  return c ? (c->enabled ? 1 : 0) : -1;
}

bool Win32_DialogHandleEvent(const SDL_Event* event) {
  // The first dialog whose host window claims the event ends the search.
  for (Dialog* d : g_dialogs)
    if (d->gui && ImGuiHost_HandleEvent(d->gui, event)) return true;
  return false;
}

int Win32_DialogWindowCount() { return g_windowCount; }

int Win32_DialogCount() { return (int)g_dialogs.size(); }

HWND Win32_DialogFindControl(HWND dialog, int id) {
  Dialog* d = DialogOf(dialog);
  if (!d) return nullptr;
  if (Control* c = FindControl(d, id)) return c->hwnd;
  // Only visible pages are searched, so a control on a hidden tab page is not found.
  for (Dialog* page : g_dialogs)
    if (page != d && HolderOf(page) == d && IsWindowVisible(page->hwnd))
      if (Control* c = FindControl(page, id)) return c->hwnd;
  return nullptr;
}

// Sends the pointer as a move, in that control's client coordinates, to the control holding the
// capture if it belongs to this dialog or one of its pages; otherwise to the control under the
// pointer. With press, the target is found again and receives WM_LBUTTONDOWN.
void Win32_DialogMouse(HWND dialog, int x, int y, bool leftDown, bool press) {
  Dialog* d = DialogOf(dialog);
  if (!d) return;
  POINT origin{};
  HWND target = nullptr;
  auto find = [&]() {
    target = nullptr;
    Control* c = ControlOf(GetCapture());
    Dialog* owner = c ? DialogOf(c->dialog) : nullptr;
    if (owner && (owner == d || HolderOf(owner) == d)) {
      target = c->hwnd;
      origin = ControlOrigin(c);
    } else if ((c = ControlAt(d, x, y))) {
      target = c->hwnd;
      origin = ControlOrigin(c);
    }
  };
  find();
  if (target) {
    // A pointer at (50, 40) over a control at (30, 30) is sent as (20, 10); points left of or
    // above the control go as negative 16-bit values.
    LPARAM at = MAKELPARAM((WORD)(SHORT)(x - origin.x), (WORD)(SHORT)(y - origin.y));
    SendMessageA(target, WM_MOUSEMOVE, leftDown ? MK_LBUTTON : 0, at);
  }
  if (!press || !DialogOf(dialog)) return;
  find();  // the move may have taken or let go of the capture
  if (target) {
    LPARAM at = MAKELPARAM((WORD)(SHORT)(x - origin.x), (WORD)(SHORT)(y - origin.y));
    SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
  }
}

// Moves the pointer to the centre of control id, or off the dialog to (-1, -1) when id is 0.
// Returns false when the dialog or the control is missing.
bool Win32_DialogPointAt(HWND dialog, int id) {
  if (!DialogOf(dialog)) return false;
  POINT at{-1, -1};
  if (id != 0) {
    Control* c = ControlOf(Win32_DialogFindControl(dialog, id));
    if (!c) return false;
    POINT origin = ControlOrigin(c);
    at = POINT{origin.x + (c->rect.right - c->rect.left) / 2, origin.y + (c->rect.bottom - c->rect.top) / 2};
  }
  // A pointer arriving somewhere moves more than once: a control that holds the capture hears
  // the first move (and may let go), the one under the pointer the next.
  Win32_DialogMouse(dialog, at.x, at.y, false, false);
  if (DialogOf(dialog)) Win32_DialogMouse(dialog, at.x, at.y, false, false);
  return true;
}

bool Win32_DialogPress(HWND dialog, int id) {
  Control* c = ControlOf(Win32_DialogFindControl(dialog, id));
  if (!c) {
    // With no control of that id, IDCANCEL still works as Esc; any other id fails.
    if (id != IDCANCEL || !DialogOf(dialog)) return false;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Esc
    return true;
  }
  Dialog* owner = DialogOf(c->dialog);
  if (!owner || !c->enabled) return false;
  Click(owner, c);
  return true;
}

// Changes a control as a user would, so the owner hears the same notices. Returns false for
// disabled controls, unknown ids, kinds with no value and list indices out of range.
bool Win32_DialogSetValue(HWND dialog, int id, int value) {
  Control* c = ControlOf(Win32_DialogFindControl(dialog, id));
  Dialog* owner = c ? DialogOf(c->dialog) : nullptr;
  if (!owner || !c->enabled) return false;
  switch (c->kind) {
    case RES_TRACKBAR:
      // Dragged to the value (held inside the range), then let go.
      c->position = std::clamp(value, c->rangeMin, c->rangeMax);
      Scroll(owner, c, TB_THUMBTRACK);
      // The control and its dialog are looked up again, because the TB_THUMBTRACK handler may have
      // destroyed either.
      if ((c = ControlOf(c->hwnd)) && (owner = DialogOf(c->dialog))) Scroll(owner, c, TB_ENDTRACK);
      return true;
    case RES_CHECKBOX:
    case RES_RADIOBUTTON:
      // Clicked only when its state differs, so the answer is the same whatever was stored.
      if (c->checked != (value != 0)) Click(owner, c);
      return true;
    case RES_COMBOBOX:
    case RES_LISTBOX:
    case RES_TAB:
      if (value < 0 || value >= (int)c->items.size()) return false;
      Select(owner, c, value);
      return true;
    default:
      return false;
  }
}

bool Win32_DialogEnded(HWND dialog) {
  Dialog* d = DialogOf(dialog);
  // A dialog that no longer exists counts as ended.
  return !d || d->ended;
}

// ---- icons ----------------------------------------------------------------------------------
void Win32_RegisterIcons(const RES_ICON_DEF* icons, int count) {
  if (!icons || count <= 0) return;
  // The same table pointer registered twice is kept once; because tables are searched in
  // registration order, the first table with a matching id wins.
  for (const auto& t : g_iconTables)
    if (t.first == icons) return;
  g_iconTables.emplace_back(icons, count);
}

// Builds a new Icon from the first registered definition with that id, mapping each row character
// through the palette. Each call makes a separate icon, which DestroyIcon or Win32_DialogShutdown
// frees.
HICON LoadIconA(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  WORD id = (WORD)(uintptr_t)name;
  const RES_ICON_DEF* def = nullptr;
  for (const auto& t : g_iconTables)
    for (int i = 0; i < t.second && !def; ++i)
      if (t.first[i].id == id) def = &t.first[i];
  if (!def || def->width <= 0 || def->height <= 0 || !def->rows) return nullptr;
  auto* icon = new Icon;
  icon->id = id;
  icon->width = def->width;
  icon->height = def->height;
  icon->argb.assign((size_t)def->width * (size_t)def->height, 0);
  for (int y = 0; y < def->height; ++y) {
    // A character missing from the palette leaves its pixel transparent; when a key appears twice,
    // the last palette entry wins.
    const char* row = def->rows[y];
    // A short row leaves the rest of its pixels transparent.
    for (int x = 0; row && x < def->width && row[x]; ++x)
      for (int k = 0; k < def->paletteCount; ++k)
        if (def->palette[k].key == row[x]) icon->argb[(size_t)y * (size_t)def->width + (size_t)x] = def->palette[k].argb;
  }
  g_icons.insert(icon);
  return reinterpret_cast<HICON>(icon);
}

bool Win32_GetIconPixels(HICON handle, int* width, int* height, const uint32_t** argb) {
  auto* icon = reinterpret_cast<Icon*>(handle);
  // The handle is looked up in g_icons before being read, so a destroyed or unknown handle fails.
  if (!g_icons.count(icon) || icon->argb.empty()) return false;
  *width = icon->width;
  *height = icon->height;
  *argb = icon->argb.data();
  return true;
}

WORD Win32_GetIconResourceId(HICON handle) {
  auto* icon = reinterpret_cast<Icon*>(handle);
  return g_icons.count(icon) ? icon->id : 0;
}

BOOL DestroyIcon(HICON handle) {
  auto* icon = reinterpret_cast<Icon*>(handle);
  // A handle not in g_icons, including one already destroyed, gives FALSE and is not freed.
  if (!g_icons.erase(icon)) return FALSE;
  delete icon;
  return TRUE;
}

// Destroys every remaining dialog, frees all icons, drops queued input and unregisters the
// classes, so a later Build starts from nothing.
void Win32_DialogShutdown() {
  while (!g_dialogs.empty()) Destroy(*g_dialogs.begin());
  // Icons nobody destroyed end with the program.
  for (Icon* icon : g_icons) delete icon;
  g_icons.clear();
  g_pendingCount = 0;
  if (g_classesRegistered) {
    UnregisterClassA(kDialogClass, nullptr);
    UnregisterClassA(kControlClass, nullptr);
    g_classesRegistered = false;
  }
}

// ---- message boxes (message_box.cpp) ---------------------------------------------------------
MESSAGEBOX_ANSWER_FN Win32_MessageBoxAnswerer() { return g_boxAnswer; }

bool Win32_NoDisplay() { return NoDisplay(); }
