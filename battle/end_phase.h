// ENDPHASE: the result display, the last phase of the battle turn. From the difference between
// the battle's result record before and after the rewards it builds pages of text (experience
// and money, each level-up with its stat increases and new techniques, the gems and items
// obtained), shows them one at a time in a menu window while the battle camera frames the unit
// a page is about, and is done once the player has dismissed the last page (Enter, a mouse
// button, a cancel on the window, or Ctrl held) or at once when there is nothing to show.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "battle/battle_phase.h"
#include "battle/battle_result.h"

class MenuWindow;
class UNIT_STATUS;

// One page of the result display.
struct RESULTLINE {
  std::vector<std::string> lines;
  std::string sound = "se001";
  int32_t iconPart = 0;  // 0 none; 111 a level-up page
  UNIT_STATUS* unit = nullptr;
};

class ENDPHASE : public BATTLEPHASE {
 public:
  ENDPHASE(BATTLEMAIN* battle, BATTLETURN* turn, int32_t outcome);
  ~ENDPHASE() override;
  const char* GetClassName() const override { return "ENDPHASE"; }
  // Builds the pages; on a victory the enemies still standing leave the scene.
  bool OnStart() override;
  // Deletes the result window.
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  bool OnUpdate(const FRAMETIME& t) override;

  // Shows the next page; true while a page is on screen.
  bool ShowNextPage();
  // The next page, or done.
  void Advance();
  static intptr_t WindowCallback(MenuWindow* window, int event, intptr_t value, uintptr_t phase);

  int32_t GetOutcome() const { return outcome_; }
  const std::deque<RESULTLINE>& GetPages() const { return pages_; }
  const RESULTLINE& GetCurrentPage() const { return current_; }
  MenuWindow* GetWindow() const { return window_; }
  bool HasNoPages() const { return noPages_; }
  bool IsPagePending() const { return pagePending_; }
  double GetPageWait() const { return pageWait_; }

  // Builds the pages from the record (a battle without a computed record, or whose group
  // shows no results, gets none).
  void BuildPages();

 private:
  void FitAllUnits(float speedFactor);
  void FrameUnit(UNIT_STATUS* unit);

  int32_t outcome_;
  BATTLERESULT result_;
  std::deque<RESULTLINE> pages_;
  RESULTLINE current_;
  MenuWindow* window_ = nullptr;
  double firstPageTimer_ = 0.0;
  double pageWait_ = 0.0;
  bool pagePending_ = true;
  bool noPages_ = false;
  bool cameraFit_ = true;
};
