// The program's resources: the main menu (102), the accelerator table (104) and the dialog
// templates of the start-up dialogs 109 and 210 (the settings dialog and the About box have
// their own, resources/settings_dialog.h and resources/about_dialog.h). Texts are
// UTF-8 here and reach the program in Shift-JIS. Included once, by engine/app_resources.cpp.
#pragma once
#include "platform/win32/menu.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"

namespace karvo_resources {

// A plain enabled item with its command id and text. The last two fields, the submenu array and
// its length, are null and 0 for an item.
#define ITEM(id, text) {RES_MENU_ITEM, id, text, false, nullptr, 0}
// The same as ITEM except that the fourth field is true, so the item is grayed.
#define GRAYED(id, text) {RES_MENU_ITEM, id, text, true, nullptr, 0}
#define SEPARATOR {RES_MENU_SEPARATOR, 0, nullptr, false, nullptr, 0}
// The item count is computed from the array size at compile time, so `items` must be a real array,
// not a pointer. Items can be added without touching a count.
#define POPUP(text, items) {RES_MENU_POPUP, 0, text, false, items, (int)(sizeof(items) / sizeof(items[0]))}

// The command id is 40200 plus the slot number shown, from 00 to 20; slot 20 is set apart by a
// separator.
inline const RES_MENU_ITEM_DEF kLoadItems[] = {
    ITEM(40200, "00"), ITEM(40201, "01"), ITEM(40202, "02"), ITEM(40203, "03"), ITEM(40204, "04"),
    ITEM(40205, "05"), ITEM(40206, "06"), ITEM(40207, "07"), ITEM(40208, "08"), ITEM(40209, "09"),
    ITEM(40210, "10"), ITEM(40211, "11"), ITEM(40212, "12"), ITEM(40213, "13"), ITEM(40214, "14"),
    ITEM(40215, "15"), ITEM(40216, "16"), ITEM(40217, "17"), ITEM(40218, "18"), ITEM(40219, "19"),
    SEPARATOR,         ITEM(40220, "20"),
};
// The same layout from 40250 plus the slot number. The last entry, 40270, is grayed in this table.
inline const RES_MENU_ITEM_DEF kSaveItems[] = {
    ITEM(40250, "00"), ITEM(40251, "01"), ITEM(40252, "02"), ITEM(40253, "03"), ITEM(40254, "04"),
    ITEM(40255, "05"), ITEM(40256, "06"), ITEM(40257, "07"), ITEM(40258, "08"), ITEM(40259, "09"),
    ITEM(40260, "10"), ITEM(40261, "11"), ITEM(40262, "12"), ITEM(40263, "13"), ITEM(40264, "14"),
    ITEM(40265, "15"), ITEM(40266, "16"), ITEM(40267, "17"), ITEM(40268, "18"), ITEM(40269, "19"),
    SEPARATOR,         GRAYED(40270, "ここではセーブできません"),
};
// The text after a tab is the shortcut shown at the right of the item. The key itself comes from
// the accelerator table: Alt+F4 there sends 40001.
inline const RES_MENU_ITEM_DEF kFileItems[] = {
    POPUP("ロード(&L)", kLoadItems),
    POPUP("セーブ(&S)", kSaveItems),
    SEPARATOR,
    ITEM(40012, "タイトルに戻る(&T)"),
    SEPARATOR,
    ITEM(40001, "終了(&Q)\tALT+F4"),
};
inline const RES_MENU_ITEM_DEF kSettingsItems[] = {
    ITEM(40100, "フルスクリーンモード(&F)\tAlt+Enter"),
    ITEM(40077, "環境設定(&E)"),
    SEPARATOR,
    ITEM(40066, "メッセージスキップ(&M)\tF3"),
};
inline const RES_MENU_ITEM_DEF kHelpItems[] = {
    ITEM(40005, "バージョン情報(&A)..."),
};
// The three popups make up the menu bar of menu 102 in kMenus.
inline const RES_MENU_ITEM_DEF kMainMenuItems[] = {
    POPUP("ファイル(&F)", kFileItems),
    POPUP("設定(&C)", kSettingsItems),
    POPUP("ヘルプ(&H)", kHelpItems),
};
inline const RES_MENU_DEF kMenus[] = {
    {102, kMainMenuItems, (int)(sizeof(kMainMenuItems) / sizeof(kMainMenuItems[0]))},
};

#undef ITEM
#undef GRAYED
#undef SEPARATOR
#undef POPUP

// FVIRTKEY makes the key a virtual-key code, and 'I' with FSHIFT is the letter key with Shift. F1,
// F3, F8, Alt+F4 and Alt+Enter send the same ids as menu items; 40078, 40068, 40090, 40097 and
// 40091 have no menu item here and come only from keys.
inline const RES_ACCEL_DEF kAccelerators[] = {
    {FVIRTKEY | FNOINVERT, VK_F1, 40005},
    {FVIRTKEY | FNOINVERT, VK_F3, 40066},
    {FVIRTKEY | FNOINVERT, VK_F7, 40078},
    {FVIRTKEY | FNOINVERT, VK_F8, 40077},
    {FVIRTKEY | FNOINVERT, VK_F9, 40068},
    {FVIRTKEY | FNOINVERT, VK_F10, 40090},
    {FVIRTKEY | FNOINVERT, VK_F11, 40097},
    {FVIRTKEY | FNOINVERT | FALT, VK_F4, 40001},
    {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, 40100},
    {FVIRTKEY | FNOINVERT | FSHIFT, 'I', 40091},
};
// Table 104 holds every entry of kAccelerators, counted at compile time.
inline const RES_ACCEL_TABLE_DEF kAcceleratorTables[] = {
    {104, kAccelerators, (int)(sizeof(kAccelerators) / sizeof(kAccelerators[0]))},
};

// Start-up dialog, simple variant.
inline const RES_CONTROL_DEF kStartupSimple[] = {
    {RES_STATIC, -1, "描画モード", 16, 16, 100, 20, false, false, false},
    {RES_COMBOBOX, 1201, "", 120, 12, 200, 24, false, false, false},
    {RES_CHECKBOX, 1001, "フルスクリーンで起動する", 16, 48, 300, 22, false, false, false},
    {RES_EDIT, 1010, "", 16, 80, 304, 60, false, true, true},
    {RES_PUSHBUTTON, 3, "詳細設定...", 16, 152, 96, 28, false, false, false},
    {RES_DEFPUSHBUTTON, 1, "ゲーム開始", 128, 152, 96, 28, false, false, false},
    {RES_PUSHBUTTON, 2, "終了", 232, 152, 88, 28, false, false, false},
};
// Start-up dialog, advanced variant.
inline const RES_CONTROL_DEF kStartupAdvanced[] = {
    {RES_STATIC, -1, "描画モード", 16, 16, 150, 20, false, false, false},
    {RES_COMBOBOX, 1201, "", 170, 12, 200, 24, false, false, false},
    {RES_CHECKBOX, 1001, "フルスクリーンで起動する", 16, 44, 360, 22, false, false, false},
    {RES_CHECKBOX, 1002, "フルカラー", 16, 68, 360, 22, false, false, false},
    {RES_STATIC, 1253, "深度バッファ", 16, 98, 150, 20, false, false, false},
    {RES_COMBOBOX, 1242, "", 170, 94, 200, 24, false, false, false},
    {RES_STATIC, 1254, "フィールドテクスチャ縮小", 16, 128, 150, 20, false, false, false},
    {RES_COMBOBOX, 1243, "", 170, 124, 200, 24, false, false, false},
    {RES_STATIC, 1255, "キャラクター画像縮小", 16, 158, 150, 20, false, false, false},
    {RES_COMBOBOX, 1244, "", 170, 154, 200, 24, false, false, false},
    {RES_CHECKBOX, 1003, "画面更新時に垂直同期を待つ", 16, 186, 360, 22, false, false, false},
    {RES_CHECKBOX, 1216, "ハードウェアカーソルを使う", 16, 210, 360, 22, false, false, false},
    {RES_EDIT, 1010, "", 16, 240, 354, 60, false, true, true},
    {RES_PUSHBUTTON, 1246, "簡易設定...", 16, 312, 110, 28, false, false, false},
    {RES_DEFPUSHBUTTON, 1, "ゲーム開始", 150, 312, 110, 28, false, false, false},
    {RES_PUSHBUTTON, 2, "終了", 270, 312, 100, 28, false, false, false},
};
// The variable list: one report-style list view filling the window.
inline const RES_CONTROL_DEF kVariableList[] = {
    {RES_LISTVIEW, 1004, "", 0, 0, 280, 360, false, false, false},
};
// Each entry gives a dialog id, a title, a width and a height, a flag, the control array and its
// count. Dialog 114, the variable list, is also defined here, next to the two start-up dialogs.
inline const RES_DIALOG_DEF kDialogs[] = {
    {109, "", 336, 192, false, kStartupSimple, (int)(sizeof(kStartupSimple) / sizeof(kStartupSimple[0]))},
    {210, "", 386, 352, false, kStartupAdvanced, (int)(sizeof(kStartupAdvanced) / sizeof(kStartupAdvanced[0]))},
    {114, "Value List", 280, 360, false, kVariableList, (int)(sizeof(kVariableList) / sizeof(kVariableList[0]))},
};

// The menu and accelerator counts are written as literal 1s and must be changed by hand if entries
// are added; the dialog count is computed.
inline const RES_TABLE kTable = {
    kMenus, 1, kAcceleratorTables, 1, kDialogs, (int)(sizeof(kDialogs) / sizeof(kDialogs[0])),
};

}  // namespace karvo_resources
