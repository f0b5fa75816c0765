// The road of one hit on the battle's fixed-step scheduler, step by step against a trace
// written by hand: the actor's action animation, its keyframe event, the combo count, the hit
// effect, the hit sound, the camera shake and the target's DAMAGE reaction, then the end of
// the motion. Then the command motion's rules one by one: the combo counter on the first hit,
// hit sounds, DAMAGE and DEFENSE reactions, hit-effect kinds, action sounds and voices,
// reaction voices, battle cries at the begin, camera requests and reactions on the actor.
#include "battleview/motions/command_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "battleview/camera/btl_camera_system.h"
#include "battleview/motions/attack_motion.h"
#include "battleview/motions/damage_motion.h"
#include "command_test_env.h"
#include "rules/action_records.h"

using namespace battletest;

namespace {

// An attack that logs the events it is given.
class ProbeAttack : public STDATTACKMOTION {
 public:
  ProbeAttack(BATTLEMAIN* battle, BTLCMD* command, std::vector<int32_t>* log)
      : STDATTACKMOTION(battle, command), log_(log) {}
  bool OnEvent(int32_t channel) override {
    log_->push_back(channel);
    return STDATTACKMOTION::OnEvent(channel);
  }

 private:
  std::vector<int32_t>* log_;
};

class RoadTest : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> actor = FullSet();
    // The swing: three frames of 0.125 s, the hit's marker (A, channel 0) on the second.
    actor.push_back({"ACTION010_1A", "S125P0 A1 2"});
    WriteCharacter(11, actor);
    WriteCharacter(12, FullSet());
    WriteHitSound(7);
  }
};

