// Touch triggers: one start until the player has left every trigger, the first of overlapping
// triggers, triggers that ride on their character, the player's own trigger, removal by label
// and heal points.
#include "field/field_trigger.h"

#include "field_fixture.h"

using namespace fieldtest;

namespace {

// The fixture places "hero" at the origin and makes it the player. Placing it also adds one
// trigger with the player's id, so every test starts with one trigger in the list.
class FieldTriggerTest : public FieldEnv {
 protected:
  void SetUp() override {
    FieldEnv::SetUp();
    player_ = Place("hero", 0, 0);
    ASSERT_TRUE(player_);
    Field_GetModule()->player = player_;
  }
  // Writes the position directly, skipping any move logic, so the trigger test reads exactly this
  // point.
  void StandAt(float x, float z) { player_->m_Position = D3DXVECTOR3(x, 0, z); }
  FieldSprite* player_ = nullptr;
};

// The door sits at (20, 0, 0) and the well at (20, 0, 10), each with radius 3. The point (20, 8)
// is 2 from the well and 8 from the door, so it lies inside the well only. The point (20, 5) is 5
// from both, so it lies outside both.
TEST_F(FieldTriggerTest, FiresOnceUntilThePlayerLeavesEveryTrigger) {
  FIELD_TRIGGER* door = Field_AddTrigger(20, 0, 0, 3, "door");
  FIELD_TRIGGER* well = Field_AddTrigger(20, 0, 10, 3, "well");
  struct Step {
    float x, z;
    bool found;  // a character found the player in the same frame
    FIELD_TRIGGER* fires;
    FIELD_TRIGGER* last;
    const char* why;
  } steps[] = {
      {18, 0, false, door, door, "walked in"},
      {19, 0, false, nullptr, door, "still inside"},
      {20, 8, false, nullptr, door, "from one trigger into the next without leaving both"},
      {20, 5, true, nullptr, door, "out of both, but a character found the player: not reset"},
      {20, 5, false, nullptr, nullptr, "reset in a frame without a touch or a find"},
      {20, 8, true, nullptr, nullptr, "a find in the same frame keeps the trigger from starting"},
      {20, 8, false, well, well, "fires"},
  };
  // Each step is one frame. The return value is the trigger that started, or null, and lastTrigger
  // shows whether the one-start lock still holds.
  for (const Step& s : steps) {
    StandAt(s.x, s.z);
    EXPECT_EQ(Field_TouchTriggers(s.found), s.fires) << s.why;
    EXPECT_EQ(Field_GetModule()->lastTrigger, s.last) << s.why;
  }
  // A trigger that starts locks the player's input.
  EXPECT_TRUE(Field_GetModule()->inputLock);
}

TEST_F(FieldTriggerTest, OverlappingTriggersStartOnlyTheFirstInListOrder) {
  // Both triggers contain (9, 0), which is 1 from a and 2 from b. The earlier entry in the list
  // wins.
  FIELD_TRIGGER* a = Field_AddTrigger(10, 0, 0, 5, "a");
  Field_AddTrigger(11, 0, 0, 5, "b");
  StandAt(9, 0);
  EXPECT_EQ(Field_TouchTriggers(false), a);
}

TEST_F(FieldTriggerTest, ACharactersTriggerMovesWithItAndTurnsBothToEachOther) {
  FieldSprite* npc = Place("npc", 40, 40);  // its trigger was made at (40, 0, 40)
  ASSERT_TRUE(npc);
  npc->m_FindRadius = 5;
  // The move adds (-40, 0, -37) to (40, 0, 40), giving (0, 0, 3). The character's trigger follows
  // it there.
  Field_MoveSprite("npc", D3DXVECTOR3(-40, 0, -37), 0);  // now at (0, 0, 3)
  StandAt(40, 40);
  EXPECT_EQ(Field_TouchTriggers(false), nullptr) << "the trigger is where its character is";
  StandAt(0, 0);
  FIELD_TRIGGER* t = Field_TouchTriggers(false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->owner, npc);
  // With the character 3 units along +Z, the player turns to face it and the character turns back.
  EXPECT_NEAR(player_->m_Yaw, 3.14159265f, 1e-6) << "the player faces +Z";
  EXPECT_NEAR(npc->m_Yaw, 0.0f, 1e-6) << "the character faces -Z";
  EXPECT_STREQ(player_->GetAnimeLabel(), "stand0a");
  EXPECT_EQ(std::string(npc->GetAnimeLabel()).substr(0, 4), "find") << "it has a find radius";
}

TEST_F(FieldTriggerTest, ThePlayersOwnTriggerNeverFires) {
  ASSERT_EQ(Field_GetModule()->triggers.size(), 1u);  // made with the player's id
  EXPECT_EQ(Field_TouchTriggers(false), nullptr);
  // With no player set, no trigger is tested at all.
  Field_GetModule()->player = nullptr;
  EXPECT_EQ(Field_TouchTriggers(false), nullptr) << "no player: no test";
}

TEST_F(FieldTriggerTest, RemovalByLabelAndHealPoints) {
  Field_AddTrigger(0, 0, 0, 1, "Gate");
  Field_AddTrigger(5, 0, 0, 1, "other");
  Field_AddTrigger(9, 0, 0, 1, "gate");
  // Matching ignores case, and each trigger whose label matches is removed. That leaves the
  // player's own trigger at index 0 and "other" at index 1.
  Field_RemoveTrigger("GATE");
  ASSERT_EQ(Field_GetModule()->triggers.size(), 2u);
  EXPECT_EQ(Field_GetModule()->triggers[1]->label, "other");
  // A heal point is a trigger labelled "heal" with radius 2, no owner, at the given point.
  Field_AddHealPoint(1, 2, 3);
  FIELD_TRIGGER* heal = Field_GetModule()->triggers.back();
  EXPECT_EQ(heal->label, "heal");
  EXPECT_EQ(heal->radius, 2.0f);
  EXPECT_EQ(heal->position, D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(heal->owner, nullptr);
}

}  // namespace
