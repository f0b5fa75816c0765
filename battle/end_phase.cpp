// The result display: its pages built from the result record, and shown one at a time.
#include "battle/end_phase.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "battle/battle_main.h"
#include "battle/battle_turn.h"
#include "battle/battle_unit.h"
#include "battle/btl_cmd_manager.h"
#include "battleview/hud/popup.h"
#include "device/sound.h"
#include "engine/file.h"
#include "engine/frametime.h"
#include "engine/settings.h"
#include "platform/win32/sdl_window.h"
#include "rules/action_records.h"
#include "rules/battle_group_file.h"
#include "rules/bt_table.h"
#include "rules/target_spec.h"
#include "rules/text_format.h"
#include "rules/unit_status.h"
#include "sprite/menu_window.h"

namespace {

// BtText ids of the page lines.
constexpr int kTextExperience = 30;
constexpr int kTextLevelUp = 31;
constexpr int kTextStatUp = 32;
constexpr int kTextTechnique = 33;
constexpr int kTextObtained = 34;
constexpr int kTextMoney = 35;
constexpr int kTextVitalNames = 40;  // HP, MP
constexpr int kTextStatNames = 42;   // the seven stats

constexpr const char* kDefaultSound = "se001";
constexpr const char* kLevelUpSound = "se071";
constexpr int32_t kLevelUpIcon = 111;
// An obtained page takes at most this many lines: the 17th gem or item starts a new page.
constexpr size_t kObtainedLinesPerPage = 16;

// Seconds counted up from OnStart before the first page may open; the voice and the turn timer can
// hold it longer.
constexpr double kFirstPageWait = 1.0;
// After each page opens, input and cancels are ignored for this long, unless Ctrl is held.
constexpr double kPageWait = 0.25;
constexpr int kItemHeight = 24;
constexpr int kItemFlags = 11;
constexpr int kFontHeight = 20;
// The window's x when the page frames a unit, which then shows this far left of the centre
// (logical pixels of the 800 x 600 screen).
constexpr int kUnitPageX = 432;
constexpr float kUnitShiftPixels = 400.0f / 3.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kFitSpeed = 2.0f;
constexpr float kPageSpeed = 4.0f;
constexpr double kIconDelay = 0.2;
constexpr POPUPTIMING kIconTiming = {0.4, 0.5, 0.2, 2.0f};
constexpr double kComboHold = 1.0;
constexpr DWORD kPlayOnceFlags = 0xC0;

// The text is formatted into a 256-byte buffer, and the result is a copy up to its first NUL.
std::string Format(int textId, const TEXT_ARG* args, int count) {
  char buffer[256];
  FormatDataText(buffer, GetBtText(textId), args, count);
  return buffer;
}

// Copies a fixed-size name field of a record (it need not end in a NUL).
template <size_t N>
std::string RecordName(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its last byte without a NUL still gives exactly N
  // characters.
  return std::string(field, strnlen(field, N));
}

}  // namespace

// result_ is a value member, so the pages are built from the record as it was when the phase was
// made.
ENDPHASE::ENDPHASE(BATTLEMAIN* battle, BATTLETURN* turn, int32_t outcome)
    : BATTLEPHASE(battle, turn, PHASE_END), outcome_(outcome), result_(battle->GetResults()) {}

ENDPHASE::~ENDPHASE() { delete window_; }

void ENDPHASE::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }

void ENDPHASE::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

// window_ is nulled before the delete, so a destroy event that reaches WindowCallback during the
// delete finds a different pointer and leaves window_ alone.
void ENDPHASE::OnStop(int) {
  MenuWindow* w = window_;
  window_ = nullptr;
  delete w;
}

