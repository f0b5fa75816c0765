// INPUTPHASE: the part of each turn in which the player chooses a command for every party
// member that can act. Its start prepares the turn (the status panel, the banner of the
// battle-wide conditions, an empty command queue, the units' flags, the action order with its
// numbers over the units); then it drives a stack of command windows: the unit list, the
// chosen member's action menu, the magic or technique list and the target window. Each
// finished choice becomes a battle command queued in the battle's command manager; the phase
// is done when no party member is left to command. While the windows are open, a 3D cursor
// icon hovers over the unit concerned. The phase also answers a few typed debug words.
//
// The window stack: one slot per kind (unit list, action menu, the list of magic or
// techniques, target window), all owned, and the current window, which always is one of them
// (or none). A back step closes the deepest window and opens the next one up again; back from
// the unit list takes back the newest queued command. An equipment or formation script started
// from the action menu closes the windows (CloseWindows); when it has ended the action menu of
// the same member opens again (ResumeAfterScript).
#pragma once
#include <cstdint>

#include "battle/battle_phase.h"
#include "engine/value_curve.h"
#include "platform/d3dx9/math.h"

class BTLCMD;
class COMMANDWINDOW;
class DRAWSOMETHING3D;
class ICON;
class UNIT_STATUS;

// The typed debug words and what they do.
struct INPUT_DEBUG_WORDS {
  const char* victory;           // every enemy falls
  const char* defeat;            // every party member falls
  const char* raise[6];          // party slot 1 to 6: one level up
  const char* lower[6];          // one level down
  const char* restore;           // every enemy back to full HP and MP
  const char* items;             // 99 of every item
  const char* gems;              // 999 of every gem in list 0, list 1 at least 1
  const char* gemsSecond;        // 999 of gems 1 to 15 in list 0
  const char* freeMagic;         // toggles the free-magic switch
  const char* freeTechniques;    // toggles the free-technique switch
  const char* freeItems;         // toggles the free-item switch
};
const INPUT_DEBUG_WORDS& InputDebugWords();

// The icon cache's size.
constexpr int32_t kInputIconCacheSize = 8;
// The window stack's slots.
enum : int32_t {
  INPUTSLOT_CURRENT = 0,
  INPUTSLOT_UNITLIST = 1,
  INPUTSLOT_ACTIONMENU = 2,
  INPUTSLOT_LIST = 3,
  INPUTSLOT_TARGET = 4,
  INPUTSLOT_COUNT = 5,
};

class INPUTPHASE : public BATTLEPHASE {
 public:
  INPUTPHASE(BATTLEMAIN* battle, BATTLETURN* turn);
  // Cursor, icons, banner and window stack.
  ~INPUTPHASE() override;

  const char* GetClassName() const override { return "INPUTPHASE"; }
  // Prepares the turn; true.
  bool OnStart() override;
  // Hides the status panel and the units' numbers (unless the start was refused), then drops
  // the command in preparation, the windows, the cursor, the icons and the banner.
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // Once per fixed step: debug words, cursor, the script watchers' wait, the window stack.
  bool OnUpdate(const FRAMETIME& t) override;

  // The order of action: every participant's action speed, order index and active order index.
  void ComputeOrder(bool refresh);
  // Aims the cursor at the unit (null removes it); true when a cursor is shown.
  bool SetCursorUnit(UNIT_STATUS* unit, bool animate);
  // The icon of a battle part from the cache, with a reference added for the caller.
  ICON* GetIcon(int32_t part);
  // Destroys the window stack (a script starts).
  void CloseWindows();
  // Destroys the window stack and asks the next update to open the unit's action menu again
  // (a script has ended).
  void ResumeAfterScript(int32_t unitId);

  // The command in preparation (owned) and its replacement (the old one is deleted).
  BTLCMD* GetCommand() const { return command_; }
  void SetCommand(BTLCMD* command);
  void DeleteCommand() { SetCommand(nullptr); }
  // The record id of the unit of the current window's command; 0 without a window.
  int32_t GetWindowUnitId() const;
  COMMANDWINDOW* GetWindow(int32_t slot) const { return windows_[slot]; }
  COMMANDWINDOW* GetCurrentWindow() const { return windows_[INPUTSLOT_CURRENT]; }
  UNIT_STATUS* GetCursorUnit() const { return cursorUnit_; }
  DRAWSOMETHING3D* GetCursor() const { return cursor_; }
  const D3DXVECTOR3& GetCursorAnchor() const { return anchor_; }
  int32_t GetResumeRequest() const { return resume_; }
  bool IsBannerShown() const { return bannerShown_; }
  ICON* GetCachedIcon(int32_t index) const { return icons_[index]; }

 private:
  // The window stack from its deepest slot up; the current slot cleared, not deleted again.
  void DestroyStack();
  void DestroySlot(int32_t slot);
  void CloseCurrent();
  // Makes the slot current and opens it; a window that fails to open is destroyed. True when
  // it opened.
  bool OpenSlot(int32_t slot);
  // A new window of the kind in its slot (replacing the one there).
  COMMANDWINDOW* CreateWindow(int32_t kind);
  void AimCursor(bool animate);
  void ReleaseCursor();
  void ReleaseIcons();
  void HideBanner();
  void ShowBanner(int32_t text);
  // The typed debug words; true when one of them decided the battle.
  bool CheckDebugWords();
  void RefreshStatusPanel();
  void PlayDebugSound();

  // Fields, in order.
  BTLCMD* command_ = nullptr;
  COMMANDWINDOW* windows_[INPUTSLOT_COUNT] = {};
  DRAWSOMETHING3D* cursor_ = nullptr;
  ICON* cursorIcon_ = nullptr;
  UNIT_STATUS* cursorUnit_ = nullptr;
  D3DXVECTOR3 anchor_{0.0f, 0.0f, 0.0f};
  VALUE_CURVE3 cursorCurve_;
  bool bannerShown_ = false;
  int32_t resume_ = 0;
  ICON* icons_[kInputIconCacheSize] = {};
};
