// Movies played by filter graphs over the game window.
//
// Two players do the same job in two ways: `DSMovie` renders into the graph's own video window,
// made a child of the game window; `DSMovie9` adds the Video Mixing Renderer 9 in windowless
// mode and lets it draw into the game window's client area, stretched to the whole of it. Each
// player kind has one current instance (`g_DSMovie`, `g_DSMovie9`) driven by the free functions,
// and a map from window to the instance opened on it.
//
// The graph notifies the owner window with WM_GRAPHNOTIFY (no parameters); the window procedure
// hands it to the playing movie's event pump. The pump hands each event code to the player's
// event callback first: non-zero goes on with the event, 0 leaves it alone. The callback may
// close and delete the player (the story's movie-end callback does): the pump then touches
// nothing of it any more.
//
// Volumes are attenuations in hundredths of a decibel (0 full, -10000 silence).
#pragma once
#include <map>
#include <memory>

#include "platform/win32/types.h"

// The movie event message posted to the owner window.
#define WM_GRAPHNOTIFY 0x045B

struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IMediaEventEx;
struct IVideoWindow;
struct IVMRWindowlessControl9;
struct IBasicVideo;
struct IBasicAudio;

// Receives each graph event code (1 = the movie completed); non-zero lets the pump handle it.
typedef BOOL (*DSMOVIE_CALLBACK)(LONG eventCode);

// The player with a child video window.
class DSMovie {
 public:
  DSMovie();
  ~DSMovie();
  HRESULT Open(const char* path, HWND window);
  HRESULT Close();
  HRESULT Play(BOOL loop);
  HRESULT Stop();
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  HRESULT SetPosition(LONG left, LONG top, LONG width, LONG height);
  HRESULT SetPositionRect(const RECT* rect);
  HRESULT FullScreenMode(BOOL on);
  HRESULT NotifyOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnGraphEvent();

  void SetCallback(DSMOVIE_CALLBACK callback) { m_Callback = callback; }
  BOOL IsPlaying() const { return m_Playing; }
  HWND GetWindow() const { return m_hWnd; }
  IVideoWindow* GetVideoWindow() const { return m_pVideoWindow; }

 private:
  HWND m_hWnd = nullptr;
  BOOL m_Loop = FALSE;
  BOOL m_Playing = FALSE;
  DSMOVIE_CALLBACK m_Callback = nullptr;
  IGraphBuilder* m_pGraph = nullptr;
  IMediaControl* m_pControl = nullptr;
  IMediaSeeking* m_pSeeking = nullptr;
  IMediaEventEx* m_pEvent = nullptr;
  IVideoWindow* m_pVideoWindow = nullptr;
  IBasicVideo* m_pBasicVideo = nullptr;
  IBasicAudio* m_pBasicAudio = nullptr;
  // Cleared when the object is destroyed: the event pump holds it across the callback.
  std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The player with the Video Mixing Renderer 9 in windowless mode.
class DSMovie9 {
 public:
  DSMovie9();
  ~DSMovie9();
  HRESULT Open(const char* path, HWND window);
  HRESULT Close();
  HRESULT Play(BOOL loop);
  HRESULT Stop();
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  void OnGraphEvent();

  void SetCallback(DSMOVIE_CALLBACK callback) { m_Callback = callback; }
  BOOL IsPlaying() const { return m_Playing; }
  HWND GetWindow() const { return m_hWnd; }
  IVMRWindowlessControl9* GetWindowlessControl() const { return m_pWindowless; }

 private:
  HWND m_hWnd = nullptr;
  BOOL m_Loop = FALSE;
  BOOL m_Playing = FALSE;
  DSMOVIE_CALLBACK m_Callback = nullptr;
  IGraphBuilder* m_pGraph = nullptr;
  IMediaControl* m_pControl = nullptr;
  IMediaSeeking* m_pSeeking = nullptr;
  IMediaEventEx* m_pEvent = nullptr;
  IVMRWindowlessControl9* m_pWindowless = nullptr;
  IBasicVideo* m_pBasicVideo = nullptr;
  IBasicAudio* m_pBasicAudio = nullptr;
  // Cleared when the object is destroyed: the event pump holds it across the callback.
  std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The current instances and the maps from window to the instance opened on it.
extern DSMovie* g_DSMovie;
extern DSMovie9* g_DSMovie9;
extern std::map<HWND, DSMovie*> g_DSMovieMap;
extern std::map<HWND, DSMovie9*> g_DSMovie9Map;

// Free functions on the current instances. Open deletes the current instance, makes a new one
// current and opens it (a failed one stays current, closed). Play answers S_OK without an
// instance.
HRESULT DSMovie_Open(const char* path, HWND window);
void DSMovie_Close();
void DSMovie_SetCallback(DSMOVIE_CALLBACK callback);
HRESULT DSMovie_Play(BOOL loop);
HRESULT DSMovie_Stop();
BOOL DSMovie_IsPlaying();
void DSMovie_SetVolume(LONG volume);
HRESULT DSMovie_GetVolume(LONG* volume);
HRESULT DSMovie_SetPosition(LONG left, LONG top, LONG width, LONG height);
HRESULT DSMovie_SetPositionRect(const RECT* rect);
HRESULT DSMovie_FullScreenMode(BOOL on);
HRESULT DSMovie_NotifyOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Closes every instance in the window map and forgets the current one.
void DSMovie_CloseAll();
// WM_GRAPHNOTIFY: invalidates the window and runs the event pump of its movie.
void DSMovie_OnGraphEvent(HWND window);

HRESULT DSMovie9_Open(const char* path, HWND window);
void DSMovie9_Close();
void DSMovie9_SetCallback(DSMOVIE_CALLBACK callback);
HRESULT DSMovie9_Play(BOOL loop);
HRESULT DSMovie9_Stop();
BOOL DSMovie9_IsPlaying();
void DSMovie9_SetVolume(LONG volume);
HRESULT DSMovie9_GetVolume(LONG* volume);
void DSMovie9_CloseAll();
// WM_GRAPHNOTIFY: runs the event pump of the window's movie.
void DSMovie9_OnGraphEvent(HWND window);
