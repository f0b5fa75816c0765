// Movie playback with filter-graph interfaces, on FFmpeg (libavformat, libavcodec, libswscale,
// libswresample).
//
// A filter graph (CoCreateInstance of CLSID_FilterGraph) renders one file: RenderFile opens it,
// finds its first video and first audio stream, opens their decoders and decodes the first
// video frame; a file that cannot be opened, has no stream we can decode, or whose first frame
// does not decode fails with a VFW_E_ code and leaves the graph empty. The graph offers
// IMediaControl, IMediaSeeking, IMediaEventEx, IVideoWindow, IBasicVideo and IBasicAudio.
//
// Rules this stand-in keeps:
// - Decoding runs on a thread of the graph's own from Run on. Decoded pictures (converted to
//   32-bit BGRA at the video's own size) wait in a short queue; the sound (converted to 44100 Hz,
//   16-bit stereo) streams into a buffer of the sound device (the first live DirectSound device
//   of the process, else one of the graph's own), so it is mixed, and its volume is set, like
//   every other sound.
// - The clock of a graph is its sound: the time of the last sample the mixer took. A file
//   without sound, a graph without a sound device, and the time after the sound has ended run
//   on the wall clock. Pause and Stop hold the clock; Stop keeps the position.
// - Pictures are shown in the owner window's device (the Direct3D 9 stand-in) by the window
//   layer's event pump on the main thread: each time it runs (at least every few milliseconds
//   while the program waits for messages) the picture due at the clock is drawn into the back
//   buffer and presented, with the window layer's before-present hooks (menu bar, automation's
//   captures). Pictures that are already late are skipped. The whole back buffer is black
//   outside the video rectangle. Nothing is drawn while the device is inside a scene.
// - The video rectangle: with a video window (the graph's IVideoWindow, owner set and visible)
//   it is the window's position in the owner's client area, or the whole client area in
//   full-screen mode; with the Video Mixing Renderer 9 in windowless mode it is the destination
//   rectangle of SetVideoPosition in the clipping window's client area, showing its source
//   rectangle. Client coordinates map onto the back buffer in proportion to their sizes.
// - The video window shows itself when the graph runs (until put_Visible(FALSE)); it is a
//   rectangle of the owner's client area, not a window of its own: its message drain, style and
//   cursor switch are kept and read back, and messages need no forwarding.
// - A sound stream (or a sound frame) at a rate outside 1000 to 384000 Hz is left out, as one
//   without a decoder is: the pictures still play.
// - Events: EC_COMPLETE once the end of the file has been played (the last picture shown for its
//   duration and the sound played out). Each queued event posts the notify message to the
//   notify window. Damaged data inside a file is skipped; a read error ends the streams there.
// - Volume (IBasicAudio) is an attenuation in hundredths of a decibel, -10000 to 0;
//   E_NOTIMPL when the graph renders no sound.
// - Seeking: SetPositions to an absolute current position restarts the streams there (the
//   picture is the one due at that time); a stop position is not offered.
#pragma once
#include <cstdint>

#include "platform/win32/types.h"

typedef LONGLONG REFERENCE_TIME;  // 100-nanosecond units
typedef double REFTIME;           // seconds
typedef LONG_PTR OAHWND;
typedef LONG OAFilterState;
typedef GUID CLSID;
typedef const GUID& REFCLSID;

#define CLSCTX_INPROC_SERVER 0x1u

#define VFW_E_INVALIDMEDIATYPE ((HRESULT)0x80040200)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227)
#define VFW_E_INVALID_FILE_FORMAT ((HRESULT)0x8004022F)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240)
#define VFW_E_FILE_TOO_SHORT ((HRESULT)0x80040243)
#define VFW_E_NO_AUDIO_HARDWARE ((HRESULT)0x80040256)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265)
#define VFW_E_CORRUPT_GRAPH_FILE ((HRESULT)0x80040276)

// Event codes.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

// Filter states (IMediaControl::GetState).
#define State_Stopped 0
#define State_Paused 1
#define State_Running 2

// Seeking flags.
#define AM_SEEKING_NoPositioning 0x0u
#define AM_SEEKING_AbsolutePositioning 0x1u
#define AM_SEEKING_RelativePositioning 0x2u
#define AM_SEEKING_IncrementalPositioning 0x3u
#define AM_SEEKING_PositioningBitsMask 0x3u

// VMR-9 rendering modes.
#define VMR9Mode_Windowed 0x1u
#define VMR9Mode_Windowless 0x2u
#define VMR9Mode_Renderless 0x4u

