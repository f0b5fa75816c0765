// The background-music player: one hidden window of the class "MUSIC" whose procedure does
// the work on the main thread, driven by the Music_ functions through window messages.
// Device 1 streams WAV files ("music\bgm%02da.wav", loop part "...b.wav") through a 128 KB
// looping sound refilled by a streaming thread; device 2 plays CD-audio tracks (cd_music.h).
// Volumes are 0..10000 (10000 full).
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/win32/types.h"

#define MUSIC_DEVICE_PCM 1
#define MUSIC_DEVICE_CD 2

bool Music_Create(HWND parent, int device);
void Music_Destroy();
// Plays music: `track` (CD, 0-based) or `path` (WAV), loop mode 0 once, 1 loop, 2 the file
// then its loop part over and over; start 0 sets it up paused.
void Music_Play(int track, const char* path, int loopMode, int start);
void Music_Stop();
void Music_Pause(int on);
void Music_SetVolume(int volume);
void Music_Fade(int milliseconds, int target);
// Milliseconds since the music started; 0 when nothing plays or it is paused.
DWORD Music_GetPosition();
int Music_GetLoopMode();
bool Music_IsFading();
bool Music_IsReady();
bool Music_IsPlaying();

LRESULT Music_PCMWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The streaming thread; its argument is its own copy of the path (new char[]), which it frees.
DWORD Music_StreamThread(void* path);

// The data of a WAV music file past its 44-byte header, as the streaming thread reads it into
// its looping sound: no more than the file holds of the header's data count, continued at its
// end by the loop rule (0: silence, 1: the file again, 2: the loop part, then the loop part
// again). Only loose files stream.
struct MusicStreamFiles {
  FILE* current = nullptr;
  FILE* loopPart = nullptr;
  DWORD dataSize = 0;  // the header's data count (DecodeSoundFile), set before Open
  DWORD loopSize = 0;
  DWORD readPos = 0;   // where the next read starts in the data, set before Open
  bool ended = false;
  int loopMode = 0;

  MusicStreamFiles() = default;
  MusicStreamFiles(const MusicStreamFiles&) = delete;
  MusicStreamFiles& operator=(const MusicStreamFiles&) = delete;
  ~MusicStreamFiles();
  // Opens the file at `path` to read its data from readPos on and, with loop mode 2, the loop
  // part, whose name (the letter before the extension one higher: "bgm01b" after "bgm01a") is
  // left in `path`. False without a loose file at `path`.
  bool Open(char* path);
  // Fills `bytes` bytes with the next data, going round the file as often as they need; zeros
  // once the music has ended, for data that is not there, and behind a short read.
  void Fill(uint8_t* out, DWORD bytes);

 private:
  void EndOfData();
};
