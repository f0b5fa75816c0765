/*
 * Plays background music from a hidden window whose procedure handles play, stop, pause, volume
 * and position messages on the main thread; the Music_ functions only send it those messages. For
 * the WAV device, a play request starts a streaming thread. That thread creates a DirectSound
 * buffer, opens the file through MusicStreamFiles and, for long or loop-part music, refills the
 * looping buffer until the playing flag clears or the stop event is signalled. The thread and the
 * window procedure share the stream sound, its loop flag and the current path under g_streamLock.
 * A new play, a stop and the window's destruction each end the running thread first.
 */
#include "device/music.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "device/direct_sound.h"
#include "device/music_state.h"
#include "device/sound.h"
#include "device/sound_decode.h"
#include "engine/log.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/path.h"
#include "platform/win32/thread.h"
#include "platform/win32/timer.h"
#include "platform/win32/window.h"

MusicState g_Music;

namespace {

constexpr DWORD kStreamBytes = 131072;  // the looping stream buffer
constexpr DWORD kStreamMask = kStreamBytes - 1;
constexpr DWORD kRefillMinimum = 16384;
constexpr DWORD kRefillPeriod = 100;
constexpr long kWavDataOffset = 44;
constexpr DWORD kPlayWait = 1000;
constexpr DWORD kStopWait = 4000;

// State of WAV streaming. The lock guards the stream sound pointer, the stream loop flag and
// the current path, and makes the thread's start of playback and the main thread's pause and
// resume one step each.
std::mutex g_streamLock;
HANDLE g_streamThread = nullptr;
// Manual-reset: it stays signalled after a stop until the next play resets it, so the thread sees
// it whether it is waiting at the moment of the stop or only later.
HANDLE g_stopEvent = nullptr;
DSSound* g_streamSound = nullptr;
bool g_streamLoop = false;
char g_currentPath[MAX_PATH] = {};

// Maps a volume of 0..10000 to SetVolume's attenuation in hundredths of a decibel, 50 per percent
// below full: 5000 gives percent 50 and -2500, 10000 gives 0, and anything below 100 truncates to
// percent 0 and gives -10000.
int32_t StreamAttenuation(int32_t volume) {
  int32_t percent = volume * 100 / MUSIC_FULL_VOLUME;
  return percent == 0 ? -10000 : (percent - 100) * 50;
}

void CopyPath(char* out, const char* in) {
  std::snprintf(out, MAX_PATH, "%s", in ? in : "");
}

// Asks the streaming thread to end and waits for it: it leaves within one refill period.
// `limit` bounds the wait; false when the thread still runs after it.
bool EndStreamThread(DWORD limit) {
  if (!g_streamThread) return true;
  // Clearing the flag ends the thread's loop at its next check, and the event cuts its current
  // wait short.
  g_Music.playing = 0;
  SetEvent(g_stopEvent);
  if (WaitForSingleObject(g_streamThread, limit) != WAIT_OBJECT_0) return false;
  CloseHandle(g_streamThread);
  g_streamThread = nullptr;
  return true;
}

// Opens a loose music file; the data size is bounded by what the file holds.
FILE* OpenMusicFile(const char* path, DWORD* dataSize) {
  std::string hostPath;
  if (Win32_MapPath(path, &hostPath) != 0) return nullptr;
  FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return nullptr;
  std::fseek(f, 0, SEEK_END);
  long end = std::ftell(f);
  // The data is what follows the 44-byte header: a 100044-byte file whose header counts 200000
  // leaves dataSize at 100000, and a file of 44 bytes or less (or an ftell failure) leaves 0.
  DWORD held = end > kWavDataOffset ? (DWORD)(end - kWavDataOffset) : 0;
  if (*dataSize > held) *dataSize = held;
  return f;
}

void ReleaseStreamSound() {
  std::lock_guard<std::mutex> lk(g_streamLock);
  if (g_streamSound) {
    g_streamSound->Stop();
    g_streamSound->Release();
    g_streamSound = nullptr;
  }
}

LRESULT OnPlay(HWND, WPARAM loopMode, const char* path) {
  if (!g_Music.ready) return 0;
  {
    std::lock_guard<std::mutex> lk(g_streamLock);
    if (g_Music.playing && strcasecmp(path, g_currentPath) == 0) return 0;
  }
  // The old thread must be gone before the globals it uses are set for a new one; if it lingers,
  // this request is dropped.
  if (!EndStreamThread(kPlayWait)) {
    WriteLog("Music: the streaming thread did not end; the play request is dropped.");
    return 0;
  }
  g_Music.loopMode = (int32_t)loopMode;
  // Clears the stop that ended the previous thread, which the new thread would otherwise see at
  // once.
  ResetEvent(g_stopEvent);
  size_t n = std::strlen(path) + 1;
  // The thread gets its own copy because the caller's buffer (Music_Play's requestedPath) is
  // rewritten by the next request.
  char* copy = new char[n];
  std::memcpy(copy, path, n);
  g_streamThread = CreateThread(nullptr, 0, Music_StreamThread, copy, 0, nullptr);
  if (!g_streamThread) delete[] copy;
  return 0;
}

void OnStop() {
  if (g_streamThread && !EndStreamThread(kStopWait)) {
    // The thread only ends by itself; a stop must not leave it behind.
    WriteLog("Music: waiting for the streaming thread to end.");
    EndStreamThread(INFINITE);
  }
  g_Music.playing = 0;
  g_Music.paused = 0;
  g_Music.startTime = 0;
}

void OnPause(int32_t flag) {
  {
    std::lock_guard<std::mutex> lk(g_streamLock);
    // Acts only while music plays, a sound exists and the request changes the state; the lock
    // keeps this from interleaving with the thread's start of playback.
    if (g_Music.playing && (flag != 0) != (g_Music.paused != 0) && g_streamSound) {
      if (flag == 0) g_streamSound->Play(g_streamLoop ? DSBPLAY_LOOPING : 0);
      else g_streamSound->Stop();
    }
    g_Music.paused = flag;
  }
  // Music set up paused gets no start time from the thread; the first pause message handled
  // afterwards records one.
  if (g_Music.startTime == 0) g_Music.startTime = timeGetTime();
}

void OnVolume(int32_t volume) {
  g_Music.currentVolume = volume;
  std::lock_guard<std::mutex> lk(g_streamLock);
  if (g_streamSound) g_streamSound->SetVolume(StreamAttenuation(volume));
}

}  // namespace

