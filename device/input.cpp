// DIApplication: the keyboard, the mouse and an optional pad as immediate-state DirectInput
// devices, polled once per frame.
#include "device/input.h"

#include <cstring>
#include <new>

#include "engine/log.h"
#include "platform/d3d9/dxerr.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"

// The one holder that DI_CreateApplication makes and DI_DestroyApplication deletes. It is null
// before the first, after the second, and after a failed Initialize.
DIApplication* g_DIApplication = nullptr;
// Only ScreenToClientIfWindowed reads it: nonzero converts points to client coordinates, 0 leaves
// them as screen coordinates.
BYTE g_Windowed = 1;

namespace {

// The keys that shortcuts hold, by DirectInput code (the virtual key, 0 for none), and how many
// of them each virtual key stands for (main and keypad Enter are both VK_RETURN).
BYTE g_ShortcutKeys[256];
// The count per virtual key lets two codes share one key: if main and keypad Enter are both held,
// VK_RETURN counts 2, and IsKeyDown reports it up until both are returned.
BYTE g_ShortcutVirtualKeys[256];

// The dwSize GetCapabilities needs in a DIDEVCAPS record before each call; it is set on all three
// caps records.
constexpr DWORD kCapsSize = sizeof(DIDEVCAPS);
// The high bit of a DirectInput state byte means the key or button is down.
constexpr BYTE kDownBit = 0x80;
// The axis range SetPadDevice gives each newly set pad through SetPadRange.
constexpr LONG kDefaultPadMin = -1000;
constexpr LONG kDefaultPadMax = 1000;

void LogFailure(const char* method, HRESULT hr) {
  WriteLog("%s: %s", method, DXGetErrorString9A(hr));
}

// Takes the pointer by reference so the member is cleared too. A null device does nothing.
void ReleaseDevice(IDirectInputDevice8A*& device) {
  if (!device) return;
  device->Unacquire();
  device->Release();
  device = nullptr;
}

// The bounds check makes a code or button outside the table answer false. size is the table's
// length: 256 keys, 8 mouse buttons, 128 pad buttons.
bool Down(const BYTE* table, int size, int index) {
  return index >= 0 && index < size && (table[index] & kDownBit) != 0;
}

// Carries the DirectInput object into the enumeration callback and the created device back out.
struct PadSearch {
  IDirectInput8A* input;
  IDirectInputDevice8A* device;
};

// The first game controller that CreateDevice accepts ends the search. A failure leaves device
// null and goes on to the next one, so device stays null when none could be created.
BOOL CreateFirstPad(LPCDIDEVICEINSTANCEA info, LPVOID ref) {
  PadSearch* search = static_cast<PadSearch*>(ref);
  if (SUCCEEDED(search->input->CreateDevice(info->guidInstance, &search->device, nullptr))) {
    return DIENUM_STOP;
  }
  search->device = nullptr;
  return DIENUM_CONTINUE;
}

struct RangeSetting {
  IDirectInputDevice8A* device;
  LONG minimum, maximum;
  HRESULT result;
};

// Runs once per axis and sets its range by type id. The first failing SetProperty stops the
// enumeration, and its HRESULT stays in result.
BOOL SetAxisRange(LPCDIDEVICEOBJECTINSTANCEA obj, LPVOID ref) {
  RangeSetting* s = static_cast<RangeSetting*>(ref);
  DIPROPRANGE range;
  range.diph.dwSize = sizeof range;
  range.diph.dwHeaderSize = sizeof range.diph;
  range.diph.dwObj = obj->dwType;
  range.diph.dwHow = DIPH_BYID;
  range.lMin = s->minimum;
  range.lMax = s->maximum;
  s->result = s->device->SetProperty(DIPROP_RANGE, &range.diph);
  return FAILED(s->result) ? DIENUM_STOP : DIENUM_CONTINUE;
}

// Gives the type text for SetPadDevice's log; a type not listed reads "unknown".
const char* PadTypeText(BYTE type) {
  switch (type) {
    case DI8DEVTYPE_1STPERSON: return "for 1st person";
    case DI8DEVTYPE_DRIVING: return "steering type";
    case DI8DEVTYPE_FLIGHT: return "for Flight Simulator";
    case DI8DEVTYPE_GAMEPAD: return "game pad";
    case DI8DEVTYPE_JOYSTICK: return "joystick";
    case DI8DEVTYPE_KEYBOARD: return "keyboard";
    case DI8DEVTYPE_MOUSE: return "mouse";
    case DI8DEVTYPE_REMOTE: return "remote control device";
    case DI8DEVTYPE_SCREENPOINTER: return "screen pointer";
    case DI8DEVTYPE_SUPPLEMENTAL: return "supplemental";
    default: return "unknown";
  }
}

}  // namespace

