// The rows of the effect-id table: one for every id from 1 to 79.
#include "effects/framework/effect_id_table.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "effects/caster_fire.h"
#include "effects/charge_burst.h"
#include "effects/coloured_bursts.h"
#include "effects/critical_bursts.h"
#include "effects/cross_star_chains.h"
#include "effects/hit_effects.h"
#include "effects/ice_stone_effects.h"
#include "effects/lightning_effects.h"
#include "effects/magic_effects.h"
#include "effects/mononohu_effects.h"
#include "effects/smoke_swirl_glints.h"
#include "effects/stone_storm_wind.h"
#include "effects/summon_burst_51.h"
#include "effects/summon_burst_53.h"
#include "effects/summon_effects.h"
#include "effects/wave_bubble_effects.h"
#include "effects/wind_ice_chains.h"

namespace {

using P = EffectPlacement;

// Each row pairs an id with a placement kind and a lambda that builds the effect from an
// EffectCall. Rows whose lambda lacks '-> CEffectTask*' return their factory's own result type.
// From the arguments they pass: kPerTargetFromCaster rows use c.source as well as c.position;
// kFirstTarget rows pass c.flag where most others pass c.last; kPerTargetThenCaster rows pass
// c.argument as uint32_t; rows 65, 76, 78 and 79 use c.level, 65 through HitEffect4Scale. Most
// kCentroid rows pass no last flag, but 48 does.
const EffectIdRow kRows[] = {
    // Glow bursts.
    {1, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateGlowBurst1(c.position, c.last); }},
    {4, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateGlowBurst4(c.position, c.last); }},
    {7, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateGlowBurst7(c.position, c.last); }},
    {10, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateGlowBurst10(c.position, c.last); }},
    {13, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateGlowBurst13(c.position, c.last); }},
    // Tweened wind and ice chains (warm), the chant.
    {16, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateWindColumn(c.position, 0, c.last); }},
    {17, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateIceBurst(c.position, 0, c.last); }},
    {18, P::kPerTargetThenCaster,
     [](const EffectCall& c) -> CEffectTask* { return CreateChantEffect(c.position, 0, (uint32_t)c.argument, c.last); }},
    // Tweened wind and ice chains (cold), the chant.
    {22, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateWindColumn(c.position, 1, c.last); }},
    {23, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateIceBurst(c.position, 1, c.last); }},
    {24, P::kPerTargetThenCaster,
     [](const EffectCall& c) -> CEffectTask* { return CreateChantEffect(c.position, 1, (uint32_t)c.argument, c.last); }},
    // Rising and falling columns.
    {28, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateRisingColumn28(c.position, c.last); }},
    // Tweened star crosses.
    {29, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateStarCross(c.position, 0, c.last); }},
    {30, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateStarCross(c.position, 1, c.last); }},
    // Rising and falling columns.
    {31, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateRisingColumn31(c.position, c.last); }},
    {32, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateFallingColumn32(c.position, c.last); }},
    {34, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateRisingColumn34(c.position, c.last); }},
    {35, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateFallingColumn35(c.position, c.last); }},
    {37, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateRisingColumn37(c.position, c.last); }},
    {38, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateFallingColumn38(c.position, c.last); }},
    {40, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateRisingColumn40(c.position, c.last); }},
    {41, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateFallingColumn41(c.position, c.last); }},
    {43, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateRisingColumn43(c.position, c.last); }},
    {44, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateFallingColumn44(c.position, c.last); }},
    // Tweened caster-to-target fire.
    {55, P::kPerTargetFromCaster,
     [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect55(c.source, c.position, c.last); }},
    // Hit effects. Kinds 1, 2, 3, 9 and 10 take no last flag; kind 11 is made once.
    {60, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect1(c.position); }},
    {61, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect3(c.position); }},
    {62, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect2(c.position); }},
    {63, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect8(c.position, c.last); }},
    {64, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect7(c.position, c.last); }},
    {65, P::kPerTarget,
     [](const EffectCall& c) { return CreateHitEffect4(c.position, HitEffect4Scale(c.level), c.last); }},
    {66, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect5(c.position, c.last); }},
    {67, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect6(c.position, c.last); }},
    {69, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect10(c.position); }},
    {70, P::kPerTarget, [](const EffectCall& c) { return CreateHitEffect9(c.position); }},
    {71, P::kCentroid, [](const EffectCall& c) { return CreateHitEffect11(c.position); }},
    // Tweened critical-hit bursts.
    {74, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect74(c.position, c.last); }},
    {75, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect75(c.position); }},
    // Tweened summon bursts (the table always passes the flag 1), stone storm and falling wind,
    // smoke swirls, waves and bubbles.
    {51, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect51(c.position, 1); }},
    {53, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect53(c.position, 1); }},
    {54, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect54(c.position); }},
    {59, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect59(c.position, c.last); }},
    {72, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect72(c.position, c.last); }},
    {73, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect73(c.position); }},
    {78, P::kPerTarget,
     [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect78(c.position, c.last, (uint32_t)c.level); }},
    {79, P::kCentroid,
     [](const EffectCall& c) -> CEffectTask* { return CreateTweenEffect79(c.position, (uint32_t)c.level); }},
    // Magic and techniques: blast, wind, crosses, circles, balls, explosions, storm, smoke; the
    // charge burst.
    {2, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateBlastEffect(c.position, c.last); }},
    {3, P::kFirstTarget, [](const EffectCall& c) -> CEffectTask* { return CreateChargeBurst(c.position, c.flag); }},
    {14, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateWindBurst(c.position, c.last); }},
    {15, P::kFirstTarget, [](const EffectCall& c) -> CEffectTask* { return CreateTornado(c.position, c.flag); }},
    {19, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateCrossBurst19(c.position, c.last); }},
    {20, P::kPerTarget, [](const EffectCall& c) { return CreateCrossBurst20(c.position, c.last); }},
    {21, P::kPerTarget, [](const EffectCall& c) { return CreateCrossBurst21(c.position, c.last); }},
    {25, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateMagicCircle25(c.position, c.last); }},
    {26, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateMagicCircle26(c.position, c.last); }},
    {27, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateSparkleRain(c.position, c.last); }},
    {33, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateBallSwarm(c.position, c.last); }},
    {36, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateExplosion36(c.position); }},
    {39, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateExplosion39(c.position); }},
    {42, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateBallBurst42(c.position, c.last); }},
    {45, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateBubbleStorm(c.position, c.last); }},
    {48, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateStormCloud(c.position, c.last); }},
    {58, P::kPerTarget, [](const EffectCall& c) { return CreateCrossColumn58(c.position, c.last); }},
    {68, P::kPerTargetFromCaster,
     [](const EffectCall& c) -> CEffectTask* { return CreateSmokeThrow(c.source, c.position, c.last); }},
    // Lightning and storms, ice and stone spells, four summons, armour pieces.
    {5, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateStoneDrop(c.position, c.last); }},
    {6, P::kFirstTarget, [](const EffectCall& c) -> CEffectTask* { return CreateStoneSpikes(c.position, c.flag); }},
    {8, P::kPerTargetFromCaster,
     [](const EffectCall& c) -> CEffectTask* { return CreateCasterLightning(c.source, c.position, c.last); }},
    {9, P::kFirstTarget, [](const EffectCall& c) -> CEffectTask* { return CreateThunderStrike(c.position, c.flag); }},
    {11, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateIceCrystal(c.position, c.last); }},
    {12, P::kFirstTarget, [](const EffectCall& c) -> CEffectTask* { return CreateIceField(c.position, c.flag); }},
    {46, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateIvySummon(c.position); }},
    {47, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateWaveSummon(c.position); }},
    {49, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateIceRingSummon(c.position); }},
    {50, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateThunderStorm(c.position); }},
    {52, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateStoneRiseSummon(c.position); }},
    {56, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateThunderBurst(c.position, c.last); }},
    {57, P::kPerTarget, [](const EffectCall& c) -> CEffectTask* { return CreateStoneWindBurst(c.position, c.last); }},
    {76, P::kPerTarget, [](const EffectCall& c) { return CreateMononohuEffect(c.position, c.level, c.last); }},
    {77, P::kCentroid, [](const EffectCall& c) -> CEffectTask* { return CreateMononohuStorm(c.position); }},
};

