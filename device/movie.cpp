/*
 * Plays movie files through DirectShow filter graphs in two player kinds that share one life
 * cycle. Open closes any earlier graph and builds a new one step by step while each step succeeds.
 * It points event notification at the owner window, and only then registers the player in its
 * window map. Close stops and releases the graph, and drops the map entry only while that entry
 * still names the player. The free functions forward to one current instance per kind.
 * WM_GRAPHNOTIFY reaches a player's OnGraphEvent through the window map, which drains the queue,
 * consults the callback and stops or rewinds a finished movie.
 */
#include "device/movie.h"

#include <new>
#include <vector>

#include "device/d3d_application.h"
#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/dshow/dshow.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"

// The maps route a WM_GRAPHNOTIFY from the window that received it to its player; only a
// successful Open adds an entry, so a player that failed to open is never reached this way.
DSMovie* g_DSMovie = nullptr;
DSMovie9* g_DSMovie9 = nullptr;
std::map<HWND, DSMovie*> g_DSMovieMap;
std::map<HWND, DSMovie9*> g_DSMovie9Map;

namespace {

// The wide path buffer of the graph's RenderFile.
constexpr int kWidePathChars = 260;
const WCHAR kVmr9Name[] = u"Video Mixing Renderer 9";

void LogFailure(const char* name, HRESULT hr) { WriteLog("%s: %s", name, DXGetErrorString9A(hr)); }

template <typename T>
void SafeRelease(T*& p) {
  // The pointer is nulled so that Close can run again, as the destructor does after an explicit
  // Close.
  if (p) p->Release();
  p = nullptr;
}

// The path in UTF-16 with the system code page. A path that does not fit the buffer (or does not
// convert) is refused rather than handed on cut or unterminated.
HRESULT WidePath(const char* path, WCHAR* out) {
  if (!path) return E_POINTER;
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, out, kWidePathChars) == 0) return E_INVALIDARG;
  return S_OK;
}

// On an exclusive full-screen Direct3D device, Open centres the video at its native size instead
// of stretching it over the client area.
bool FullScreenDevice() {
  return g_D3DApplication && g_D3DApplication->m_pDevice && !g_D3DApplication->m_PresentParams.Windowed;
}

// Rewinds a completed movie to its start; when seeking fails the graph is stopped and run again.
void Rewind(IMediaSeeking* seeking, IMediaControl* control) {
  LONGLONG start = 0;
  // Seeks to time 0 and leaves the stop time unchanged; the graph keeps running, so a loop needs
  // no new Run.
  HRESULT hr = seeking ? seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                               AM_SEEKING_NoPositioning)
                       : E_POINTER;
  if (FAILED(hr) && control) {
    control->Stop();
    control->Run();
  }
}

}  // namespace

// ---- DSMovie --------------------------------------------------------------------------------

DSMovie::DSMovie() = default;

// Close runs first, releasing the graph and the map entry; the flag is cleared last so that a pump
// whose callback deleted this player stops reading it.
DSMovie::~DSMovie() {
  Close();
  *m_Alive = false;
}

