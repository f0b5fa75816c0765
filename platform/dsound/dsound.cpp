/*
 * Implements DirectSound's device and buffer interfaces over one SDL audio output per device. A
 * device owns a Mixer shared with its buffers; each secondary buffer enters the mixer's list when
 * constructed and leaves it when destroyed, and SDL's audio thread calls Output::Callback, which
 * has Mixer::Mix sum every playing buffer into 44100 Hz stereo 16-bit frames. Offline devices open
 * no output and are mixed on demand by DSound_MixOffline. Stepped mixing lets ordinary buffers
 * advance only through DSound_AdvanceSteppedMixing, which queues their sound in a ring that Mix
 * drains, while pulled stream buffers keep being mixed live. The mixer lock guards the buffer list
 * and all playing state; g_devicesLock guards the device list and is always taken before any mixer
 * lock.
 */
#include "platform/dsound/dsound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// Interface ids of this stand-in (values of our own; only compared with each other).
const IID IID_IDirectSoundBuffer = {0x4b61a001, 0x0001, 0x4b52, {0x76, 0x6f, 0x64, 0x73, 0, 0, 0, 1}};
const IID IID_IDirectSoundBuffer8 = {0x4b61a001, 0x0001, 0x4b52, {0x76, 0x6f, 0x64, 0x73, 0, 0, 0, 2}};
const IID IID_IDirectSound3DBuffer = {0x4b61a001, 0x0001, 0x4b52, {0x76, 0x6f, 0x64, 0x73, 0, 0, 0, 3}};
const IID IID_IDirectSound3DListener = {0x4b61a001, 0x0001, 0x4b52, {0x76, 0x6f, 0x64, 0x73, 0, 0, 0, 4}};
const IID IID_IDirectSound = {0x4b61a001, 0x0001, 0x4b52, {0x76, 0x6f, 0x64, 0x73, 0, 0, 0, 5}};
const IID IID_IDirectSound8 = {0x4b61a001, 0x0001, 0x4b52, {0x76, 0x6f, 0x64, 0x73, 0, 0, 0, 6}};

namespace {

// The one device GUID handed to enumeration callbacks; CreateDevice accepts only this GUID or a
// null one.
const GUID kSdlOutputGuid = {0x4b61a002, 0x0002, 0x4b52, {0x53, 0x44, 0x4c, 0x32, 0, 0, 0, 1}};
// Every mix runs at this rate; a buffer's frequency divided by it gives how far the buffer
// advances per output frame.
constexpr DWORD kOutputRate = 44100;
constexpr int kGainOne = 65536;  // gains are 16.16 fixed point

// Read once by CreateDevice into the new mixer, so changing it affects only devices created
// afterwards.
std::atomic<bool> g_offline{false};
// Stepped mixing (DSound_SetSteppedMixing): ordinary buffers advance only through
// DSound_AdvanceSteppedMixing.
std::atomic<bool> g_stepped{false};
// How much stepped sound waits for the output at most: a second.
constexpr DWORD kQueueFrames = kOutputRate;

// Which buffers a mix takes.
enum MixPart { kMixAll, kMixStreams, kMixPlain };

// Compares the raw bytes of both GUIDs.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// A gain for an attenuation in hundredths of a decibel; exactly 0 at -10000 and below.
int32_t GainOf(LONG hundredthsDb) {
  // Worked example: -2000 gives 10^-1 = 0.1, times 65536 is 6553.6, rounded to 6554; positive
  // values cannot amplify and give 65536.
  if (hundredthsDb <= DSBVOLUME_MIN) return 0;
  if (hundredthsDb >= 0) return kGainOne;
  return (int32_t)std::lround(std::pow(10.0, hundredthsDb / 2000.0) * kGainOne);
}

// Accepts only PCM, mono or stereo, 8 or 16 bits, a block align exactly channels times bytes per
// sample (stereo 16-bit: 4), and a rate inside the DSBFREQUENCY range; nAvgBytesPerSec and cbSize
// are not checked.
bool ValidPcm(const WAVEFORMATEX* f) {
  if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f->nChannels != 1 && f->nChannels != 2) return false;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
  if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return false;
  return f->nSamplesPerSec >= DSBFREQUENCY_MIN && f->nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// The audio bytes of a buffer and its duplicates.
struct SharedData {
  // Shared by a buffer and all its duplicates, so bytes written through one buffer's Lock are
  // heard from each of them.
  std::vector<uint8_t> bytes;
  WAVEFORMATEX format{};
  // Whole frames in bytes (size divided by nBlockAlign); trailing bytes that do not fill a frame
  // are never played.
  DWORD frames = 0;
};

class SecondaryBuffer;

struct Mixer;

// An open SDL output and the mixer it plays (none: silence). The mixer changes only while the
// SDL device is locked, so never under a running callback.
struct Output {
  SDL_AudioDeviceID sdl = 0;
  // The chunk size SDL actually granted, which can differ from the 1024 requested.
  DWORD chunkFrames = 0;
  Mixer* mixer = nullptr;
  // Runs on SDL's audio thread.
  static void SDLCALL Callback(void* user, Uint8* stream, int len);
};

// The output a released device left open. Closing an SDL output waits for its thread to finish
// the chunk it is sleeping on, up to a chunk's length (tens of milliseconds); the program creates
// a device to test it, releases it and creates the real one at once, so a released device's
// output is kept here, paused, and the next device takes it over. DSound_CloseOutput closes it.
std::mutex g_parkedLock;
Output* g_parked = nullptr;

// Mixes the playing buffers of one device. Every buffer stands in `buffers` while it lives;
// the lock guards the list and every buffer's playing state.
struct Mixer {
  std::mutex lock;
  std::vector<SecondaryBuffer*> buffers;
  std::vector<int32_t> sum;
  std::vector<int16_t> pulled;  // one stream's frames of the current mix
  Output* output = nullptr;
  DWORD chunkFrames = 0;
  bool offline = true;
  // Stepped mixing: the frames the steps mixed and the output has not played yet (a ring of
  // kQueueFrames stereo frames, made at the first step), and the part of a frame the last step
  // left over.
  std::vector<int16_t> queue;
  DWORD queueRead = 0, queueCount = 0;
  double stepCarry = 0.0;

