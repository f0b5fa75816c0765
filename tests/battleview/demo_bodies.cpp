// The demo game's battle bodies, made by their part of the demo build with the project's tools:
// every character's sprite set plays every label the battle motions ask for as itself (no
// fallback), fixed or chosen by the direction controller, its actions mark the four channels,
// the wolf is its 3-D body with the mane over it, and the wolf king is a model named by the
// object table whose bite counts its hit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battleview/objects/btl_obj_board.h"
#include "battleview/objects/btl_obj_d3dobj.h"
#include "device/object.h"
#include "engine/file.h"
#include "rules/bt_table.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"
#include "support/battle_body_fixture.h"
#include "support/demo_tables.h"

using namespace battletest;

namespace {

class DemoBodiesTest : public BattleBodyEnv {
 protected:
  void SetUp() override {
    BattleBodyEnv::SetUp();
    const char* tools = std::getenv("KARVO_TOOLS");
    ASSERT_NE(tools, nullptr) << "KARVO_TOOLS names the tools folder";
    const std::string command = std::string("TOOLS='") + tools + "' SRC='" + KARVO_SOURCE_DIR + "/tools/demo' OUT='" +
                                folder_->Root() + "' bash -c 'set -euo pipefail; source \"$SRC/parts/67-battle-bodies.sh\"'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(BuildDemoTables(folder_->Root()));
  }
  void TearDown() override {
    BattleBodyEnv::TearDown();
    D3D_DestroyAllObjects();
  }
};

TEST_F(DemoBodiesTest, EveryCharacterShowsEveryMotion) {
  const MOTIONREQUEST requests[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0},  {5, 0},  {6, 0},  {7, 0},
                                    {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 10}, {12, 11}};
  for (int32_t id : {1, 2, 3, 101, 102}) {
    for (bool directional : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "character " << id << (directional ? " directional" : " fixed"));
      BTLOBJBOARD* b = MakeBoard(id, directional, id <= 6);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Is3DSprite(), id == 102);
      for (const MOTIONREQUEST& r : requests) {
        ASSERT_TRUE(b->PlayMotion(&r, &g_ForeverTimer, 0.0)) << r.id;
        EXPECT_EQ(b->GetMotionState()->shownId, r.id);
      }
    }
  }
  // The wolf's mane is drawn over its body.
  BTLOBJBOARD* wolf = MakeBoard(102);
  std::string key;
  BillboardShare* mane = BBControl_Body::Instance()->GetShareForQJA("wolfmane.qjx", &key);
  ASSERT_NE(mane, nullptr);
  EXPECT_TRUE(wolf->GetBillboard()->GetCore()->IsExtraShare(mane));
  mane->Release();
}

TEST_F(DemoBodiesTest, ActionsMarkTheFourChannels) {
  for (int32_t variant : {10, 11}) {
    BTLOBJBOARD* b = MakeBoard(1);
    const MOTIONREQUEST action{12, variant};
    ASSERT_TRUE(b->PlayMotion(&action, &g_PlayOnceTimer, 0.0));
    EXPECT_GT(StepUntil([&] { return b->GetEndCount() == 1; }, 120), 0);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(b->GetEventCount(ch), 1) << variant << " channel " << ch;
  }
}

TEST_F(DemoBodiesTest, TheWolfKingIsAModel) {
  const BtObject* record = FindBtObject(103);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->modelName, "wolfking");
  BTLOBJD3DOBJ* m = new BTLOBJD3DOBJ(battle_);
  loose_.push_back(m);
  ASSERT_TRUE(m->Load(MakePath(PATH_ENEMY, record->modelName), 1.0f));
  const MOTIONREQUEST stand{1, 0}, action{12, 10};
  ASSERT_TRUE(m->PlayMotion(&stand, &g_ForeverTimer, 0.0));
  EXPECT_EQ(m->GetMotionState()->shownId, 1);
  Step(10);
  ASSERT_TRUE(m->PlayMotion(&action, &g_PlayOnceTimer, 0.0));
  EXPECT_EQ(m->GetMotionState()->shownId, 12);
  EXPECT_GT(StepUntil([&] { return m->GetEndCount() == 1; }, 90), 0);
  // The bite's sound key is not counted; the hit right after it is, on channel 1.
  EXPECT_EQ(m->GetEventCount(1), 1);
  EXPECT_EQ(m->GetEventTotal(), 1);
  EXPECT_TRUE(FileExists(MakePath(PATH_SOUND, "sb021")));
}

}  // namespace
