// VOICEMANAGER: the characters' battle voices, short files "voice\<prefix>B_<kind><suffix>.mp3"
// named after the speaking character (its speaker number is its record id) and the voice kind
// (1 to 36: battle cries, hit reactions, victory lines). Each speaker has a slot of its own, so
// that the same voice is not started over itself within the slot's repeat interval while it
// still plays; the player's voice switches decide whether a voice may play at all
// (CheckVoice). Slot 0 serves voices played by file name. Every refusal is a quiet false.
#pragma once
#include <cstdint>

#include "battle/btl_base_system.h"
#include "engine/random.h"
#include "sprite/billboard_sound_cache.h"

class UNIT_LIST;
class UNIT_STATUS;

// Speakers 0 to 36; voice kinds 1 to 36.
constexpr int32_t kVoiceSpeakerCount = 37;
constexpr int32_t kVoiceKindEnd = 37;
// Sounds each speaker's slot keeps loaded.
constexpr int32_t kVoiceSlotCapacity = 4;

// One speaker's sounds and the time of its last start.
struct VOICESLOT {
  VOICESLOT();
  BillboardSoundCache sounds;
  double lastStart = 0.0;
  double interval = 1.0;
};

class VOICEMANAGER : public BTLBASESYSTEM {
 public:
  explicit VOICEMANAGER(BATTLEMAIN* battle);
  ~VOICEMANAGER() override;

  // The file prefix of a speaker ("tr", "Sr", ...), null for a speaker without voices.
  static const char* GetSpeakerPrefix(int32_t speaker);
  // True and the full path (kPathBufferSize bytes) when the kind and the speaker are in range,
  // the speaker has voices and the voice gate lets the file play; otherwise out is emptied.
  static bool MakeVoicePath(char* out, int32_t kind, int32_t speaker, const char* suffix);

  // Plays a voice file on a speaker's slot: refused for a missing file, a speaker out of range
  // and a busy speaker (the same file still playing within the repeat interval).
  bool PlayPath(const char* path, int32_t speaker);
  // A voice file by name ("voice\<name>.mp3") on slot 0, when the voice gate lets it play.
  bool PlayNamed(const char* name);
  // A voice kind of the unit (its record id is the speaker); suffix null for none.
  bool Play(int32_t kind, UNIT_STATUS* unit, const char* suffix);
  // The kind for one of the units, tried in a shuffled order; the unit that spoke, or null.
  UNIT_STATUS* PlayForAny(int32_t kind, const UNIT_LIST& units, const char* suffix);
  // A voice started through the speakers' slots (1 to 36) still plays.
  bool IsPlaying() const;

  const char* GetClassName() const override;
  bool OnStart() override;
  void OnStop(int reason) override;
  void OnActivate() override;
  void OnDeactivate() override;
  // The clock advances by the fixed step.
  bool OnUpdate(const FRAMETIME& t) override;

  double GetClock() const { return clock_; }
  const VOICESLOT& GetSlot(int32_t speaker) const { return slots_[speaker]; }

 private:
  double clock_ = 0.0;
  double defaultInterval_ = 1.0;
  VOICESLOT slots_[kVoiceSpeakerCount];
};

// Shuffles count entries with RandomIndex as the generator: entry i (from 1 upward) trades
// places with one of the entries 0 to i.
template <typename T>
void ShuffleWithRandomIndex(T* entries, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    const int32_t j = RandomIndex(i + 1);
    if (j != i) {
      T swap = entries[i];
      entries[i] = entries[j];
      entries[j] = swap;
    }
  }
}
