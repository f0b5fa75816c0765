// The demo game's hit sounds, weapon and option sprites and battle voices, made by their part
// of the demo build with the project's tools: every weapon swings once as itself (no fallback)
// and goes, the faint ring's star plays for each direction, and the hit sounds and the party's
// voices load and play on the battle's caches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battleview/hud/sprite_anime_system.h"
#include "battleview/hud/voice_manager.h"
#include "battleview/objects/btl_obj_board.h"
#include "engine/file.h"
#include "sprite/direction_controller.h"
#include "support/battle_hit_fixture.h"

using namespace battletest;

namespace {

class DemoHitsTest : public BattleHitEnv {
 protected:
  void SetUp() override {
    BattleHitEnv::SetUp();
    const char* tools = std::getenv("KARVO_TOOLS");
    ASSERT_NE(tools, nullptr) << "KARVO_TOOLS names the tools folder";
    const std::string command = std::string("TOOLS='") + tools + "' SRC='" + KARVO_SOURCE_DIR + "/tools/demo' OUT='" +
                                folder_->Root() + "' bash -c 'set -euo pipefail; source \"$SRC/parts/68-battle-hits.sh\"'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(DemoHitsTest, EveryWeaponSwingsOnceAsItself) {
  MOTIONTIMER once;
  MakeRepeatTimer(&once, 1);
  const size_t idle = battle_->UpdateManager().Size();
  for (const char* name : {"weapon01", "weapon02", "weapon03"}) {
    SPRITEANIMESYSTEM* s = SpawnSpriteAnime(battle_, name, D3DXVECTOR3(0, 1, 0), MOTION_STAND, once, 0.0);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->GetBoard()->GetMotionState()->shownId, MOTION_STAND) << name;
    EXPECT_EQ(Shown(s->GetBoard()), "STAND_1A") << name;
  }
  // Three frames of 0.08 s: gone within a quarter of a second or so.
  EXPECT_GT(StepUntil([&] { return battle_->UpdateManager().Size() == idle; }, 30), 0);
}

TEST_F(DemoHitsTest, TheFaintRingsStarPlaysInEveryDirection) {
  for (bool directional : {false, true}) {
    BTLOBJBOARD* b = new BTLOBJBOARD(battle_);
    loose_.push_back(b);
    b->SetDirectional(directional);
    ASSERT_TRUE(b->Load("option.qja", 3.0f));
    if (directional) {
      ASSERT_TRUE(b->SetController(new DirectionController(), nullptr));
    }
    const MOTIONREQUEST plain{MOTION_STAND_PLAIN, 0};
    ASSERT_TRUE(b->PlayMotion(&plain, &g_ForeverTimer, 0.0));
    EXPECT_EQ(b->GetMotionState()->shownId, MOTION_STAND_PLAIN) << directional;
  }
}

TEST_F(DemoHitsTest, HitSoundsAndVoicesPlay) {
  BillboardSoundCache& sounds = battle_->GetSounds();
  for (const char* name : {"sb001.wav", "sb002.wav", "sb003.wav"}) {
    BBSoundEntry* e = nullptr;
    ASSERT_TRUE(sounds.Play(MakePath(PATH_SOUND, name), &e)) << name;
    EXPECT_GT(e->GetLength(), 0.05) << name;
    EXPECT_LT(e->GetLength(), 0.5) << name;
  }
  VOICEMANAGER& voices = battle_->GetVoiceManager();
  for (int32_t speaker : {1, 2, 3}) {
    TestStatus* unit = MakeStatus(speaker, 0);
    for (int32_t kind : {1, 7, 8, 10, 31}) EXPECT_TRUE(voices.Play(kind, unit, nullptr)) << speaker << " " << kind;
    EXPECT_FALSE(voices.Play(2, unit, nullptr));  // the demo has no such voice
    for (BBSoundEntry* e : voices.GetSlot(speaker).sounds.GetEntries()) {
      ASSERT_NE(e, nullptr);
      EXPECT_GT(e->GetLength(), 0.2) << e->GetName();
    }
  }
}

}  // namespace
