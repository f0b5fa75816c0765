// Delayed pop-ups: the figure shown and the digit layout chosen for a value and a style kind,
// a pop-up shown at once (without its sound) or after its delay (with it), and a unit that has
// no battle unit any more.
#include "battle/delayed_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battleview/command_test_env.h"
#include "battleview/hud/draw_something.h"
#include "support/audio_fixtures.h"

using namespace battletest;

namespace {

constexpr POPUPTIMING kTiming = {0.7, 0.3, 0.2, 1.0f};

class PopupTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    WriteCharacter(11, FullSet());
    folder_->Write("sound/sx001.wav", fixtures::MakeWav(fixtures::MakePattern16(2205, 1, 3), 1, 22050, 16));
    unit_ = MakeStatus(101, 0);
    Place(11, unit_, D3DXVECTOR3(0, 0, 0));
    ClearShownPopups();
  }
  // One fixed step of the battle scene, which ticks the waiting pop-ups.
  void SceneStep() {
    battle_->AdvanceClock(frame_.step);
    battle_->Step(frame_);
  }
  std::string Last() {
    if (GetShownPopups().empty()) return "";
    const POPUP_SHOWN& p = GetShownPopups().back();
    if (p.part) return "icon " + std::to_string(p.part);
    return std::to_string(p.value) + (p.sheet == &g_DamageDigitSheetA ? " A" : p.sheet == &g_DamageDigitSheetB ? " B" : " ?");
  }

  TestStatus* unit_ = nullptr;
};

TEST_F(PopupTest, TheFigureAndItsLayout) {
  const struct {
    float value;
    int32_t style;
    const char* shown;
  } cases[] = {
      {12.9f, 0, "12 B"},  {12.9f, 1, "12 A"},   {-7.0f, 0, "7 B"},   {7.0f, 1, "7 A"},
      {-0.4f, 2, "1 A"},   {0.0f, 2, "0 B"},     {0.4f, 5, "1 B"},    {-30.0f, -1, "30 A"},
      {0.0f, 1, "0 A"},    {1e12f, 0, "2147483647 B"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(battle_->AddPopupA(unit_, c.value, c.style, 0.0, kTiming, nullptr)) << c.value << " " << c.style;
    EXPECT_EQ(c.shown, Last()) << c.value << " " << c.style;
  }
  EXPECT_EQ(std::size(cases), GetShownPopups().size());
  EXPECT_TRUE(battle_->GetDelayedPopups().empty());
}

TEST_F(PopupTest, AtOnceWithoutTheSoundOrAfterTheDelayWithIt) {
  // No delay: shown in the call, the sound name ignored.
  EXPECT_TRUE(battle_->AddPopupB(unit_, 13, 0.0, kTiming, "sx001"));
  EXPECT_EQ("icon 13", Last());
  EXPECT_TRUE(HitSounds().empty());
  // 2.5 steps: it waits two steps and shows in the third, with its sound.
  EXPECT_TRUE(battle_->AddPopupA(unit_, 25.0f, 1, 2.5 / 60.0, kTiming, "sx001"));
  EXPECT_TRUE(battle_->AddPopupB(unit_, 111, 10.0, kTiming, nullptr));
  EXPECT_EQ(2u, battle_->GetDelayedPopups().size());
  EXPECT_EQ(1u, GetShownPopups().size());
  SceneStep();
  SceneStep();
  EXPECT_EQ(1u, GetShownPopups().size());
  SceneStep();
  EXPECT_EQ("25 A", Last());
  EXPECT_EQ(std::vector<std::string>{"sx001.wav"}, HitSounds());
  EXPECT_EQ(1u, battle_->GetDelayedPopups().size()) << "the shown one is gone";
}

TEST_F(PopupTest, AUnitWithoutItsBattleUnitShowsNothing) {
  TestStatus* gone = MakeStatus(102, 0);
  EXPECT_FALSE(battle_->AddPopupA(gone, 5.0f, 0, 0.0, kTiming, nullptr));
  EXPECT_FALSE(battle_->AddPopupB(gone, 13, -1.0, kTiming, nullptr));
  // Delayed, it is dropped when its time comes.
  EXPECT_TRUE(battle_->AddPopupA(gone, 5.0f, 0, 0.5 / 60.0, kTiming, nullptr));
  SceneStep();
  EXPECT_TRUE(battle_->GetDelayedPopups().empty());
  EXPECT_TRUE(GetShownPopups().empty());
}

}  // namespace