  ~Mixer() { Shutdown(); }
  // Takes the parked output or opens one; false when there is no audio output.
  bool Open();
  // Parks the output, paused (or closes it when another is parked already).
  void Shutdown();
  // The output's next frames: every playing buffer; with stepped mixing the streams and what
  // the steps queued.
  void Mix(int16_t* out, DWORD frames);
  // Stepped mixing: the ordinary buffers' next `seconds` of sound, queued for the output.
  void Step(double seconds);

 private:
  // Sums the part's buffers over `frames` frames into `sum`. Lock held.
  void Sum(DWORD frames, MixPart part);
};

// len is in bytes and each stereo 16-bit frame is 4 of them, so 4096 bytes ask for 1024 frames; a
// parked output has no mixer and writes silence.
void SDLCALL Output::Callback(void* user, Uint8* stream, int len) {
  Output* o = static_cast<Output*>(user);
  if (o->mixer)
    o->mixer->Mix(reinterpret_cast<int16_t*>(stream), (DWORD)len / 4);
  else
    std::memset(stream, 0, (size_t)len);
}

// Each Output holds one reference to SDL's audio subsystem, taken in Mixer::Open and given back
// here.
void CloseOutput(Output* o) {
  SDL_CloseAudioDevice(o->sdl);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete o;
}

// Reusing a parked output skips SDL's device open entirely; only when none is parked is a new one
// opened.
bool Mixer::Open() {
  Output* o = nullptr;
  {
    std::lock_guard<std::mutex> lk(g_parkedLock);
    o = g_parked;
    g_parked = nullptr;
  }
  if (!o) {
    // Each successful init is matched by a quit, either on the failure path below or in
    // CloseOutput.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    o = new (std::nothrow) Output;
    SDL_AudioSpec want{}, have{};
    want.freq = (int)kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Output::Callback;
    want.userdata = o;
    // The nothrow new can yield null; that case and a failed open share the cleanup below.
    if (o) o->sdl = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!o || !o->sdl) {
      delete o;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    // Kept so GetCurrentPosition can estimate how far ahead of the play cursor writing is allowed.
    o->chunkFrames = have.samples;
  }
  // Setting the mixer under the device lock means the callback sees either no mixer or this one,
  // never a mixer whose output is half set up; unpausing comes last.
  SDL_LockAudioDevice(o->sdl);
  o->mixer = this;
  SDL_UnlockAudioDevice(o->sdl);
  output = o;
  chunkFrames = o->chunkFrames;
  SDL_PauseAudioDevice(o->sdl, 0);
  return true;
}

// Returns at once when there is no output (offline, or already shut down), so the device
// destructor and ~Mixer can both call it; after the mixer is detached the callback only writes
// silence, and at most one output is parked at a time.
void Mixer::Shutdown() {
  Output* o = output;
  if (!o) return;
  output = nullptr;
  SDL_LockAudioDevice(o->sdl);
  o->mixer = nullptr;
  SDL_UnlockAudioDevice(o->sdl);
  SDL_PauseAudioDevice(o->sdl, 1);
  {
    std::lock_guard<std::mutex> lk(g_parkedLock);
    if (!g_parked) {
      g_parked = o;
      return;
    }
  }
  CloseOutput(o);
}

class SecondaryBuffer final : public IDirectSoundBuffer8 {
 public:
  // Once pushed into the list, the audio thread may call MixInto on this buffer at any time; the
  // playback frequency starts at the format's rate.
  SecondaryBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<SharedData> data, DWORD flags)
      : mixer_(std::move(mixer)), data_(std::move(data)), flags_(flags) {
    frequency_ = data_->format.nSamplesPerSec;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    mixer_->buffers.push_back(this);
  }
  // Removal under the lock guarantees the audio thread is not inside MixInto on this buffer and
  // never reaches it again; the held mixer_ keeps the mixer alive as long as any buffer lives.
  ~SecondaryBuffer() override {
    std::lock_guard<std::mutex> lk(mixer_->lock);
    auto& list = mixer_->buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }

