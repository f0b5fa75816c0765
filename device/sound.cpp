/*
 * Wraps one DirectSound buffer in a reference-counted sound that belongs to its owning DirectSound
 * device and to that device's list. Both timer procedures find their sound by id under the
 * device's list lock, so a sound destroyed between ticks is never touched. PlayAndDelete and Fade
 * both drive the owner window's timer for the sound's id. The destructor stops the sound and, for
 * a listed sound, kills that timer and leaves the list. The 3D calls query the 3D interface on
 * each call and only log their failures.
 */
#include "device/sound.h"

#include <cstring>
#include <mutex>
#include <new>

#include "device/direct_sound.h"
#include "platform/d3d9/d3d9types.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/window.h"

namespace {

// A deletion tick that finds the sound still playing does nothing, so a sound is destroyed within
// about one second of finishing.
constexpr DWORD kDeleteTimerPeriod = 1000;
// For example, a fade from 0 to -10000 changes the volume by -100 on each of the 100 ticks.
constexpr int32_t kFadeSteps = 100;

}  // namespace

DSSound::DSSound(DirectSound* owner) : m_owner(owner) {}

// Removal from the owner's list and killing the timer happen only for a listed sound, so a sound
// that never entered the list leaves it alone.
DSSound::~DSSound() {
  if (m_buffer) {
    m_buffer->Stop();
    m_buffer->Release();
    m_buffer = nullptr;
  }
  delete[] m_name;
  m_name = nullptr;
  if (m_listed && m_owner) {
    KillTimer(m_owner->GetWindow(), m_id + DSSOUND_TIMER_BASE);
    m_owner->RemoveSound(this);
  }
}

// Ignores the reference count; other holders of the sound must not use it afterwards.
void DSSound::Destroy() { delete this; }

ULONG DSSound::AddRef() { return ++m_refCount; }

ULONG DSSound::Release() {
  ULONG n = --m_refCount;
  if (n == 0) delete this;
  return n;
}

HRESULT DSSound::Play(DWORD playFlags) {
  if (!m_buffer) return E_FAIL;
  return m_buffer->Play(0, 0, playFlags);
}

void DSSound::Stop() {
  if (m_buffer) m_buffer->Stop();
}

HRESULT DSSound::SetVolume(LONG volume) { return m_buffer ? m_buffer->SetVolume(volume) : E_FAIL; }

HRESULT DSSound::GetVolume(LONG* volume) { return m_buffer ? m_buffer->GetVolume(volume) : E_FAIL; }

HRESULT DSSound::GetStatus(DWORD* status) { return m_buffer ? m_buffer->GetStatus(status) : E_FAIL; }

// Always returns S_OK: a missing buffer or a failed query reaches only the log.
HRESULT DSSound::GetCurrentPosition(DWORD* play, DWORD* write) {
  HRESULT hr = m_buffer ? m_buffer->GetCurrentPosition(play, write) : E_FAIL;
  if (FAILED(hr)) DS_LogError("DSSound::GetCurrentPosition", hr);
  return S_OK;
}

// The old name is freed first; a null name leaves the sound without a name and returns
// E_OUTOFMEMORY.
HRESULT DSSound::SetName(const char* name) {
  delete[] m_name;
  m_name = nullptr;
  if (!name) return E_OUTOFMEMORY;
  size_t n = std::strlen(name) + 1;
  m_name = new (std::nothrow) char[n];
  if (!m_name) return E_OUTOFMEMORY;
  std::memcpy(m_name, name, n);
  return S_OK;
}

// `buffer` must hold strlen(name)+1 bytes; with no name it is left untouched and null is returned.
const char* DSSound::GetName(char* buffer) {
  if (buffer && m_name) std::strcpy(buffer, m_name);
  return m_name;
}

// Returns S_OK either way; if playing fails, the sound is destroyed at once instead of waiting for
// the timer.
HRESULT DSSound::PlayAndDelete() {
  HRESULT hr = Play(0);
  if (FAILED(hr)) {
    DS_LogError("DSSound::PlayAndDelete", hr);
    Destroy();
    return S_OK;
  }
  SetTimer(m_owner->GetWindow(), m_id + DSSOUND_TIMER_BASE, kDeleteTimerPeriod,
           DSSound_DeleteTimerProc);
  return S_OK;
}