DIApplication::DIApplication() {
  // The holder starts zeroed: no object, no devices, all states up.
  m_DirectInput = nullptr;
  m_Keyboard = m_Mouse = m_Pad = nullptr;
  m_DeviceMask = 0;
  m_Instance = nullptr;
  m_PadWindow = nullptr;
  std::memset(&m_KeyboardCaps, 0, sizeof m_KeyboardCaps);
  // Previous states start zeroed and are copied from these at the first Poll, so a key already
  // held then reads as pressed.
  std::memset(m_KeyState, 0, sizeof m_KeyState);
  std::memset(m_PrevKeyState, 0, sizeof m_PrevKeyState);
  m_KeyRepeatDelay = 0;
  m_KeyRepeatInterval = 0;
  std::memset(&m_MouseCaps, 0, sizeof m_MouseCaps);
  m_SwapButtons = FALSE;
  m_WheelGranularity = 0;
  std::memset(&m_MouseState, 0, sizeof m_MouseState);
  std::memset(&m_PrevMouseState, 0, sizeof m_PrevMouseState);
  std::memset(&m_PadCaps, 0, sizeof m_PadCaps);
  m_PadMin = m_PadMax = 0;
  std::memset(&m_PadState, 0, sizeof m_PadState);
  std::memset(&m_PrevPadState, 0, sizeof m_PrevPadState);
}

// The devices are unacquired and released before the DirectInput object that made them.
DIApplication::~DIApplication() {
  ReleaseDevice(m_Keyboard);
  ReleaseDevice(m_Mouse);
  ReleaseDevice(m_Pad);
  if (m_DirectInput) {
    m_DirectInput->Release();
    m_DirectInput = nullptr;
  }
}

// Until this succeeds, m_DirectInput is null and every Set...Device method answers E_FAIL.
HRESULT DIApplication::Initialize(HINSTANCE instance) {
  void* object = nullptr;
  HRESULT hr = DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object,
                                  nullptr);
  if (SUCCEEDED(hr)) {
    m_DirectInput = static_cast<IDirectInput8A*>(object);
    m_Instance = instance;
    return hr;
  }
  LogFailure("DIApplication::Initialize", hr);
  // A holder without DirectInput is of no use: the global one goes away again.
  if (this == g_DIApplication) DI_DestroyApplication();
  // If the global holder was destroyed above, this object no longer exists; only the local hr is
  // used.
  return hr;
}