  const std::shared_ptr<SharedData>& Data() const { return data_; }
  const std::shared_ptr<Mixer>& Owner() const { return mixer_; }
  DWORD Flags() const { return flags_; }
  bool IsStream() const { return pull_ != nullptr; }
  void SetPull(DSOUND_STREAM_PULL pull, void* user) {
    std::lock_guard<std::mutex> lk(mixer_->lock);
    pull_ = pull;
    pullUser_ = user;
  }
  // Copies volume, pan and frequency but not position or playing state, so a duplicate starts
  // stopped at frame 0; both buffers share one mixer (DuplicateSoundBuffer checks it), so one lock
  // covers both.
  void CopySettingsFrom(const SecondaryBuffer& s) {
    std::lock_guard<std::mutex> lk(mixer_->lock);
    volume_ = s.volume_;
    pan_ = s.pan_;
    frequency_ = s.frequency_;
    UpdateGains();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (SameGuid(iid, IID_IDirectSoundBuffer) || SameGuid(iid, IID_IDirectSoundBuffer8)) {
      AddRef();
      *out = static_cast<IDirectSoundBuffer8*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // The object deletes itself when the last reference is released.
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetCaps(DSBCAPS* caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = flags_;
    caps->dwBufferBytes = (DWORD)data_->bytes.size();
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }
  // Worked example: a 22050 Hz buffer has a step of 2^31, so a 1024-frame chunk advances it (2^31
  // * 1024) >> 32 = 512 frames; the write cursor sits 513 frames past the play cursor, wrapped
  // around the buffer.
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    std::lock_guard<std::mutex> lk(mixer_->lock);
    DWORD align = data_->format.nBlockAlign;
    DWORD frame = (DWORD)(pos_ >> 32);
    if (play) *play = frame * align;
    if (write) {
      DWORD ahead = 0;
      if (playing_ && mixer_->chunkFrames)
        ahead = (DWORD)((StepOf() * mixer_->chunkFrames) >> 32) + 1;
      *write = (DWORD)(((uint64_t)frame + ahead) % data_->frames) * align;
    }
    return DS_OK;
  }
  // With no destination, written reports the full structure size so callers can size their
  // storage; otherwise at most size bytes are copied.
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override {
    DWORD n = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
    if (format) std::memcpy(format, &data_->format, n);
    if (written) *written = format ? n : (DWORD)sizeof(WAVEFORMATEX);
    return (format || written) ? DS_OK : DSERR_INVALIDPARAM;
  }
  HRESULT GetVolume(LONG* volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    *volume = volume_;
    return DS_OK;
  }
  HRESULT GetPan(LONG* pan) override {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    *pan = pan_;
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* frequency) override {
    if (!frequency) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    *frequency = frequency_;
    return DS_OK;
  }
  HRESULT GetStatus(DWORD* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
  }
  // Hands out pointers straight into the shared bytes, wrapping at the end: in a 1000-byte buffer,
  // offset 800 with 300 bytes gives 200 bytes at 800 and 100 at the start; without part2 only the
  // first piece is given. Stream buffers have no bytes to lock.
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
               DWORD* bytes2, DWORD flags) override {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    if (pull_) return DSERR_INVALIDCALL;
    DWORD size = (DWORD)data_->bytes.size();
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    uint8_t* base = data_->bytes.data();
    DWORD first = std::min(bytes, size - offset);
    *part1 = base + offset;
    *bytes1 = first;
    if (part2) *part2 = (bytes > first) ? base : nullptr;
    if (bytes2) *bytes2 = (part2 && bytes > first) ? bytes - first : 0;
    return DS_OK;
  }
  // Position is kept, so Play resumes where Stop left off; a buffer that ran to its end restarts
  // from frame 0 because MixInto reset it.
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    std::lock_guard<std::mutex> lk(mixer_->lock);
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }
  // Rounds down to a whole frame and clears the fraction: byte 6 of a 4-byte-frame buffer becomes
  // frame 1.
  HRESULT SetCurrentPosition(DWORD position) override {
    if (position >= data_->bytes.size()) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    pos_ = (uint64_t)(position / data_->format.nBlockAlign) << 32;
    return DS_OK;
  }
  // Secondary buffers keep the format they were created with.
  HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
  HRESULT SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    volume_ = volume;
    UpdateGains();
    return DS_OK;
  }
  HRESULT SetPan(LONG pan) override {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    pan_ = pan;
    UpdateGains();
    return DS_OK;
  }
  // DSBFREQUENCY_ORIGINAL maps back to the format's rate before the range check.
  HRESULT SetFrequency(DWORD frequency) override {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = data_->format.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lk(mixer_->lock);
    frequency_ = frequency;
    return DS_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> lk(mixer_->lock);
    playing_ = false;
    return DS_OK;
  }
  // Only the first piece's range is checked; the data is already in place, since Lock gave out the
  // real memory.
  HRESULT Unlock(void* part1, DWORD bytes1, void*, DWORD) override {
    const uint8_t* base = data_->bytes.data();
    const uint8_t* p = static_cast<const uint8_t*>(part1);
    if (p && (p < base || p + bytes1 > base + data_->bytes.size())) return DSERR_INVALIDPARAM;
    return DS_OK;
  }
  HRESULT Restore() override { return DS_OK; }

  // Adds this buffer's next `frames` output frames into `sum` (stereo) when it is of the part.
  // Mixer lock held.
  void MixInto(int32_t* sum, DWORD frames, MixPart part) {
    // A stream is skipped by a plain-only mix, a plain buffer by a stream-only mix.
    if (!playing_ || part == (pull_ ? kMixPlain : kMixStreams)) return;
    if (pull_) {
      std::vector<int16_t>& in = mixer_->pulled;
      // The callback fills frames stereo 16-bit frames into the mixer's scratch vector, which Sum
      // has grown to fit.
      pull_(pullUser_, in.data(), frames);
      for (DWORD i = 0; i < frames; ++i) {
        // Gains are 16.16 with rounding: sample 1000 at gain 32768 gives (32768000 + 32768) >> 16
        // = 500.
        sum[2 * i] += (int32_t)(((int64_t)in[2 * i] * gainL_ + 0x8000) >> 16);
        sum[2 * i + 1] += (int32_t)(((int64_t)in[2 * i + 1] * gainR_ + 0x8000) >> 16);
      }
      return;
    }
    const SharedData& d = *data_;
    const uint8_t* bytes = d.bytes.data();
    const int channels = d.format.nChannels;
    const bool wide = d.format.wBitsPerSample == 16;
    const DWORD align = d.format.nBlockAlign;
    // The buffer length in the same 32.32 form as pos_.
    const uint64_t end = (uint64_t)d.frames << 32;
    const uint64_t step = StepOf();
    for (DWORD i = 0; i < frames; ++i) {
      DWORD index = (DWORD)(pos_ >> 32);
      // The fraction of the way to the next frame, used for linear interpolation.
      uint32_t frac = (uint32_t)pos_;
      int32_t l, r;
      ReadFrame(bytes + (size_t)index * align, channels, wide, &l, &r);
      if (frac) {
        DWORD next = index + 1;
        // Past the last frame a looping buffer blends toward frame 0; a one-shot blends with its
        // own last frame, so it stays flat.
        if (next >= d.frames) next = looping_ ? 0 : index;
        int32_t l1, r1;
        ReadFrame(bytes + (size_t)next * align, channels, wide, &l1, &r1);
        // With frac = 2^31 (half a frame) the result lies halfway between the two frames.
        l += (int32_t)(((int64_t)(l1 - l) * frac) >> 32);
        r += (int32_t)(((int64_t)(r1 - r) * frac) >> 32);
      }
      sum[2 * i] += (int32_t)(((int64_t)l * gainL_ + 0x8000) >> 16);
      sum[2 * i + 1] += (int32_t)(((int64_t)r * gainR_ + 0x8000) >> 16);
      pos_ += step;
      // A looping buffer wraps keeping its fraction; a one-shot stops, rewinds to frame 0 and
      // leaves the rest of this mix untouched.
      if (pos_ >= end) {
        if (looping_) {
          pos_ %= end;
        } else {
          playing_ = false;
          pos_ = 0;
          return;
        }
      }
    }
  }

 private:
  // Eight-bit samples are unsigned around 128 and widened by 256: 255 becomes 127 * 256 = 32512;
  // mono feeds the same value to both sides.
  static void ReadFrame(const uint8_t* p, int channels, bool wide, int32_t* l, int32_t* r) {
    if (wide) {
      int16_t s[2];
      std::memcpy(s, p, (size_t)channels * 2);
      *l = s[0];
      *r = channels == 2 ? s[1] : s[0];
    } else {
      *l = ((int32_t)p[0] - 128) * 256;
      *r = channels == 2 ? ((int32_t)p[1] - 128) * 256 : *l;
    }
  }
  // Source frames per output frame in 32.32: 44100 Hz gives exactly 2^32 (one for one), 22050 Hz
  // gives 2^31.
  uint64_t StepOf() const { return ((uint64_t)frequency_ << 32) / kOutputRate; }
  // Pan attenuates only the far side on the same decibel scale as volume: pan +600 scales left by
  // GainOf(-600) and leaves right at the volume gain.
  void UpdateGains() {
    int32_t g = GainOf(volume_);
    int32_t left = g, right = g;
    if (pan_ > 0) left = (int32_t)(((int64_t)g * GainOf(-pan_)) >> 16);
    if (pan_ < 0) right = (int32_t)(((int64_t)g * GainOf(pan_)) >> 16);
    gainL_ = left;
    gainR_ = right;
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Mixer> mixer_;
  std::shared_ptr<SharedData> data_;
  DWORD flags_;
  // Guarded by the mixer's lock.
  bool playing_ = false;
  bool looping_ = false;
  uint64_t pos_ = 0;  // sample frames, 32.32 fixed point
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_ = 0;
  int32_t gainL_ = kGainOne;
  int32_t gainR_ = kGainOne;
  DSOUND_STREAM_PULL pull_ = nullptr;
  void* pullUser_ = nullptr;
};

