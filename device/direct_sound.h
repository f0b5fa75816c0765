// The sound device: one DirectSound object (g_DirectSound) that owns the output device, the
// primary buffer and the list of every live sound. The list is guarded by a lock, since the
// music player's streaming thread creates and releases its stream sound while the main thread
// walks the list (timers, lookups).
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win32/types.h"

struct IDirectSound8;
struct IDirectSoundBuffer;
struct IDirectSound3DListener;
struct WAVEFORMATEX;
class DSSound;

class DirectSound {
 public:
  DirectSound();
  // Destroys every sound, then releases the primary buffer and the device.
  ~DirectSound();
  DirectSound(const DirectSound&) = delete;
  DirectSound& operator=(const DirectSound&) = delete;

  HRESULT Initialize(HWND window, const GUID* guid);
  // A sound holding the decoded file; the buffer holds at least `minimumBytes`.
  HRESULT CreateSound(const char* path, DSSound** out, DWORD flags, DWORD minimumBytes);
  HRESULT CreateBuffer(DSSound** out, DWORD flags, const WAVEFORMATEX* format, const void* data,
                       DWORD bytes);
  // S_OK in every case; the out pointer tells whether a duplicate was made.
  HRESULT DuplicateBuffer(DSSound* source, DSSound** out);
  DSSound* FindSound(const char* name);
  bool HasSound(const DSSound* sound);
  void DeleteAllSounds();
  HRESULT Get3DListener(IDirectSound3DListener** out);

  IDirectSound8* GetDevice() const { return m_device; }
  HWND GetWindow() const { return m_window; }

  // For sounds and their timers: the list lock (recursive), lookups by id, leaving the list.
  std::recursive_mutex& ListLock() { return m_listLock; }
  DSSound* FindSoundById(uint32_t id);
  void RemoveSound(DSSound* sound);

 private:
  void AddSound(DSSound* sound);

  IDirectSound8* m_device = nullptr;
  HWND m_window = nullptr;
  GUID m_guid{};
  bool m_hasGuid = false;
  IDirectSoundBuffer* m_primary = nullptr;
  std::vector<DSSound*> m_sounds;
  uint32_t m_nextId = 0;
  std::recursive_mutex m_listLock;
};

extern DirectSound* g_DirectSound;

HRESULT DS_CreateDirectSound(HWND window, const GUID* guid);
HRESULT DS_CreateSound(const char* path, DSSound** out, DWORD flags, DWORD minimumBytes);

// Logs a failed device-layer sound operation as "%s: %s" with the result's symbolic name.
void DS_LogError(const char* operation, HRESULT hr);
