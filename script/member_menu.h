// The party member menu (script command 201): a chain of menu windows over the running story,
// without a game mode of its own. The member list picks the member who casts; the magic list
// shows the magics that member can use outside battle (name, gem, gem stock, MP cost; red when
// the MP no longer suffices); the target list picks the member it is cast on, and the magic is
// used. Each level stays open, inactive, while the next one is; cancelling a level closes it
// and the one below becomes active again. The party panel shows the party's HP and MP while
// the menu is open, and a short instruction stands at the top left for each level.
#pragma once
#include <cstdint>

class MenuWindow;

struct MemberMenuState {
  MenuWindow* members = nullptr;
  MenuWindow* magic = nullptr;    // or the notice that took its place
  MenuWindow* targets = nullptr;  // or the notice that took its place
  MenuWindow* membersPopup = nullptr;
  MenuWindow* magicPopup = nullptr;
  MenuWindow* targetsPopup = nullptr;
};

extern MemberMenuState g_MemberMenu;

// The magic ids the magic list offers.
constexpr int32_t kMemberMenuFirstMagic = 1;
constexpr int32_t kMemberMenuLastMagic = 53;
// The item flag of a magic the member cannot use now.
constexpr uint32_t kMemberMenuUnusable = 0x1;

// Opens the member list; false (every menu window destroyed) when it or the font cannot be made.
bool MemberMenu_Open();
intptr_t MemberMenu_Callback(MenuWindow* window, int event, intptr_t param, uintptr_t user);
intptr_t MemberMenu_MagicCallback(MenuWindow* window, int event, intptr_t param, uintptr_t user);
intptr_t MemberMenu_TargetCallback(MenuWindow* window, int event, intptr_t param, uintptr_t user);
