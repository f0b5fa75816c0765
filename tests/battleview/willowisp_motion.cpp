// The wisp's self-destruction: at an event, a first result that hits with the sacrifice flag
// sends the wisp into FAINTEX; without the flag, or when the first result misses, it stands.
#include "battleview/motions/willowisp_motion.h"

#include <gtest/gtest.h>

#include "special_motion_env.h"

using namespace battletest;

namespace {

using WillowispTest = SpecialEnv;

TEST_F(WillowispTest, TheSacrificeFaintsTheWisp) {
  struct Case {
    int32_t hit;
    uint16_t flags;
    int32_t stance;
  } cases[] = {{HIT_YES, RESULT_FLAG_SACRIFICE, MOTION_FAINTEX},
               {HIT_YES, RESULT_FLAG_DAMAGED, MOTION_STAND},
               {HIT_MISSED, RESULT_FLAG_SACRIFICE, MOTION_STAND}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    actor_->RequestStance(MOTIONREQUEST{MOTION_STAND, 0});
    TestCommand* c = Command(actorStatus_, Record(54));
    c->AddResult(actorStatus_, RESULT_ROLE_USER, k.hit, k.flags);
    c->AddResult(Target(6, 0), RESULT_ROLE_TARGET, HIT_YES, RESULT_FLAG_DAMAGED);
    Post<WILLOWISPSDMOTION>(c);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(actor_->GetStancePair().id, k.stance);
  }
}

}  // namespace
