// The billboard sound cache: a few recently played sound files kept loaded so that the sound
// events of billboard animations do not read and decode a file each time they play. Sounds are
// found by their full path; playing a cached sound stops it and starts it again from its
// beginning; beyond the capacity the least recently played sounds leave first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DSSound;

class BBSoundEntry {
 public:
  BBSoundEntry() = default;
  // Loads the sound file (volume control); the sound stays null when that fails.
  explicit BBSoundEntry(const char* path);
  // Shares the sound (one more reference).
  BBSoundEntry(const BBSoundEntry& other);
  BBSoundEntry& operator=(const BBSoundEntry&) = delete;
  virtual ~BBSoundEntry();
  // Stops, rewinds and plays once at volume (0..10000) - 10000 hundredths of a decibel.
  virtual bool Play(int32_t volume);
  virtual void Stop();

  // A new entry on a duplicate of this entry's buffer; null without a sound or on failure.
  BBSoundEntry* Duplicate() const;
  bool Matches(const char* path) const;
  bool IsStopped() const;
  // Buffer bytes / average bytes per second; 0 without a sound.
  double GetLength() const;

  const std::string& GetName() const { return m_Name; }
  DSSound* GetSound() const { return m_Sound; }

 private:
  std::string m_Name;
  DSSound* m_Sound = nullptr;
};

class BillboardSoundCache {
 public:
  // volumeSource: the setting (0..10000) read at every play; null reads the "SoundVolume"
  // setting.
  BillboardSoundCache(const uint32_t* volumeSource, int32_t capacity);
  virtual ~BillboardSoundCache();
  BillboardSoundCache(const BillboardSoundCache&) = delete;
  BillboardSoundCache& operator=(const BillboardSoundCache&) = delete;

  bool Play(const char* path, BBSoundEntry** outEntry);
  bool Acquire(const char* path, int32_t* outIndex, bool create);
  int32_t FindOrCreate(const char* path);
  int32_t FindIndex(const char* path, bool onlyStopped, BBSoundEntry** outEntry);
  BBSoundEntry* Find(const char* path, bool onlyPlaying);
  bool FindAll(std::vector<BBSoundEntry*>* out, const char* path, bool onlyPlaying);
  bool IsAnyPlaying() const;
  void Clear();
  void Dump() const;

  void SetVolumeSource(const uint32_t* source) { m_VolumeSource = source; }
  int32_t GetCapacity() const { return m_Capacity; }
  // Entries oldest first; a slot may be null (a file that could not be loaded).
  const std::vector<BBSoundEntry*>& GetEntries() const { return m_Entries; }
  // Non-null entries.
  int32_t GetCount() const;

 private:
  const uint32_t* m_VolumeSource;
  std::vector<BBSoundEntry*> m_Entries;
  int32_t m_Capacity;
};