// The vectors only ever grow; only the first frames * 2 sums are cleared for this mix.
void Mixer::Sum(DWORD frames, MixPart part) {
  if (sum.size() < (size_t)frames * 2) sum.resize((size_t)frames * 2);
  if (pulled.size() < (size_t)frames * 2) pulled.resize((size_t)frames * 2);
  std::fill(sum.begin(), sum.begin() + (size_t)frames * 2, 0);
  for (SecondaryBuffer* b : buffers) b->MixInto(sum.data(), frames, part);
}

// Called from the SDL callback or DSound_MixOffline; stepped mixing applies only to devices with
// an output. Queued frames are drained one per output frame, and once the queue runs short the
// remaining frames hold only what Sum added.
void Mixer::Mix(int16_t* out, DWORD frames) {
  std::lock_guard<std::mutex> lk(lock);
  const bool stepped = g_stepped && !offline;
  if (!stepped) queueCount = 0;  // what steps left when stepped mixing ended is not played
  Sum(frames, stepped ? kMixStreams : kMixAll);
  for (DWORD i = 0; i < frames && queueCount > 0; ++i, --queueCount) {
    sum[2 * i] += queue[2 * (size_t)queueRead];
    sum[2 * i + 1] += queue[2 * (size_t)queueRead + 1];
    queueRead = (queueRead + 1) % kQueueFrames;
  }
  for (size_t i = 0; i < (size_t)frames * 2; ++i)
    out[i] = (int16_t)std::clamp<int32_t>(sum[i], -32768, 32767);
}