extern const CLSID CLSID_FilterGraph;
extern const CLSID CLSID_VideoMixingRenderer9;
extern const IID IID_IUnknown;
extern const IID IID_IBaseFilter;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaSeeking;
extern const IID IID_IMediaEvent;
extern const IID IID_IMediaEventEx;
extern const IID IID_IVideoWindow;
extern const IID IID_IBasicVideo;
extern const IID IID_IBasicAudio;
extern const IID IID_IVMRFilterConfig9;
extern const IID IID_IVMRWindowlessControl9;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// A filter: only the Video Mixing Renderer 9 is made by CoCreateInstance.
struct IBaseFilter : IUnknown {};

struct IGraphBuilder : IUnknown {
  // A filter joins the graph (its name is kept); the graph holds a reference.
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  // Builds the whole graph for the file (a game path in UTF-16). `playList` must be null.
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

struct IMediaSeeking : IUnknown {
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                               DWORD stopFlags) = 0;
};

struct IMediaEvent : IUnknown {
  // Takes the next event; E_ABORT when none comes within the time-out (milliseconds).
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaEventEx : IMediaEvent {
  // Every queued event posts `message` (wParam 0, lParam `instanceData`) to the window; a null
  // window stops the notices.
  virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
};

struct IVideoWindow : IUnknown {
  virtual HRESULT put_Owner(OAHWND owner) = 0;
  virtual HRESULT get_Owner(OAHWND* owner) = 0;
  virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
  virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
  virtual HRESULT put_WindowStyle(LONG style) = 0;
  virtual HRESULT get_WindowStyle(LONG* style) = 0;
  virtual HRESULT put_Visible(LONG visible) = 0;
  virtual HRESULT get_Visible(LONG* visible) = 0;
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
  virtual HRESULT put_FullScreenMode(LONG on) = 0;
  virtual HRESULT get_FullScreenMode(LONG* on) = 0;
  virtual HRESULT SetWindowForeground(LONG focus) = 0;
  virtual HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam,
                                     LONG_PTR lParam) = 0;
  virtual HRESULT HideCursor(LONG hide) = 0;
  virtual HRESULT IsCursorHidden(LONG* hidden) = 0;
};

struct IBasicVideo : IUnknown {
  virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
  virtual HRESULT get_AvgTimePerFrame(REFTIME* seconds) = 0;
};

struct IBasicAudio : IUnknown {
  virtual HRESULT put_Volume(LONG volume) = 0;
  virtual HRESULT get_Volume(LONG* volume) = 0;
};

struct IVMRFilterConfig9 : IUnknown {
  virtual HRESULT SetRenderingMode(DWORD mode) = 0;
  virtual HRESULT GetRenderingMode(DWORD* mode) = 0;
};

struct IVMRWindowlessControl9 : IUnknown {
  virtual HRESULT GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectWidth,
                                     LONG* aspectHeight) = 0;
  virtual HRESULT SetVideoPosition(const RECT* source, const RECT* destination) = 0;
  virtual HRESULT GetVideoPosition(RECT* source, RECT* destination) = 0;
  virtual HRESULT SetVideoClippingWindow(HWND window) = 0;
  virtual HRESULT RepaintVideo(HWND window, HDC dc) = 0;
};

// CLSID_FilterGraph (as IGraphBuilder or any interface of the graph) or
// CLSID_VideoMixingRenderer9 (as IBaseFilter, IVMRFilterConfig9 or IVMRWindowlessControl9).
// REGDB_E_CLASSNOTREG for other classes, CLASS_E_NOAGGREGATION with an outer object.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

// ---- platform-internal -------------------------------------------------------------------
// Opens a file (a Linux path) as RenderFile does, decodes its first video frame and closes it
// again: S_OK, or the VFW_E_ code RenderFile would answer. For tests and fuzzing.
HRESULT DShow_ProbeFile(const char* linuxPath);
// The same on bytes in memory.
HRESULT DShow_ProbeMemory(const uint8_t* data, size_t size);
// Plays a clip in memory as a graph's decoder plays it after RenderFile, at once (no clock, no
// sound device): every packet is decoded and every picture converted to BGRA at the video's
// size and every sound frame to 44100 Hz stereo, up to 1024 pictures and sound frames. S_OK,
// or what RenderFile would answer for the clip, or E_UNEXPECTED when the picture converter
// wrote past the room a picture has behind it. For fuzzing.
HRESULT DShow_DecodeMemory(const uint8_t* data, size_t size);
// Waits up to `milliseconds` until the graph's decoder has nothing to do: its queues are full,
// or the file has been read to its end and what is due at the clock (EC_COMPLETE) has been
// done; false on time-out. Tests use it to let decoding catch up with offline mixing.
bool DShow_WaitDecoder(IUnknown* graph, DWORD milliseconds);
// The same for every live graph.
bool DShow_WaitDecoders(DWORD milliseconds);
// Runs the picture pump once at once (what the event pump does), for tests without windows.
void DShow_PresentNow();
// The number of pictures the graph has presented.
int DShow_PresentedCount(IUnknown* graph);