HRESULT DSMovie::Open(const char* path, HWND window) {
  // Reopening a player releases its earlier graph here; a null path then fails with E_POINTER
  // before any graph exists.
  Close();
  WCHAR wide[kWidePathChars] = {};
  HRESULT hr = WidePath(path, wide);
  // A null window falls back to the foreground window, which then owns the video, receives the
  // events and gets the map entry.
  if (!window) window = GetForegroundWindow();
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          (void**)&m_pGraph);
  if (SUCCEEDED(hr)) hr = m_pGraph->RenderFile(wide, nullptr);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaControl, (void**)&m_pControl);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaEventEx, (void**)&m_pEvent);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaSeeking, (void**)&m_pSeeking);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IVideoWindow, (void**)&m_pVideoWindow);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IBasicVideo, (void**)&m_pBasicVideo);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IBasicAudio, (void**)&m_pBasicAudio);
  if (SUCCEEDED(hr)) hr = m_pEvent->SetNotifyWindow((OAHWND)window, WM_GRAPHNOTIFY, 0);
  if (SUCCEEDED(hr)) hr = m_pVideoWindow->put_Owner((OAHWND)window);
  // The message drain forwards the video window's mouse and keyboard messages to the game window,
  // and WS_CHILD keeps the video inside it.
  if (SUCCEEDED(hr)) hr = m_pVideoWindow->put_MessageDrain((OAHWND)window);
  if (SUCCEEDED(hr)) hr = m_pVideoWindow->put_WindowStyle((LONG)(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  if (SUCCEEDED(hr)) hr = m_pVideoWindow->HideCursor(TRUE);
  if (SUCCEEDED(hr)) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // Windowed, the video fills the client area; on a full-screen device it keeps its size and is
    // centred: an 800x600 client and a 640x480 video give position 80,60. If the video size cannot
    // be read, hr stays a success and the position is left alone.
    LONG cw = client.right - client.left, ch = client.bottom - client.top;
    if (!FullScreenDevice()) {
      hr = m_pVideoWindow->SetWindowPosition(client.left, client.top, cw, ch);
    } else {
      LONG vw = 0, vh = 0;
      if (SUCCEEDED(m_pBasicVideo->GetVideoSize(&vw, &vh)))
        hr = m_pVideoWindow->SetWindowPosition((cw - vw) / 2, (ch - vh) / 2, vw, vh);
    }
  }
  // A failure at any step releases everything acquired so far, so a failed player holds no
  // interfaces and is not in the map.
  if (FAILED(hr)) {
    Close();
    LogFailure("DSMovie::Open", hr);
    return hr;
  }
  // An earlier player registered on the same window is replaced here; its own Close will not erase
  // this entry, because the entry no longer names it.
  g_DSMovieMap[window] = this;
  m_hWnd = window;
  return hr;
}

HRESULT DSMovie::Close() {
  // Stopping comes first while the control interface is still held, and the notification is
  // detached so that no WM_GRAPHNOTIFY arrives for a released graph.
  Stop();
  if (m_pVideoWindow) m_pVideoWindow->put_Visible(FALSE);
  if (m_pEvent) m_pEvent->SetNotifyWindow(0, 0, 0);
  SafeRelease(m_pControl);
  SafeRelease(m_pSeeking);
  SafeRelease(m_pEvent);
  SafeRelease(m_pVideoWindow);
  SafeRelease(m_pGraph);
  SafeRelease(m_pBasicVideo);
  SafeRelease(m_pBasicAudio);
  auto it = g_DSMovieMap.find(m_hWnd);
  if (it != g_DSMovieMap.end() && it->second == this) g_DSMovieMap.erase(it);
  m_hWnd = nullptr;
  m_Loop = FALSE;
  // The loop flag and callback are cleared too, so SetCallback has to follow Open, which begins
  // with Close.
  m_Callback = nullptr;
  return S_OK;
}

HRESULT DSMovie::Play(BOOL loop) {
  // The loop flag is stored even when nothing is open; IsPlaying turns true only when Run
  // succeeds.
  m_Loop = loop;
  if (!m_pControl) return S_FALSE;
  HRESULT hr = m_pControl->Run();
  if (FAILED(hr)) {
    LogFailure("DSMovie::Play", hr);
    return hr;
  }
  m_Playing = TRUE;
  return hr;
}

HRESULT DSMovie::Stop() {
  // Cleared before anything else, so IsPlaying answers false even when nothing is open or the
  // graph refuses to stop.
  m_Playing = FALSE;
  if (!m_pControl) return S_FALSE;
  HRESULT hr = m_pControl->Stop();
  if (FAILED(hr)) LogFailure("DSMovie::Stop", hr);
  return hr;
}

HRESULT DSMovie::SetVolume(LONG volume) {
  // Without an audio interface the call succeeds and nothing changes; GetVolume then leaves
  // *volume as it was.
  if (!m_pBasicAudio) return S_OK;
  HRESULT hr = m_pBasicAudio->put_Volume(volume);
  if (FAILED(hr)) LogFailure("DSMovie::SetVolume", hr);
  return hr;
}

HRESULT DSMovie::GetVolume(LONG* volume) {
  if (!m_pBasicAudio) return S_OK;
  HRESULT hr = m_pBasicAudio->get_Volume(volume);
  if (FAILED(hr)) LogFailure("DSMovie::GetVolume", hr);
  return hr;
}

HRESULT DSMovie::SetPosition(LONG left, LONG top, LONG width, LONG height) {
  if (!m_pVideoWindow) return S_FALSE;  // not opened
  HRESULT hr = m_pVideoWindow->SetWindowPosition(left, top, width, height);
  if (FAILED(hr)) LogFailure("DSMovie::SetPosition", hr);
  return hr;
}

