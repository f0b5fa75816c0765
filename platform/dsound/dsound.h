// The sound device and its buffers, on SDL2 audio with a mixer of our own.
//
// The device mixes every playing secondary buffer into 44100 Hz, 16-bit stereo. A secondary
// buffer holds PCM of any rate, 8 or 16 bits, mono or stereo; it is resampled by linear
// interpolation (a buffer at 44100 Hz is copied sample for sample). Volume is an attenuation in
// hundredths of a decibel (0 full, -10000 silence: gain 10^(volume/2000), exactly 0 at -10000);
// pan attenuates the far side the same way. Mixed samples are summed and clamped to 16 bits.
//
// Cursors: the play cursor is the byte of the next sample frame the mixer reads; it advances as
// the device consumes audio (in real time while SDL plays; by the mixed frame count in offline
// mode; by the steps in stepped mixing, below) and wraps when looping. The write cursor is the
// play cursor plus what the mixer may already have read ahead (one SDL chunk; 0 offline). A
// buffer played once that reaches its end stops with its play cursor at 0. Stop keeps the
// position.
//
// Duplicates share the audio bytes of their source and keep their own cursor, status, volume,
// pan and frequency (copied from the source when duplicated). Lock hands out one or two parts
// (a region that wraps past the end is split); Unlock has nothing to copy back.
//
// The primary buffer takes any format but the mixer output stays 44100/16/2. The 3D interfaces
// (listener and 3D buffers) are not offered: QueryInterface answers E_NOINTERFACE.
//
// Enumeration lists the default entry (no GUID) and one output device, "SDL Audio Output"
// with module "libSDL2", whose GUID DirectSoundCreate8 accepts.
//
// Offline mode (tests): after DSound_SetOfflineMixing(true), devices created from then on open
// no SDL audio device; the audio advances only through DSound_MixOffline, which mixes a given
// number of output frames and hands back the PCM.
//
// Stepped mixing (replayable runs: automation's "framestep"): while it is on, the buffers of a
// device that plays through SDL advance only through DSound_AdvanceSteppedMixing, which the
// automation calls with the fixed frame step at every present. Their play cursors, and so the
// end of a sound played once, follow the presented frames, not the output's real time (which a
// loaded machine may starve): runs replay alike. What the steps mix waits for the output in a
// queue of up to a second of sound; what does not fit (a run faster than the sound plays) is
// left out, and the output plays silence when the queue is empty. Stream buffers (movies) still
// play at the output's pace, since their pictures follow their sound.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"
#include "platform/win32/wave_format.h"

#define DS_OK S_OK
#define DSERR_ALLOCATED MAKE_HRESULT(1, 0x878, 10)
#define DSERR_CONTROLUNAVAIL MAKE_HRESULT(1, 0x878, 30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_HRESULT(1, 0x878, 50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_HRESULT(1, 0x878, 70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_HRESULT(1, 0x878, 100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_HRESULT(1, 0x878, 120)
#define DSERR_ALREADYINITIALIZED MAKE_HRESULT(1, 0x878, 130)
#define DSERR_NOAGGREGATION MAKE_HRESULT(1, 0, 0x110)
#define DSERR_BUFFERLOST MAKE_HRESULT(1, 0x878, 150)
#define DSERR_OTHERAPPHASPRIO MAKE_HRESULT(1, 0x878, 160)
#define DSERR_UNINITIALIZED MAKE_HRESULT(1, 0x878, 170)
#define DSERR_NOINTERFACE E_NOINTERFACE

#define DSSCL_NORMAL 1
#define DSSCL_PRIORITY 2
#define DSSCL_EXCLUSIVE 3
#define DSSCL_WRITEPRIMARY 4

#define DSBCAPS_PRIMARYBUFFER 0x00000001u
#define DSBCAPS_STATIC 0x00000002u
#define DSBCAPS_LOCHARDWARE 0x00000004u
#define DSBCAPS_LOCSOFTWARE 0x00000008u
#define DSBCAPS_CTRL3D 0x00000010u
#define DSBCAPS_CTRLFREQUENCY 0x00000020u
#define DSBCAPS_CTRLPAN 0x00000040u
#define DSBCAPS_CTRLVOLUME 0x00000080u
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u

#define DSBPLAY_LOOPING 0x00000001u
#define DSBSTATUS_PLAYING 0x00000001u
#define DSBSTATUS_BUFFERLOST 0x00000002u
#define DSBSTATUS_LOOPING 0x00000004u
#define DSBLOCK_FROMWRITECURSOR 0x00000001u
#define DSBLOCK_ENTIREBUFFER 0x00000002u

#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
#define DSBFREQUENCY_ORIGINAL 0
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

#define DS3D_IMMEDIATE 0
#define DS3D_DEFERRED 1