// ---- MusicStreamFiles ------------------------------------------------------------------------

MusicStreamFiles::~MusicStreamFiles() {
  if (current) std::fclose(current);
  if (loopPart) std::fclose(loopPart);
}

bool MusicStreamFiles::Open(char* path) {
  current = OpenMusicFile(path, &dataSize);
  if (!current) return false;
  if (readPos > dataSize) readPos = dataSize;
  std::fseek(current, kWavDataOffset + (long)readPos, SEEK_SET);
  if (loopMode == 2) {
    char* dot = std::strrchr(path, '.');
    if (dot && dot != path) {
      // CharPrevA steps back over a whole character; that byte is raised by one in place, so from
      // here on path, and the caller's buffer, name the loop part.
      char* before = CharPrevA(path, dot);
      (*before)++;
      // Zero from the decoder leaves no loop part; the end of data then restarts the first file,
      // as loop mode 1 would.
      loopSize = DecodeSoundFile(path, nullptr, nullptr, 0);
      if (loopSize) loopPart = OpenMusicFile(path, &loopSize);
    }
  }
  return true;
}

// Called by Fill when readPos reaches dataSize: mode 0 marks the end, so Fill writes silence from
// then on; mode 2 swaps to the loop part once; after that, modes 1 and 2 restart the current file
// at its data.
void MusicStreamFiles::EndOfData() {
  readPos = 0;
  if (loopMode == 0) {
    ended = true;
    return;
  }
  if (loopMode == 2 && loopPart) {
    std::fclose(current);
    current = loopPart;
    dataSize = loopSize;
    loopPart = nullptr;
  }
  std::fseek(current, kWavDataOffset, SEEK_SET);
}

// Copies in runs bounded by the data left, so one call can cross the end of the file into its
// restart or loop part: 10000 bytes asked with 4000 left reads 4000, restarts, then reads 6000.
void MusicStreamFiles::Fill(uint8_t* out, DWORD bytes) {
  while (bytes) {
    if (ended || !current || dataSize == 0) {
      std::memset(out, 0, bytes);
      return;
    }
    DWORD left = dataSize - readPos;
    if (left == 0) {
      EndOfData();
      continue;
    }
    DWORD take = left < bytes ? left : bytes;
    size_t got = std::fread(out, 1, take, current);
    if (got < take) std::memset(out + got, 0, take - got);
    readPos += take;
    out += take;
    bytes -= take;
  }
}

// ---- the streaming thread ----------------------------------------------------------------------