HRESULT DSMovie::SetPositionRect(const RECT* rect) {
  if (!rect) return E_POINTER;
  // A rect of 10,20,330,260 becomes left 10, top 20, width 320, height 240.
  return SetPosition(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

HRESULT DSMovie::FullScreenMode(BOOL on) {
  if (!m_pVideoWindow) return S_FALSE;  // not opened
  HRESULT hr = m_pVideoWindow->put_FullScreenMode(on ? -1 : 0);
  if (FAILED(hr)) {
    LogFailure("DSMovie::FullScreenMode", hr);
    return hr;
  }
  if (!on) {
    // Leaving full screen brings the video window to the front and gives activation and focus back
    // to the game window.
    m_pVideoWindow->SetWindowForeground(-1);
    UpdateWindow(m_hWnd);
    SetActiveWindow(m_hWnd);
    SetFocus(m_hWnd);
  }
  return hr;
}

HRESULT DSMovie::NotifyOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Passes a message of the owner window on to the video window; without one the call succeeds
  // doing nothing.
  if (!m_pVideoWindow) return S_OK;
  HRESULT hr = m_pVideoWindow->NotifyOwnerMessage((OAHWND)window, (LONG)message, (LONG_PTR)wParam,
                                                  (LONG_PTR)lParam);
  if (FAILED(hr)) LogFailure("DSMovie::NotifyOwnerMessage", hr);
  return hr;
}

void DSMovie::OnGraphEvent() {
  // The callback may delete this player: after it returns only the alive token (held here) is
  // read, and nothing of the player once it is cleared.
  std::shared_ptr<bool> alive = m_Alive;
  while (m_pEvent) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // A timeout of 0 makes GetEvent fail once the queue is empty, which ends the pump.
    if (FAILED(m_pEvent->GetEvent(&code, &p1, &p2, 0))) return;
    // The parameters are freed at once because only the event code is used below.
    m_pEvent->FreeEventParams(code, p1, p2);
    if (DSMOVIE_CALLBACK callback = m_Callback) {
      BOOL goOn = callback(code);
      // A callback returning 0 ends the pump for this notification, leaving any later events
      // queued until the next one.
      if (!*alive || !goOn) return;
    }
    // m_pEvent is checked again because the callback may have closed the player without deleting
    // it.
    if (code == EC_COMPLETE && m_pEvent) {
      if (!m_Loop) {
        Stop();
      } else {
        Rewind(m_pSeeking, m_pControl);
      }
    }
  }
}

// ---- DSMovie9 -------------------------------------------------------------------------------

DSMovie9::DSMovie9() = default;

DSMovie9::~DSMovie9() {
  Close();
  *m_Alive = false;
}

// Differs from DSMovie::Open in adding the Video Mixing Renderer 9 before RenderFile, so the
// file's video connects to it, and in switching it to windowless mode before asking for the
// windowless control.
HRESULT DSMovie9::Open(const char* path, HWND window) {
  Close();
  WCHAR wide[kWidePathChars] = {};
  HRESULT hr = WidePath(path, wide);
  if (!window) window = GetForegroundWindow();
  IBaseFilter* renderer = nullptr;
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          (void**)&m_pGraph);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_VideoMixingRenderer9, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          (void**)&renderer);
  if (SUCCEEDED(hr)) hr = m_pGraph->AddFilter(renderer, kVmr9Name);
  if (SUCCEEDED(hr)) {
    IVMRFilterConfig9* config = nullptr;
    // Without the configuration interface the mode is left unchanged and hr stays a success; the
    // windowless query below decides.
    if (SUCCEEDED(renderer->QueryInterface(IID_IVMRFilterConfig9, (void**)&config))) {
      hr = config->SetRenderingMode(VMR9Mode_Windowless);
      config->Release();
    }
  }
  if (SUCCEEDED(hr)) hr = renderer->QueryInterface(IID_IVMRWindowlessControl9, (void**)&m_pWindowless);
  // After a successful AddFilter the graph holds its own reference, so the local one is dropped
  // whatever the outcome.
  SafeRelease(renderer);
  if (SUCCEEDED(hr)) hr = m_pWindowless->SetVideoClippingWindow(window);
  if (SUCCEEDED(hr)) hr = m_pGraph->RenderFile(wide, nullptr);
  if (SUCCEEDED(hr)) {
    LONG vw = 0, vh = 0;
    hr = m_pWindowless->GetNativeVideoSize(&vw, &vh, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
      // The whole native frame is stretched over the client area: 640x480 into an 800x600 client
      // fills all 800x600.
      RECT source{0, 0, vw, vh};
      RECT dest{0, 0, 0, 0};
      GetClientRect(window, &dest);
      hr = m_pWindowless->SetVideoPosition(&source, &dest);
    }
  }
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaControl, (void**)&m_pControl);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaEventEx, (void**)&m_pEvent);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IMediaSeeking, (void**)&m_pSeeking);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IBasicVideo, (void**)&m_pBasicVideo);
  if (SUCCEEDED(hr)) hr = m_pGraph->QueryInterface(IID_IBasicAudio, (void**)&m_pBasicAudio);
  if (SUCCEEDED(hr)) hr = m_pEvent->SetNotifyWindow((OAHWND)window, WM_GRAPHNOTIFY, 0);
  if (FAILED(hr)) {
    Close();
    LogFailure("DSMovie9::Open", hr);
    return hr;
  }
  g_DSMovie9Map[window] = this;
  m_hWnd = window;
  return hr;
}

