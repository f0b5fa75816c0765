/*
 * Keeps menus and accelerator tables as heap objects whose addresses serve as handles; every call
 * checks a handle against the set of live objects before using it. Menu and accelerator
 * definitions come from tables registered with Win32_RegisterResources, and LoadMenuA builds a
 * MenuObject tree from one, converting the item texts to CP932. Item functions find an entry
 * either by position in one menu or by command anywhere beneath it. Win32_ChooseMenuItem replays
 * the messages of a menu pick so the window can update its items before the command is posted.
 * TranslateAcceleratorA turns matching key-downs into WM_COMMAND.
 */
#include "platform/win32/menu.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/mbcs.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "platform/win32/menu_internal.h"

namespace {

// Searched in registration order; the first table holding an id wins.
std::vector<const RES_TABLE*> g_resources;
// Every live menu, pop-ups included; a handle that is not in this set is rejected.
std::set<MenuObject*> g_menus;
std::set<std::vector<ACCEL>*> g_accels;

std::string ToCp932(const char* utf8) {
  std::string out;
  // A null text becomes empty.
  if (!utf8) return out;
  if (!Win32_Utf8ToCp932(utf8, &out)) out = utf8;
  return out;
}

MenuObject* Build(const RES_MENU_ITEM_DEF* items, int count, bool popup) {
  auto* m = new MenuObject;
  m->popup = popup;
  // A menu is registered before its children, and each pop-up below it is registered too.
  g_menus.insert(m);
  for (int i = 0; i < count; ++i) {
    const RES_MENU_ITEM_DEF& d = items[i];
    MenuEntry it;
    it.id = d.id;
    it.text = ToCp932(d.text);
    it.grayed = d.grayed;
    it.separator = d.kind == RES_MENU_SEPARATOR;
    // Pop-up children are built recursively, and Free releases them together with their parent.
    if (d.kind == RES_MENU_POPUP) it.sub = Build(d.children, d.childCount, true);
    m->items.push_back(it);
  }
  return m;
}

void Free(MenuObject* m) {
  // Only registered menus are freed, so a null sub-menu or one already freed is skipped.
  if (!m || !g_menus.count(m)) return;
  for (MenuEntry& it : m->items) Free(it.sub);
  g_menus.erase(m);
  delete m;
}

// Finds an item by command anywhere below m, or by position in m.
MenuEntry* Locate(MenuObject* m, UINT item, UINT flags) {
  if (!m) return nullptr;
  // By position only the given menu is searched. By command the search goes depth-first in item
  // order, and the first match wins.
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuEntry& it : m->items) {
    // Pop-ups and separators never match a command.
    if (!it.sub && !it.separator && it.id == item) return &it;
    if (it.sub)
      if (MenuEntry* r = Locate(it.sub, item, flags)) return r;
  }
  return nullptr;
}

// The chain of pop-ups from the bar down to the item with the command.
bool PathTo(MenuObject* m, UINT command, std::vector<std::pair<MenuObject*, int>>* path) {
  // Backtracking search: each pop-up entered is pushed with its index in its parent and popped
  // again when the command is not below it. A command inside the pop-up at bar index 1 gives the
  // path {(that pop-up, 1)}.
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuEntry& it = m->items[i];
    if (it.sub) {
      path->push_back({it.sub, (int)i});
      if (PathTo(it.sub, command, path)) return true;
      path->pop_back();
    } else if (!it.separator && it.id == command) {
      return true;
    }
  }
  return false;
}

}  // namespace

MenuObject* Win32_Menu(HMENU menu) {
  auto* m = reinterpret_cast<MenuObject*>(menu);
  // Only the set is consulted, so a stale or foreign handle is never dereferenced.
  return g_menus.count(m) ? m : nullptr;
}

void Win32_RegisterResources(const RES_TABLE* table) {
  // Registering the same table twice adds it only once.
  if (table && std::find(g_resources.begin(), g_resources.end(), table) == g_resources.end())
    g_resources.push_back(table);
}

const RES_MENU_DEF* Win32_FindMenuResource(WORD id) {
  for (const RES_TABLE* t : g_resources)
    for (int i = 0; i < t->menuCount; ++i)
      if (t->menus[i].id == id) return &t->menus[i];
  return nullptr;
}

const RES_ACCEL_TABLE_DEF* Win32_FindAcceleratorResource(WORD id) {
  for (const RES_TABLE* t : g_resources)
    for (int i = 0; i < t->acceleratorCount; ++i)
      if (t->accelerators[i].id == id) return &t->accelerators[i];
  return nullptr;
}

