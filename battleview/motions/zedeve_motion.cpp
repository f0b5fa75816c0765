/*
 * Starts a song on one keyframe channel of two motions. When the motion ends before the song's
 * measured length has passed, it holds the unit in an idle stance for the rest. SONGSTATE keeps
 * the song's start clock and length; its OnEvent sets them once and its OnEnd reads them. Both
 * motion classes route channel events and their end the same way, running the song's end before
 * the base end.
 */
#include "battleview/motions/zedeve_motion.h"

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "platform/win32/timer.h"
#include "rules/unit_status.h"
#include "sprite/billboard_sound_cache.h"

namespace {

constexpr const char* kSongs[] = {"sb093", "sb094", "sb095", "sb096", "sb097"};
constexpr int32_t kSongCount = 5;
constexpr int32_t kSongDigits = 10;

}  // namespace

uint32_t GetSongClock() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // The two FILETIME halves are joined into one 64-bit count of 100-nanosecond ticks.
  const uint64_t ticks = (uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime;
  // 100-nanosecond ticks to milliseconds, kept to 32 bits as a millisecond timer is.
  return static_cast<uint32_t>(ticks / 10000u);
}

const char* GetSongName(int32_t equipNumber) {
  // For example, equipment number 1203 gives 3, which is "sb096". A negative number leaves a
  // negative remainder, so -7 gives -7 and returns null.
  const int32_t index = equipNumber % kSongDigits;
  return index >= 0 && index < kSongCount ? kSongs[index] : nullptr;
}

bool SONGSTATE::OnEvent(UNIT_STATUS* user) {
  // A nonzero length means this motion already started its song, so it plays only one.
  if (length != 0.0 || !g_Main.ExtraSePlay || !user) return false;
  const char* name = GetSongName(user->GetEquipNumber());
  if (!name) return false;
  BBSoundEntry* entry = nullptr;
  if (!battle->GetSounds().Play(MakePath(PATH_SOUND, name), &entry) || !entry) return false;
  // For example, a 10 s sound counts as 9 s.
  length = entry->GetLength() * kSongLengthShare;
  start = GetSongClock();
  return true;
}

void SONGSTATE::OnEnd(BATTLEUNIT* unit) {
  if (length == 0.0 || !unit) return;
  // Unsigned difference: the clock's wrap-around is taken into account.
  const uint32_t elapsed = GetSongClock() - start;
  // For example, a length of 9 s with 4000 ms elapsed leaves 5 s of stance.
  const double remaining = length - elapsed / 1000.0;
  if (remaining <= 0.0) return;
  MOTIONREQUEST stance{MOTION_STAND, 0};
  // The idle stance may replace the request; a plain STAND is then played as STAND2.
  unit->GetIdleStance(&stance);
  if (stance.id == MOTION_STAND) stance.id = MOTION_STAND2;
  unit->SetStance(stance, remaining);
}

ZEDEVEATTACKMOTION::ZEDEVEATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command)
    : STDATTACKMOTION(battle, command), song_(battle, command) {}

const char* ZEDEVEATTACKMOTION::GetClassName() const { return "ZEDEVEATTACKMOTION"; }

bool ZEDEVEATTACKMOTION::OnEvent(int32_t channel) {
  if (channel != kSongChannel) return STDATTACKMOTION::OnEvent(channel);
  // The song channel never hits, and whether the song started does not change the result.
  song_.OnEvent(User());
  return !IsFinished();
}

void ZEDEVEATTACKMOTION::OnEnd(bool replaced, int32_t reason) {
  song_.OnEnd(unit_);
  STDATTACKMOTION::OnEnd(replaced, reason);
}

ZEDEVEEFFECTMOTION::ZEDEVEEFFECTMOTION(BATTLEMAIN* battle, BTLCMD* command)
    : STDEFFECTMOTION(battle, command), song_(battle, command) {}

const char* ZEDEVEEFFECTMOTION::GetClassName() const { return "ZEDEVEEFFECTMOTION"; }

bool ZEDEVEEFFECTMOTION::OnEvent(int32_t channel) {
  if (channel != kSongChannel) return STDEFFECTMOTION::OnEvent(channel);
  song_.OnEvent(User());
  return !IsFinished();
}

void ZEDEVEEFFECTMOTION::OnEnd(bool replaced, int32_t reason) {
  song_.OnEnd(unit_);
  STDEFFECTMOTION::OnEnd(replaced, reason);
}
