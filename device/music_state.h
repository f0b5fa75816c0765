// The state the music player's two window procedures share (WAV and CD devices).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/win32/message.h"
#include "platform/win32/types.h"

#define MUSIC_MSG_PLAY (WM_USER + 0)
#define MUSIC_MSG_STOP (WM_USER + 1)
#define MUSIC_MSG_PAUSE (WM_USER + 2)
#define MUSIC_MSG_VOLUME (WM_USER + 3)
#define MUSIC_MSG_POSITION (WM_USER + 4)
#define MUSIC_FADE_TIMER 2
#define MUSIC_FADE_PERIOD 50
#define MUSIC_FULL_VOLUME 10000

struct MusicState {
  HWND window = nullptr;
  int device = 0;
  std::atomic<int32_t> ready{0};
  std::atomic<int32_t> playing{0};
  std::atomic<int32_t> paused{0};
  std::atomic<DWORD> startTime{0};
  std::atomic<int32_t> loopMode{1};
  int32_t targetVolume = MUSIC_FULL_VOLUME;
  std::atomic<int32_t> currentVolume{MUSIC_FULL_VOLUME};
  float fadeVolume = 0.0f;
  float fadeStep = 0.0f;
  char requestedPath[MAX_PATH] = {};
};

extern MusicState g_Music;

// The CD device's window procedure (cd_music.cpp).
LRESULT Music_CDWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
