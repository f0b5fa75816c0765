// Zedeve's motions: an attack (visual kind 40) and an effect (visual kind 41) during which she
// plays a song. A keyframe event on channel 2 hits nobody but starts the song chosen by her
// equipment number ("sb093" to "sb097"), when the setting "ExtraSePlay" is on and no song of the
// motion plays yet; when the motion ends before the song does, she keeps her idle stance (STAND
// as STAND2) for the rest of it. The song's clock is the platform's calendar clock in
// milliseconds, so that a replayed run with a pinned clock plays the same.
#pragma once
#include <cstdint>

#include "battleview/motions/attack_motion.h"
#include "battleview/motions/effect_motion.h"

class BATTLEUNIT;
class UNIT_STATUS;

// The song's keyframe channel.
constexpr int32_t kSongChannel = 2;
// The song's length counts this part of the sound.
constexpr double kSongLengthShare = 0.9;

// The song of one motion.
struct SONGSTATE {
  BATTLEMAIN* battle;
  BTLCMD* command;
  uint32_t start = 0;   // milliseconds of the song clock
  double length = 0.0;  // seconds; 0 while no song plays

  SONGSTATE(BATTLEMAIN* battle_, BTLCMD* command_) : battle(battle_), command(command_) {}
  // Starts the user's song unless one plays or the setting is off; true when it started.
  bool OnEvent(UNIT_STATUS* user);
  // When a song was started and plays on: the unit's idle stance (STAND as STAND2) for the
  // rest of it.
  void OnEnd(BATTLEUNIT* unit);
};

// The song clock: milliseconds of the calendar clock, wrapping at 2^32.
uint32_t GetSongClock();
// "sb093" to "sb097" for the equipment numbers whose last digit is 0 to 4; null otherwise.
const char* GetSongName(int32_t equipNumber);

class ZEDEVEATTACKMOTION : public STDATTACKMOTION {
 public:
  ZEDEVEATTACKMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  // Channel 2 is the song's; the others hit.
  bool OnEvent(int32_t channel) override;
  void OnEnd(bool replaced, int32_t reason) override;
  const SONGSTATE& GetSong() const { return song_; }

 private:
  SONGSTATE song_;
};

class ZEDEVEEFFECTMOTION : public STDEFFECTMOTION {
 public:
  ZEDEVEEFFECTMOTION(BATTLEMAIN* battle, BTLCMD* command);
  const char* GetClassName() const override;
  bool OnEvent(int32_t channel) override;
  void OnEnd(bool replaced, int32_t reason) override;
  const SONGSTATE& GetSong() const { return song_; }

 private:
  SONGSTATE song_;
};