// Pages are queued in a fixed order: the experience and money page, then one page per level-up in
// unit id order, then the obtained pages. Only party units with ids from 1 to kResultUnitLines - 1
// count, and the stable sort orders them by id.
void ENDPHASE::BuildPages() {
  pages_.clear();
  const uint32_t* header = GetBattle()->GetGroupHeader();
  if (!result_.computed || (header[BATTLE_GROUP_FLAGS] & BATTLE_GROUP_FLAG_NO_RESULTS)) return;

  BTLUNIT_LIST players;
  GetBattle()->CollectParticipantsIf(players, TARGET_SPEC(nullptr, TARGET_ALL_PLAYERS, false, false, false));
  std::vector<UNIT_STATUS*> units;
  for (UNIT_STATUS* u : players)
    if (u && u->GetId() > 0 && u->GetId() < kResultUnitLines) units.push_back(u);
  std::stable_sort(units.begin(), units.end(), [](UNIT_STATUS* a, UNIT_STATUS* b) { return a->GetId() < b->GetId(); });

  const RESULTSNAPSHOT& before = result_.before;
  const RESULTSNAPSHOT& after = result_.after;
  // The experience and money page, made on its first line.
  RESULTLINE* first = nullptr;
  // The page is made on its first line, so no empty page appears when nobody gained experience or
  // money. The pointer stays valid because emplace_back on a deque does not move existing
  // elements.
  auto firstPage = [&]() {
    if (!first) {
      pages_.emplace_back();
      first = &pages_.back();
    }
    return first;
  };
  for (UNIT_STATUS* u : units) {
    // Only gains show: 120 before and 150 after gives a line with 30, while a loss or no change is
    // skipped.
    const int32_t d = after.units[u->GetId()].experience - before.units[u->GetId()].experience;
    if (d <= 0) continue;
    const TEXT_ARG args[] = {u->GetName(), d};
    firstPage()->lines.push_back(Format(kTextExperience, args, 2));
  }
  if (after.money - before.money > 0) {
    const TEXT_ARG args[] = {after.money - before.money};
    firstPage()->lines.push_back(Format(kTextMoney, args, 1));
  }

  for (UNIT_STATUS* u : units) {
    const UNITRESULT& b = before.units[u->GetId()];
    const UNITRESULT& a = after.units[u->GetId()];
    if (a.level - b.level <= 0) continue;
    RESULTLINE page;
    page.sound = kLevelUpSound;
    page.iconPart = kLevelUpIcon;
    page.unit = u;
    const TEXT_ARG head[] = {u->GetName(), a.level};
    page.lines.push_back(Format(kTextLevelUp, head, 2));
    bool gap = false;
    auto statLine = [&](int nameId, float was, float now) {
      // Each side is truncated before subtracting: 10.7 to 11.2 shows +1, but 10.2 to 10.9 gives 0
      // and adds no line.
      const int32_t d = (int32_t)std::trunc(now) - (int32_t)std::trunc(was);
      if (d <= 0) return;
      // One empty line separates the heading from the first stat increase; the reset below gives
      // the techniques their own separating line.
      if (!gap) page.lines.emplace_back();
      gap = true;
      const TEXT_ARG args[] = {GetBtText(nameId), d};
      page.lines.push_back(Format(kTextStatUp, args, 2));
    };
    for (int i = 0; i < 2; ++i) statLine(kTextVitalNames + i, b.baseVitals[i], a.baseVitals[i]);
    for (int i = 0; i < 7; ++i) statLine(kTextStatNames + i, b.baseStats[i], a.baseStats[i]);
    gap = false;
    for (int32_t k = kResultFirstTechnique; k < kResultTechniqueFlags; ++k) {
      // A technique shows only when it is newly learned: set after the battle and unset before.
      // Ids the table lacks are skipped.
      if (!a.techniques[k] || b.techniques[k]) continue;
      const BtTechnique* t = FindBtTechnique(k);
      if (!t) continue;
      if (!gap) page.lines.emplace_back();
      gap = true;
      const std::string name = RecordName(t->head.name);
      const TEXT_ARG args[] = {name.c_str()};
      page.lines.push_back(Format(kTextTechnique, args, 1));
    }
    pages_.push_back(std::move(page));
  }

  // Gems of list 1, of list 0, then items; pages of at most 16 lines.
  RESULTLINE* obtained = nullptr;
  // The page pointer is valid for the same reason as firstPage's.
  auto addObtained = [&](const std::string& name, int32_t d) {
    if (!obtained || obtained->lines.size() >= kObtainedLinesPerPage) {
      pages_.emplace_back();
      obtained = &pages_.back();
    }
    const TEXT_ARG args[] = {name.c_str(), d};
    obtained->lines.push_back(Format(kTextObtained, args, 2));
  };
  // An id missing from the before-record counts as 0, so its whole count after the battle is
  // shown.
  auto countOf = [](const RESULTCOUNTS& counts, int32_t id) {
    auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second;
  };
  for (const auto& [id, count] : after.gems1) {
    const BtGem* gem = FindBtGem(id);
    const int32_t d = count - countOf(before.gems1, id);
    if (gem && d > 0) addObtained(RecordName(gem->name), d);
  }
  for (const auto& [id, count] : after.gems0) {
    const BtGem* gem = FindBtGem(id);
    const int32_t d = count - countOf(before.gems0, id);
    // Gems of list 0 show their short name, while list 1 uses the full name.
    if (gem && d > 0) addObtained(RecordName(gem->shortName), d);
  }
  for (const auto& [id, count] : after.items) {
    const BtActionHead* item = FindEquipOrItem(id);
    const int32_t d = count - countOf(before.items, id);
    if (item && d > 0) addObtained(RecordName(item->name), d);
  }
}