TEST_F(RoadTest, OneHitStepByStep) {
  TestStatus* actorStatus = MakeStatus(101, 0);
  TestStatus* targetStatus = MakeStatus(102, 0);
  BATTLEUNIT* actor = Place(11, actorStatus, D3DXVECTOR3(0, 0, 0));
  BATTLEUNIT* target = Place(12, targetStatus, D3DXVECTOR3(6, 0, 0));
  BtVisual* v = Visual(10);
  v->hitEffect = 1;
  v->hitSound = 7;
  v->shakeStrength = 2.0f;
  v->shakeTime = 0.21f;  // 12.6 steps: it shakes in 12 of them
  v->damageTime = 0.5f;
  TestCommand* command = Command(actorStatus, v);
  command->SetMaxChain(1);
  command->AddResult(actorStatus, RESULT_ROLE_USER, HIT_UNTESTED, 0);
  command->AddResult(targetStatus, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  Step(1);  // both stand

  std::vector<int32_t> events;
  ASSERT_TRUE(actor->GetMotionQueue().Post(new ProbeAttack(battle_, command, &events)));
  std::string actorShown = ShownOf(actor), targetShown = ShownOf(target);
  int32_t hits = battle_->GetComboCounter().GetHits2();
  size_t effects = 0, sounds = HitSounds().size(), shakes = battle_->GetBattleCamera().GetShakeCount();
  bool acting = true;
  std::map<int, std::string> trace;
  for (int step = 1; step <= 30; ++step) {
    Step(1);
    std::ostringstream line;
    auto add = [&line](const std::string& s) { line << (line.tellp() > 0 ? "; " : "") << s; };
    if (ShownOf(actor) != actorShown) add("actor " + (actorShown = ShownOf(actor)));
    for (int32_t channel : events) add("event " + std::to_string(channel));
    events.clear();
    if (battle_->GetComboCounter().GetHits2() != hits) add("combo " + std::to_string(hits = battle_->GetComboCounter().GetHits2()));
    for (; effects < GetHitEffectCalls().size(); ++effects) add("hit effect " + std::to_string(GetHitEffectCalls()[effects].kind));
    for (; sounds < HitSounds().size(); ++sounds) add("sound " + HitSounds()[sounds]);
    const size_t shaken = battle_->GetBattleCamera().GetShakeCount() - shakes;
    shakes += shaken;
    if (shaken) add("shake " + std::to_string(shaken));
    if (ShownOf(target) != targetShown) add("target " + (targetShown = ShownOf(target)) + " " + CurrentClass(target));
    if (acting && !actor->GetMotionQueue().GetCurrent()) {
      acting = false;
      add("motion released");
    }
    if (line.tellp() > 0) trace[step] = line.str();
  }

  // The swing starts in the step the unit begins the motion; the marker's frame starts at
  // 0.125 s, in the 9th step (0.1333 s); the hit shows that very step: the user's own result
  // shakes too (it shows no effect and no sound), the target's shows hit effect 1, sound 7 and
  // its DAMAGE reaction. Each result's shake runs from the step it was made: 12 steps, the
  // 13th passes 0.21 s. The pass ends at 0.375 s, in the 24th step: the motion finishes, the
  // unit releases it and stands again.
  std::map<int, std::string> expected = {
      {1, "actor ACTION010_1A"},
      {9, "event 0; combo 1; hit effect 1; sound sb007.wav; shake 2; target DAMAGE_1A DAMAGEMOTION"},
      {24, "actor STAND_1A; motion released"},
  };
  for (int step = 10; step <= 20; ++step) expected[step] = "shake 2";
  EXPECT_EQ(trace, expected);
  // The hit effect stands at the target, raised by half its height, within the jitter.
  ASSERT_EQ(GetHitEffectCalls().size(), 1u);
  const D3DXVECTOR3 at = GetHitEffectCalls()[0].position;
  EXPECT_LE(std::fabs(at.x - 6.0f), 1.0f);
  EXPECT_LE(std::fabs(at.y - 0.5f), 1.0f);
  EXPECT_LE(std::fabs(at.z), 1.0f);
  EXPECT_STREQ(CurrentClass(target), "DAMAGEMOTION");
}

// ---------------------------------------------------------------------------------------
// The command motion's rules, one event at a time on motions that are not queued.

// A party member's status: the other side of the test's enemies.
class PartyStatus : public TestStatus {
 public:
  using TestStatus::TestStatus;
  int32_t GetSide() const override { return 0; }
};

class CommandRules : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> set = FullSet();
    set.push_back({"ACTION010_1A", kPass});
    WriteCharacter(11, set);
    for (int32_t id : {7, 21}) WriteHitSound(id);
    for (const char* n : {"trB_007", "trB_008", "trB_010", "trB_012", "trB_031", "koB_031", "seB_007", "SrB_007", "SrB_010",
                          "hiB_033", "hiB_034", "hiB_035", "hiB_036", "SrB_005A", "SrB_005B"})
      WriteVoice(n);
    folder_->Write("sound/sx001.wav", fixtures::MakeWav(fixtures::MakePattern16(2205, 1, 3), 1, 22050, 16));
  }
  TestStatus* Status(int32_t id, uint32_t flags, bool party) {
    if (!party) return MakeStatus(id, flags);
    records_.push_back(TestStatus::Record(id, flags));
    party_.push_back(std::make_unique<PartyStatus>(&records_.back()));
    return party_.back().get();
  }
  // The actor and one target, each on a unit; a command of the actor with a fresh record.
  void Cast(int32_t actorId, int32_t targetId, uint32_t targetFlags = 0, int32_t hitSound = -1,
            bool actorParty = false, bool targetParty = false) {
    actorStatus_ = Status(actorId, 0, actorParty);
    targetStatus_ = Status(targetId, targetFlags, targetParty);
    actor_ = Place(11, actorStatus_, D3DXVECTOR3(0, 0, 0), 0.0f, hitSound);
    target_ = Place(11, targetStatus_, D3DXVECTOR3(6, 0, 0));
    visual_ = Visual(10);
    command_ = Command(actorStatus_, visual_);
  }
  STDATTACKMOTION* Motion() {
    STDATTACKMOTION* m = new STDATTACKMOTION(battle_, command_);
    motions_.push_back(m);
    return m;
  }
  void TearDown() override {
    for (MOTIONDATA* m : motions_) m->Release();
    motions_.clear();
    CommandEnv::TearDown();
    party_.clear();
  }
  size_t Reactions(BATTLEUNIT* u) { return u->GetMotionQueue().GetInterruptCount(); }
  // Stops every voice of the speaker, so that the next may start whatever the interval.
  void Hush(int32_t speaker) {
    for (BBSoundEntry* e : battle_->GetVoiceManager().GetSlot(speaker).sounds.GetEntries())
      if (e) e->Stop();
  }
  bool Speaking(int32_t speaker) { return battle_->GetVoiceManager().GetSlot(speaker).sounds.IsAnyPlaying(); }

  TestStatus* actorStatus_ = nullptr;
  TestStatus* targetStatus_ = nullptr;
  BATTLEUNIT* actor_ = nullptr;
  BATTLEUNIT* target_ = nullptr;
  BtVisual* visual_ = nullptr;
  TestCommand* command_ = nullptr;
  std::vector<MOTIONDATA*> motions_;
  std::vector<std::unique_ptr<PartyStatus>> party_;
};

