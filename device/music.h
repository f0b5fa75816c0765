// The background-music player: one hidden window of the class "MUSIC" whose procedure does
// the work on the main thread, driven by the Music_ functions through window messages.
// Device 1 streams WAV files ("music\bgm%02da.wav", loop part "...b.wav") through a 128 KB
// looping sound refilled by a streaming thread; device 2 plays CD-audio tracks (cd_music.h).
// Volumes are 0..10000 (10000 full).
#pragma once
#include <cstdint>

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