// Fractions of a frame carry over between steps: 1/144 s is 306.25 frames, so four such steps mix
// 306 frames each and the carried quarters add one more on the fourth.
void Mixer::Step(double seconds) {
  std::lock_guard<std::mutex> lk(lock);
  // The negated comparison also rejects NaN.
  if (offline || !(seconds > 0.0)) return;
  stepCarry += seconds * kOutputRate;
  const double whole = std::floor(stepCarry);
  stepCarry -= whole;
  // Steps are fractions of a second; a longer one mixes at most a minute.
  DWORD frames = (DWORD)std::min(whole, 60.0 * kOutputRate);
  // The ring is made at the first step and kept afterwards.
  if (queue.empty()) queue.assign((size_t)kQueueFrames * 2, 0);
  while (frames > 0) {
    // Sums in pieces of at most the ring's size; buffers advance through every frame even when the
    // ring is full.
    const DWORD n = std::min<DWORD>(frames, kQueueFrames);
    frames -= n;
    Sum(n, kMixPlain);
    // What the output has no room for is left out: the run goes faster than the sound plays.
    for (DWORD i = 0; i < n && queueCount < kQueueFrames; ++i, ++queueCount) {
      const size_t at = 2 * (size_t)((queueRead + queueCount) % kQueueFrames);
      queue[at] = (int16_t)std::clamp<int32_t>(sum[2 * i], -32768, 32767);
      queue[at + 1] = (int16_t)std::clamp<int32_t>(sum[2 * i + 1], -32768, 32767);
    }
  }
}