// The rows in ascending order of their ids (the list above keeps each family's rows together).
const std::vector<EffectIdRow>& SortedRows() {
  // Built once on the first call from either lookup and kept for the program's life.
  static const std::vector<EffectIdRow> rows = [] {
    std::vector<EffectIdRow> sorted(std::begin(kRows), std::end(kRows));
    // Stable, so rows with equal ids would keep their list order and FindEffectIdRow would return
    // the earlier one.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EffectIdRow& a, const EffectIdRow& b) { return a.id < b.id; });
    return sorted;
  }();
  // The vector is never changed after the sort, so pointers into it stay valid.
  return rows;
}

}  // namespace

// Hands out the sorted rows as one array, in ascending id order.
const EffectIdRow* GetEffectIdTable(size_t* count) {
  const std::vector<EffectIdRow>& rows = SortedRows();
  // count may be null when the caller wants only the array.
  if (count) *count = rows.size();
  return rows.data();
}

// Finds the row for an id by walking the sorted rows from the start.
const EffectIdRow* FindEffectIdRow(uint32_t id) {
  // Stops at the first match.
  for (const EffectIdRow& row : SortedRows())
    if (row.id == id) return &row;
  // Null for any id not listed, such as 0 or 80; callers must check before using the row.
  return nullptr;
}
