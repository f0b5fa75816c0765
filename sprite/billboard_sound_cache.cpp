/*
 * Keeps a bounded list of owned DirectSound sounds keyed by path and plays them by name. Each
 * entry loads its sound with volume control and plays it from the start. The cache stores entry
 * pointers oldest first, moves an entry to the end when Play succeeds, and deletes from the front
 * when FindOrCreate needs room. Volume comes from the value the cache was given a pointer to, or
 * else from the main setting. Lookups compare names without regard to case.
 */
#include "sprite/billboard_sound_cache.h"

#include <algorithm>

#include "device/direct_sound.h"
#include "device/sound.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "engine/settings.h"
#include "platform/dsound/dsound.h"

// ---------------------------------------------------------------------------------------
// Entry

BBSoundEntry::BBSoundEntry(const char* path) : m_Name(path ? path : "") {
  // A null or empty path leaves the entry with no sound; FindOrCreate checks GetSound to tell a
  // loaded entry from a failed one.
  if (path && *path && FAILED(DS_CreateSound(path, &m_Sound, DSBCAPS_CTRLVOLUME, 0))) SafeRelease(m_Sound);
}

// Copies share one sound and each holds its own reference, which the destructor releases.
BBSoundEntry::BBSoundEntry(const BBSoundEntry& other) : m_Name(other.m_Name), m_Sound(other.m_Sound) {
  if (m_Sound) m_Sound->AddRef();
}

BBSoundEntry::~BBSoundEntry() {
  if (m_Sound) m_Sound->Stop();
  SafeRelease(m_Sound);
}

bool BBSoundEntry::Play(int32_t volume) {
  if (!m_Sound) return false;
  m_Sound->Stop();
  if (IDirectSoundBuffer8* b = m_Sound->GetBuffer()) b->SetCurrentPosition(0);
  // Stopping and rewinding make a replay start from the beginning. Volume is shifted down by
  // 10000, so 10000 sets 0, 6000 sets -4000 and 0 sets -10000.
  m_Sound->SetVolume(volume - 10000);
  return SUCCEEDED(m_Sound->Play(0));
}

void BBSoundEntry::Stop() {
  if (m_Sound) m_Sound->Stop();
}

BBSoundEntry* BBSoundEntry::Duplicate() const {
  if (!m_Sound || !g_DirectSound) return nullptr;
  BBSoundEntry* e = new BBSoundEntry();
  // A failed duplicate leaves the new entry without a sound, and that entry is deleted.
  g_DirectSound->DuplicateBuffer(m_Sound, &e->m_Sound);
  if (!e->m_Sound) {
    delete e;
    return nullptr;
  }
  e->m_Name = m_Name;
  return e;
}

bool BBSoundEntry::Matches(const char* path) const {
  // An entry without a sound never matches, so failed loads are never found.
  return m_Sound && path && CompareNoCase(m_Name.c_str(), path) == 0;
}

bool BBSoundEntry::IsStopped() const {
  if (!m_Sound) return true;
  DWORD status = 0;
  // No sound counts as stopped, but a failed status query counts as still playing.
  if (FAILED(m_Sound->GetStatus(&status))) return false;
  return !(status & DSBSTATUS_PLAYING);
}

double BBSoundEntry::GetLength() const {
  IDirectSoundBuffer8* b = m_Sound ? m_Sound->GetBuffer() : nullptr;
  if (!b) return 0.0;
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  WAVEFORMATEX f{};
  if (FAILED(b->GetCaps(&caps)) || FAILED(b->GetFormat(&f, sizeof f, nullptr)) || !f.nAvgBytesPerSec) return 0.0;
  // Length in seconds is buffer bytes divided by average bytes per second, so 176400 bytes at
  // 44100 per second gives 4.0. Returns zero on any failure or a zero rate.
  return (double)caps.dwBufferBytes / (double)f.nAvgBytesPerSec;
}

// ---------------------------------------------------------------------------------------
// Cache

BillboardSoundCache::BillboardSoundCache(const uint32_t* volumeSource, int32_t capacity)
    : m_VolumeSource(volumeSource), m_Capacity(capacity) {
  m_Entries.reserve((size_t)std::max(0, capacity) + 1);
}

BillboardSoundCache::~BillboardSoundCache() { Clear(); }

