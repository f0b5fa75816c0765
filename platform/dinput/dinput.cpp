// DirectInput 8 stand-in: keyboard and mouse devices over the injected input state of
// events.cpp. See dinput.h for the rules.
#include "platform/dinput/dinput.h"

#include <cstring>
#include <new>

#include "platform/dinput/input_state.h"

// SetDataFormat and SetCooperativeLevel answer this while the device is acquired, so format and
// level can only change between Unacquire and Acquire.
#define DIERR_ACQUIRED ((HRESULT)0x800700AA)

const GUID GUID_SysKeyboard = {0x4B617201, 0x0001, 0x0001, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x4B, 0x42, 0x44}};
const GUID GUID_SysMouse = {0x4B617201, 0x0001, 0x0002, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x4D, 0x53, 0x45}};
const GUID IID_IDirectInput8A = {0x4B617201, 0x0002, 0x0008, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x44, 0x49, 0x38}};
const GUID GUID_XAxis = {0x4B617201, 0x0003, 0x0001, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x41, 0x58, 0x58}};
const GUID GUID_YAxis = {0x4B617201, 0x0003, 0x0002, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x41, 0x58, 0x59}};
const GUID GUID_ZAxis = {0x4B617201, 0x0003, 0x0003, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x41, 0x58, 0x5A}};
const GUID GUID_Button = {0x4B617201, 0x0003, 0x0004, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x42, 0x54, 0x4E}};
const GUID GUID_Key = {0x4B617201, 0x0003, 0x0005, {0x4B, 0x61, 0x72, 0x76, 0x6F, 0x4B, 0x45, 0x59}};

// Only identity and data size matter to this stand-in; the object lists stay empty.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 24, 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), 24, 0, sizeof(DIMOUSESTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 24, 0, sizeof(DIMOUSESTATE2), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), 24, 0, sizeof(DIJOYSTATE2), 0, nullptr};