// The new device is built in a local and takes the old one's place only after the data format and
// cooperative level succeed, so an early failure keeps the previous keyboard. A later failure in
// capabilities or acquire leaves the new one installed with its mask bit set.
HRESULT DIApplication::SetKeyboardDevice(HWND window, DWORD flags) {
  if (!m_DirectInput) return E_FAIL;
  IDirectInputDevice8A* device = nullptr;
  HRESULT hr = m_DirectInput->CreateDevice(GUID_SysKeyboard, &device, nullptr);
  if (SUCCEEDED(hr)) hr = device->SetDataFormat(&c_dfDIKeyboard);
  if (SUCCEEDED(hr)) hr = device->SetCooperativeLevel(window, flags);
  if (SUCCEEDED(hr)) {
    ReleaseDevice(m_Keyboard);
    m_Keyboard = device;
    device = nullptr;
    m_DeviceMask |= DI_DEVICE_KEYBOARD;
    m_KeyboardCaps.dwSize = kCapsSize;
    hr = m_Keyboard->GetCapabilities(&m_KeyboardCaps);
  }
  if (SUCCEEDED(hr)) {
    UINT delay = 0, speed = 0;
    SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    // SPI_GETKEYBOARDDELAY gives 0 to 3, so this is 0.25 to 1.0 seconds; a setting of 1 gives 0.5.
    m_KeyRepeatDelay = (delay + 1) * 0.25;
    // SPI_GETKEYBOARDSPEED gives 0 to 31. The value falls linearly from 0.4 at 0 to 0.4 -
    // 0.4*31/32 = 0.0125 at 31.
    m_KeyRepeatInterval = 0.4 - 0.4 * speed / 32;
    hr = SetAcquire(DI_DEVICE_KEYBOARD, TRUE);
  }
  // Still set only when a step before the swap failed; that half-prepared device is dropped here.
  if (device) {
    device->Unacquire();
    device->Release();
  }
  if (FAILED(hr)) LogFailure("DIApplication::SetKeyboardDevice", hr);
  return hr;
}

HRESULT DIApplication::SetMouseDevice(HWND window, DWORD flags) {
  if (!m_DirectInput) return E_FAIL;
  IDirectInputDevice8A* device = nullptr;
  HRESULT hr = m_DirectInput->CreateDevice(GUID_SysMouse, &device, nullptr);
  if (SUCCEEDED(hr)) hr = device->SetDataFormat(&c_dfDIMouse2);
  if (SUCCEEDED(hr)) hr = device->SetCooperativeLevel(window, flags);
  if (SUCCEEDED(hr)) {
    // Read once here. When it is set, Poll trades buttons 0 and 1, so button 0 stays the primary
    // one.
    m_SwapButtons = GetSystemMetrics(SM_SWAPBUTTON) ? TRUE : FALSE;
    ReleaseDevice(m_Mouse);
    m_Mouse = device;
    device = nullptr;
    m_DeviceMask |= DI_DEVICE_MOUSE;
    m_MouseCaps.dwSize = kCapsSize;
    hr = m_Mouse->GetCapabilities(&m_MouseCaps);
  }
  // A third axis is the wheel. If reading its granularity fails, that failure is the result and
  // the mouse is not acquired.
  if (SUCCEEDED(hr) && m_MouseCaps.dwAxes > 2) {
    DIPROPDWORD granularity;
    granularity.diph.dwSize = sizeof granularity;
    granularity.diph.dwHeaderSize = sizeof granularity.diph;
    granularity.diph.dwObj = DIMOFS_Z;
    granularity.diph.dwHow = DIPH_BYOFFSET;
    granularity.dwData = 0;
    hr = m_Mouse->GetProperty(DIPROP_GRANULARITY, &granularity.diph);
    if (SUCCEEDED(hr)) m_WheelGranularity = granularity.dwData;
  }
  if (SUCCEEDED(hr)) hr = SetAcquire(DI_DEVICE_MOUSE, TRUE);
  if (device) {
    device->Unacquire();
    device->Release();
  }
  if (FAILED(hr)) LogFailure("DIApplication::SetMouseDevice", hr);
  return hr;
}

