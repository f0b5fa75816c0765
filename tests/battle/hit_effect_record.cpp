// The hit effects the battle shows: each kind reaches its effect with the arguments it takes,
// and the record keeps what was shown.
#include <gtest/gtest.h>

#include "battle/hit_effect_record.h"
#include "effects/effect_tasks.h"
#include "effects/framework/effect_task.h"
#include "effects/hit_effects.h"
#include "effects/light_flash.h"

namespace {

class HitEffectRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearHitEffectCalls(); }
  void TearDown() override {
    ResetEffectTasks();
    ClearHitEffectCalls();
  }
};

TEST_F(HitEffectRecordTest, EachKindReachesItsEffectAndIsRecorded) {
  const D3DXVECTOR3 at(1.0f, 2.0f, 3.0f);
  // Kind 4's pillars at the size asked for: the flash it answers reaches 1.6 x the size.
  auto* flash = dynamic_cast<CLightFlash*>(ShowHitEffect(4, at, 3.75f, true));
  ASSERT_TRUE(flash && flash->m_pLight);
  EXPECT_FLOAT_EQ(flash->m_pLight->m_Radius, 6.0f);
  // Kind 3 takes neither size nor flag; its tilted rings are answered.
  EXPECT_NE(dynamic_cast<CTiltedRings*>(ShowHitEffect(3, at, 9.0f, true)), nullptr);
  // Kind 10 keeps no task of its own.
  EXPECT_EQ(ShowHitEffect(10, at, 0.0f, false), nullptr);
  // No kind 12.
  EXPECT_EQ(ShowHitEffect(12, at, 0.0f, true), nullptr);

  const std::vector<HITEFFECT_CALL>& calls = GetHitEffectCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, 4);
  EXPECT_EQ(calls[0].position, at);
  EXPECT_EQ(calls[0].size, 3.75f);
  EXPECT_TRUE(calls[0].last);
  EXPECT_EQ(calls[1].kind, 3);
  EXPECT_EQ(calls[1].size, 0.0f);
  EXPECT_FALSE(calls[1].last);
  EXPECT_EQ(calls[2].kind, 10);
}

}  // namespace
