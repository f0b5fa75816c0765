// A sound: one reference-counted sound buffer with an optional name, standing in its device's
// list from creation to destruction. Play-once deletion and fades run on the owner window's
// timer with id = sound id + 9000 (one timer per sound: a fade replaces a pending deletion).
// Volumes are attenuations in hundredths of a decibel (0 full, -10000 silence).
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

struct IDirectSoundBuffer8;
struct _D3DVECTOR;
class DirectSound;

#define DSSOUND_TIMER_BASE 9000

class DSSound {
 public:
  ULONG AddRef();
  // Destroys the sound when the count reaches 0; returns the remaining count.
  ULONG Release();
  HRESULT Play(DWORD playFlags);
  void Stop();
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  HRESULT GetStatus(DWORD* status);
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
  HRESULT SetName(const char* name);
  const char* GetName(char* buffer);
  HRESULT PlayAndDelete();
  void Fade(LONG target, DWORD milliseconds);
  HRESULT GetWorldPos(_D3DVECTOR* position);
  HRESULT SetWorldPos(float x, float y, float z, DWORD apply);
  HRESULT SetWorldDistance(float minimum, float maximum, DWORD apply);

  uint32_t GetId() const { return m_id; }
  DWORD GetFlags() const { return m_flags; }
  IDirectSoundBuffer8* GetBuffer() const { return m_buffer; }

 private:
  friend class DirectSound;
  friend void DSSound_DeleteTimerProc(HWND, UINT, UINT_PTR, DWORD);
  friend void DSSound_FadeTimerProc(HWND, UINT, UINT_PTR, DWORD);
  explicit DSSound(DirectSound* owner);
  ~DSSound();
  // Destroys the sound whatever its reference count.
  void Destroy();

  ULONG m_refCount = 1;
  char* m_name = nullptr;
  uint32_t m_id = 0;
  DWORD m_flags = 0;
  DirectSound* m_owner = nullptr;
  IDirectSoundBuffer8* m_buffer = nullptr;
  int32_t m_fadeStepsLeft = 0;
  int32_t m_fadeStep = 0;
  bool m_listed = false;
};

HRESULT DSSound_Play(DSSound* sound, DWORD playFlags);
// The status word (bit 0: playing); 0 for a null sound or a failed query.
DWORD DSSound_GetStatus(DSSound* sound);
void DSSound_DeleteTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
void DSSound_FadeTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// Creates a sound from the file and sets its volume; with `out` the sound is handed over
// unplayed, else it plays once and deletes itself. Returns the creation result.
HRESULT PlaySoundFile(const char* path, LONG volume, DSSound** out, DWORD flags);