// A null guid takes the first attached game controller. When none is attached, the answer is S_OK
// and the current pad is left as it is.
HRESULT DIApplication::SetPadDevice(HWND window, const GUID* guid, DWORD flags) {
  if (!m_DirectInput) return E_FAIL;
  IDirectInputDevice8A* device = nullptr;
  HRESULT hr;
  if (!guid) {
    PadSearch search = {m_DirectInput, nullptr};
    hr = m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, CreateFirstPad, &search,
                                    DIEDFL_ATTACHEDONLY);
    device = search.device;
    // A failed enumeration goes on: every later step is skipped because hr failed, and the failure
    // is logged at the end.
    if (SUCCEEDED(hr) && !device) {
      WriteLog("no devices.");
      return S_OK;
    }
  } else {
    hr = m_DirectInput->CreateDevice(*guid, &device, nullptr);
  }
  DIDEVICEINSTANCEA info;
  std::memset(&info, 0, sizeof info);
  info.dwSize = sizeof info;
  if (SUCCEEDED(hr)) hr = device->SetDataFormat(&c_dfDIJoystick2);
  if (SUCCEEDED(hr)) hr = device->SetCooperativeLevel(window, flags);
  if (SUCCEEDED(hr)) {
    m_PadCaps.dwSize = kCapsSize;
    hr = device->GetCapabilities(&m_PadCaps);
  }
  if (SUCCEEDED(hr)) hr = device->GetDeviceInfo(&info);
  if (SUCCEEDED(hr)) {
    // The names are forced to end inside their MAX_PATH arrays, so the %s below stops there.
    info.tszInstanceName[MAX_PATH - 1] = '\0';
    info.tszProductName[MAX_PATH - 1] = '\0';
    const BYTE type = GET_DIDEVICE_TYPE(info.dwDevType);
    WriteLog("Device Name: %s(%s)", info.tszInstanceName, info.tszProductName);
    WriteLog("Device Type: %s (0x%02x, sub:0x%02x)", PadTypeText(type), type,
             GET_DIDEVICE_SUBTYPE(info.dwDevType));
    WriteLog("Axes: %d", static_cast<int>(m_PadCaps.dwAxes));
    WriteLog("Buttons: %d", static_cast<int>(m_PadCaps.dwButtons));
    WriteLog("POVs: %d", static_cast<int>(m_PadCaps.dwPOVs));
    WriteLog("Firmware Revision: %d", static_cast<int>(m_PadCaps.dwFirmwareRevision));
    WriteLog("Hardware Revision: %d", static_cast<int>(m_PadCaps.dwHardwareRevision));
    WriteLog("Driver Version: %d", static_cast<int>(m_PadCaps.dwFFDriverVersion));
    // The old pad is replaced only after the capabilities and the device info were read.
    ReleaseDevice(m_Pad);
    m_Pad = device;
    device = nullptr;
    m_PadWindow = window;
    m_DeviceMask |= DI_DEVICE_PAD;
    // A failure to acquire or to set the range leaves the new pad installed; that failure is
    // returned.
    hr = SetAcquire(DI_DEVICE_PAD, TRUE);
    if (SUCCEEDED(hr)) hr = SetPadRange(kDefaultPadMin, kDefaultPadMax);
  }
  if (device) {
    device->Unacquire();
    device->Release();
  }
  if (FAILED(hr)) LogFailure("DIApplication::SetPadDevice", hr);
  return hr;
}

// The limits are stored before any axis is set, so the getters report them even when setting
// fails.
HRESULT DIApplication::SetPadRange(LONG minimum, LONG maximum) {
  if (!m_Pad) return E_FAIL;
  m_PadMin = minimum;
  m_PadMax = maximum;
  RangeSetting setting = {m_Pad, minimum, maximum, S_OK};
  // DIDFT_AXIS limits the enumeration to axis objects. An enumeration that succeeds still fails if
  // one SetProperty did.
  HRESULT hr = m_Pad->EnumObjects(SetAxisRange, &setting, DIDFT_AXIS);
  if (SUCCEEDED(hr)) hr = setting.result;
  if (FAILED(hr)) LogFailure("DIApplication::SetPadRange", hr);
  return hr;
}

HRESULT DIApplication::SetAcquire(DWORD mask, BOOL on) {
  // Every selected device is tried; the first failure is the result.
  IDirectInputDevice8A* const devices[3] = {m_Keyboard, m_Mouse, m_Pad};
  HRESULT result = S_OK;
  // Bit i of mask selects devices[i], matching the DI_DEVICE_ values: mask 5 touches the keyboard
  // and the pad. A device that is not set is skipped.
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (1u << i)) || !devices[i]) continue;
    HRESULT hr = on ? devices[i]->Acquire() : devices[i]->Unacquire();
    if (FAILED(hr)) {
      // E_ACCESSDENIED can still be the result, but it writes no log line.
      if (hr != E_ACCESSDENIED) LogFailure("DIApplication::SetAcquire", hr);
      if (SUCCEEDED(result)) result = hr;
    }
  }
  return result;
}