HRESULT DSMovie9::Close() {
  Stop();
  // There is no video window to hide; the renderer draws into the game window itself.
  if (m_pEvent) m_pEvent->SetNotifyWindow(0, 0, 0);
  SafeRelease(m_pControl);
  SafeRelease(m_pSeeking);
  SafeRelease(m_pEvent);
  SafeRelease(m_pWindowless);
  SafeRelease(m_pGraph);
  SafeRelease(m_pBasicVideo);
  SafeRelease(m_pBasicAudio);
  auto it = g_DSMovie9Map.find(m_hWnd);
  if (it != g_DSMovie9Map.end() && it->second == this) g_DSMovie9Map.erase(it);
  m_hWnd = nullptr;
  m_Loop = FALSE;
  m_Callback = nullptr;
  return S_OK;
}

HRESULT DSMovie9::Play(BOOL loop) {
  m_Loop = loop;
  if (!m_pControl) return S_FALSE;
  HRESULT hr = m_pControl->Run();
  if (FAILED(hr)) {
    LogFailure("DSMovie9::Play", hr);
    return hr;
  }
  m_Playing = TRUE;
  return hr;
}

HRESULT DSMovie9::Stop() {
  m_Playing = FALSE;
  if (!m_pControl) return S_FALSE;
  HRESULT hr = m_pControl->Stop();
  if (FAILED(hr)) LogFailure("DSMovie9::Stop", hr);
  return hr;
}

HRESULT DSMovie9::SetVolume(LONG volume) {
  if (!m_pBasicAudio) return S_OK;
  HRESULT hr = m_pBasicAudio->put_Volume(volume);
  if (FAILED(hr)) LogFailure("DSMovie9::SetVolume", hr);
  return hr;
}

HRESULT DSMovie9::GetVolume(LONG* volume) {
  if (!m_pBasicAudio) return S_OK;
  HRESULT hr = m_pBasicAudio->get_Volume(volume);
  if (FAILED(hr)) LogFailure("DSMovie9::GetVolume", hr);
  return hr;
}

void DSMovie9::OnGraphEvent() {
  // The callback may delete this player: after it returns only the alive token (held here) is
  // read, and nothing of the player once it is cleared.
  std::shared_ptr<bool> alive = m_Alive;
  while (m_pEvent) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (FAILED(m_pEvent->GetEvent(&code, &p1, &p2, 0))) return;
    m_pEvent->FreeEventParams(code, p1, p2);
    if (DSMOVIE_CALLBACK callback = m_Callback) {
      BOOL goOn = callback(code);
      if (!*alive || !goOn) return;
    }
    if (code == EC_COMPLETE && m_pEvent) {
      if (!m_Loop) {
        Stop();
      } else {
        Rewind(m_pSeeking, m_pControl);
      }
    }
  }
}

// ---- free functions -------------------------------------------------------------------------

HRESULT DSMovie_Open(const char* path, HWND window) {
  // The previous current instance is deleted, its destructor closing it; an allocation failure
  // gives E_FAIL and leaves no current instance.
  delete g_DSMovie;
  g_DSMovie = new (std::nothrow) DSMovie;
  if (!g_DSMovie) return E_FAIL;
  return g_DSMovie->Open(path, window);
}

void DSMovie_Close() {
  DSMovie* movie = g_DSMovie;
  // Cleared before deletion so that g_DSMovie never names an instance under destruction.
  g_DSMovie = nullptr;
  delete movie;
}