TEST_F(CommandRules, TheFirstHitResetsOrSetsTheComboCounter) {
  Cast(101, 102);
  COMBOCOUNTER& combo = battle_->GetComboCounter();
  combo.SetHits(4);
  command_->SetMaxChain(1);
  STDATTACKMOTION* single = Motion();
  single->OnEvent(0);
  EXPECT_EQ(combo.GetPlate(COMBO_ROW_FIRST, COMBO_SLOT_CURRENT), nullptr);  // left at once
  EXPECT_EQ(combo.GetHits(), 0);
  EXPECT_EQ(single->GetHitCount(), 1);
  single->OnEvent(0);
  EXPECT_EQ(single->GetHitCount(), 2);
  command_->SetMaxChain(3);
  STDATTACKMOTION* chained = Motion();
  chained->OnEvent(0);
  EXPECT_EQ(combo.GetHits(), 3);
  ASSERT_NE(combo.GetPlate(COMBO_ROW_FIRST, COMBO_SLOT_CURRENT), nullptr);
}

TEST_F(CommandRules, HitSoundsByTheRecordOrTheActor) {
  const struct {
    int32_t recordSound, actorSound;
    const char* played;  // null: none
  } cases[] = {{-2, 21, "sb021.wav"}, {-1, 21, nullptr}, {7, 21, "sb007.wav"}, {-2, -1, nullptr}};
  for (const auto& c : cases) {
    Cast(101, 102, 0, c.actorSound);
    visual_->hitSound = c.recordSound;
    command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    battle_->GetSounds().Clear();
    Motion()->OnEvent(0);
    EXPECT_EQ(HitSounds(), c.played ? std::vector<std::string>{c.played} : std::vector<std::string>{})
        << c.recordSound << " " << c.actorSound;
  }
}

TEST_F(CommandRules, ReactionsFollowTheHitResultAndItsFlags) {
  Cast(101, 102);
  visual_->hitSound = 7;
  // Hit result 1 with only flag 0x200: the sound plays, no reaction, no combo hit.
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY);
  Motion()->OnEvent(0);
  EXPECT_EQ(HitSounds(), std::vector<std::string>{"sb007.wav"});
  EXPECT_EQ(Reactions(target_), 0u);
  EXPECT_EQ(battle_->GetComboCounter().GetHits2(), 0);
  // Hit result 1 with 0x10: a DAMAGE reaction and a combo hit; none for a zero length.
  Cast(101, 102);
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  Motion()->OnEvent(0);
  EXPECT_EQ(Reactions(target_), 0u);
  EXPECT_EQ(battle_->GetComboCounter().GetHits2(), 1);
  visual_->damageTime = 0.4f;
  Motion()->OnEvent(0);
  EXPECT_EQ(Reactions(target_), 1u);
  EXPECT_EQ(battle_->GetComboCounter().GetHits2(), 1);  // a new motion's first hit resets the count
  Step(1);
  ASSERT_STREQ(CurrentClass(target_), "DAMAGEMOTION");
  EXPECT_EQ(static_cast<DAMAGEMOTION*>(target_->GetMotionQueue().GetCurrent())->GetMotionId(), MOTION_DAMAGE);
  // Hit result 2 with 0x10: DEFENSE, unless the target's record forbids it (flag 4).
  Cast(101, 102);
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_MISSED, RESULT_FLAG_DAMAGED);
  Motion()->OnEvent(0);
  EXPECT_EQ(Reactions(target_), 1u);
  Step(1);
  ASSERT_STREQ(CurrentClass(target_), "DAMAGEMOTION");
  EXPECT_EQ(static_cast<DAMAGEMOTION*>(target_->GetMotionQueue().GetCurrent())->GetMotionId(), MOTION_DEFENSE);
  Cast(101, 102, 0x4);
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_MISSED, RESULT_FLAG_DAMAGED);
  Motion()->OnEvent(0);
  EXPECT_EQ(Reactions(target_), 0u);
  // Hit result 2 without 0x10, and other hit results: nothing.
  Cast(101, 102);
  visual_->damageTime = 0.4f;
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_MISSED, 0);
  command_->AddResult(targetStatus_, RESULT_ROLE_FURTHER, HIT_NOT_APPLICABLE, RESULT_FLAG_DAMAGED);
  Motion()->OnEvent(0);
  EXPECT_EQ(Reactions(target_), 0u);
}

