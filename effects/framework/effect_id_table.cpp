// The rows of the effect-id table. Ids not listed yet fall back to the grey puff.
#include "effects/framework/effect_id_table.h"

#include <iterator>

#include "effects/caster_fire.h"
#include "effects/coloured_bursts.h"
#include "effects/critical_bursts.h"
#include "effects/cross_star_chains.h"
#include "effects/hit_effects.h"
#include "effects/wind_ice_chains.h"

namespace {

using P = EffectPlacement;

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
};

}  // namespace

const EffectIdRow* GetEffectIdTable(size_t* count) {
  if (count) *count = std::size(kRows);
  return kRows;
}

const EffectIdRow* FindEffectIdRow(uint32_t id) {
  for (const EffectIdRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}