DWORD Music_StreamThread(void* argument) {
  std::unique_ptr<char[]> path(static_cast<char*>(argument));
  ReleaseStreamSound();

  MusicStreamFiles files;
  files.loopMode = g_Music.loopMode;
  files.dataSize = DecodeSoundFile(path.get(), nullptr, nullptr, 0);
  if (!files.dataSize) return 0;
  // Music that fits and has no loop part gets a buffer of its own size; longer music and loop mode
  // 2 get the 128 KB ring. Example: 50000 bytes in mode 1 give a 50000-byte buffer, and 300000
  // bytes give 131072.
  DWORD bufferSize = (files.loopMode == 2 || files.dataSize > kStreamBytes) ? kStreamBytes
                                                                            : files.dataSize;
  DSSound* sound = nullptr;
  if (FAILED(DS_CreateSound(path.get(), &sound, DSBCAPS_CTRLVOLUME, bufferSize)) || !sound)
    return 0;
  // A ring that is refilled must loop, so only a once-played sound that fits whole plays unlooped.
  bool loop = files.loopMode != 0 || files.dataSize != bufferSize;
  files.readPos = bufferSize < files.dataSize ? bufferSize : files.dataSize;
  // The ring is written next at readPos while that is under 128 KB, else at 0: 300000 bytes give
  // readPos 131072 and writePos 0, and a 50000-byte file in mode 2 gives both 50000.
  DWORD writePos = files.readPos < kStreamBytes ? files.readPos : 0;
  sound->SetVolume(StreamAttenuation(g_Music.currentVolume));

  if (!files.Open(path.get())) {
    // Streaming reads loose files only; without one there is nothing to play.
    sound->Release();
    return 0;
  }

  {
    std::lock_guard<std::mutex> lk(g_streamLock);
    g_streamSound = sound;
    g_streamLoop = loop;
    if (!g_Music.paused) {
      sound->Play(loop ? DSBPLAY_LOOPING : 0);
      g_Music.startTime = timeGetTime();
    }
    // A stop requested during the set-up has already cleared the event's wait; honour it.
    if (WaitForSingleObject(g_stopEvent, 0) != WAIT_OBJECT_0) g_Music.playing = 1;
    CopyPath(g_currentPath, path.get());
  }

  const bool streaming = files.dataSize >= kStreamBytes || files.loopMode == 2;
  // The loop ends when the playing flag is cleared or the stop event is signalled (a stop
  // that came during the set-up, before the flag was set).
  while (g_Music.playing) {
    DWORD status = DSSound_GetStatus(sound);
    DWORD play = 0;
    if (status & DSBSTATUS_PLAYING) sound->GetCurrentPosition(&play, nullptr);
    if (streaming && (status & DSBSTATUS_PLAYING)) {
      // Bytes played since the last write, wrapped to the ring: writePos 120000 and play 20000
      // give (20000 - 120000 + 131072) & mask = 31072.
      DWORD freeBytes = (play - writePos + kStreamBytes) & kStreamMask;
      if (freeBytes >= kRefillMinimum) {
        void* part1 = nullptr;
        void* part2 = nullptr;
        DWORD bytes1 = 0, bytes2 = 0;
        // A region that wraps past the buffer's end comes back in two parts; a failed lock ends
        // playback.
        if (FAILED(sound->GetBuffer()->Lock(writePos, freeBytes, &part1, &bytes1, &part2,
                                            &bytes2, 0)))
          break;
        files.Fill(static_cast<uint8_t*>(part1), bytes1);
        if (part2) files.Fill(static_cast<uint8_t*>(part2), bytes2);
        sound->GetBuffer()->Unlock(part1, bytes1, part2, bytes2);
        writePos = play;
      }
    }
    if (WaitForSingleObject(g_stopEvent, kRefillPeriod) == WAIT_OBJECT_0) break;
  }

  ReleaseStreamSound();
  g_Music.playing = 0;
  return 0;
}