TEST_F(CommandRules, HitEffectKinds) {
  const struct {
    int32_t hit;
    uint16_t flags;
    int32_t kind, other;
    int32_t shown;  // 0: none
  } cases[] = {
      {HIT_YES, RESULT_FLAG_DAMAGED, 1, 5, 1},
      {HIT_YES, RESULT_FLAG_DAMAGED | RESULT_FLAG_CRITICAL, 1, 5, 2},
      {HIT_YES, RESULT_FLAG_DAMAGED | RESULT_FLAG_CRITICAL, 3, 5, 3},
      {HIT_MISSED, RESULT_FLAG_DAMAGED, 1, 5, 5},
      {HIT_MISSED, RESULT_FLAG_CRITICAL, 4, 1, 2},  // the kind for the result, then critical
      {HIT_NOT_APPLICABLE, RESULT_FLAG_DAMAGED, 1, 5, 0},
      {HIT_YES, RESULT_FLAG_DAMAGED, 12, 5, 0},  // no such effect
  };
  for (const auto& c : cases) {
    Cast(101, 102);
    visual_->hitEffect = c.kind;
    visual_->otherHitEffect = c.other;
    command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, c.hit, c.flags);
    ClearHitEffectCalls();
    Motion()->OnEvent(0);
    if (c.shown) {
      ASSERT_EQ(GetHitEffectCalls().size(), 1u) << c.kind;
      EXPECT_EQ(GetHitEffectCalls()[0].kind, c.shown) << c.kind;
    } else {
      EXPECT_TRUE(GetHitEffectCalls().empty()) << c.kind;
    }
  }
}

TEST_F(CommandRules, ActionSoundsAndVoices) {
  // An empty name, or one beginning with "*", plays nothing and the action voice answers.
  for (const char* name : {"", "*sx001"}) {
    Cast(20, 102);
    std::snprintf(visual_->actionSound, sizeof visual_->actionSound, "%s", name);
    visual_->voice = 5;
    visual_->motionFlags = VISUAL_SOUND_TWO_VARIANTS;
    STDATTACKMOTION* m = Motion();
    m->OnEvent(0);
    EXPECT_TRUE(HitSounds().empty()) << name;
    EXPECT_EQ(m->GetVoiceCount(), 1) << name;
  }
  EXPECT_EQ(Voices(20), (std::vector<std::string>{"SrB_005A.mp3"}));
  // Two variants: "A" when the motion begins, "B" at its first event, nothing later.
  Hush(20);
  Cast(20, 102);
  visual_->voice = 5;
  visual_->motionFlags = VISUAL_SOUND_TWO_VARIANTS;
  STDATTACKMOTION* m = Motion();
  ASSERT_TRUE(m->Begin(false));
  m->OnEvent(0);
  m->OnEvent(0);
  EXPECT_EQ(m->GetVoiceCount(), 3);
  EXPECT_EQ(Voices(20), (std::vector<std::string>{"SrB_005A.mp3", "SrB_005B.mp3"}));
  m->End(false);
  // A sound name plays once, on the first event, through the battle's sound cache.
  Cast(101, 102);
  std::strncpy(visual_->actionSound, "sx001", sizeof visual_->actionSound);
  m = Motion();
  m->OnEvent(0);
  m->OnEvent(0);
  EXPECT_EQ(HitSounds(), std::vector<std::string>{"sx001.wav"});
  // A third character "b" or "B" names a voice file (slot 0).
  std::strncpy(visual_->actionSound, "SrB_010", sizeof visual_->actionSound);
  Motion()->OnEvent(0);
  EXPECT_EQ(Voices(0), std::vector<std::string>{"SrB_010.mp3"});
  // A name filling all 32 bytes is read no further than its record.
  std::memset(visual_->actionSound, 'x', sizeof visual_->actionSound);
  Motion()->OnEvent(0);
}