// A failed Poll is answered by acquiring again; Acquire's result decides whether the state is
// read.
HRESULT DIApplication::PollDevice(IDirectInputDevice8A* device) {
  HRESULT hr = device->Poll();
  if (FAILED(hr)) hr = device->Acquire();
  return hr;
}

HRESULT DIApplication::Poll(DWORD mask) {
  HRESULT hr = S_OK;
  bool stopped = false;
  // Keyboard, mouse, pad in this order. A device whose poll fails is not read, nor are the
  // devices after it; such a device keeps its state, but its previous state is made equal to
  // it and its relative mouse axes are cleared, so that a press, a release or a wheel turn
  // seen at the last good poll is not reported a second time.
  if (m_Keyboard && (mask & DI_DEVICE_KEYBOARD)) {
    hr = PollDevice(m_Keyboard);
    stopped = FAILED(hr);
    // The copy is made whether or not the poll failed: after a failure, previous equals current,
    // so no key reads as pressed.
    std::memcpy(m_PrevKeyState, m_KeyState, sizeof m_KeyState);
    if (!stopped) {
      m_Keyboard->GetDeviceState(sizeof m_KeyState, m_KeyState);
      // A key a shortcut holds reads up. One that is up already is given back here too: its
      // release may have gone to a loop that does not report to the shortcuts (a menu's).
      for (int code = 1; code < 256; ++code) {
        if (!g_ShortcutKeys[code]) continue;
        if (m_KeyState[code] & kDownBit)
          m_KeyState[code] = 0;
        else
          DI_ReturnShortcutKey(code);
      }
    }
  }
  if (m_Mouse && (mask & DI_DEVICE_MOUSE)) {
    if (!stopped) {
      hr = PollDevice(m_Mouse);
      stopped = FAILED(hr);
    }
    // Cleared before the copy, so both states show no motion after a failed poll.
    if (stopped) m_MouseState.lX = m_MouseState.lY = m_MouseState.lZ = 0;
    m_PrevMouseState = m_MouseState;
    if (!stopped) {
      m_Mouse->GetDeviceState(sizeof m_MouseState, &m_MouseState);
      if (m_SwapButtons) {
        BYTE b = m_MouseState.rgbButtons[0];
        m_MouseState.rgbButtons[0] = m_MouseState.rgbButtons[1];
        m_MouseState.rgbButtons[1] = b;
      }
    }
  }
  if (m_Pad && (mask & DI_DEVICE_PAD)) {
    if (!stopped) {
      hr = PollDevice(m_Pad);
      stopped = FAILED(hr);
    }
    m_PrevPadState = m_PadState;
    if (!stopped) m_Pad->GetDeviceState(sizeof m_PadState, &m_PadState);
  }
  // No device is polled after a failure, so hr is that failure. E_ACCESSDENIED is returned without
  // a log line.
  if (FAILED(hr) && hr != E_ACCESSDENIED) LogFailure("DIApplication::Poll", hr);
  return hr;
}

BOOL DIApplication::IsKeyDown(int code) const { return Down(m_KeyState, 256, code); }

BOOL DIApplication::IsKeyPressed(int code) const {
  return Down(m_KeyState, 256, code) && !Down(m_PrevKeyState, 256, code);
}

BOOL DIApplication::IsMouseDown(int button) const {
  return Down(m_MouseState.rgbButtons, 8, button);
}

BOOL DIApplication::IsMousePressed(int button) const {
  return Down(m_MouseState.rgbButtons, 8, button) && !Down(m_PrevMouseState.rgbButtons, 8, button);
}