namespace {

// Z units per wheel notch, equal to kWheelDelta in events.cpp, so the Z granularity GetProperty
// reports is exactly one notch.
constexpr DWORD kWheelGranularity = 120;
// Buttons described by GetCapabilities and EnumObjects; DIMOUSESTATE2 carries 8 button bytes, of
// which only these 5 are listed.
constexpr DWORD kMouseButtons = 5;

// Compares all bytes of both GUIDs, so every field must match.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

enum class Kind { Keyboard, Mouse };

// Calls go in this order: SetDataFormat, and optionally SetCooperativeLevel, while unacquired,
// then Acquire, then GetDeviceState or Poll. A foreground device stores the focus epoch it was
// acquired under, and Refresh compares it with the shared state on later calls, so a focus loss is
// noticed without any callback to the device.
class Device final : public IDirectInputDevice8A {
 public:
  explicit Device(Kind kind) : kind_(kind) {}

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetCapabilities(LPDIDEVCAPS caps) override {
    // The caller must set dwSize first, and the whole struct is zeroed before the few non-zero
    // fields are filled.
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(DIDEVCAPS));
    caps->dwSize = sizeof(DIDEVCAPS);
    caps->dwFlags = DIDC_ATTACHED;
    if (kind_ == Kind::Keyboard) {
      caps->dwDevType = DI8DEVTYPE_KEYBOARD;
      caps->dwButtons = 128;
    } else {
      caps->dwDevType = DI8DEVTYPE_MOUSE;
      caps->dwAxes = 3;
      caps->dwButtons = kMouseButtons;
    }
    return DI_OK;
  }

  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override {
    if (!callback) return DIERR_INVALIDPARAM;
    // A keyboard lists no objects and answers DI_OK without calling back.
    if (kind_ != Kind::Mouse) return DI_OK;
    // Only the low byte of flags selects object types, and DIDFT_ALL (0) takes both axes and
    // buttons.
    const DWORD type = flags & 0xFF;
    DIDEVICEOBJECTINSTANCEA obj;
    if (type == DIDFT_ALL || (type & DIDFT_AXIS)) {
      static const GUID* const axes[3] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis};
      for (DWORD i = 0; i < 3; ++i) {
        std::memset(&obj, 0, sizeof obj);
        obj.dwSize = sizeof obj;
        obj.guidType = *axes[i];
        // Offsets follow DIMOUSESTATE (X 0, Y 4, Z 8), and the instance number sits from bit 8 of
        // dwType, which GetProperty decodes for DIPH_BYID.
        obj.dwOfs = i * 4;
        obj.dwType = DIDFT_RELAXIS | (i << 8);
        // Copies the name with its terminator: 2 bytes for "X" or "Y", 6 for "Wheel".
        std::memcpy(obj.tszName, i == 0 ? "X" : i == 1 ? "Y" : "Wheel", i == 2 ? 6 : 2);
        // DIENUM_STOP ends the whole enumeration, so no buttons follow.
        if (callback(&obj, ref) == DIENUM_STOP) return DI_OK;
      }
    }
    if (type == DIDFT_ALL || (type & DIDFT_BUTTON)) {
      for (DWORD i = 0; i < kMouseButtons; ++i) {
        std::memset(&obj, 0, sizeof obj);
        obj.dwSize = sizeof obj;
        obj.guidType = GUID_Button;
        // The button bytes follow the three LONGs, so button i sits at byte 12 + i.
        obj.dwOfs = 12 + i;
        obj.dwType = DIDFT_PSHBUTTON | (i << 8);
        std::memcpy(obj.tszName, "Button", 7);
        if (callback(&obj, ref) == DIENUM_STOP) return DI_OK;
      }
    }
    return DI_OK;
  }

  HRESULT GetProperty(DIPROPID prop, LPDIPROPHEADER header) override {
    if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
    // Only the granularity of a mouse axis is answered. The header check comes first, so a bad
    // header gives DIERR_INVALIDPARAM even for an unsupported property.
    if (prop != DIPROP_GRANULARITY || kind_ != Kind::Mouse) return DIERR_UNSUPPORTED;
    if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    DWORD axis;
    // By offset, 0, 4 or 8 selects axis 0, 1 or 2 (8 / 4 = 2). By ID, dwObj needs an axis type bit
    // and an instance below 3, as EnumObjects builds them: 0x201 gives axis 2, the wheel.
    if (header->dwHow == DIPH_BYOFFSET && header->dwObj <= DIMOFS_Z && header->dwObj % 4 == 0) {
      axis = header->dwObj / 4;
    } else if (header->dwHow == DIPH_BYID && (header->dwObj & DIDFT_AXIS) &&
               ((header->dwObj >> 8) & 0xFFFF) < 3) {
      axis = (header->dwObj >> 8) & 0xFFFF;
    } else {
      return DIERR_OBJECTNOTFOUND;
    }
    // Writing dwData through DIPROPDWORD is within bounds because dwSize was checked above. Z gets
    // 120 and X and Y get 1.
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = axis == 2 ? kWheelGranularity : 1;
    return DI_OK;
  }

  HRESULT SetProperty(DIPROPID, LPCDIPROPHEADER header) override {
    // Every non-null request is refused, so nothing is configurable.
    if (!header) return DIERR_INVALIDPARAM;
    return DIERR_UNSUPPORTED;
  }

  HRESULT Acquire() override {
    // Refresh runs before the acquired_ test, so a device lost to an earlier focus change is
    // acquired again here instead of answering DI_NOEFFECT.
    if (!format_) return DIERR_INVALIDPARAM;
    Refresh();
    if (acquired_) return DI_NOEFFECT;
    DInputState& s = DInput_State();
    // A foreground device needs the focus, while a background device can be acquired at any time.
    if ((coop_ & DISCL_FOREGROUND) && !s.focus) return DIERR_OTHERAPPHASPRIO;
    acquired_ = true;
    lost_ = false;
    // The current sums become the baseline, so motion from before acquisition is never reported.
    epoch_ = s.focusEpoch;
    seenX_ = s.sumX;
    seenY_ = s.sumY;
    seenZ_ = s.sumZ;
    return DI_OK;
  }

  HRESULT Unacquire() override {
    Refresh();
    // Unacquire also drops a pending input-lost report, so the next read answers
    // DIERR_NOTACQUIRED.
    lost_ = false;
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }

  HRESULT GetDeviceState(DWORD size, LPVOID data) override {
    HRESULT hr = CheckAcquired();
    if (FAILED(hr)) return hr;
    // size must equal the chosen format's data size: 256 for the keyboard, sizeof(DIMOUSESTATE) or
    // sizeof(DIMOUSESTATE2) for the mouse.
    if (!data || size != format_->dwDataSize) return DIERR_INVALIDPARAM;
    const DInputState& s = DInput_State();
    if (kind_ == Kind::Keyboard) {
      std::memcpy(data, s.keys, 256);
      return DI_OK;
    }
    DIMOUSESTATE2 m;
    std::memset(&m, 0, sizeof m);
    // Each axis reports the movement since the last read. With sumX 500 and seenX_ 380, lX is 120,
    // and the baseline then moves to 500 so the next read starts from zero.
    m.lX = Clamp(s.sumX - seenX_);
    m.lY = Clamp(s.sumY - seenY_);
    m.lZ = Clamp(s.sumZ - seenZ_);
    seenX_ = s.sumX;
    seenY_ = s.sumY;
    seenZ_ = s.sumZ;
    std::memcpy(m.rgbButtons, s.buttons, sizeof m.rgbButtons);
    std::memcpy(data, &m, size);  // DIMOUSESTATE is the first 16 bytes of DIMOUSESTATE2
    return DI_OK;
  }

  HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
    // Only the predefined format objects are accepted, compared by address, so a copy of
    // c_dfDIMouse is refused.
    if (acquired_) return DIERR_ACQUIRED;
    bool ok = kind_ == Kind::Keyboard ? format == &c_dfDIKeyboard
                                      : (format == &c_dfDIMouse || format == &c_dfDIMouse2);
    if (!ok) return DIERR_INVALIDPARAM;
    format_ = format;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    if (acquired_) return DIERR_ACQUIRED;
    // Each pair needs exactly one flag. EXCLUSIVE|FOREGROUND passes, while EXCLUSIVE alone fails
    // because fore is 0.
    const DWORD excl = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD fore = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    if (excl == 0 || excl == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) || fore == 0 ||
        fore == (DISCL_FOREGROUND | DISCL_BACKGROUND)) {
      return DIERR_INVALIDPARAM;
    }
    coop_ = flags;
    return DI_OK;
  }

  HRESULT GetDeviceInfo(LPDIDEVICEINSTANCEA info) override {
    if (!info || info->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
    std::memset(info, 0, sizeof *info);
    info->dwSize = sizeof *info;
    const bool kb = kind_ == Kind::Keyboard;
    info->guidInstance = kb ? GUID_SysKeyboard : GUID_SysMouse;
    // The product GUID is the same as the instance GUID.
    info->guidProduct = info->guidInstance;
    info->dwDevType = kb ? DI8DEVTYPE_KEYBOARD : DI8DEVTYPE_MOUSE;
    const char* name = kb ? "Keyboard" : "Mouse";
    std::memcpy(info->tszInstanceName, name, std::strlen(name) + 1);
    std::memcpy(info->tszProductName, name, std::strlen(name) + 1);
    return DI_OK;
  }

  HRESULT Poll() override {
    HRESULT hr = CheckAcquired();
    // The state is always current, so an acquired device has nothing to poll.
    return FAILED(hr) ? hr : DI_NOEFFECT;
  }

 private:
  ~Device() override = default;

  // Narrows an int64 delta to LONG, saturating at the int32 limits.
  static LONG Clamp(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(v);
  }

  // A foreground device acquired before the latest focus loss has been taken away.
  void Refresh() {
    // Background devices are never taken away, whatever the epoch.
    if (acquired_ && (coop_ & DISCL_FOREGROUND) && epoch_ != DInput_State().focusEpoch) {
      acquired_ = false;
      lost_ = true;
    }
  }

  // The checks run in order: no format, then a single input-lost report, then not acquired.
  HRESULT CheckAcquired() {
    if (!format_) return DIERR_NOTINITIALIZED;
    Refresh();
    if (lost_) {
      lost_ = false;
      return DIERR_INPUTLOST;
    }
    return acquired_ ? DI_OK : DIERR_NOTACQUIRED;
  }

  Kind kind_;
  ULONG refs_ = 1;
  // Points at one of the predefined formats, set only by SetDataFormat.
  LPCDIDATAFORMAT format_ = nullptr;
  // Until SetCooperativeLevel changes it, a device is background, so a focus loss never unacquires
  // it.
  DWORD coop_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
  bool acquired_ = false;
  bool lost_ = false;
  // The focusEpoch seen at Acquire, which Refresh compares with the current one.
  uint32_t epoch_ = 0;
  // The sums last reported, giving the base for the next deltas.
  int64_t seenX_ = 0, seenY_ = 0, seenZ_ = 0;
};

