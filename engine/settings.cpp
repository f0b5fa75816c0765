/*
 * Reads and writes the program's values under the current user's registry key and holds the live
 * settings record g_Main. KeyPath builds the key path that each call opens. ReadRegistry and
 * WriteRegistry open or create that key, handle one value and close the key again; the Dword and
 * main-setting helpers wrap them. ReadMainSettings walks the table of 32-bit values through
 * pointers to members, then reads the window rectangle on its own.
 */
#include "engine/settings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/registry.h"

MainSettings g_Main;

// Each entry ties a value name to its member so that one loop can read them all; only SafetyQuit
// has readAtStart false, so it is written but never read at start.
const MAIN_SETTING kMainSettingTable[30] = {
    {"SafetyQuit", &MainSettings::SafetyQuit, false},
    {"DevType", &MainSettings::DevType, true},
    {"Fullscreen", &MainSettings::Fullscreen, true},
    {"Vsync", &MainSettings::Vsync, true},
    {"HWCursor", &MainSettings::HWCursor, true},
    {"DrawMode", &MainSettings::DrawMode, true},
    {"Fullcolor", &MainSettings::Fullcolor, true},
    {"DepthFormat", &MainSettings::DepthFormat, true},
    {"FieldReduce", &MainSettings::FieldReduce, true},
    {"CharReduce", &MainSettings::CharReduce, true},
    {"MusicDevice", &MainSettings::MusicDevice, true},
    {"MusicVolume", &MainSettings::MusicVolume, true},
    {"SoundVolume", &MainSettings::SoundVolume, true},
    {"VoiceVolume", &MainSettings::VoiceVolume, true},
    {"MsgSkipUnseen", &MainSettings::MsgSkipUnseen, true},
    {"MsgAutoInterval", &MainSettings::MsgAutoInterval, true},
    {"MsgUseRuby", &MainSettings::MsgUseRuby, true},
    {"WndColor", &MainSettings::WndColor, true},
    {"VoiceSkip", &MainSettings::VoiceSkip, true},
    {"AdvEffectEnable", &MainSettings::AdvEffectEnable, true},
    {"FieldAnime", &MainSettings::FieldAnime, true},
    {"BaloonEnable", &MainSettings::BaloonEnable, true},
    {"BaloonTime", &MainSettings::BaloonTime, true},
    {"CursorAutoMove", &MainSettings::CursorAutoMove, true},
    {"CursorSpeed", &MainSettings::CursorSpeed, true},
    {"ExtraSePlay", &MainSettings::ExtraSePlay, true},
    {"TextureFilterMin", &MainSettings::TextureFilterMin, true},
    {"TextureFilterMag", &MainSettings::TextureFilterMag, true},
    {"ReflectLevel", &MainSettings::ReflectLevel, true},
    {"BumpMap", &MainSettings::BumpMap, true},
};

namespace {
// Room for the whole key path including its terminating NUL; both the base path and the subkey
// suffix must fit in it.
constexpr size_t kKeyPathSize = 260;

// "Software\<maker>\<product>" and, for a non-empty subkey, "\<subkey>". False when the path
// does not fit (a cut path would name another key).
bool KeyPath(const char* subkey, char* out) {
  // snprintf returns the length it would have written, so n at or above the buffer size means the
  // path was cut.
  int n = std::snprintf(out, kKeyPathSize, "Software\\%s\\%s", kMakerWord, kProductWord);
  if (n < 0 || (size_t)n >= kKeyPathSize) return false;
  if (subkey && *subkey) {
    // Appends at out + n with only the remaining room; n + m is then the full path length checked
    // against the buffer.
    int m = std::snprintf(out + n, kKeyPathSize - (size_t)n, "\\%s", subkey);
    if (m < 0 || (size_t)(n + m) >= kKeyPathSize) return false;
  }
  return true;
}
}  // namespace

bool ReadRegistry(const char* subkey, const char* name, void* dest, uint32_t maxSize) {
  char path[kKeyPathSize];
  if (!dest || !KeyPath(subkey, path)) return false;
  HKEY key;
  // A missing key fails the open, and the read reports false without touching dest.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  // The first query passes no buffer and only learns the stored size in bytes.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // Example: a 20-byte stored value with maxSize 16 is read whole into a temporary buffer, and
    // only its first 16 bytes reach dest; with maxSize 0, or a value that fits, it is read
    // straight into dest.
    if (maxSize != 0 && size > maxSize) {
      // A stored value larger than the destination is cut to the destination's size.
      std::vector<BYTE> whole(size);
      DWORD got = size;
      if (RegQueryValueExA(key, name, nullptr, &type, whole.data(), &got) == ERROR_SUCCESS) {
        std::memcpy(dest, whole.data(), maxSize);
        ok = true;
      }
    } else {
      DWORD got = size;
      ok = RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE*>(dest), &got) ==
           ERROR_SUCCESS;
    }
  }
  // The key is closed on every path that opened it, whether or not the value was read.
  RegCloseKey(key);
  return ok;
}

uint32_t ReadRegistryDword(const char* subkey, const char* name) {
  uint32_t value = 0;
  if (!ReadRegistry(subkey, name, &value, sizeof value)) return 0;
  return value;
}

bool WriteRegistry(const char* subkey, const char* name, uint32_t type, const void* data,
                   uint32_t size) {
  char path[kKeyPathSize];
  if (!KeyPath(subkey, path)) return false;
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The size is derived only when the caller passed 0 and a data pointer; a non-zero size is used
  // as given.
  if (size == 0 && data) {
    const char* bytes = static_cast<const char*>(data);
    switch (type) {
      case REG_SZ: size = (uint32_t)std::strlen(bytes) + 1; break;
      case REG_DWORD: size = 4; break;
      case REG_MULTI_SZ: {
        // Scans for the first pair of adjacent NULs: for "a\0b\0\0" i stops at 3, the NUL ending
        // the last string, and + 2 gives 5 bytes, both final NULs included.
        size_t i = 0;
        while (bytes[i] || bytes[i + 1]) ++i;
        size = (uint32_t)i + 2;
        break;
      }
      default: size = 0; break;
    }
  }
  bool ok = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool WriteRegistryDword(const char* subkey, const char* name, uint32_t value) {
  // Size 0 lets WriteRegistry derive 4 bytes from REG_DWORD.
  return WriteRegistry(subkey, name, REG_DWORD, &value, 0);
}

bool ReadMainSetting(const char* name, uint32_t* variable) {
  // The cap of one 32-bit variable means a larger stored value is cut rather than written past the
  // variable.
  return ReadRegistry(kSettingsSubkeyMain, name, variable, sizeof *variable);
}

void ReadMainSettings(MainSettings* settings) {
  if (!settings) return;
  // settings->*s.field selects the member the entry names; an absent value leaves that member at
  // its default.
  for (const MAIN_SETTING& s : kMainSettingTable)
    if (s.readAtStart) ReadMainSetting(s.name, &(settings->*s.field));
  int32_t rect[4];
  // The rectangle is read into a local first, so WindowRect and HasWindowRect change only after a
  // successful read.
  if (ReadRegistry(kSettingsSubkeyMain, kWindowRectName, rect, sizeof rect)) {
    std::memcpy(settings->WindowRect, rect, sizeof rect);
    settings->HasWindowRect = true;
  }
}