BOOL DIApplication::IsMouseReleased(int button) const {
  return !Down(m_MouseState.rgbButtons, 8, button) && Down(m_PrevMouseState.rgbButtons, 8, button);
}

// Copies the whole pad state; a null out is ignored.
void DIApplication::GetPadState(DIJOYSTATE2* out) const {
  if (out) *out = m_PadState;
}

BOOL DIApplication::IsPadDown(int button) const {
  return Down(m_PadState.rgbButtons, 128, button);
}

BOOL DIApplication::IsPadPressed(int button) const {
  return Down(m_PadState.rgbButtons, 128, button) && !Down(m_PrevPadState.rgbButtons, 128, button);
}

HRESULT DI_CreateApplication(HINSTANCE instance) {
  // The old holder goes first and both shortcut tables are emptied, so no key stays hidden from
  // the new holder.
  DI_DestroyApplication();
  // A new holder starts with every key the game's.
  std::memset(g_ShortcutKeys, 0, sizeof g_ShortcutKeys);
  std::memset(g_ShortcutVirtualKeys, 0, sizeof g_ShortcutVirtualKeys);
  // nothrow lets a failed allocation end in E_OUTOFMEMORY with the global still null.
  g_DIApplication = new (std::nothrow) DIApplication();
  if (!g_DIApplication) return E_OUTOFMEMORY;
  // On failure, Initialize itself destroys this global holder.
  return g_DIApplication->Initialize(instance);
}

void DI_DestroyApplication() {
  // The global is cleared before the delete, so nothing reached from the destructor sees a
  // half-destroyed holder; a null holder is fine.
  DIApplication* app = g_DIApplication;
  g_DIApplication = nullptr;
  delete app;
}

// ---- keys held by shortcuts -------------------------------------------------------------------
void DI_TakeShortcutKey(int code, int virtualKey) {
  // Code 0, values outside 1 to 255 and a code already held are ignored, so a repeated take cannot
  // count its virtual key twice.
  if (code <= 0 || code > 255 || virtualKey <= 0 || virtualKey > 255 || g_ShortcutKeys[code]) return;
  g_ShortcutKeys[code] = (BYTE)virtualKey;
  ++g_ShortcutVirtualKeys[virtualKey];
}

void DI_ReturnShortcutKey(int code) {
  // Returning a code that is not held does nothing, so a count never drops below the takes still
  // held.
  if (code <= 0 || code > 255 || !g_ShortcutKeys[code]) return;
  --g_ShortcutVirtualKeys[g_ShortcutKeys[code]];
  g_ShortcutKeys[code] = 0;
}

bool DI_IsShortcutKey(int code) { return code > 0 && code < 256 && g_ShortcutKeys[code] != 0; }

// ---- free functions on the platform's key state and pointer --------------------------------
bool IsKeyDown(int virtualKey) {
  // A virtual key with a nonzero shortcut count reads up whatever the hardware says.
  if (virtualKey > 0 && virtualKey < 256 && g_ShortcutVirtualKeys[virtualKey]) return false;
  // Bit 0x8000 of GetAsyncKeyState is set while the key is down.
  return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

bool IsKeyOrButtonDown(int virtualKey) {
  // The system setting is read at every call, so a change takes effect at once.
  if (GetSystemMetrics(SM_SWAPBUTTON)) {
    if (virtualKey == VK_LBUTTON) virtualKey = VK_RBUTTON;
    else if (virtualKey == VK_RBUTTON) virtualKey = VK_LBUTTON;
  }
  return IsKeyDown(virtualKey);
}

POINT* GetClientCursorPos(HWND window, POINT* point) {
  // A null point is returned with no call made.
  if (!point) return point;
  GetCursorPos(point);
  ScreenToClientIfWindowed(window, point);
  return point;
}

bool ScreenToClientIfWindowed(HWND window, POINT* point) {
  // In full screen, screen coordinates already are the picture's.
  if (!g_Windowed) return true;
  return ScreenToClient(window, point) != FALSE;
}