class DirectInput final : public IDirectInput8A {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* out, void* outer) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused.
    if (outer) return DIERR_NOINTERFACE;
    Kind kind;
    if (SameGuid(guid, GUID_SysKeyboard)) {
      kind = Kind::Keyboard;
    } else if (SameGuid(guid, GUID_SysMouse)) {
      kind = Kind::Mouse;
    } else {
      return DIERR_DEVICENOTREG;
    }
    Device* d = new (std::nothrow) Device(kind);
    if (!d) return DIERR_OUTOFMEMORY;
    *out = d;
    return DI_OK;
  }

  HRESULT EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                      DWORD) override {
    if (!callback) return DIERR_INVALIDPARAM;
    DIDEVICEINSTANCEA info;
    // Game-controller and other classes match neither flag and list nothing.
    const bool keyboard = devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_KEYBOARD;
    const bool mouse = devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_POINTER;
    for (int i = 0; i < 2; ++i) {
      if (!(i == 0 ? keyboard : mouse)) continue;
      // A temporary device fills info through GetDeviceInfo and is released before the callback
      // runs.
      Device* d = new (std::nothrow) Device(i == 0 ? Kind::Keyboard : Kind::Mouse);
      if (!d) return DIERR_OUTOFMEMORY;
      // dwSize must be set because GetDeviceInfo refuses any other value.
      info.dwSize = sizeof info;
      d->GetDeviceInfo(&info);
      d->Release();
      if (callback(&info, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
  }

 private:
  ~DirectInput() override = default;
  ULONG refs_ = 1;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, void* outer) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Any version from 0x0800 upward is accepted.
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  // Only the ANSI DirectInput 8 interface is served, and aggregation is refused.
  if (!SameGuid(iid, IID_IDirectInput8A) || outer) return DIERR_NOINTERFACE;
  DirectInput* di = new (std::nothrow) DirectInput();
  if (!di) return DIERR_OUTOFMEMORY;
  *out = static_cast<IDirectInput8A*>(di);
  return DI_OK;
}
