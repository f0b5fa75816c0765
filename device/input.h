// Keyboard, mouse and pad input through DirectInput 8: one global holder polled once per frame,
// keeping this poll's state and the previous one so that callers see keys and buttons that are
// down, went down or went up.
#pragma once
#include "platform/dinput/dinput.h"
#include "platform/win32/types.h"

// Device-mask bits of SetAcquire and Poll.
enum : DWORD {
  DI_DEVICE_KEYBOARD = 1,
  DI_DEVICE_MOUSE = 2,
  DI_DEVICE_PAD = 4,
  DI_DEVICE_ALL = 7,
};

class DIApplication {
 public:
  DIApplication();
  ~DIApplication();
  DIApplication(const DIApplication&) = delete;
  DIApplication& operator=(const DIApplication&) = delete;

  HRESULT Initialize(HINSTANCE instance);
  HRESULT SetKeyboardDevice(HWND window, DWORD flags);
  HRESULT SetMouseDevice(HWND window, DWORD flags);
  HRESULT SetPadDevice(HWND window, const GUID* guid, DWORD flags);
  HRESULT SetPadRange(LONG minimum, LONG maximum);
  HRESULT SetAcquire(DWORD mask, BOOL on);
  HRESULT Poll(DWORD mask);
  HRESULT PollDevice(IDirectInputDevice8A* device);

  // Codes and buttons outside the state tables answer 0.
  BOOL IsKeyDown(int code) const;
  BOOL IsKeyPressed(int code) const;  // down at this poll, up at the previous one
  BOOL IsMouseDown(int button) const;
  BOOL IsMousePressed(int button) const;
  BOOL IsMouseReleased(int button) const;
  void GetPadState(DIJOYSTATE2* out) const;
  BOOL IsPadDown(int button) const;
  BOOL IsPadPressed(int button) const;

  // The state of the last poll and the settings read when the devices were set up.
  const DIMOUSESTATE2& GetMouseState() const { return m_MouseState; }
  DWORD GetDeviceMask() const { return m_DeviceMask; }
  double GetKeyRepeatDelay() const { return m_KeyRepeatDelay; }
  double GetKeyRepeatInterval() const { return m_KeyRepeatInterval; }
  BOOL GetSwapButtons() const { return m_SwapButtons; }
  DWORD GetWheelGranularity() const { return m_WheelGranularity; }
  LONG GetPadMinimum() const { return m_PadMin; }
  LONG GetPadMaximum() const { return m_PadMax; }

 private:
  IDirectInput8A* m_DirectInput;
  IDirectInputDevice8A* m_Keyboard;
  IDirectInputDevice8A* m_Mouse;
  IDirectInputDevice8A* m_Pad;
  DWORD m_DeviceMask;
  HINSTANCE m_Instance;
  HWND m_PadWindow;
  DIDEVCAPS m_KeyboardCaps;
  BYTE m_KeyState[256];
  BYTE m_PrevKeyState[256];
  double m_KeyRepeatDelay;
  double m_KeyRepeatInterval;
  DIDEVCAPS m_MouseCaps;
  BOOL m_SwapButtons;
  DWORD m_WheelGranularity;
  DIMOUSESTATE2 m_MouseState;
  DIMOUSESTATE2 m_PrevMouseState;
  DIDEVCAPS m_PadCaps;
  LONG m_PadMin;
  LONG m_PadMax;
  DIJOYSTATE2 m_PadState;
  DIJOYSTATE2 m_PrevPadState;
};

extern DIApplication* g_DIApplication;

// Replaces g_DIApplication by a new instance and initialises it; on failure the global is null.
HRESULT DI_CreateApplication(HINSTANCE instance);
// Releases the devices and the DirectInput object and clears g_DIApplication.
void DI_DestroyApplication();

// Whether the picture is shown in a window (1 at start); the scene keeps it in step with the
// device. Pointer positions are client coordinates only in a window: in full screen the
// screen is the picture.
extern BYTE g_Windowed;

// Keys taken by a keyboard shortcut of the main window. Alt+Enter switches between full screen
// and a window, and that is all it does: the Enter it was made with (main or keypad) is the
// shortcut's from that press until the key is let go, also when Alt is let go first. Meanwhile
// the game's input does not see the key: the polled keyboard state shows it up (so it is never
// down or pressed there, and its next press after the release is a fresh one), and IsKeyDown and
// IsKeyOrButtonDown answer false for its virtual key. Keys are named by their DirectInput codes
// (the scan code, 0x80 added for an extended key such as keypad Enter); 0 names no key.
void DI_TakeShortcutKey(int code, int virtualKey);
// The key went up: its next press is the game's again.
void DI_ReturnShortcutKey(int code);
bool DI_IsShortcutKey(int code);

// The asynchronous key state of a virtual key: true while it is held (and not a shortcut's).
bool IsKeyDown(int virtualKey);
// IsKeyDown where VK_LBUTTON and VK_RBUTTON mean the primary and secondary button (they trade
// places while the system's buttons are swapped).
bool IsKeyOrButtonDown(int virtualKey);
// The pointer's screen position converted by ScreenToClientIfWindowed; returns point.
POINT* GetClientCursorPos(HWND window, POINT* point);
// In a window: the point to client coordinates, with the platform's answer. Otherwise the
// point stays and the answer is true.
bool ScreenToClientIfWindowed(HWND window, POINT* point);