bool ENDPHASE::OnStart() {
  BATTLEMAIN* battle = GetBattle();
  BuildPages();
  noPages_ = pages_.empty();
  // The first page never plays a sound of its own.
  if (!noPages_ && pages_.front().sound != kDefaultSound) pages_.front().sound.clear();

  if (GetTurn()->GetOutcome() == BATTLE_OUTCOME_VICTORY) {
    BTLUNIT_LIST standing;
    battle->CollectParticipantsIf(standing, TARGET_SPEC(nullptr, TARGET_ABLE_ENEMIES, false, false, false));
    for (UNIT_STATUS* u : standing) {
      if (!u) continue;
      // On a victory, every enemy still able to act is set to 0 HP and taken out of the scene, so
      // the result shows over the party alone.
      u->SetHp(0.0f, false);
      if (BATTLEUNIT* unit = u->GetBattleUnit()) unit->ShiftOut(0);
    }
  }
  cameraFit_ = true;
  battle->GetComboCounter().Reset(kComboHold);
  firstPageTimer_ = 4.9406564584124654e-324;  // the smallest positive double: armed
  // pagePending_ stays true until the first page opens, which keeps OnUpdate on the first-page
  // timer rather than on input.
  pageWait_ = 0.0;
  pagePending_ = true;
  return true;
}

// The ease factor is scaled only for this fit and set back right after, so the camera's own
// setting is unchanged.
void ENDPHASE::FitAllUnits(float speedFactor) {
  BTLCAMERASYSTEM& camera = GetBattle()->GetCameraSystem();
  const float speed = camera.GetEaseFactor();
  camera.SetEaseFactor(speed * speedFactor);
  camera.FitAll(true);
  camera.SetEaseFactor(speed);
}

void ENDPHASE::FrameUnit(UNIT_STATUS* unit) {
  BATTLEUNIT* b = unit->GetBattleUnit();
  BTLCAMERASYSTEM& camera = GetBattle()->GetCameraSystem();
  const float speed = camera.GetEaseFactor();
  camera.SetEaseFactor(speed * kPageSpeed);
  const BTLUNITBODY body = b->GetBody();
  FITPOINT point;
  camera.MakeUnitRequest(&point, &body, 1.0f);
  // The target moves to the right of the unit by the width that 133 1/3 pixels span at the
  // camera's distance, so that the unit shows left of the window.
  const float distance = GetBattle()->GetMapInfo().cameraDistance / (point.zoom != 0.0f ? point.zoom : 1.0f);
  const float fov = camera.GetBindingValue(BTLCAMERA_FOV, true);
  // World height visible at that distance, divided by the 600 logical rows. With a 60° field of
  // view and a distance of 10 this is 11.547 / 600 ≈ 0.01925 per pixel, so the shift is about
  // 2.57.
  const float perPixel = 2.0f * distance * std::tan(fov * 0.5f) / kScreenHeight;
  camera.ApplyRequest(point, true, 0.0f);
  const float yaw = camera.GetBindingValue(BTLCAMERA_YAW, true);
  const float shift = kUnitShiftPixels * perPixel;
  camera.SetBindingTarget(BTLCAMERA_TARGET_X, point.position.x + std::cos(yaw) * shift, true);
  camera.SetBindingTarget(BTLCAMERA_TARGET_Z, point.position.z - std::sin(yaw) * shift, true);
  camera.SetEaseFactor(speed);
}

