// The special motions' test world: the command motions' world (command_test_env.h) with an
// actor (speaker 20) at the origin facing +x whose action animations carry keyframe markers on
// the channels the special motions listen to, targets on a plain character, the weapon sprite
// "weapon03" standing and flying back, the battle sounds "sx000" to "sx002" and the songs
// "sb093" to "sb097" as sound files of known lengths, and helpers that post a motion of a
// class on the actor and run the fixed-step scheduler until the actor stands idle.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/hit_effect_record.h"
#include "command_test_env.h"
#include "rules/command_result.h"
#include "support/audio_fixtures.h"

namespace battletest {

// Hit effects without a random offset, so that their positions name their places.
constexpr int32_t kPlainHitEffect = 5;

class SpecialEnv : public CommandEnv {
 protected:
  void SetUp() override {
    CommandEnv::SetUp();
    std::vector<Anim> actor = FullSet();
    // 0.3 s a pass: a marker on channel 0 at 0.1 s; on channel 2; on 0 then 2; none; on 0
    // again, and none again (steps of an event and then a silent one).
    actor.push_back({"ACTION010_1A", "S100P0 A1 2"});
    actor.push_back({"ACTION011_1A", "S100P0 C1 2"});
    actor.push_back({"ACTION012_1A", "S100P0 A1 C2 3"});
    actor.push_back({"ACTION013_1A", kPass});
    actor.push_back({"ACTION014_1A", "S100P0 A1 2"});
    actor.push_back({"ACTION015_1A", kPass});
    WriteCharacter(11, actor);
    WriteCharacter(12, FullSet());
    WriteSprite("weapon03.qja", {{"STAND_1A", kPass}, {"STAND_3A", kPass}, {"RETURN_1A", kPass}, {"RETURN_3A", kPass}},
                true);
    for (const char* name : {"sx000", "sx001", "sx002"}) WriteSound(name, 0.1);
    for (const char* name : {"sb093", "sb094", "sb095", "sb096", "sb097"}) WriteSound(name, 2.0);
    actorStatus_ = MakeStatus(20, 0);
    actor_ = Place(11, actorStatus_, D3DXVECTOR3(0, 0, 0), 0.0f);
  }
  void TearDown() override {
    for (MOTIONDATA* m : kept_) m->Release();
    kept_.clear();
    CommandEnv::TearDown();
  }

  // "sound\<name>.wav" of the length (mono, 22050 Hz).
  void WriteSound(const std::string& name, double seconds) {
    const size_t frames = (size_t)(seconds * 22050.0);
    folder_->Write("sound/" + name + ".wav", fixtures::MakeWav(fixtures::MakePattern16(frames, 1, 7), 1, 22050, 16));
  }
  // A target on the plain character at (x, 0, z).
  TestStatus* Target(float x, float z) {
    TestStatus* s = MakeStatus(102, 0);
    Place(12, s, D3DXVECTOR3(x, 0, z));
    return s;
  }
  BATTLEUNIT* UnitOf(UNIT_STATUS* s) { return s->GetBattleUnit(); }
  // A record of the visual kind playing "ACTION<base>" once, with the plain hit effect.
  BtVisual* Record(int32_t kind, int32_t base = 10) {
    BtVisual* v = Visual(base);
    v->type = kind;
    v->hitEffect = kPlainHitEffect;
    v->otherHitEffect = kPlainHitEffect;
    return v;
  }
  // Posts a motion of the class on the actor, keeping a reference.
  template <class M>
  M* Post(BTLCMD* command) {
    M* m = new M(battle_, command);
    m->AddRef();
    kept_.push_back(m);
    EXPECT_TRUE(actor_->GetMotionQueue().Post(m));
    return m;
  }
  // Keeps a motion that is not posted (taking over its creator's reference).
  template <class M>
  M* Keep(M* m) {
    kept_.push_back(m);
    return m;
  }
  bool Idle() { return actor_->GetMotionQueue().GetCurrent() == nullptr; }
  // Steps until the actor has no current motion; the steps taken, or -1.
  int RunOut(int limit = 600) {
    return StepUntil([&] { return Idle(); }, limit);
  }
  // The names the battle's sound cache has played, oldest first, with the extension.
  bool Played(const char* name) const {
    for (const std::string& n : HitSounds())
      if (n == std::string(name) + ".wav") return true;
    return false;
  }
  static size_t HitsOfKind(int32_t kind) {
    size_t n = 0;
    for (const HITEFFECT_CALL& c : GetHitEffectCalls()) n += c.kind == kind ? 1 : 0;
    return n;
  }

  TestStatus* actorStatus_ = nullptr;
  BATTLEUNIT* actor_ = nullptr;
  std::vector<MOTIONDATA*> kept_;
};

}  // namespace battletest
