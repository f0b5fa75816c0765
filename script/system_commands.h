// Group 0 of the native commands: the sub-command number (argument 0, read as 16 bits) selects
// a system, field, screen, battle or party command whose own arguments begin at argument 1.
// A sub-command without an entry does nothing and answers true.
#pragma once
#include <cstdint>

#include "script/native_commands.h"
#include "sprite/menu_window.h"

bool ExecSystemCommand(uint16_t subCommand, const CMD_ARGS& args, float dt);

// Opens a menu window at (x, y) with one row of text: modal (flag 0x80) when `modal` is set.
// Without a callback, choosing or cancelling the row closes the window and gives the focus
// back to the window that had it.
MenuWindow* ShowPopupMessage(int x, int y, const char* text, int modal, MENUWINDOW_CALLBACK callback);
// The popups' default callback: on decide or cancel it deletes its window and gives the focus
// back to the window whose pointer is its user value (when that is still alive); 1 for those
// events, 0 for the others.
intptr_t PopupMessage_Callback(MenuWindow* window, int event, intptr_t param, uintptr_t user);

// The field's sub-commands (100 to 157 and 197 to 199) go to the handler the field installs;
// until one is installed they reach ExecSystemCommand like any other sub-command.
typedef bool (*SUBCOMMAND_HANDLER)(uint16_t subCommand, const CMD_ARGS& args, float dt);
void SetFieldCommandHandler(SUBCOMMAND_HANDLER handler);
constexpr bool IsFieldSubCommand(uint16_t sub) { return (sub >= 100 && sub <= 157) || (sub >= 197 && sub <= 199); }

// Sub-command 300 starts a battle through the handler the battle installs (its answer: whether
// the battle runs; it leaves the outcome in variable 9).
constexpr uint16_t kBattleStartSubCommand = 300;
typedef bool (*BATTLE_START_HANDLER)(int32_t group);
void SetBattleStartHandler(BATTLE_START_HANDLER handler);