const RES_DIALOG_DEF* Win32_FindDialogResource(WORD id) {
  for (const RES_TABLE* t : g_resources)
    for (int i = 0; i < t->dialogCount; ++i)
      if (t->dialogs[i].id == id) return &t->dialogs[i];
  return nullptr;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  // Only numeric resource ids are looked up; names yield null.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const RES_MENU_DEF* def = Win32_FindMenuResource((WORD)(uintptr_t)name);
  if (!def) return nullptr;
  return reinterpret_cast<HMENU>(Build(def->items, def->count, false));
}

HMENU CreateMenu() { return reinterpret_cast<HMENU>(Build(nullptr, 0, false)); }
HMENU CreatePopupMenu() { return reinterpret_cast<HMENU>(Build(nullptr, 0, true)); }

BOOL DestroyMenu(HMENU menu) {
  MenuObject* m = Win32_Menu(menu);
  if (!m) return FALSE;
  Free(m);
  return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuObject* m = Win32_Menu(menu);
  if (!m || position < 0 || (size_t)position >= m->items.size()) return nullptr;
  // Null when the item at that position is not a pop-up.
  return reinterpret_cast<HMENU>(m->items[(size_t)position].sub);
}

int GetMenuItemCount(HMENU menu) {
  MenuObject* m = Win32_Menu(menu);
  return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuObject* m = Win32_Menu(menu);
  // Pop-up items have no command and answer -1, as out-of-range positions do.
  if (!m || position < 0 || (size_t)position >= m->items.size() || m->items[(size_t)position].sub)
    return (UINT)-1;
  return m->items[(size_t)position].id;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuEntry* it = Locate(Win32_Menu(menu), item, flags);
  if (!it) return (DWORD)-1;
  // The previous check state is returned.
  DWORD old = it->checked ? MF_CHECKED : MF_UNCHECKED;
  it->checked = (flags & MF_CHECKED) != 0;
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuEntry* it = Locate(Win32_Menu(menu), item, flags);
  if (!it) return -1;
  BOOL old = it->grayed ? MF_GRAYED : MF_ENABLED;
  // MF_DISABLED is stored as grayed too.
  it->grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuEntry* it = Locate(Win32_Menu(menu), item, flags);
  if (!it) return (UINT)-1;
  UINT s = 0;
  if (it->checked) s |= MF_CHECKED;
  if (it->grayed) s |= MF_GRAYED;
  if (it->separator) s |= MF_SEPARATOR;
  // The pop-up's item count goes in bits 8 and up, so five items give MF_POPUP | 0x500.
  if (it->sub) s |= MF_POPUP | ((UINT)it->sub->items.size() << 8);
  return s;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  MenuEntry* it = Locate(Win32_Menu(menu), position, flags);
  if (!it) return FALSE;
  it->separator = (flags & MF_SEPARATOR) != 0;
  it->grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  it->checked = (flags & MF_CHECKED) != 0;
  if (flags & MF_POPUP) {
    MenuObject* sub = Win32_Menu(reinterpret_cast<HMENU>(newItem));
    // The old sub-menu is freed only when a different registered pop-up replaces it.
    if (sub && sub != it->sub) {
      Free(it->sub);
      it->sub = sub;
    }
  } else {
    it->id = (UINT)newItem;
  }
  it->text = text ? text : "";
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text) {
  MenuObject* m = Win32_Menu(menu);
  if (!m) return FALSE;
  MenuEntry it;
  it.separator = (flags & MF_SEPARATOR) != 0;
  it.grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  it.checked = (flags & MF_CHECKED) != 0;
  // A pop-up handle that is not registered leaves the entry without a sub-menu.
  if (flags & MF_POPUP) it.sub = Win32_Menu(reinterpret_cast<HMENU>(newItem));
  else it.id = (UINT)newItem;
  it.text = text ? text : "";
  m->items.push_back(it);
  return TRUE;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags) {
  MenuEntry* it = Locate(Win32_Menu(menu), item, flags);
  if (!it) return 0;
  // Without a buffer, the text length without its NUL is returned.
  if (!text || size <= 0) return (int)it->text.size();
  // Truncates to fit with a NUL: size 4 and "Open..." copy "Ope" and return 3.
  int n = (int)std::min<size_t>(it->text.size(), (size_t)size - 1);
  memcpy(text, it->text.data(), (size_t)n);
  text[n] = 0;
  return n;
}

bool Win32_GetMenuItemText(HMENU menu, UINT command, char* out, int size) {
  MenuEntry* it = Locate(Win32_Menu(menu), command, MF_BYCOMMAND);
  if (!it || !out || size <= 0) return false;
  // The displayed form of the text: UTF-8 with the mnemonic ampersands removed.
  std::string utf8 = Win32_MenuDisplayText(it->text);
  snprintf(out, (size_t)size, "%s", utf8.c_str());
  return true;
}

