// The lightning leap: from where the unit stands to its action point at the chosen target in
// an arc of the record's height at the record's speed (per 300), the lightning (effect 57)
// where it lands, and the landing ending the step it leapt in; the variant whose later
// channels spare the further targets.
#include "battleview/motions/inazuma_motion.h"

#include <gtest/gtest.h>

#include "special_motion_env.h"

using namespace battletest;

namespace {

using InazumaTest = SpecialEnv;

TEST_F(InazumaTest, TheLeapEndsItsStepWithLightning) {
  TestStatus* t = Target(10, 0);
  // A long silent step: the landing ends it.
  BtVisual* v = Record(57, 13);
  v->steps[0].flags = VISUAL_STEP_TIMED | VISUAL_STEP_LOOPS;
  v->steps[0].value = 3;
  v->actionPointDistance = 2.0f;
  v->motionParameter = 300;
  v->hitTime = 3.0f;
  TestCommand* c = Command(actorStatus_, v);
  c->SetChosenTarget(t);
  c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
  INAZUMAMOTION* m = Post<INAZUMAMOTION>(c);
  Step();
  // 8 units at 50 a second.
  EXPECT_NEAR(m->GetTarget().x, 8.0f, 1e-4f);
  EXPECT_NEAR(m->GetDuration(), 0.16, 1e-5);
  float top = 0.0f;
  const int landed = StepUntil(
      [&] {
        top = std::max(top, actor_->GetPosition().y);
        return !m->IsFlying();
      },
      60);
  EXPECT_NEAR(landed, 10, 1);
  EXPECT_NEAR(top, 3.0f, 0.05f);
  EXPECT_TRUE(m->IsEffectRequested());
  EXPECT_EQ(m->GetLightning().request.id, 57u);
  EXPECT_NE(m->GetLightning().effect, nullptr);
  EXPECT_NEAR(m->GetLightning().targetPoint.x, 8.0f, 1e-3f);
  // The step ends with the landing, well before its 0.9 s: in the same step the unit is done
  // with the leap and sets off home.
  EXPECT_TRUE(m->IsFinished());
  EXPECT_STRNE(CurrentClass(actor_), "INAZUMAMOTION");
  EXPECT_LT(actor_->GetPosition().x, 8.0f);
}

TEST_F(InazumaTest, TheVariantSparesFurtherTargetsOnLaterChannels) {
  TestStatus* t = Target(10, 0);
  TestCommand* c = Command(actorStatus_, Record(58));
  COMMAND_RESULT* target = c->AddResult(t, RESULT_ROLE_TARGET, HIT_YES, 0);
  COMMAND_RESULT* further = c->AddResult(t, RESULT_ROLE_FURTHER, HIT_YES, 0);
  SANGEMOTION* m = Keep(new SANGEMOTION(battle_, c));
  for (int32_t channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_TRUE(m->AcceptTarget(channel, target));
    EXPECT_EQ(m->AcceptTarget(channel, further), channel == 0);
  }
}

}  // namespace