// The step uses integer division, so a remainder is lost: going from -950 to -1100 gives -150/100
// = -1, and the fade stops 50 short of the target. If GetVolume fails, 0 is used as the starting
// volume.
void DSSound::Fade(LONG target, DWORD milliseconds) {
  m_fadeStepsLeft = kFadeSteps;
  LONG current = 0;
  GetVolume(&current);
  m_fadeStep = (target - current) / kFadeSteps;
  SetTimer(m_owner->GetWindow(), m_id + DSSOUND_TIMER_BASE, milliseconds / kFadeSteps,
           DSSound_FadeTimerProc);
}

// Returns S_OK even on failure, and `position` is written only when the query succeeds.
HRESULT DSSound::GetWorldPos(D3DVECTOR* position) {
  IDirectSound3DBuffer* b3d = nullptr;
  HRESULT hr = m_buffer ? m_buffer->QueryInterface(IID_IDirectSound3DBuffer,
                                                    reinterpret_cast<void**>(&b3d))
                        : E_FAIL;
  if (SUCCEEDED(hr)) {
    DS3DVECTOR v{};
    hr = b3d->GetPosition(&v);
    if (SUCCEEDED(hr) && position) {
      position->x = v.x;
      position->y = v.y;
      position->z = v.z;
    }
    b3d->Release();
  }
  if (FAILED(hr)) DS_LogError("DSSound::GetWorldPos", hr);
  return S_OK;
}

HRESULT DSSound::SetWorldPos(float x, float y, float z, DWORD apply) {
  IDirectSound3DBuffer* b3d = nullptr;
  HRESULT hr = m_buffer ? m_buffer->QueryInterface(IID_IDirectSound3DBuffer,
                                                    reinterpret_cast<void**>(&b3d))
                        : E_FAIL;
  if (SUCCEEDED(hr)) {
    hr = b3d->SetPosition(x, y, z, apply);
    b3d->Release();
  }
  if (FAILED(hr)) DS_LogError("DSSound::SetWorldPos", hr);
  return S_OK;
}

// The maximum distance is set only after the minimum succeeds.
HRESULT DSSound::SetWorldDistance(float minimum, float maximum, DWORD apply) {
  IDirectSound3DBuffer* b3d = nullptr;
  HRESULT hr = m_buffer ? m_buffer->QueryInterface(IID_IDirectSound3DBuffer,
                                                    reinterpret_cast<void**>(&b3d))
                        : E_FAIL;
  if (SUCCEEDED(hr)) {
    hr = b3d->SetMinDistance(minimum, apply);
    if (SUCCEEDED(hr)) hr = b3d->SetMaxDistance(maximum, apply);
    b3d->Release();
  }
  if (FAILED(hr)) DS_LogError("DSSound::SetWorldDistance", hr);
  return S_OK;
}

HRESULT DSSound_Play(DSSound* sound, DWORD playFlags) {
  return sound ? sound->Play(playFlags) : E_POINTER;
}

DWORD DSSound_GetStatus(DSSound* sound) {
  DWORD status = 0;
  if (!sound || FAILED(sound->GetStatus(&status))) return 0;
  return status;
}

// The timer id minus the base gives the sound id; the recursive lock keeps the list steady while
// the sound is looked up and destroyed, and the destructor kills this timer.
void DSSound_DeleteTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  DirectSound* device = g_DirectSound;
  if (!device) return;
  std::lock_guard<std::recursive_mutex> lk(device->ListLock());
  DSSound* sound = device->FindSoundById((uint32_t)(id - DSSOUND_TIMER_BASE));
  if (!sound) return;
  if (DSSound_GetStatus(sound) & DSBSTATUS_PLAYING) return;
  sound->Destroy();
}

// Each tick adds one step to the current volume; the timer is killed once m_fadeStepsLeft reaches
// 0.
void DSSound_FadeTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  DirectSound* device = g_DirectSound;
  if (!device) return;
  std::lock_guard<std::recursive_mutex> lk(device->ListLock());
  DSSound* sound = device->FindSoundById((uint32_t)(id - DSSOUND_TIMER_BASE));
  if (!sound) return;
  LONG volume = 0;
  sound->GetVolume(&volume);
  sound->SetVolume(volume + sound->m_fadeStep);
  if (--sound->m_fadeStepsLeft <= 0) KillTimer(window, id);
}

// Errors from SetVolume and PlayAndDelete are ignored, so the result reflects only the creation.
HRESULT PlaySoundFile(const char* path, LONG volume, DSSound** out, DWORD flags) {
  DSSound* sound = nullptr;
  HRESULT hr = DS_CreateSound(path, &sound, flags, 0);
  if (FAILED(hr)) return hr;
  sound->SetVolume(volume);
  if (out) {
    *out = sound;
  } else {
    sound->PlayAndDelete();
  }
  return hr;
}
