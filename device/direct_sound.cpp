/*
 * Creates and owns the DirectSound output device and every sound buffer made through it.
 * DS_CreateDirectSound replaces the global instance and runs Initialize, which picks a device (the
 * given GUID or the first one that enumerates and opens), sets priority cooperation and gives the
 * primary buffer a 44.1 kHz 16-bit stereo format. Sounds come from CreateSound (a decoded file),
 * CreateBuffer (raw bytes) or DuplicateBuffer, and each one that succeeds is numbered and listed
 * under the recursive list lock, which the lookups and DeleteAllSounds also take. The destructor
 * destroys the listed sounds before it releases the primary buffer and the device.
 */
#include "device/direct_sound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "device/sound.h"
#include "device/sound_decode.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/memory.h"

// Set only by DS_CreateDirectSound; it is null before that call and after a failed Initialize.
DirectSound* g_DirectSound = nullptr;

namespace {

// The enumeration's result: the chosen device's GUID and whether any device was chosen.
struct EnumContext {
  GUID guid{};
  bool found = false;
};

// Takes the first device that has a GUID and can be created; logs its driver lines.
BOOL EnumerateDevice(GUID* guid, LPCSTR description, LPCSTR module, LPVOID context) {
  // An entry without a GUID is skipped, and returning TRUE keeps the enumeration going.
  if (!guid) return TRUE;
  IDirectSound* test = nullptr;
  // The device is opened only as a test and released at once; a device that cannot be opened is
  // passed over.
  if (FAILED(DirectSoundCreate(guid, &test, nullptr))) return TRUE;
  test->Release();
  auto* c = static_cast<EnumContext*>(context);
  WriteLog("Sound Driver Name: %s", description ? description : "");
  WriteLog("Driver File Name: %s", module ? module : "");
  // The driver module carries no version resource here.
  WriteLog("Driver Version: %d.%02d.%02d.%04d", 0, 0, 0, 0);
  c->guid = *guid;
  c->found = true;
  // FALSE stops the enumeration, so the first usable device wins.
  return FALSE;
}

}  // namespace

void DS_LogError(const char* operation, HRESULT hr) {
  WriteLog("%s: %s", operation, DXGetErrorString9A(hr));
}

DirectSound::DirectSound() = default;

// The sounds go first, before the device that made their buffers is released.
DirectSound::~DirectSound() {
  DeleteAllSounds();
  if (m_primary) m_primary->Release();
  if (m_device) m_device->Release();
  m_primary = nullptr;
  m_device = nullptr;
}

HRESULT DirectSound::Initialize(HWND window, const GUID* guid) {
  // With no GUID given, enumeration picks one; when none is found m_hasGuid stays false and
  // DirectSoundCreate8 is given null.
  if (!guid) {
    EnumContext context;
    DirectSoundEnumerateA(EnumerateDevice, &context);
    m_hasGuid = context.found;
    if (context.found) m_guid = context.guid;
  } else {
    m_guid = *guid;
    m_hasGuid = true;
  }
  m_window = window;
  HRESULT hr = DirectSoundCreate8(m_hasGuid ? &m_guid : nullptr, &m_device, nullptr);
  // The priority level comes before the primary buffer is created and its format set below.
  if (SUCCEEDED(hr)) hr = m_device->SetCooperativeLevel(window, DSSCL_PRIORITY);
  if (SUCCEEDED(hr)) {
    DSBUFFERDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    // The primary buffer carries the 3D control, so Get3DListener can query a listener from it.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    hr = m_device->CreateSoundBuffer(&desc, &m_primary, nullptr);
  }
  if (SUCCEEDED(hr)) {
    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    // Block align 4 is 2 channels times 2 bytes, so the byte rate works out to 4 × 44100 = 176400.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nBlockAlign * 44100;
    hr = m_primary->SetFormat(&format);
  }
  // One log line covers whichever step failed; anything made before it is left for the destructor
  // to release.
  if (FAILED(hr)) DS_LogError("DirectSound::Initialize", hr);
  return hr;
}

HRESULT DirectSound::CreateSound(const char* path, DSSound** out, DWORD flags,
                                 DWORD minimumBytes) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A null path becomes an empty string, and a longer path is cut to MAX_PATH - 1 characters.
  char local[MAX_PATH];
  local[0] = 0;
  if (path) {
    std::strncpy(local, path, sizeof local - 1);
    local[sizeof local - 1] = 0;
  }
  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof format);
  void* data = nullptr;
  // A count of zero means nothing was decoded, and the call then answers E_FAIL.
  uint32_t count = DecodeSoundFile(local, &format, &data, minimumBytes);
  HRESULT hr = E_FAIL;
  if (count) {
    // The buffer is at least minimumBytes long: a 1000-byte decode with a minimum of 4096 asks for
    // 4096 bytes.
    DWORD size = std::max<DWORD>(count, minimumBytes);
    hr = CreateBuffer(out, flags, &format, data, size);
  }
  // The decoded bytes are freed on every path.
  if (data) LocalFree(data);
  return hr;
}

