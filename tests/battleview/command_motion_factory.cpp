// The table from visual kinds to motion classes, row by row: every kind from -5 to 120 builds
// the class written here by hand (its class name and the plain motion it extends), and every
// other kind builds nothing; the three missile kinds shoot their own projectiles.
#include "battleview/motions/command_motion_factory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "battleview/motions/asuka_special_motion.h"
#include "battleview/motions/attack_motion.h"
#include "battleview/motions/effect_motion.h"
#include "battleview/motions/inazuma_motion.h"
#include "battleview/motions/mimic_eat_motion.h"
#include "battleview/motions/missile_motion.h"
#include "command_test_env.h"

using namespace battletest;

namespace {

// The plain motion a class extends.
enum class Base { kVisual, kAttack, kEffect, kEffectOnly, kStdEffect, kMissile20, kMissile21, kMissile22, kRising, kAsuka, kInazuma, kMimic };

// Checks the command-motion factory against a table written by hand. For each visual kind from -5
// to 120 it builds a motion, then requires either the listed class name and base classes or a null
// result. It also requires the factory's count of kinds to equal the table's size. Row pairs a
// class name with the Base that the built motion must extend, and Extends turns that Base into
// dynamic_cast checks. A second test builds kinds 20, 21, 22 and 50 directly and checks each
// projectile's classes and target.
struct Row {
  const char* name;
  Base base;
};

// Only the keys here may build a motion; any kind from -5 to 120 that is absent must give null.
// The map's size is also compared with the count GetCommandMotionKinds reports.
const std::map<int32_t, Row> kExpected = {
    {10, {"STDATTACKMOTION", Base::kVisual}},
    {11, {"ESCAPEMOTION", Base::kVisual}},
    {20, {"MISSILEMOTION", Base::kMissile20}},
    {21, {"MISSILEMOTION", Base::kMissile21}},
    {22, {"MISSILEMOTION", Base::kMissile22}},
    {30, {"STDEFFECTMOTION", Base::kEffect}},
    {40, {"ZEDEVEATTACKMOTION", Base::kAttack}},
    {41, {"ZEDEVEEFFECTMOTION", Base::kStdEffect}},
    {50, {"RAFURESIASINGLEATTACKMOTION", Base::kRising}},
    {51, {"RAFURESIAMAGICMOTION", Base::kEffectOnly}},
    {52, {"TURTLEORBITMOTION", Base::kAttack}},
    {53, {"MIMICEATMOTION", Base::kAttack}},
    {54, {"WILLOWISPSDMOTION", Base::kAttack}},
    {55, {"SAMIDAREMOTION", Base::kAsuka}},
    {56, {"RAIJINMOTION", Base::kAsuka}},
    {57, {"INAZUMAMOTION", Base::kAttack}},
    {58, {"SANGEMOTION", Base::kInazuma}},
    {59, {"NIWASIZUMEMOTION", Base::kAttack}},
    {60, {"SYURAMOTION", Base::kAttack}},
    {61, {"SHADOWREBIRTHMOTION", Base::kAttack}},
    {62, {"EATGROUNDMOTION", Base::kMissile22}},
    {63, {"EATPOPUPMOTION", Base::kMissile22}},
    {64, {"MIMICEAT2MOTION", Base::kMimic}},
    {65, {"RAFURESIAFULLATTACKMOTION", Base::kMissile22}},
};

// Most Bases need one class, but kEffectOnly needs BASEEFFECTMOTION without STDEFFECTMOTION, and
// kRising and kAsuka need two classes at once. So kind 51 passes only if it is an effect motion
// but not the standard one.
bool Extends(COMMANDMOTION* m, Base base) {
  switch (base) {
    case Base::kVisual:
      return dynamic_cast<VISUALLYMOTION*>(m) != nullptr;
    case Base::kAttack:
      return dynamic_cast<STDATTACKMOTION*>(m) != nullptr;
    case Base::kEffect:
      return dynamic_cast<BASEEFFECTMOTION*>(m) != nullptr;
    case Base::kEffectOnly:
      return dynamic_cast<BASEEFFECTMOTION*>(m) != nullptr && dynamic_cast<STDEFFECTMOTION*>(m) == nullptr;
    case Base::kStdEffect:
      return dynamic_cast<STDEFFECTMOTION*>(m) != nullptr;
    case Base::kMissile20:
      return dynamic_cast<FLYINGMISSILEMOTION*>(m) != nullptr;
    case Base::kMissile21:
      return dynamic_cast<RETURNINGMISSILEMOTION*>(m) != nullptr;
    case Base::kMissile22:
      return dynamic_cast<STANDINGMISSILEMOTION*>(m) != nullptr;
    case Base::kRising:
      return dynamic_cast<RISINGMISSILEMOTION*>(m) != nullptr && dynamic_cast<ABORTABLEMISSILEMOTIONEX*>(m) != nullptr;
    case Base::kAsuka:
      return dynamic_cast<ASUKASPECIALMOTION*>(m) != nullptr && dynamic_cast<FLYINGMISSILEMOTION*>(m) != nullptr;
    case Base::kInazuma:
      return dynamic_cast<INAZUMAMOTION*>(m) != nullptr;
    case Base::kMimic:
      return dynamic_cast<MIMICEATMOTION*>(m) != nullptr;
  }
  // Reached only for a Base value outside the listed enumerators.
  return false;
}

using FactoryTest = CommandEnv;

TEST_F(FactoryTest, EveryKindBuildsItsClassAndNoOtherKindBuildsOne) {
  TestStatus* user = MakeStatus(20, 0);
  // The range covers negative kinds and gaps between rows. Kind 12, for example, has no row, so it
  // must build nothing and FindCommandMotionKind(12) must be null.
  for (int32_t kind = -5; kind <= 120; ++kind) {
    SCOPED_TRACE(kind);
    BtVisual* v = Visual(10);
    v->type = kind;
    COMMANDMOTION* m = CreateCommandMotion(battle_, Command(user, v));
    const auto row = kExpected.find(kind);
    if (row == kExpected.end()) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(FindCommandMotionKind(kind), nullptr);
      // A motion built for a kind without a row still has to be released after the failed
      // expectation.
      if (m) m->Release();
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetClassName(), row->second.name);
    EXPECT_TRUE(Extends(m, row->second.base));
    EXPECT_EQ(m->GetCommand()->GetVisual(), v);
    m->Release();
  }
  size_t count = 0;
  GetCommandMotionKinds(&count);
  EXPECT_EQ(count, kExpected.size());
  // A command without a record builds nothing.
  EXPECT_EQ(CreateCommandMotion(battle_, Command(user, nullptr)), nullptr);
}

