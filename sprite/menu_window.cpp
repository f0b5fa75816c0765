// Menu windows: items, creation and destruction, focus, selection moves, frame pictures and
// the main window's hook.
#include "sprite/menu_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "device/font.h"
#include "device/texture.h"
#include "engine/file.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/message.h"
#include "sprite/baloon_window.h"
#include "sprite/menu_window_internal.h"

// Every live window in creation order; the constructor appends and the destructor removes, so
// membership in this list is what MenuWindow_IsAlive tests.
std::list<MenuWindow*> g_MenuWindowList;

namespace menu_window_detail {

// The one window that takes input and is drawn last; null when no window has the focus.
MenuWindow* g_Focus = nullptr;
// The shared set that Create hands to new windows, which AddRef each slot and release their own
// copies.
D3DTexture* g_FramePictures[5] = {};
// Set by Init so that a key still held from before the window opened is ignored.
bool g_InputSuppressed = false;
int32_t g_BalloonCountdown = 0;
// Seconds driving the highlight pulse; Draw takes the alpha from |cos 2t|, so 0 gives full glow.
double g_PulseTime = 0.0;
BaloonWindow* g_Balloon = nullptr;

// Releases and nulls all five slots, so a second call finds nulls and does nothing.
void ReleaseFramePictures(D3DTexture** slots) {
  for (int n = 0; n < 5; ++n) {
    if (slots[n]) slots[n]->Release();
    slots[n] = nullptr;
  }
}

// Each slot is emptied first, so a missing or unloadable file leaves that slot null rather than
// holding the old picture.
void LoadFramePictures(D3DTexture** slots, const char* basePath) {
  if (!basePath) {
    ReleaseFramePictures(slots);
    return;
  }
  // The number goes in front of the extension: "frame.png" gives frame0.png .. frame4.png.
  const std::string base = basePath;
  size_t dot = base.find_last_of('.');
  const size_t slash = base.find_last_of("\\/");
  // A dot before the last slash belongs to a folder name: "ui.v2/frame" has no extension and gives
  // "ui.v2/frame0" .. "ui.v2/frame4".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = base.size();
  const std::string stem = base.substr(0, dot), extension = base.substr(dot);
  for (int n = 0; n < 5; ++n) {
    const std::string path = stem + std::to_string(n) + extension;
    if (slots[n]) slots[n]->Release();
    slots[n] = nullptr;
    if (!FileExists(path.c_str())) continue;
    D3DTexture* texture = nullptr;
    HRESULT hr = D3D_CreateTextureFromFile(path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE);
    // A failed load may still have produced a texture, which is released so the slot stays null.
    if (FAILED(hr)) {
      if (texture) texture->Release();
      continue;
    }
    slots[n] = texture;
  }
}

}  // namespace menu_window_detail

using namespace menu_window_detail;