std::string Win32_MenuDisplayText(const std::string& cp932) {
  std::string utf8;
  if (!Win32_Cp932ToUtf8(cp932, &utf8)) utf8 = cp932;
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '&') {
      // "&&" stays as one ampersand and a single one is dropped, so "&File && Edit" becomes "File
      // & Edit".
      if (i + 1 < utf8.size() && utf8[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

// ---- accelerators -------------------------------------------------------------------------
HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const RES_ACCEL_TABLE_DEF* def = Win32_FindAcceleratorResource((WORD)(uintptr_t)name);
  if (!def) return nullptr;
  std::vector<ACCEL> entries;
  for (int i = 0; i < def->count; ++i)
    entries.push_back(ACCEL{def->entries[i].flags, def->entries[i].key, def->entries[i].command});
  // Copies the resource entries into ACCEL form and registers them like any created table.
  return CreateAcceleratorTableA(entries.data(), (int)entries.size());
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  // A null or empty table yields null.
  if (!entries || count <= 0) return nullptr;
  // The table keeps its own copy of the entries.
  auto* t = new std::vector<ACCEL>(entries, entries + count);
  g_accels.insert(t);
  return reinterpret_cast<HACCEL>(t);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  auto* t = reinterpret_cast<std::vector<ACCEL>*>(table);
  if (!g_accels.count(t)) return FALSE;
  g_accels.erase(t);
  delete t;
  return TRUE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, tagMSG* msg) {
  auto* t = reinterpret_cast<std::vector<ACCEL>*>(table);
  // A table that is not registered translates nothing.
  if (!window || !msg || !g_accels.count(t)) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  // The high bit set means the key is down now.
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Alt is taken from bit 29 of lParam, the context code, and is read only for WM_SYSKEYDOWN.
  bool alt = msg->message == WM_SYSKEYDOWN ? ((msg->lParam >> 29) & 1) != 0 : false;
  for (const ACCEL& a : *t) {
    // Only virtual-key entries take part; each modifier must match exactly, and the first matching
    // entry wins.
    if (!(a.fVirt & FVIRTKEY)) continue;
    if (a.key != (WORD)msg->wParam) continue;
    if (((a.fVirt & FSHIFT) != 0) != shift) continue;
    if (((a.fVirt & FCONTROL) != 0) != ctrl) continue;
    if (((a.fVirt & FALT) != 0) != alt) continue;
    // High word 1 marks an accelerator as the source; the message is sent, so it is handled before
    // this returns.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

// ---- choosing an item -----------------------------------------------------------------------
bool Win32_ChooseMenuItem(HWND window, UINT command) {
  // A command that Win32_ChooseTrackedItem takes ends here.
  if (Win32_ChooseTrackedItem(command)) return true;
  MenuObject* bar = Win32_Menu(GetMenu(window));
  if (!bar) return false;
  std::vector<std::pair<MenuObject*, int>> path;
  if (!PathTo(bar, command, &path)) return false;
  // The messages follow a real menu pick, so handlers can gray or check items before the item's
  // state is read.
  SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(window, WM_INITMENU, (WPARAM)GetMenu(window), 0);
  for (auto& [popup, index] : path)
    SendMessageA(window, WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(index, 0));
  // The item's state as the pop-up's initialisation left it.
  bool usable = true;
  // A grayed pop-up on the way down makes the command unusable even when its own entry is enabled.
  for (size_t i = 0; i < path.size(); ++i) {
    MenuObject* parent = i == 0 ? bar : path[i - 1].first;
    if (parent->items[(size_t)path[i].second].grayed) usable = false;
  }
  // Looked up again, because WM_INITMENUPOPUP handlers may have changed the item.
  MenuEntry* it = Locate(bar, command, MF_BYCOMMAND);
  if (!it || it->grayed) usable = false;
  if (it) {
    UINT state = MF_HILITE | MF_MOUSESELECT | (it->grayed ? MF_GRAYED : 0) | (it->checked ? MF_CHECKED : 0);
    // lParam names the pop-up that holds the item, or the bar when the item sits on it directly.
    SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(command, state),
                 (LPARAM)(path.empty() ? bar : path.back().first));
  }
  // 0xFFFF with a null menu reports that the menu closed.
  SendMessageA(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
  // Posted rather than sent, so the command runs from the queue after the menu loop has ended;
  // high word 0 marks a menu as the source.
  if (usable) PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return usable;
}