HRESULT DirectSound::CreateBuffer(DSSound** out, DWORD flags, const WAVEFORMATEX* format,
                                  const void* data, DWORD bytes) {
  if (!out) return E_POINTER;
  *out = nullptr;
  DSSound* sound = new (std::nothrow) DSSound(this);
  if (!sound) return E_OUTOFMEMORY;
  // Without a device the fresh sound is deleted and nothing is listed.
  if (!m_device) {
    delete sound;
    return E_FAIL;
  }
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = flags;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(format);
  IDirectSoundBuffer* buffer = nullptr;
  HRESULT hr = m_device->CreateSoundBuffer(&desc, &buffer, nullptr);
  // With null data the buffer is created but left unfilled.
  if (SUCCEEDED(hr) && data) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    // Even a lock of the whole size from offset 0 may come back in two parts; the second part
    // takes the bytes of data that follow the first.
    hr = buffer->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2, 0);
    if (SUCCEEDED(hr)) {
      std::memcpy(part1, data, bytes1);
      if (part2) std::memcpy(part2, static_cast<const uint8_t*>(data) + bytes1, bytes2);
      buffer->Unlock(part1, bytes1, part2, bytes2);
    }
  }
  // The sound keeps the IDirectSoundBuffer8 reference from QueryInterface; the base interface's
  // reference is released just after.
  if (SUCCEEDED(hr))
    hr = buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&sound->m_buffer));
  if (buffer) buffer->Release();
  if (FAILED(hr)) {
    DS_LogError("DirectSound::CreateBuffer", hr);
    delete sound;
    return hr;
  }
  // Only a fully built sound gets its flags, an id and a place in the list.
  sound->m_flags = flags;
  AddSound(sound);
  *out = sound;
  return hr;
}

HRESULT DirectSound::DuplicateBuffer(DSSound* source, DSSound** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  DSSound* sound = new (std::nothrow) DSSound(this);
  if (!sound) return E_OUTOFMEMORY;
  IDirectSoundBuffer* buffer = nullptr;
  HRESULT hr = E_FAIL;
  if (m_device && source && source->m_buffer)
    hr = m_device->DuplicateSoundBuffer(source->m_buffer, &buffer);
  if (SUCCEEDED(hr))
    hr = buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&sound->m_buffer));
  if (buffer) buffer->Release();
  if (FAILED(hr)) {
    DS_LogError("DirectSound::DuplicateBuffer", hr);
    delete sound;
    // Failure still answers S_OK; the caller sees it only through the null out pointer.
    return S_OK;
  }
  // The duplicate takes over the source's creation flags.
  sound->m_flags = source->m_flags;
  AddSound(sound);
  *out = sound;
  return S_OK;
}

void DirectSound::AddSound(DSSound* sound) {
  // Ids count up from 0 in creation order and are not handed out again when a sound leaves the
  // list.
  std::lock_guard<std::recursive_mutex> lk(m_listLock);
  sound->m_id = m_nextId++;
  sound->m_owner = this;
  sound->m_listed = true;
  m_sounds.push_back(sound);
}

// A sound that is not in the list is ignored.
void DirectSound::RemoveSound(DSSound* sound) {
  std::lock_guard<std::recursive_mutex> lk(m_listLock);
  auto it = std::find(m_sounds.begin(), m_sounds.end(), sound);
  if (it != m_sounds.end()) m_sounds.erase(it);
}

DSSound* DirectSound::FindSound(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> lk(m_listLock);
  // Sounds without a name never match; among duplicate names, the one added first is found.
  for (DSSound* s : m_sounds)
    if (s->m_name && std::strcmp(s->m_name, name) == 0) return s;
  return nullptr;
}

DSSound* DirectSound::FindSoundById(uint32_t id) {
  std::lock_guard<std::recursive_mutex> lk(m_listLock);
  for (DSSound* s : m_sounds)
    if (s->m_id == id) return s;
  return nullptr;
}

bool DirectSound::HasSound(const DSSound* sound) {
  std::lock_guard<std::recursive_mutex> lk(m_listLock);
  return std::find(m_sounds.begin(), m_sounds.end(), sound) != m_sounds.end();
}

void DirectSound::DeleteAllSounds() {
  // The loop ends only when each Destroy takes the front sound off the list; since the lock is
  // recursive, this thread can lock it again during that removal.
  std::lock_guard<std::recursive_mutex> lk(m_listLock);
  while (!m_sounds.empty()) m_sounds.front()->Destroy();
}

HRESULT DirectSound::Get3DListener(IDirectSound3DListener** out) {
  if (!out) return S_OK;
  *out = nullptr;
  // This works only after Initialize has made the primary buffer; otherwise E_FAIL is logged.
  HRESULT hr = m_primary ? m_primary->QueryInterface(IID_IDirectSound3DListener,
                                                     reinterpret_cast<void**>(out))
                         : E_FAIL;
  if (FAILED(hr)) DS_LogError("DirectSound::Get3DListener", hr);
  return hr;
}

HRESULT DS_CreateDirectSound(HWND window, const GUID* guid) {
  // Any previous instance is deleted first, together with all of its sounds.
  delete g_DirectSound;
  g_DirectSound = new (std::nothrow) DirectSound;
  if (!g_DirectSound) return E_OUTOFMEMORY;
  HRESULT hr = g_DirectSound->Initialize(window, guid);
  // After a failed Initialize no instance is left, so DS_CreateSound then answers E_FAIL.
  if (FAILED(hr)) {
    delete g_DirectSound;
    g_DirectSound = nullptr;
  }
  return hr;
}

HRESULT DS_CreateSound(const char* path, DSSound** out, DWORD flags, DWORD minimumBytes) {
  // Without an instance or a device, the out pointer is cleared and E_FAIL is returned.
  if (!g_DirectSound || !g_DirectSound->GetDevice()) {
    if (out) *out = nullptr;
    return E_FAIL;
  }
  return g_DirectSound->CreateSound(path, out, flags, minimumBytes);
}