namespace {

// The menu font: the program's text font (Shift-JIS, antialiased, the Japanese face) in bold
// at 20 pixels. The text-font record is constant-initialised, so it is ready here.
LOGFONTA MakeDefaultMenuFont() {
  LOGFONTA lf = g_DefaultLogFont;
  lf.lfHeight = 20;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  return lf;
}

// Each window copies this record in Create, so MenuWindow_SetFont affects only windows created
// later.
LOGFONTA g_MenuFont = MakeDefaultMenuFont();

// Returns a malloc'd copy including the terminator, or null for null input or a failed allocation;
// either way the caller ends up with a cleared text.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

// ---- MenuItem -----------------------------------------------------------------------------------

MenuItem::MenuItem() : flags(0), text(nullptr), color(0xFFFFFFFFu), help(nullptr), user(0), extent{0, 0, 0, 0} {}
MenuItem::MenuItem(const char* t, uintptr_t u)
    : flags(0), text(t), color(0xFFFFFFFFu), help(nullptr), user(u), extent{0, 0, 0, 0} {}
MenuItem::MenuItem(DWORD f, const char* t)
    : flags(f), text(t), color(0xFFFFFFFFu), help(nullptr), user(0), extent{0, 0, 0, 0} {}
MenuItem::MenuItem(DWORD f, const char* t, D3DCOLOR c, uintptr_t u)
    : flags(f), text(t), color(c), help(nullptr), user(u), extent{0, 0, 0, 0} {}

// The private-copy members keep their null defaults, so the copy frees nothing of the original's.
MenuItem::MenuItem(const MenuItem& o)
    : flags(o.flags), text(o.text), color(o.color), help(o.help), user(o.user), extent(o.extent) {}

MenuItem& MenuItem::operator=(const MenuItem& o) {
  if (this == &o) return *this;
  // The private copies stay with this item until it changes them or dies: the shared
  // pointers of o may point into them.
  flags = o.flags;
  text = o.text;
  color = o.color;
  help = o.help;
  user = o.user;
  extent = o.extent;
  return *this;
}

// Only the private copies are freed; pointers set by hand stay the caller's.
MenuItem::~MenuItem() {
  std::free(m_OwnText);
  std::free(m_OwnHelp);
}

// The copy is made before the old one is freed, so passing this item's own text, as in
// SetText(row->text), still works.
void MenuItem::SetText(const char* t) {
  char* copy = CopyText(t);
  std::free(m_OwnText);
  m_OwnText = copy;
  text = copy;
}

void MenuItem::SetHelp(const char* h) {
  char* copy = CopyText(h);
  std::free(m_OwnHelp);
  m_OwnHelp = copy;
  help = copy;
}

// ---- MenuWindow ---------------------------------------------------------------------------------

MenuWindow::MenuWindow()
    : m_pFrame{},
      m_pFont(nullptr),
      m_UpArrowRect{0, 0, 0, 0},
      m_DownArrowRect{0, 0, 0, 0},
      m_ThumbRect{0, 0, 0, 0},
      m_Selection(0),
      m_Callback(nullptr),
      m_UserData(0),
      m_Flags(0),
      m_X(0),
      m_Y(0),
      m_Width(0),
      m_Height(0),
      m_ContentWidth(0),
      m_ContentHeight(0),
      m_ItemHeight(0),
      m_ScrollOffset(0),
      m_OuterRect{0, 0, 0, 0},
      m_InnerRect{0, 0, 0, 0} {
  // A zero lfHeight makes AddItem skip text measuring until a font is set, which Create does.
  std::memset(&m_LogFont, 0, sizeof m_LogFont);
  // Registering here makes the window alive already during Init's create event.
  g_MenuWindowList.push_back(this);
}

MenuWindow::~MenuWindow() {
  Notify(MENUWINDOW_EV_DESTROY, 0);
  ReleaseFramePictures(m_pFrame);
  ClearItems();
  g_MenuWindowList.remove(this);
  if (g_Focus == this) {
    // The focus goes to the oldest window that has rows and is neither inactive nor hidden.
    g_Focus = nullptr;
    for (auto it = g_MenuWindowList.rbegin(); it != g_MenuWindowList.rend(); ++it) {
      MenuWindow* w = *it;
      if (!w->m_Items.empty() && !(w->m_Flags & (MENUWINDOW_INACTIVE | MENUWINDOW_HIDDEN))) g_Focus = w;
    }
    MenuWindow_RestartBalloon();
  }
}

MenuWindow* MenuWindow::Create(int x, int y, int width, int height, int itemHeight, MENUWINDOW_CALLBACK callback,
                               uintptr_t user, DWORD flags) {
  // The constructor has already registered the window, so a callback in Init can see or destroy
  // it.
  MenuWindow* w = new (std::nothrow) MenuWindow();
  if (!w) return nullptr;
  const BOOL made = w->Init(x, y, width, height, itemHeight, callback, user, flags);
  // The callback may have destroyed the window itself.
  if (!MenuWindow_IsAlive(w)) return nullptr;
  if (!made) {
    delete w;
    return nullptr;
  }
  // Frame pictures are shared only when slot 0 is loaded; AddRef balances the Release in the
  // destructor.
  if (g_FramePictures[0]) {
    for (int n = 0; n < 5; ++n) {
      w->m_pFrame[n] = g_FramePictures[n];
      if (w->m_pFrame[n]) w->m_pFrame[n]->AddRef();
    }
  }
  w->SetFont(&g_MenuFont);
  return w;
}

BOOL MenuWindow::Init(int x, int y, int width, int height, int itemHeight, MENUWINDOW_CALLBACK callback,
                      uintptr_t user, DWORD flags) {
  // GLIDE makes the first draw move the cursor onto the selected row.
  m_Flags = flags | MENUWINDOW_GLIDE;
  m_X = x;
  m_Y = y;
  m_Width = width;
  m_Height = height;
  m_ItemHeight = itemHeight;
  m_Callback = callback;
  m_UserData = user;
  // A key still held from whatever opened the window must not act on it.
  g_InputSuppressed = true;
  // A non-zero answer from the callback refuses the window.
  return Notify(MENUWINDOW_EV_CREATE, 0) == 0;
}

int MenuWindow::AddItem(const MenuItem& item) {
  // The copy still shares the caller's strings; SetText and SetHelp then replace them with private
  // copies, so the caller's strings may go away afterwards.
  MenuItem* row = new (std::nothrow) MenuItem(item);
  if (!row) return -1;
  row->SetText(item.text);
  row->SetHelp(item.help);
  m_Items.push_back(row);
  // Without a font the row keeps a zero extent and the content width is unchanged, but the content
  // height still grows below.
  if (m_LogFont.lfHeight != 0) {
    HFONT font = CreateFontIndirectA(&m_LogFont);
    if (!font) return -1;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
      DeleteObject(font);
      return -1;
    }
    SetMapMode(dc, MM_TEXT);
    HFONT old = SelectObject(dc, font);
    SIZE size{0, 0};
    if (row->text)
      GetTextExtentPoint32A(dc, row->text, (int)std::strlen(row->text), &size);
    else
      GetTextExtentPoint32A(dc, " ", 1, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // The extent covers the measured width by the item height; Draw uses its width to size the row
    // rectangle.
    row->extent = RECT{0, 0, size.cx, m_ItemHeight};
    m_ContentWidth = std::max<int32_t>(m_ContentWidth, size.cx);
  }
  m_ContentHeight += m_ItemHeight;
  return (int)m_Items.size() - 1;
}

void MenuWindow::ClearItems() {
  for (MenuItem* row : m_Items) delete row;
  m_Items.clear();
  delete m_pFont;
  m_pFont = nullptr;
  m_ContentHeight = 0;
  // A selection kept from the old rows would name a row that is gone.
  m_Selection = 0;
}

MenuItem* MenuWindow::GetItem(int index) {
  // -1 names the current selection; with no rows every index yields null.
  if (index == -1) index = m_Selection;
  if (index < 0 || index >= (int)m_Items.size()) return nullptr;
  return m_Items[(size_t)index];
}

BOOL MenuWindow::GetItemRect(RECT* out, int index) {
  if (index == -1) index = m_Selection;
  if (!out || index < 0 || index >= (int)m_Items.size()) return FALSE;
  const LONG top = m_InnerRect.top + index * m_ItemHeight - m_ScrollOffset;
  const LONG bottom = top + m_ItemHeight;
  out->left = m_InnerRect.left;
  out->right = m_InnerRect.right;
  // max keeps clamp's bounds ordered for an inverted inner rectangle. Example: inner 100..160,
  // item height 20, no scroll, index 4 gives 180..200, clamped to 160..160, a row with no height.
  out->top = std::clamp(top, m_InnerRect.top, std::max(m_InnerRect.top, m_InnerRect.bottom));
  out->bottom = std::clamp(bottom, m_InnerRect.top, std::max(m_InnerRect.top, m_InnerRect.bottom));
  return TRUE;
}

void MenuWindow::GetInnerRect(RECT* out) const {
  if (out) *out = m_InnerRect;
}

void MenuWindow::SetFont(const LOGFONTA* font) {
  if (font) m_LogFont = *font;
}

void MenuWindow::SetFocus() {
  if (g_Focus == this) return;
  // The old window hears -1; its callback may destroy this window, hence the check that follows.
  if (MenuWindow* old = g_Focus) old->Notify(MENUWINDOW_EV_SELCHANGE, -1);
  if (!MenuWindow_IsAlive(this)) return;
  g_Focus = this;
  Notify(MENUWINDOW_EV_SELCHANGE, m_Selection);
  MenuWindow_RestartBalloon();
  if (MenuWindow_IsAlive(this)) m_Flags |= MENUWINDOW_GLIDE;
}

BOOL MenuWindow::MoveSelection(int steps) {
  if (m_Flags & MENUWINDOW_INACTIVE) return FALSE;
  const int count = (int)m_Items.size();
  const int before = m_Selection;
  const int direction = steps < 0 ? -1 : 1;
  const long long total = steps < 0 ? -(long long)steps : steps;
  // Only a single step wraps. With 5 rows, selection 4 and +1 under WRAP, the candidate 5 becomes
  // 0, or 1 if row 0 is disabled. A page move of +3 instead stops at the last enabled row.
  const bool wrap = (m_Flags & MENUWINDOW_WRAP) && total == 1;
  int selection = m_Selection;
  for (long long k = 0; k < total && count > 0; ++k) {
    // One step: the next enabled row, passing over disabled ones; the move ends at either end
    // unless a single step wraps.
    int candidate = selection;
    bool found = false;
    for (int tries = 0; tries < count; ++tries) {
      candidate += direction;
      if (candidate < 0 || candidate >= count) {
        if (!wrap) break;
        candidate = candidate < 0 ? count - 1 : 0;
      }
      if (!(m_Items[(size_t)candidate]->flags & MENUITEM_DISABLED)) {
        found = true;
        break;
      }
    }
    if (!found) break;
    selection = candidate;
  }
  m_Selection = selection;
  MenuWindow_RestartBalloon();
  // Keep the selection in view.
  const int32_t innerHeight = m_Height == MENUWINDOW_AUTO ? m_ContentHeight : m_Height;
  const long long rowTop = (long long)m_Selection * m_ItemHeight;
  if (rowTop < m_ScrollOffset) m_ScrollOffset = (int32_t)rowTop;
  if (rowTop + m_ItemHeight > (long long)m_ScrollOffset + innerHeight)
    m_ScrollOffset = (int32_t)(rowTop + m_ItemHeight - innerHeight);
  // The event fires only on a real change, but the balloon above restarts even when the move is
  // blocked.
  if (m_Selection != before) Notify(MENUWINDOW_EV_SELCHANGE, m_Selection);
  return TRUE;
}

BOOL MenuWindow::LoadFrame(const char* basePath) {
  LoadFramePictures(m_pFrame, basePath);
  return TRUE;
}

intptr_t MenuWindow::Notify(int event, intptr_t param) {
  // Without a callback every event answers 0, which lets the default action run.
  return m_Callback ? m_Callback(this, event, param, m_UserData) : 0;
}

// ---- free functions -----------------------------------------------------------------------------

bool MenuWindow_LoadFramePictures(const char* basePath) {
  LoadFramePictures(g_FramePictures, basePath);
  return true;
}

void MenuWindow_ReleaseFramePictures() { ReleaseFramePictures(g_FramePictures); }

void MenuWindow_SetFont(const LOGFONTA* font) {
  if (font) g_MenuFont = *font;
}

const LOGFONTA* MenuWindow_GetFont() { return &g_MenuFont; }

MenuWindow* MenuWindow_GetFocus() { return g_Focus; }

BOOL MenuWindow_Focus(MenuWindow* window) {
  if (!MenuWindow_IsAlive(window)) return FALSE;
  window->SetFocus();
  // SetFocus returns early for a window that already has the focus, so this restart runs even
  // then.
  MenuWindow_RestartBalloon();
  return TRUE;
}

BOOL MenuWindow_IsAlive(const MenuWindow* window) {
  if (!window) return FALSE;
  return std::find(g_MenuWindowList.begin(), g_MenuWindowList.end(), window) != g_MenuWindowList.end();
}

// A mask of 0 counts every window; MENUWINDOW_HIDDEN counts only the windows that are shown.
int MenuWindow_Count(DWORD mask) {
  int n = 0;
  for (const MenuWindow* w : g_MenuWindowList)
    if (!(w->m_Flags & mask)) ++n;
  return n;
}

// The front is deleted repeatedly because each destructor removes its window from the list, which
// would invalidate an iterator.
void MenuWindow_DestroyAll() {
  while (!g_MenuWindowList.empty()) delete g_MenuWindowList.front();
}

LRESULT MenuWindow_HookProc(HWND, UINT message, WPARAM, LPARAM) {
  switch (message) {
    // Windows go first so that their own references to the pictures are released before the global
    // set is.
    case WM_DESTROY:
      MenuWindow_DestroyAll();
      MenuWindow_ReleaseFramePictures();
      break;
    case WM_MOUSEMOVE:
      if (!g_MenuWindowList.empty()) MenuWindow_UpdateHover();
      break;
    default:
      break;
  }
  return 0;
}
