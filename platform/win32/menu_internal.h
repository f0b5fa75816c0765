// Internal: the menu objects behind HMENU, shared by the menu functions and the menu bar.
#pragma once
#include <string>
#include <vector>

#include "platform/win32/types.h"

struct MenuObject;

struct MenuEntry {
  UINT id = 0;
  std::string text;  // Shift-JIS, with '&' mnemonics and "\t" before the shortcut text
  bool grayed = false;
  bool checked = false;
  bool separator = false;
  MenuObject* sub = nullptr;
};

struct MenuObject {
  bool popup = false;
  std::vector<MenuEntry> items;
};

// The live menu behind a handle, or null.
MenuObject* Win32_Menu(HMENU menu);
// The text in UTF-8 without the mnemonic marks.
std::string Win32_MenuDisplayText(const std::string& cp932);