// Interface ids of this stand-in.
extern const IID IID_IDirectSoundBuffer;
extern const IID IID_IDirectSoundBuffer8;
extern const IID IID_IDirectSound3DBuffer;
extern const IID IID_IDirectSound3DListener;
extern const IID IID_IDirectSound;
extern const IID IID_IDirectSound8;

typedef struct _DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
  GUID guid3DAlgorithm;
} DSBUFFERDESC;

struct DS3DVECTOR {
  float x, y, z;
};

// A buffer's capabilities: its creation flags and its size in bytes.
typedef struct _DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS;

struct IDirectSoundBuffer {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // DSERR_INVALIDPARAM for a null record or one whose dwSize is not sizeof(DSBCAPS).
  virtual HRESULT GetCaps(DSBCAPS* caps) = 0;
  virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
  virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) = 0;
  virtual HRESULT GetVolume(LONG* volume) = 0;
  virtual HRESULT GetPan(LONG* pan) = 0;
  virtual HRESULT GetFrequency(DWORD* frequency) = 0;
  virtual HRESULT GetStatus(DWORD* status) = 0;
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                       DWORD* bytes2, DWORD flags) = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT SetPan(LONG pan) = 0;
  virtual HRESULT SetFrequency(DWORD frequency) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
  virtual HRESULT Restore() = 0;

 protected:
  virtual ~IDirectSoundBuffer() = default;
};

struct IDirectSoundBuffer8 : IDirectSoundBuffer {};

// Declared for callers that ask for them; this stand-in never hands one out.
struct IDirectSound3DBuffer {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT GetPosition(DS3DVECTOR* position) = 0;
  virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
  virtual HRESULT SetMinDistance(float distance, DWORD apply) = 0;
  virtual HRESULT SetMaxDistance(float distance, DWORD apply) = 0;

 protected:
  virtual ~IDirectSound3DBuffer() = default;
};

struct IDirectSound3DListener {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IDirectSound3DListener() = default;
};

struct IDirectSound {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                    void* outer) = 0;
  virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source,
                                       IDirectSoundBuffer** out) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;

 protected:
  virtual ~IDirectSound() = default;
};

struct IDirectSound8 : IDirectSound {};

typedef BOOL (*LPDSENUMCALLBACKA)(GUID* guid, LPCSTR description, LPCSTR module, LPVOID context);

HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);
// guid null: the default device. An unknown GUID answers DSERR_NODRIVER; no SDL audio
// device answers DSERR_NODRIVER as well.
HRESULT DirectSoundCreate8(const GUID* guid, IDirectSound8** out, void* outer);
HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer);

// Tests: devices created after this call mix only on demand (no SDL audio device).
void DSound_SetOfflineMixing(bool offline);
// Stepped mixing on or off, for every device that plays through SDL (offline devices mix only on
// demand either way).
void DSound_SetSteppedMixing(bool stepped);
// Stepped mixing: mixes the next `seconds` of sound of every such device (a fraction of a sample
// frame is carried over to the next step). Nothing while stepped mixing is off.
void DSound_AdvanceSteppedMixing(double seconds);
// A released device leaves its SDL output open and paused for the next device to take over
// (closing an SDL output waits for up to one chunk); this closes it. The program calls it as it
// ends; a device created afterwards opens an output of its own again.
void DSound_CloseOutput();
// Mixes `frames` output frames (44100 Hz, 16-bit, stereo interleaved) of an offline device into
// `out`. DSERR_INVALIDCALL for a device that plays through SDL.
HRESULT DSound_MixOffline(IDirectSound* device, int16_t* out, DWORD frames);

// ---- platform-internal: streams and the shared device ---------------------------------------
// Fills `frames` frames of 44100 Hz 16-bit stereo into `out`, at mixing time (on the mixing
// thread, with the device's mixer lock held: it must not block or call the device).
typedef void (*DSOUND_STREAM_PULL)(void* user, int16_t* out, DWORD frames);
// A secondary buffer whose sound is pulled from `pull` while it plays, for streams produced
// elsewhere (movies). Its format is 44100 Hz, 16-bit stereo; volume works as on every buffer
// (DSBCAPS_CTRLVOLUME in `flags`); it cannot be locked or duplicated, and its play position is
// always 0. `user` must stay valid until the buffer is released.
HRESULT DSound_CreateStreamBuffer(IDirectSound* device, DWORD flags, DSOUND_STREAM_PULL pull,
                                  void* user, IDirectSoundBuffer** out);
// True for a device that mixes only on demand (DSound_SetOfflineMixing), false for one that plays
// through SDL.
bool DSound_IsOfflineDevice(IDirectSound* device);
// The first live sound device of the process with a reference for the caller, or null.
IDirectSound* DSound_AcquireDevice();