// The primary buffer: its format is recorded; the mixer's output format does not change.
class PrimaryBuffer final : public IDirectSoundBuffer {
 public:
  // Reports the mixer's fixed output format until SetFormat records another.
  PrimaryBuffer() {
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = 2;
    format_.nSamplesPerSec = kOutputRate;
    format_.wBitsPerSample = 16;
    format_.nBlockAlign = 4;
    format_.nAvgBytesPerSec = 4 * kOutputRate;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (SameGuid(iid, IID_IDirectSoundBuffer)) {
      AddRef();
      *out = static_cast<IDirectSoundBuffer*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetCaps(DSBCAPS* caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = DSBCAPS_PRIMARYBUFFER;
    caps->dwBufferBytes = 0;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    if (play) *play = 0;
    if (write) *write = 0;
    return DS_OK;
  }
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override {
    DWORD n = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
    if (format) std::memcpy(format, &format_, n);
    if (written) *written = format ? n : (DWORD)sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  HRESULT GetVolume(LONG* volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    *volume = volume_;
    return DS_OK;
  }
  HRESULT GetPan(LONG* pan) override {
    if (!pan) return DSERR_INVALIDPARAM;
    *pan = 0;
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* frequency) override {
    if (!frequency) return DSERR_INVALIDPARAM;
    *frequency = format_.nSamplesPerSec;
    return DS_OK;
  }
  HRESULT GetStatus(DWORD* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    *status = playing_ ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
    return DS_OK;
  }
  HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override {
    return DSERR_PRIOLEVELNEEDED;
  }
  // Playing a primary buffer needs the looping flag.
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    playing_ = true;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    if (!ValidPcm(format)) return DSERR_BADFORMAT;
    // The first 16 bytes are every field before cbSize; extra format bytes are not kept.
    std::memcpy(&format_, format, 16);
    format_.cbSize = 0;
    return DS_OK;
  }
  HRESULT SetVolume(LONG volume) override {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume_ = volume;
    return DS_OK;
  }
  HRESULT SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT Stop() override {
    playing_ = false;
    return DS_OK;
  }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT Restore() override { return DS_OK; }

 private:
  std::atomic<ULONG> refs_{1};
  WAVEFORMATEX format_{};
  LONG volume_ = 0;
  bool playing_ = false;
};

class SoundDevice;

// The live devices, for DSound_AcquireDevice.
std::mutex g_devicesLock;
std::vector<SoundDevice*> g_devices;

class SoundDevice final : public IDirectSound8 {
 public:
  // Registered so the stepped-mixing calls and DSound_AcquireDevice can reach this device.
  explicit SoundDevice(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
    std::lock_guard<std::mutex> lk(g_devicesLock);
    g_devices.push_back(this);
  }
  // Leaves the device list before the output is parked, so no stepped call reaches it while it
  // goes; buffers still holding the mixer keep it alive, without an output.
  ~SoundDevice() override {
    {
      std::lock_guard<std::mutex> lk(g_devicesLock);
      g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
    }
    if (primary_) primary_->Release();
    mixer_->Shutdown();
  }
  const std::shared_ptr<Mixer>& SharedMixer() const { return mixer_; }
  // A new reference unless the device is already on its way out (count 0).
  bool TryAddRef() {
    // A count of 0 means Release is already deleting the device, so no reference may be added;
    // compare_exchange_weak reloads n on failure and the loop retries.
    ULONG n = refs_.load();
    while (n != 0)
      if (refs_.compare_exchange_weak(n, n + 1)) return true;
    return false;
  }
  Mixer& GetMixer() { return *mixer_; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (SameGuid(iid, IID_IDirectSound) || SameGuid(iid, IID_IDirectSound8)) {
      AddRef();
      *out = static_cast<IDirectSound8*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                            void* outer) override {
    if (!desc || !out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    // The primary buffer is one object per device, shared by every caller with its own reference;
    // it takes neither a size nor a format.
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      if (!primary_) primary_ = new (std::nothrow) PrimaryBuffer;
      if (!primary_) return DSERR_OUTOFMEMORY;
      primary_->AddRef();
      *out = primary_;
      return DS_OK;
    }
    if (!ValidPcm(desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
      return DSERR_INVALIDPARAM;
    auto data = std::make_shared<SharedData>();
    try {
      data->bytes.assign(desc->dwBufferBytes, 0);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    // Copies only the fields before cbSize and clears cbSize, matching what the buffer reports.
    std::memcpy(&data->format, desc->lpwfxFormat, 16);
    data->format.cbSize = 0;
    data->frames = desc->dwBufferBytes / data->format.nBlockAlign;
    *out = new SecondaryBuffer(mixer_, data, desc->dwFlags);
    return DS_OK;
  }
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* source, IDirectSoundBuffer** out) override {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Only buffers made here, on this device's mixer and not pulled streams, can be duplicated;
    // the copy shares the source's bytes.
    auto* s = dynamic_cast<SecondaryBuffer*>(source);
    if (!s || s->Owner() != mixer_ || s->IsStream()) return DSERR_INVALIDPARAM;
    auto* copy = new SecondaryBuffer(mixer_, s->Data(), s->Flags());
    copy->CopySettingsFrom(*s);
    *out = copy;
    return DS_OK;
  }
  // Level and window are recorded only; nothing else reads them.
  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    window_ = window;
    level_ = level;
    return DS_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Mixer> mixer_;
  PrimaryBuffer* primary_ = nullptr;
  HWND window_ = nullptr;
  DWORD level_ = 0;
};

// A null GUID selects the default output; the offline choice is fixed now, and a failed output
// open gives DSERR_NODRIVER.
HRESULT CreateDevice(const GUID* guid, IDirectSound8** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  if (guid && !SameGuid(*guid, kSdlOutputGuid)) return DSERR_NODRIVER;
  auto mixer = std::make_shared<Mixer>();
  mixer->offline = g_offline.load();
  if (!mixer->offline && !mixer->Open()) return DSERR_NODRIVER;
  *out = new SoundDevice(mixer);
  return DS_OK;
}

}  // namespace

// The first entry is the primary driver with a null GUID; a false return from the callback ends
// the enumeration there.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  if (!callback(nullptr, "Primary Sound Driver", "", context)) return DS_OK;
  GUID guid = kSdlOutputGuid;
  callback(&guid, "SDL Audio Output", "libSDL2", context);
  return DS_OK;
}

HRESULT DirectSoundCreate8(const GUID* guid, IDirectSound8** out, void* outer) {
  return CreateDevice(guid, out, outer);
}

// On failure the caller's pointer is set to null and the error passed through.
HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  IDirectSound8* device = nullptr;
  HRESULT hr = CreateDevice(guid, &device, outer);
  *out = device;
  return hr;
}

void DSound_SetOfflineMixing(bool offline) { g_offline = offline; }

// Clears every device's carried fraction under its lock before the flag changes, so a new stepped
// run starts from whole frames.
void DSound_SetSteppedMixing(bool stepped) {
  std::lock_guard<std::mutex> lk(g_devicesLock);
  for (SoundDevice* d : g_devices) {
    Mixer& m = d->GetMixer();
    std::lock_guard<std::mutex> ml(m.lock);
    m.stepCarry = 0.0;
  }
  g_stepped = stepped;
}

// Each live device advances by the same time.
void DSound_AdvanceSteppedMixing(double seconds) {
  if (!g_stepped) return;
  std::lock_guard<std::mutex> lk(g_devicesLock);
  for (SoundDevice* d : g_devices) d->GetMixer().Step(seconds);
}

void DSound_CloseOutput() {
  Output* o = nullptr;
  {
    std::lock_guard<std::mutex> lk(g_parkedLock);
    o = g_parked;
    g_parked = nullptr;
  }
  if (o) CloseOutput(o);
}

// The stream has a one-frame dummy buffer; its sound comes only from pull, asked for stereo 16-bit
// frames at 44100 Hz. Frequency control is removed, so SetFrequency answers DSERR_CONTROLUNAVAIL.
HRESULT DSound_CreateStreamBuffer(IDirectSound* device, DWORD flags, DSOUND_STREAM_PULL pull,
                                  void* user, IDirectSoundBuffer** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  auto* d = dynamic_cast<SoundDevice*>(device);
  if (!d || !pull) return DSERR_INVALIDPARAM;
  auto data = std::make_shared<SharedData>();
  data->format.wFormatTag = WAVE_FORMAT_PCM;
  data->format.nChannels = 2;
  data->format.nSamplesPerSec = kOutputRate;
  data->format.wBitsPerSample = 16;
  data->format.nBlockAlign = 4;
  data->format.nAvgBytesPerSec = 4 * kOutputRate;
  data->bytes.assign(4, 0);
  data->frames = 1;
  auto* buffer = new SecondaryBuffer(d->SharedMixer(), data, flags & ~DSBCAPS_CTRLFREQUENCY);
  buffer->SetPull(pull, user);
  *out = buffer;
  return DS_OK;
}

bool DSound_IsOfflineDevice(IDirectSound* device) {
  auto* d = dynamic_cast<SoundDevice*>(device);
  return d && d->GetMixer().offline;
}

// Returns the first live device with a new reference the caller must release, or null when none is
// live.
IDirectSound* DSound_AcquireDevice() {
  std::lock_guard<std::mutex> lk(g_devicesLock);
  for (SoundDevice* d : g_devices)
    if (d->TryAddRef()) return d;
  return nullptr;
}

// Only offline devices are mixed here, filling frames stereo frames (frames * 2 samples) into out.
HRESULT DSound_MixOffline(IDirectSound* device, int16_t* out, DWORD frames) {
  auto* d = dynamic_cast<SoundDevice*>(device);
  if (!d || !out) return DSERR_INVALIDPARAM;
  if (!d->GetMixer().offline) return DSERR_INVALIDCALL;
  d->GetMixer().Mix(out, frames);
  return DS_OK;
}