void DSMovie_SetCallback(DSMOVIE_CALLBACK callback) {
  // Only the current instance gets the callback, and the next DSMovie_Open starts a new instance
  // without one.
  if (g_DSMovie) g_DSMovie->SetCallback(callback);
}

// Without a current instance, Play and Stop answer S_OK and IsPlaying answers FALSE.
HRESULT DSMovie_Play(BOOL loop) { return g_DSMovie ? g_DSMovie->Play(loop) : S_OK; }
HRESULT DSMovie_Stop() { return g_DSMovie ? g_DSMovie->Stop() : S_OK; }
BOOL DSMovie_IsPlaying() { return g_DSMovie && g_DSMovie->IsPlaying(); }

void DSMovie_SetVolume(LONG volume) {
  if (g_DSMovie) g_DSMovie->SetVolume(volume);
}

HRESULT DSMovie_GetVolume(LONG* volume) { return g_DSMovie ? g_DSMovie->GetVolume(volume) : S_OK; }

// Position and full-screen calls answer S_FALSE without a current instance, like the methods of an
// unopened player.
HRESULT DSMovie_SetPosition(LONG left, LONG top, LONG width, LONG height) {
  return g_DSMovie ? g_DSMovie->SetPosition(left, top, width, height) : S_FALSE;
}

HRESULT DSMovie_SetPositionRect(const RECT* rect) {
  return g_DSMovie ? g_DSMovie->SetPositionRect(rect) : S_FALSE;
}

HRESULT DSMovie_FullScreenMode(BOOL on) { return g_DSMovie ? g_DSMovie->FullScreenMode(on) : S_FALSE; }

HRESULT DSMovie_NotifyOwnerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_DSMovie ? g_DSMovie->NotifyOwnerMessage(window, message, wParam, lParam) : S_OK;
}

void DSMovie_CloseAll() {
  // The players are copied out first because each Close erases its own entry from the map being
  // walked.
  std::vector<DSMovie*> open;
  for (auto& [window, movie] : g_DSMovieMap) open.push_back(movie);
  for (DSMovie* movie : open) movie->Close();
  // The current instance is closed now; it is deleted rather than forgotten so that it does not
  // leak.
  DSMovie_Close();
}

void DSMovie_OnGraphEvent(HWND window) {
  // The whole client area is invalidated, without erasing, on every notification, before the pump
  // runs.
  InvalidateRect(window, nullptr, FALSE);
  auto it = g_DSMovieMap.find(window);
  // A window without a registered player ignores the notification.
  if (it != g_DSMovieMap.end()) it->second->OnGraphEvent();
}

HRESULT DSMovie9_Open(const char* path, HWND window) {
  delete g_DSMovie9;
  g_DSMovie9 = new (std::nothrow) DSMovie9;
  if (!g_DSMovie9) return E_FAIL;
  return g_DSMovie9->Open(path, window);
}

void DSMovie9_Close() {
  DSMovie9* movie = g_DSMovie9;
  g_DSMovie9 = nullptr;
  delete movie;
}

void DSMovie9_SetCallback(DSMOVIE_CALLBACK callback) {
  if (g_DSMovie9) g_DSMovie9->SetCallback(callback);
}

HRESULT DSMovie9_Play(BOOL loop) { return g_DSMovie9 ? g_DSMovie9->Play(loop) : S_OK; }
HRESULT DSMovie9_Stop() { return g_DSMovie9 ? g_DSMovie9->Stop() : S_OK; }
BOOL DSMovie9_IsPlaying() { return g_DSMovie9 && g_DSMovie9->IsPlaying(); }

void DSMovie9_SetVolume(LONG volume) {
  if (g_DSMovie9) g_DSMovie9->SetVolume(volume);
}

HRESULT DSMovie9_GetVolume(LONG* volume) { return g_DSMovie9 ? g_DSMovie9->GetVolume(volume) : S_OK; }

void DSMovie9_CloseAll() {
  std::vector<DSMovie9*> open;
  for (auto& [window, movie] : g_DSMovie9Map) open.push_back(movie);
  for (DSMovie9* movie : open) movie->Close();
  DSMovie9_Close();
}

void DSMovie9_OnGraphEvent(HWND window) {
  // Unlike DSMovie_OnGraphEvent, nothing is invalidated here.
  auto it = g_DSMovie9Map.find(window);
  if (it != g_DSMovie9Map.end()) it->second->OnGraphEvent();
}