TEST_F(FactoryTest, TheMissileKindsShootTheirOwnProjectiles) {
  TestStatus* user = MakeStatus(20, 0);
  TestCommand* c = Command(user, Visual(10));
  // The result targets the user itself; each projectile's GetTarget must return this same result.
  COMMAND_RESULT* r = c->AddResult(user, RESULT_ROLE_TARGET, HIT_YES, 0);
  struct Case {
    int32_t kind;
    bool flying, returning, standing, rising;
  } cases[] = {{20, true, false, false, false},
               {21, true, true, false, false},
               {22, false, false, true, false},
               {50, false, false, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    // The kind is passed to CreateCommandMotion as its third argument instead of being set on the
    // visual. Kind 50 must also yield an STDMISSILEMOTION.
    STDMISSILEMOTION* m = dynamic_cast<STDMISSILEMOTION*>(CreateCommandMotion(battle_, c, k.kind));
    ASSERT_NE(m, nullptr);
    MISSILEOBJ* p = m->CreateProjectile(r);
    // Kind 21 expects both flying and returning, so its projectile must satisfy both casts. Kind
    // 22 expects only standing.
    EXPECT_EQ(dynamic_cast<FLYINGMISSILE*>(p) != nullptr, k.flying);
    EXPECT_EQ(dynamic_cast<RETURNINGMISSILE*>(p) != nullptr, k.returning);
    EXPECT_EQ(dynamic_cast<STANDINGMISSILE*>(p) != nullptr, k.standing);
    EXPECT_EQ(dynamic_cast<RISINGMISSILE*>(p) != nullptr, k.rising);
    EXPECT_EQ(p->GetTarget(), r);
    // The projectile is freed with delete, but the motion is freed through Release.
    delete p;
    m->Release();
  }
}

}  // namespace