bool BillboardSoundCache::Play(const char* path, BBSoundEntry** outEntry) {
  int32_t index = -1;
  // Failed loads are stored as null, so a valid index may still hold no entry.
  if (Acquire(path, &index, true) && index >= 0 && m_Entries[(size_t)index]) {
    BBSoundEntry* e = m_Entries[(size_t)index];
    uint32_t volume = 10000;
    if (m_VolumeSource)
      volume = *m_VolumeSource;
    else
      ReadMainSetting("SoundVolume", &volume);
    if (e->Play((int32_t)volume)) {
      // Most recently played last.
      m_Entries.erase(m_Entries.begin() + index);
      m_Entries.push_back(e);
      if (outEntry) *outEntry = e;
      return true;
    }
  }
  if (outEntry) *outEntry = nullptr;
  return false;
}

bool BillboardSoundCache::Acquire(const char* path, int32_t* outIndex, bool create) {
  int32_t index;
  if (create) {
    index = FindOrCreate(path);
    if (outIndex) *outIndex = index;
    return index >= 0;
  }
  index = FindIndex(path, false, nullptr);
  if (outIndex) *outIndex = index;
  if (index >= 0) return true;
  // Without create, an uncached path still succeeds if its file exists, with index -1.
  return path && FileExists(path);
}

int32_t BillboardSoundCache::FindOrCreate(const char* path) {
  BBSoundEntry* found = nullptr;
  int32_t i = FindIndex(path, false, &found);
  if (found) return i;
  BBSoundEntry* e = new BBSoundEntry(path);
  // A failed load still takes a slot and is pushed as null.
  if (!e->GetSound()) {
    delete e;
    e = nullptr;
  }
  if (!m_Entries.empty()) {
    int32_t size = (int32_t)m_Entries.size();
    int32_t n = 0;
    // Counts how many entries to evict from the front: all of them when capacity is 0 or less,
    // else enough to leave capacity - 1 before the push. With capacity 3 and size 3, one entry is
    // deleted.
    if (m_Capacity <= 0)
      n = size;
    else if (size >= m_Capacity)
      n = size - m_Capacity + 1;
    if (n > 0) {
      for (int32_t k = 0; k < n; ++k) SafeDelete(m_Entries[(size_t)k]);
      // Deleting nulls the slots, and the erase removes them along with any earlier null slots.
      m_Entries.erase(std::remove(m_Entries.begin(), m_Entries.end(), nullptr), m_Entries.end());
    }
  }
  m_Entries.push_back(e);
  return (int32_t)m_Entries.size() - 1;
}

int32_t BillboardSoundCache::FindIndex(const char* path, bool onlyStopped, BBSoundEntry** outEntry) {
  if (outEntry) *outEntry = nullptr;
  if (!path || !*path || m_Entries.empty()) return -1;
  // Searches newest first and the first name match decides, so with onlyStopped a playing match
  // yields -1 even when an older stopped copy exists, while outEntry still gets the match.
  for (int32_t i = (int32_t)m_Entries.size() - 1; i >= 0; --i) {
    BBSoundEntry* e = m_Entries[(size_t)i];
    if (!e || !e->Matches(path)) continue;
    if (outEntry) *outEntry = e;
    if (onlyStopped && !e->IsStopped()) return -1;
    return i;
  }
  return -1;
}

BBSoundEntry* BillboardSoundCache::Find(const char* path, bool onlyPlaying) {
  // Unlike FindIndex, this scans oldest first and skips stopped matches when onlyPlaying is set.
  for (BBSoundEntry* e : m_Entries)
    if (e && e->Matches(path) && (!onlyPlaying || !e->IsStopped())) return e;
  return nullptr;
}

bool BillboardSoundCache::FindAll(std::vector<BBSoundEntry*>* out, const char* path, bool onlyPlaying) {
  if (!out) return false;
  out->clear();
  for (BBSoundEntry* e : m_Entries)
    if (e && e->Matches(path) && (!onlyPlaying || !e->IsStopped())) out->push_back(e);
  return !out->empty();
}

bool BillboardSoundCache::IsAnyPlaying() const {
  for (const BBSoundEntry* e : m_Entries)
    if (e && !e->IsStopped()) return true;
  return false;
}

void BillboardSoundCache::Clear() {
  for (BBSoundEntry*& e : m_Entries) SafeDelete(e);
  m_Entries.clear();
}

void BillboardSoundCache::Dump() const {
  for (const BBSoundEntry* e : m_Entries)
    if (e) WriteLog(" %s", e->GetName().c_str());
}

int32_t BillboardSoundCache::GetCount() const {
  // Null slots from failed loads are not counted.
  return (int32_t)std::count_if(m_Entries.begin(), m_Entries.end(), [](const BBSoundEntry* e) { return e != nullptr; });
}