TEST_F(CommandRules, TheFallbackCryOnTheFirstEvent) {
  BtActionHead action{};
  const struct {
    int32_t actor;
    uint32_t flags;
    bool atOpponent;
    bool cries;
  } cases[] = {
      {1, 0x10, false, true},
      {1, 0x200 | 0x40, false, true},
      {1, 0x200, false, false},
      {1, 0x400 | 0x100 | 0x80, true, true},
      {1, 0x400 | 0x200 | 0x80, true, false},  // at an opponent the mask is 0x100
      {1, 0x400 | 0x200 | 0x80, false, true},
      {1, 0x100 | 0x40, false, false},         // without 0x400 the mask is 0x200
      {6, 0x10, false, false},                 // record 6 never cries
  };
  for (const auto& c : cases) {
    Cast(c.actor, 102, 0, -1, true);
    action.actionFlags = c.flags;
    command_->SetActionRecord(&action);
    command_->SetChosenTarget(c.atOpponent ? targetStatus_ : actorStatus_);
    Hush(c.actor);
    STDATTACKMOTION* m = Motion();
    m->OnEvent(0);
    EXPECT_EQ(Speaking(c.actor), c.cries) << std::hex << c.flags;
    Hush(c.actor);
    m->OnEvent(0);  // only the first event cries
    EXPECT_FALSE(Speaking(c.actor)) << std::hex << c.flags;
  }
}

TEST_F(CommandRules, OneReactionVoicePerMotion) {
  // A hit that puts the target out of action: its voice 8, once.
  Cast(101, 1, 0, -1, false, true);
  COMMAND_RESULT* r = command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  r->aliveAfter = false;
  STDATTACKMOTION* m = Motion();
  m->OnEvent(0);
  EXPECT_TRUE(m->IsReactionVoicePlayed());
  EXPECT_EQ(Voices(1), std::vector<std::string>{"trB_008.mp3"});
  Hush(1);
  m->OnEvent(0);
  EXPECT_FALSE(Speaking(1));
  // A fended-off hit: the actor remarks (10) when it is one of the speakers 20 to 36, else the
  // target (7); when the chosen one has no such voice, the other is tried.
  Cast(20, 1, 0, -1, false, true);
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_MISSED, RESULT_FLAG_DAMAGED);
  Motion()->OnEvent(0);
  EXPECT_EQ(Voices(20), std::vector<std::string>{"SrB_010.mp3"});
  Cast(101, 20);
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_MISSED, RESULT_FLAG_DAMAGED);
  Motion()->OnEvent(0);
  EXPECT_EQ(Voices(20).back(), "SrB_007.mp3");
  Hush(1);
  Cast(1, 2, 0, -1, true, true);  // the actor (not a remarking speaker) has voice 10, the target no 7
  command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_MISSED, RESULT_FLAG_DAMAGED);
  STDATTACKMOTION* fallback = Motion();
  fallback->OnEvent(0);
  EXPECT_TRUE(fallback->IsReactionVoicePlayed());
  EXPECT_EQ(Voices(1).back(), "trB_010.mp3");
  // A called ally answers a recovery with voice id + 11, when it was down or is revived.
  Hush(1);
  Cast(20, 1, 0, -1, false, true);
  command_->SetCalledAllyId(1);
  COMMAND_RESULT* heal = command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_RECOVERY);
  STDATTACKMOTION* healing = Motion();
  EXPECT_FALSE(healing->PlayReactionVoices(heal));  // it was not down
  heal->SetFlag(RESULT_FLAG_REVIVE);
  EXPECT_TRUE(healing->PlayReactionVoices(heal));
  EXPECT_EQ(Voices(1).back(), "trB_012.mp3");
  // A recovery result of any other unit says nothing, and neither does the 0x10 rule then.
  Cast(20, 2, 0, -1, false, true);
  command_->SetCalledAllyId(1);
  COMMAND_RESULT* other = command_->AddResult(targetStatus_, RESULT_ROLE_TARGET, HIT_YES,
                                              RESULT_FLAG_RECOVERY | RESULT_FLAG_DAMAGED | RESULT_FLAG_REVIVE);
  other->aliveAfter = false;
  EXPECT_FALSE(Motion()->PlayReactionVoices(other));
}

