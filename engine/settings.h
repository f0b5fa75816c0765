// Settings in the registry: every persistent setting is a value under
// HKEY_CURRENT_USER\Software\Ferrow Works\karvo2, in the subkey "main" (the settings below),
// "voice" (the voice switches) or "Main" (values that scripts read and write by name; key
// names ignore case, so it is the same key as "main").
#pragma once
#include <cstdint>

constexpr const char* kMakerWord = "Ferrow Works";
constexpr const char* kProductWord = "karvo2";
constexpr const char* kSettingsSubkeyMain = "main";
constexpr const char* kSettingsSubkeyVoice = "voice";
constexpr const char* kSettingsSubkeyScript = "Main";

// Value types (the registry's numbers).
constexpr uint32_t kSettingTypeSz = 1;
constexpr uint32_t kSettingTypeBinary = 3;
constexpr uint32_t kSettingTypeDword = 4;
constexpr uint32_t kSettingTypeMultiSz = 7;

// Reads a value into dest. maxSize caps the bytes written (0 = no cap: dest must hold the
// whole value); a larger stored value is cut to maxSize. True when the value exists and was
// read; false (dest untouched) when the key or the value is missing or the read fails.
bool ReadRegistry(const char* subkey, const char* name, void* dest, uint32_t maxSize);
// The 32-bit value, 0 when absent.
uint32_t ReadRegistryDword(const char* subkey, const char* name);
// Writes a value; size 0 is computed from the type (REG_SZ: length + 1, REG_DWORD: 4,
// REG_MULTI_SZ: up to and including the first pair of NULs, other types: 0).
bool WriteRegistry(const char* subkey, const char* name, uint32_t type, const void* data,
                   uint32_t size);
bool WriteRegistryDword(const char* subkey, const char* name, uint32_t value);

// The values of "main" as program variables, each starting at its built-in default; an
// absent value leaves its variable at the default.
struct MainSettings {
  uint32_t SafetyQuit = 0;        // a run is in progress (written only)
  int32_t WindowRect[4] = {0, 0, 0, 0};  // REG_BINARY, 16 bytes: left, top, right, bottom
  bool HasWindowRect = false;
  uint32_t DevType = 1;           // 1 HAL, 2 REF
  uint32_t Fullscreen = 1;
  uint32_t Vsync = 1;
  uint32_t HWCursor = 1;
  uint32_t DrawMode = 1;          // 0 high .. 3 lowest quality, 4 custom
  uint32_t Fullcolor = 0;
  uint32_t DepthFormat = 0;       // 0 automatic, 80 D16, 77 D24X8, 71 D32
  uint32_t FieldReduce = 0;
  uint32_t CharReduce = 0;
  uint32_t MusicDevice = 1;       // 1 PCM streaming, 2 CD audio
  uint32_t MusicVolume = 10000;
  uint32_t SoundVolume = 10000;
  uint32_t VoiceVolume = 10000;
  uint32_t MsgSkipUnseen = 0;
  uint32_t MsgAutoInterval = 500;
  uint32_t MsgUseRuby = 1;        // reading aids over difficult characters
  uint32_t WndColor = 0x80000000u;
  uint32_t VoiceSkip = 0;
  uint32_t AdvEffectEnable = 1;
  uint32_t FieldAnime = 0;
  uint32_t BaloonEnable = 1;
  uint32_t BaloonTime = 1000;
  uint32_t CursorAutoMove = 1;
  uint32_t CursorSpeed = 4;
  uint32_t ExtraSePlay = 1;
  uint32_t TextureFilterMin = 1;
  uint32_t TextureFilterMag = 1;
  uint32_t ReflectLevel = 1;
  uint32_t BumpMap = 1;
};

// The program's live settings: read at start-up, changed by the settings dialog, read by the
// game while it runs (main thread only).
extern MainSettings g_Main;

// One 32-bit value of "main": its name and its variable in MainSettings.
struct MAIN_SETTING {
  const char* name;
  uint32_t MainSettings::*field;
  bool readAtStart;  // false for the values that are only written
};
// The 30 32-bit values of "main" in table order; with "WindowRect" (REG_BINARY) they are
// the 31 values of "main".
extern const MAIN_SETTING kMainSettingTable[30];
constexpr const char* kWindowRectName = "WindowRect";

// Reads one 32-bit value of "main" into its variable, which keeps its value when absent.
bool ReadMainSetting(const char* name, uint32_t* variable);
// Reads every value of "main" that the program reads (all but "SafetyQuit", which is only
// written) into the record, and "WindowRect" (16 bytes at most).
void ReadMainSettings(MainSettings* settings);
