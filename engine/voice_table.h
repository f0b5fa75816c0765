// The table of voiced characters: each character's switch on the settings dialog's Voice page
// (its check box id), whether the switch shows a masked name until the character has been
// heard, the character's sex, the two-letter code that its voice files begin with, and the
// name of its switch under the registry subkey "voice". Ten men (the last stands for all other
// men) and seventeen women (the last for all other women).
//
// The table is plain data so that both the story's voice switches and the engine core's
// settings dialog read it without linking each other.
#pragma once
#include <cstdint>

struct VOICE_ENTRY {
  int32_t controlId;        // 0 ends the table
  int32_t maskedUntilHeard;
  int32_t female;
  const char* prefix;       // first letter upper case, second lower case
  const char* valueName;    // under "voice"
};

constexpr int kVoiceEntryCount = 27;

inline constexpr VOICE_ENTRY VoiceTable[kVoiceEntryCount + 1] = {
    {1230, 0, 0, "Tr", "VOICE_TR"}, {1235, 0, 0, "Hr", "VOICE_HR"}, {1231, 1, 0, "Ts", "VOICE_TS"},
    {1239, 1, 0, "Hs", "VOICE_HS"}, {1232, 1, 0, "Rk", "VOICE_RK"}, {1240, 1, 0, "Ss", "VOICE_SS"},
    {1236, 1, 0, "Kg", "VOICE_KG"}, {1237, 1, 0, "Mk", "VOICE_MK"}, {1238, 1, 0, "On", "VOICE_ON"},
    {1225, 0, 0, "Mn", "VOICE_MN"}, {1218, 1, 1, "Ko", "VOICE_KO"}, {1219, 1, 1, "As", "VOICE_AS"},
    {1220, 1, 1, "Se", "VOICE_SE"}, {1221, 1, 1, "Ma", "VOICE_MA"}, {1222, 1, 1, "Sa", "VOICE_SA"},
    {1224, 1, 1, "Am", "VOICE_AM"}, {1266, 1, 1, "Kz", "VOICE_KZ"}, {1263, 1, 1, "Yt", "VOICE_YT"},
    {1223, 1, 1, "Sr", "VOICE_SR"}, {1259, 1, 1, "Gb", "VOICE_GB"}, {1260, 1, 1, "Bk", "VOICE_BK"},
    {1261, 1, 1, "Sz", "VOICE_SZ"}, {1264, 1, 1, "Yf", "VOICE_YF"}, {1262, 1, 1, "Ri", "VOICE_RI"},
    {1267, 1, 1, "Kd", "VOICE_KD"}, {1265, 1, 1, "Hi", "VOICE_HI"}, {1234, 0, 1, "La", "VOICE_LA"},
    {0, 0, 0, nullptr, nullptr},
};

// The switches of whole sexes under "voice".
constexpr const char* kVoiceMaleValue = "male";
constexpr const char* kVoiceFemaleValue = "female";