TEST_F(CommandRules, EnemiesCryWhenTheirMotionBegins) {
  // Speaker 34 ("hi") on the enemy side, with no action voice: the battle cries 33 to 36 are
  // tried in order the first time, shuffled afterwards; each begin counts.
  Cast(34, 102);
  STDATTACKMOTION* first = Motion();
  ASSERT_TRUE(first->Begin(false));
  EXPECT_EQ(Voices(34), std::vector<std::string>{"hiB_033.mp3"});
  EXPECT_EQ(actor_->GetBeginVoiceCount(), 1);
  first->End(false);
  Hush(34);
  STDATTACKMOTION* second = Motion();
  ASSERT_TRUE(second->Begin(false));
  EXPECT_TRUE(Speaking(34));
  EXPECT_EQ(actor_->GetBeginVoiceCount(), 2);
  second->End(false);
  // A party actor, a record outside the speakers, or a record with "no begin voice" and none
  // of the cries: no cry, no count.
  Cast(1, 102, 0, -1, true);
  ASSERT_TRUE(Motion()->Begin(false));
  EXPECT_EQ(actor_->GetBeginVoiceCount(), 0);
  Cast(101, 102);
  ASSERT_TRUE(Motion()->Begin(false));
  EXPECT_EQ(actor_->GetBeginVoiceCount(), 0);
  // An action voice that plays takes the place of the cry.
  Cast(20, 102);
  visual_->voice = 10;
  ASSERT_TRUE(Motion()->Begin(false));
  EXPECT_EQ(actor_->GetBeginVoiceCount(), 0);
  EXPECT_EQ(Voices(20).back(), "SrB_010.mp3");
  for (MOTIONDATA* m : motions_) m->End(false);
}

TEST_F(CommandRules, CameraRequestsAreAppliedOnceUnlessTheRecordForbids) {
  BTLCAMERASYSTEM& camera = battle_->GetCameraSystem();
  camera.SetBindingTarget(BTLCAMERA_TARGET_X, 0.0f, false);
  CAMERAREQUEST request(true);
  request.fitPoint.position = D3DXVECTOR3(7, 0, 3);
  Cast(101, 102);
  visual_->visualFlags = VISUAL_FLAG_NO_CAMERA;
  STDATTACKMOTION* quiet = Motion();
  quiet->SetCameraRequestA(request);
  quiet->SetCameraRequestB(request);
  ASSERT_TRUE(quiet->Begin(false));
  EXPECT_FALSE(quiet->GetCameraRequestA().pending);
  EXPECT_FALSE(quiet->GetCameraRequestB().pending);
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_X, true), 0.0f);
  quiet->End(false);
  visual_->visualFlags = 0;
  STDATTACKMOTION* framed = Motion();
  framed->SetCameraRequestA(request);
  ASSERT_TRUE(framed->Begin(false));
  EXPECT_FALSE(framed->GetCameraRequestA().pending);
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_X, true), 7.0f);
  // A second begin applies nothing again.
  framed->End(false);
  camera.SetBindingTarget(BTLCAMERA_TARGET_X, 0.0f, false);
  ASSERT_TRUE(framed->Begin(false));
  EXPECT_EQ(camera.GetBindingValue(BTLCAMERA_TARGET_X, true), 0.0f);
  framed->End(false);
}

TEST_F(CommandRules, AnActorIgnoresHitReactionsOnItself) {
  Cast(101, 102);
  STDATTACKMOTION* m = Motion();
  EXPECT_STREQ(m->GetClassName(), "STDATTACKMOTION");
  DAMAGEMOTION* own = new DAMAGEMOTION(battle_, actor_, DAMAGEMOTION_DAMAGE, 0.5);
  DAMAGEMOTION* other = new DAMAGEMOTION(battle_, target_, DAMAGEMOTION_DAMAGE, 0.5);
  EXPECT_EQ(m->CompareWith(own), MOTION_COMPARE_DROP);
  EXPECT_EQ(m->CompareWith(other), MOTION_COMPARE_WAIT);
  EXPECT_EQ(m->CompareWith(m), MOTION_COMPARE_WAIT);
  EXPECT_EQ(m->CompareWith(nullptr), MOTION_COMPARE_WAIT);
  own->Release();
  other->Release();
  // On the scheduler: the actor's own reaction is dropped while its command runs.
  std::vector<Anim> set = FullSet();
  set.push_back({"ACTION010_1A", "S100P0 1 2 3 4 5 6 7 8 9"});
  WriteCharacter(13, set);
  TestStatus* s = MakeStatus(103, 0);
  BATTLEUNIT* u = Place(13, s, D3DXVECTOR3(0, 0, 3));
  TestCommand* c = Command(s, Visual(10));
  ASSERT_TRUE(u->GetMotionQueue().Post(new STDATTACKMOTION(battle_, c)));
  Step(2);
  ASSERT_STREQ(CurrentClass(u), "STDATTACKMOTION");
  ASSERT_TRUE(u->StartDamage(0.5));
  Step(1);
  EXPECT_STREQ(CurrentClass(u), "STDATTACKMOTION");
  EXPECT_EQ(u->GetMotionQueue().GetInterruptCount(), 0u);
}

}  // namespace