bool ENDPHASE::ShowNextPage() {
  // The previous page's window is deleted before the next one is made; pageWait_ then blocks input
  // for kPageWait.
  OnStop(0);
  bool cameraFree = true;
  pagePending_ = false;
  pageWait_ = kPageWait;
  const bool hadPages = !pages_.empty();
  // A page whose window cannot be created is dropped and the next page is tried. Only a page that
  // opens returns true.
  while (!pages_.empty()) {
    current_ = std::move(pages_.front());
    pages_.pop_front();
    std::vector<MenuItem> items;
    for (const std::string& line : current_.lines) items.emplace_back((DWORD)kItemFlags, line.c_str());

    int x = MENUWINDOW_AUTO;
    if (current_.unit && current_.unit->GetBattleUnit()) {
      FrameUnit(current_.unit);
      x = kUnitPageX;
      // Once a page frames a unit, OnUpdate's idle refit stops, so it does not pull the camera off
      // that unit.
      cameraFit_ = false;
      cameraFree = false;
    }
    window_ = MenuWindow::Create(x, MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, kItemHeight, &ENDPHASE::WindowCallback,
                                 (uintptr_t)this, 0);
    if (!window_) continue;
    LOGFONTA font = window_->m_LogFont;
    font.lfHeight = kFontHeight;
    window_->SetFont(&font);
    for (const MenuItem& item : items) window_->AddItem(item);
    window_->SetFocus();
    // A level-up page hands its sound to the icon pop-up, so the sound plays when the icon appears
    // after kIconDelay. Other pages play their sound at once.
    if (current_.iconPart == 0) {
      if (!current_.sound.empty()) GetBattle()->GetSounds().Play(MakePath(PATH_SOUND, current_.sound.c_str()), nullptr);
    } else {
      GetBattle()->AddPopupB(current_.unit, current_.iconPart, kIconDelay, kIconTiming,
                             current_.sound.empty() ? nullptr : current_.sound.c_str());
    }
    if (cameraFree) {
      FitAllUnits(kPageSpeed);
      cameraFit_ = false;
    }
    return true;
  }
  // The deque was empty on entry, which means the last page was just dismissed. The closing sound
  // plays only if there were pages at all, at the volume setting lowered by 10000.
  if (!hadPages) {
    if (!noPages_)
      PlaySoundFile(MakePath(PATH_SOUND, kDefaultSound), (LONG)g_Main.SoundVolume - 10000, nullptr, kPlayOnceFlags);
    return false;
  }
  // Reached only when every remaining window failed to open; the camera fits every unit again.
  FitAllUnits(kPageSpeed);
  return false;
}

void ENDPHASE::Advance() {
  if (!ShowNextPage()) SetDone(true);
}

intptr_t ENDPHASE::WindowCallback(MenuWindow* window, int event, intptr_t, uintptr_t user) {
  ENDPHASE* phase = reinterpret_cast<ENDPHASE*>(user);
  if (event == MENUWINDOW_EV_DESTROY) {
    if (phase && phase->window_ == window) phase->window_ = nullptr;
  } else if (event == MENUWINDOW_EV_CANCEL && phase && !(phase->pageWait_ > 0.0)) {
    phase->Advance();
    return 1;
  }
  // Returns 1 for a handled cancel or a destroy event, and 0 for any other event.
  return event == MENUWINDOW_EV_DESTROY;
}

bool ENDPHASE::OnUpdate(const FRAMETIME& t) {
  if (IsDone()) return true;
  BATTLEMAIN* battle = GetBattle();
  // The high bit of GetAsyncKeyState means the key is down now. Holding Ctrl skips every wait and
  // turns a page each frame.
  const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;

  // While no command runs, the camera refits to all units on every update until no unit acts or
  // has a motion playing or waiting. Units taken out of the scene are not counted.
  if (cameraFit_ && !battle->GetCommandManager().GetCurrent()) {
    bool idle = true;
    for (UNIT_STATUS* u : battle->GetParticipants()) {
      BATTLEUNIT* unit = u ? u->GetBattleUnit() : nullptr;
      // A unit taken out of the scene may keep a motion that never ends (its collapse).
      if (!unit || unit->IsShiftedOut()) continue;
      BTLMOTIONQUEUE& motions = unit->GetMotionQueue();
      if (unit->IsActing() || motions.GetCurrent() || motions.GetWaitingCount() > 0) idle = false;
    }
    if (idle) FitAllUnits(kFitSpeed);
  }
  // The wait is not counted down while Ctrl is held; the code below then turns the page at once.
  if (pageWait_ > 0.0 && !ctrl) {
    pageWait_ -= t.step;
    return true;
  }
  // Input is read only on a frame's first step, so one press cannot turn several pages in a frame
  // made of several steps.
  if (!pagePending_ && t.stepIndex == 0) {
    const bool pressed = (battle->EnterKeyState() & SCENE_KEY_PRESSED) || (battle->MouseLeftState() & SCENE_KEY_PRESSED) ||
                         (battle->MouseMiddleState() & SCENE_KEY_PRESSED);
    if (ctrl || pressed) Advance();
    return true;
  }
  // A timer of 0 means the first page has already been asked for; the tiny positive start from
  // OnStart arms it.
  if (firstPageTimer_ <= 0.0) return true;
  firstPageTimer_ += t.step;
  // The timer counts up by the step, about 60 steps of 1/60 s, and then also waits for the voice
  // to finish and the turn timer to stop.
  if (firstPageTimer_ < kFirstPageWait || battle->GetVoiceManager().IsPlaying() || GetTurn()->IsTimerRunning()) return true;
  firstPageTimer_ = 0.0;
  // Turned to 0 just above, so this block runs once; with no pages the phase ends here.
  if (!ShowNextPage()) SetDone(true);
  return true;
}