LRESULT Music_PCMWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (!g_DirectSound) return -1;
      if (!g_stopEvent) g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      g_Music.ready = 1;
      g_Music.playing = 0;
      g_Music.targetVolume = MUSIC_FULL_VOLUME;
      g_Music.currentVolume = g_Music.targetVolume;
      return 0;
    // lParam points at Music_Play's requestedPath; SendMessageA waits while OnPlay copies it.
    case MUSIC_MSG_PLAY:
      return OnPlay(window, wParam, reinterpret_cast<const char*>(lParam));
    case MUSIC_MSG_STOP:
      OnStop();
      return 0;
    case MUSIC_MSG_PAUSE:
      OnPause((int32_t)wParam);
      return 0;
    case MUSIC_MSG_VOLUME:
      OnVolume((int32_t)wParam);
      return 0;
    case MUSIC_MSG_POSITION:
      if (!g_Music.playing || g_Music.paused) return 0;
      return (LRESULT)(DWORD)(timeGetTime() - g_Music.startTime);
    case WM_TIMER: {
      g_Music.fadeVolume += g_Music.fadeStep;
      int32_t v = (int32_t)g_Music.fadeVolume;
      // The clamp stops overshoot at the target in the fade's direction. Example: 10000 to 0 over
      // 1000 ms is 20 steps of -500, ending at 0 on the twentieth tick.
      if (g_Music.fadeStep > 0) v = v < g_Music.targetVolume ? v : g_Music.targetVolume;
      else v = v > g_Music.targetVolume ? v : g_Music.targetVolume;
      SendMessageA(window, MUSIC_MSG_VOLUME, (WPARAM)v, 0);
      if (g_Music.currentVolume == g_Music.targetVolume) {
        KillTimer(window, MUSIC_FADE_TIMER);
        g_Music.fadeStep = 0.0f;
      }
      return 0;
    }
    case WM_DESTROY:
      if (g_streamThread && !EndStreamThread(kPlayWait)) EndStreamThread(INFINITE);
      g_Music.playing = 0;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool Music_Create(HWND parent, int device) {
  Music_Destroy();
  g_Music.device = device;
  WNDPROC proc = device == MUSIC_DEVICE_PCM ? Music_PCMWindowProc
                 : device == MUSIC_DEVICE_CD ? Music_CDWindowProc
                                             : nullptr;
  if (!proc) return false;
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "MUSIC";
  RegisterClassA(&wc);
  g_Music.window = CreateWindowExA(WS_EX_APPWINDOW, "MUSIC", "MUSIC", 0, 0, 0, 0, 0, parent,
                                   nullptr, nullptr, nullptr);
  if (!g_Music.window) {
    UnregisterClassA("MUSIC", nullptr);
    return false;
  }
  return true;
}

void Music_Destroy() {
  if (!g_Music.window) return;
  Music_Stop();
  DestroyWindow(g_Music.window);
  UnregisterClassA("MUSIC", nullptr);
  g_Music.window = nullptr;
  g_Music.ready = 0;
}

void Music_Play(int track, const char* path, int loopMode, int start) {
  CopyPath(g_Music.requestedPath, path);
  if (!g_Music.window) return;
  if (g_Music.fadeStep != 0.0f) Music_Stop();
  g_Music.paused = start == 0;
  KillTimer(g_Music.window, MUSIC_FADE_TIMER);
  if (g_Music.device == MUSIC_DEVICE_PCM)
    SendMessageA(g_Music.window, MUSIC_MSG_PLAY, (WPARAM)loopMode, (LPARAM)g_Music.requestedPath);
  else
    SendMessageA(g_Music.window, MUSIC_MSG_PLAY, (WPARAM)loopMode, (LPARAM)(track + 1));
}

void Music_Stop() {
  if (!g_Music.window) return;
  g_Music.fadeStep = 0.0f;
  KillTimer(g_Music.window, MUSIC_FADE_TIMER);
  SendMessageA(g_Music.window, MUSIC_MSG_STOP, 0, 0);
  SendMessageA(g_Music.window, MUSIC_MSG_VOLUME, (WPARAM)g_Music.targetVolume, 0);
}

void Music_Pause(int on) {
  if (g_Music.window) SendMessageA(g_Music.window, MUSIC_MSG_PAUSE, (WPARAM)on, 0);
}

void Music_SetVolume(int volume) {
  if (!g_Music.window) return;
  g_Music.targetVolume = volume;
  SendMessageA(g_Music.window, MUSIC_MSG_VOLUME, (WPARAM)volume, 0);
}

void Music_Fade(int milliseconds, int target) {
  if (!g_Music.window || !g_Music.ready) return;
  // Whole MUSIC_FADE_PERIOD ticks, at least one: 120 ms gives 2 steps, and 30 ms gives 1, a jump
  // on the first tick.
  int steps = milliseconds / MUSIC_FADE_PERIOD;
  if (steps < 1) steps = 1;
  // A target equal to the current volume gives a step of 0; the first tick then sets the target
  // and kills the timer.
  g_Music.fadeStep = (float)(target - g_Music.currentVolume) / (float)steps;
  g_Music.fadeVolume = (float)g_Music.currentVolume;
  g_Music.targetVolume = target;
  SetTimer(g_Music.window, MUSIC_FADE_TIMER, MUSIC_FADE_PERIOD, nullptr);
}

DWORD Music_GetPosition() {
  if (!g_Music.window) return 0;
  return (DWORD)SendMessageA(g_Music.window, MUSIC_MSG_POSITION, 0, 0);
}

int Music_GetLoopMode() { return g_Music.loopMode; }
bool Music_IsFading() { return g_Music.fadeStep != 0.0f; }
bool Music_IsReady() { return g_Music.ready != 0; }
bool Music_IsPlaying() { return g_Music.playing && !g_Music.paused; }
