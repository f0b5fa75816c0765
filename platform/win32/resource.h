// The program's resources: menus, accelerator tables and dialog templates, as plain records
// that the program registers once at start (Win32_RegisterResources) and that LoadMenuA,
// LoadAcceleratorsA and DialogBoxParamA look up by number. Texts in the records are UTF-8;
// the window functions hand them to the game in Shift-JIS, as the game's own texts are.
#pragma once
#include "platform/win32/types.h"

#define MAKEINTRESOURCEA(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)

// Menu items. A pop-up item carries its items in `children`; a separator has no text.
enum RES_MENU_KIND { RES_MENU_ITEM, RES_MENU_POPUP, RES_MENU_SEPARATOR };
struct RES_MENU_ITEM_DEF {
  RES_MENU_KIND kind;
  UINT id;                        // command (items)
  const char* text;               // "&File" style mnemonics; "\t" separates the shortcut text
  bool grayed;
  const RES_MENU_ITEM_DEF* children;
  int childCount;
};
struct RES_MENU_DEF {
  WORD id;
  const RES_MENU_ITEM_DEF* items;
  int count;
};

// Accelerators: flags as ACCEL's fVirt (FVIRTKEY, FSHIFT, FCONTROL, FALT).
struct RES_ACCEL_DEF {
  BYTE flags;
  WORD key;
  WORD command;
};
struct RES_ACCEL_TABLE_DEF {
  WORD id;
  const RES_ACCEL_DEF* entries;
  int count;
};

// Dialog controls.
enum RES_CONTROL_KIND {
  RES_PUSHBUTTON,
  RES_DEFPUSHBUTTON,
  RES_CHECKBOX,      // automatic check box
  RES_RADIOBUTTON,   // automatic radio button; a group runs to the next control with group set
  RES_COMBOBOX,      // drop-down list
  RES_LISTBOX,
  RES_STATIC,
  RES_GROUPBOX,
  RES_EDIT,          // read-only when readOnly is set; multi-line when multiLine is set
  RES_TRACKBAR,
  RES_TAB,
  RES_LISTVIEW,      // report-style list view: columns with headers, rows of texts
};
struct RES_CONTROL_DEF {
  RES_CONTROL_KIND kind;
  int id;
  const char* text;
  int x, y, width, height;        // dialog pixels
  bool group;                     // starts a radio group
  bool readOnly;
  bool multiLine;
};
struct RES_DIALOG_DEF {
  WORD id;
  const char* caption;
  int width, height;              // client size in pixels
  bool child;                     // a page inside another dialog (no caption, no own window)
  const RES_CONTROL_DEF* controls;
  int count;
};

struct RES_TABLE {
  const RES_MENU_DEF* menus;
  int menuCount;
  const RES_ACCEL_TABLE_DEF* accelerators;
  int acceleratorCount;
  const RES_DIALOG_DEF* dialogs;
  int dialogCount;
};

// Icons: `rows` holds `height` strings of `width` characters, each character a pixel whose
// colour (ARGB) the palette gives; a character the palette lacks is transparent.
struct RES_ICON_PALETTE_ENTRY {
  char key;
  uint32_t argb;
};
struct RES_ICON_DEF {
  WORD id;
  int width, height;
  const char* const* rows;
  const RES_ICON_PALETTE_ENTRY* palette;
  int paletteCount;
};
// Registers icons for LoadIconA (the records must live as long as the program).
void Win32_RegisterIcons(const RES_ICON_DEF* icons, int count);

// Registers the program's resources (the table must live as long as the program).
void Win32_RegisterResources(const RES_TABLE* table);
const RES_MENU_DEF* Win32_FindMenuResource(WORD id);
const RES_ACCEL_TABLE_DEF* Win32_FindAcceleratorResource(WORD id);
const RES_DIALOG_DEF* Win32_FindDialogResource(WORD id);
