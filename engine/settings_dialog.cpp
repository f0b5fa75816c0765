/*
 * Runs the settings dialog: a frame whose tab control shows one page dialog at a time, plus an
 * about box and a parser for the system page's log text. The frame creates the page for the
 * selected tab and destroys the old page before creating the next. Each page therefore reads the
 * live settings when it opens and writes its values to the registry from its WM_DESTROY. Pages
 * reach sound, music, voices and repaints through an optional host; without a host they edit a
 * private settings record. File-level globals hold the current page, tab, test sound and window
 * colour for the one dialog that uses them.
 */
#include "engine/settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/system_report.h"
#include "platform/d3d9/d3d9.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "resources/program_icon.h"
#include "resources/settings_dialog.h"
#include "engine/voice_table.h"

namespace {

// Null until SetSettingsDialogHost is called; every host call below is guarded by a null check.
SettingsDialogHost* g_Host = nullptr;
MainSettings g_OwnSettings;  // the record the pages use without a host

// The open page, or null between pages; DestroySettingsPage clears it before destroying the window
// so that a nested call returns early.
HWND g_SettingsPage = nullptr;
// -1 whenever no dialog page is shown, otherwise the index of the selected tab.
int g_SettingsTab = -1;
// The looping test sound of the sound page while a volume thumb is dragged; null otherwise.
DSSound* g_TestSound = nullptr;
// The message window colour as hue, saturation, value and alpha; it is set from WndColor when the
// page opens and refilled from all four sliders on every scroll.
HSV_COLOR g_WindowHsv;

// Frame controls.
constexpr int kIdVersion = 1000;
constexpr int kIdTab = 1203;
constexpr UINT kTabItemText = 0x0001;  // TCIF_TEXT

// Sound page.
constexpr int kIdMusicVolume = 1134;
constexpr int kIdSoundVolume = 1135;
constexpr int kIdVoiceVolume = 1138;
constexpr int kIdMusicCd = 1136;
constexpr int kIdMusicPcm = 1137;
constexpr int kVolumeMax = 10000;
constexpr uint32_t kTestSoundFlags = 0x80;  // volume control
// "MusicDevice": 1 streamed PCM, 2 CD audio.
constexpr uint32_t kMusicDevicePcm = 1;
constexpr uint32_t kMusicDeviceCd = 2;
// Message page.
constexpr int kIdHue = 1006;
constexpr int kIdSaturation = 1108;
constexpr int kIdValue = 1009;
constexpr int kIdAlpha = 1256;
constexpr int kIdReadingAids = 1190;
constexpr int kIdVoiceSkip = 1149;
constexpr int kIdSkipUnread = 1188;
constexpr int kIdAutoWait = 1196;
constexpr int kIdAutoWaitLabel = 1213;
// Voice page.
constexpr int kIdAllMale = 1214;
constexpr int kIdAllFemale = 1217;
// Other page.
constexpr int kIdCursorAutoMove = 1211;
constexpr int kIdCursorSpeed = 1213;
constexpr int kIdCursorSpeedLabel = 1219;
constexpr int kIdBalloon = 1209;
constexpr int kIdBalloonTime = 1210;
constexpr int kIdBalloonTimeLabel = 1212;
constexpr int kIdFilterMin = 1255;
constexpr int kIdFilterMag = 1258;
constexpr int kIdExtraSe = 1215;
constexpr int kFilterLevelCount = 6;
// System page.
constexpr int kIdCpu = 1225;
constexpr int kIdFrequency = 1236;
constexpr int kIdMemory = 1226;
constexpr int kIdOs = 1229;
constexpr int kIdDriveLetter = 1228;
constexpr int kIdDriveSize = 1230;
constexpr int kIdDriveFree = 1231;
constexpr int kIdDisplayName = 1232;
constexpr int kIdDisplayVersion = 1233;
constexpr int kIdSoundName = 1234;
constexpr int kIdSoundVersion = 1235;
constexpr int kIdDetails = 1227;
constexpr int kIdFullText = 1207;
constexpr int kIdCopy = 1206;
// About box.
constexpr int kIdAboutText = 1000;
constexpr int kIdAboutIcon = 1228;

// A control and the hover help attached to it; the text is converted to Shift-JIS before it
// reaches the host.
struct HELP {
  int id;
  const char* text;  // UTF-8
};

const HELP kSoundHelp[] = {
    {kIdMusicVolume, "BGMの音量を設定します。"},
    {kIdSoundVolume, "効果音の音量を設定します。"},
    {kIdVoiceVolume, "ボイスの音量を設定します。"},
    {kIdMusicCd, "CD-DAでBGMを再生します。音質は良くなりますが、ループするときに一瞬止まることがあります。"},
    {kIdMusicPcm, "PCMでBGMを再生します。途切れずにループします。"},
};
const HELP kMessageHelp[] = {
    {kIdHue, "メッセージウィンドウの背景色を調整します。"},
    {kIdSaturation, "背景色の鮮やかさを調整します。"},
    {kIdValue, "背景色の明るさを調整します。"},
    {kIdAlpha, "背景色の不透明度を調整します。"},
    {kIdReadingAids, "難しい漢字の上に小さく読みを表示します。次のページから有効になります。"},
    {kIdVoiceSkip, "メッセージを送ると再生中のボイスを止めます。"},
    {kIdSkipUnread, "メッセージスキップで未読のメッセージもスキップします。Ctrlキーで強制的にスキップします。"},
    {kIdAutoWait, "オートモードの文字送りの速さを設定します。"},
};
const HELP kVoiceHelp[] = {
    {kIdAllMale, "男性キャラクター全員のボイスをオン／オフします。"},
    {kIdAllFemale, "女性キャラクター全員のボイスをオン／オフします。"},
};
const HELP kOtherHelp[] = {
    {kIdCursorAutoMove, "メニューが開くと、カーソルが自動でメニューに移動します。"},
    {kIdCursorSpeed, "カーソルが移動する速さを設定します。"},
    {kIdBalloon, "一部のメニューで説明のウィンドウを表示します。"},
    {kIdBalloonTime, "説明のウィンドウが開くまでの時間を設定します。"},
    {kIdFilterMin, "地形の描画に使うフィルタを選びます。下の項目ほど滑らかに描画します。"},
    {kIdFilterMag, "地形の描画に使うフィルタを選びます。下の項目ほど滑らかに描画します。"},
    {kIdExtraSe, "一部のキャラクターの追加攻撃音をオン／オフします。"},
};
const HELP kSystemHelp[] = {
    {kIdDetails, "動作環境の表示を切り替えます。"},
    {kIdCopy, "動作環境をクリップボードにコピーします。Ctrl+Vで貼り付けられます。"},
};

// Indexed by tab number, in the same order as kPages in CreateSettingsPage and the cases of
// SettingsTabOfCommand.
const char* const kTabTexts[kSettingsPageCount] = {"サウンド", "メッセージ", "ボイス", "その他", "システム"};
const char* const kFilterNames[kFilterLevelCount] = {"なし（ポイント）", "リニア",   "異方性 ×2",
                                                     "異方性 ×4",       "異方性 ×8", "異方性 ×16"};
// Indexed by CursorSpeed minus 1, so only speeds 1 to 4 have a name.
const char* const kCursorSpeedNames[4] = {"速さ（瞬間）", "速さ（速い）", "速さ（普通）", "速さ（遅い）"};
const char kSecondsFormat[] = "%d秒";
const char kMaskedName[] = "？？？";
const char kAboutName[] = "ＫＡＲＶＯ２";
const char kAboutNotice[] = "Copyright (C) Ferrow Works. All rights reserved.";

// The program's texts in Shift-JIS, converted once; the text lives as long as the program.
const char* Sjis(const char* utf8) {
  // Keyed by the literal's address, not its text, so each literal converts once; node-based
  // entries are never erased, so the returned c_str stays valid. A failed conversion keeps the
  // UTF-8 text unchanged.
  static std::unordered_map<const char*, std::string> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) {
    std::string out;
    if (!Win32_Utf8ToCp932(utf8, &out)) out = utf8;
    it = cache.emplace(utf8, std::move(out)).first;
  }
  return it->second.c_str();
}

// Every page edits settings through this reference: the host's record when the host offers one,
// else g_OwnSettings.
MainSettings& Live() {
  MainSettings* s = g_Host ? g_Host->Settings() : nullptr;
  return s ? *s : g_OwnSettings;
}

void AttachHelp(HWND page, const HELP* table, int count) {
  // Hover help needs the host; without one, no help is attached.
  if (!g_Host) return;
  for (int i = 0; i < count; ++i)
    if (HWND c = GetDlgItem(page, table[i].id)) g_Host->AttachHoverHelp(c, Sjis(table[i].text));
}

void Enable(HWND page, int id, bool on) {
  if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on ? TRUE : FALSE);
}

void Show(HWND page, int id, int command) {
  if (HWND c = GetDlgItem(page, id)) ShowWindow(c, command);
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The range is set without redrawing; only the final position update redraws the slider.
void SetupSlider(HWND page, int id, int low, int high, int position) {
  SendDlgItemMessageA(page, id, TBM_SETRANGEMIN, FALSE, low);
  SendDlgItemMessageA(page, id, TBM_SETRANGEMAX, FALSE, high);
  SendDlgItemMessageA(page, id, TBM_SETPOS, TRUE, position);
}

int SliderPos(HWND page, int id) { return (int)SendDlgItemMessageA(page, id, TBM_GETPOS, 0, 0); }

// Failures to write are ignored; the record keeps the new value either way.
void WriteMain(const char* name, uint32_t value) { WriteRegistryDword(kSettingsSubkeyMain, name, value); }

void SetSecondsText(HWND page, int id, int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, Sjis(kSecondsFormat), seconds);
  SetDlgItemTextA(page, id, text);
}

// The global is cleared before the sound goes to the host, so any later call finds nothing to
// release.
void ReleaseTestSound() {
  if (!g_TestSound) return;
  DSSound* s = g_TestSound;
  g_TestSound = nullptr;
  if (g_Host) g_Host->ReleaseSound(s);
}

// ---- Sound page --------------------------------------------------------------------------------
void SoundPageInit(HWND page) {
  MainSettings& s = Live();
  // Without a host there is no sound device, and voices count as available.
  bool device = g_Host && g_Host->HasSoundDevice();
  bool voices = g_Host ? g_Host->VoicesAvailable() : true;
  // CD audio stays unavailable as a choice; PCM needs the sound device.
  Enable(page, kIdMusicCd, false);
  Enable(page, kIdMusicPcm, device);
  Enable(page, kIdVoiceVolume, device && voices);
  // Any MusicDevice other than PCM checks the CD button.
  CheckRadioButton(page, kIdMusicCd, kIdMusicPcm, s.MusicDevice == kMusicDevicePcm ? kIdMusicPcm : kIdMusicCd);
  SetupSlider(page, kIdMusicVolume, 0, kVolumeMax, (int)s.MusicVolume);
  SetupSlider(page, kIdSoundVolume, 0, kVolumeMax, (int)s.SoundVolume);
  SetupSlider(page, kIdVoiceVolume, 0, kVolumeMax, (int)s.VoiceVolume);
  AttachHelp(page, kSoundHelp, (int)(sizeof kSoundHelp / sizeof kSoundHelp[0]));
}

void SoundPageScroll(HWND page, int id, int code) {
  MainSettings& s = Live();
  // All three volumes are re-read on every scroll message, whichever slider moved, so the record
  // always matches the sliders.
  s.MusicVolume = (uint32_t)SliderPos(page, kIdMusicVolume);
  if (g_Host) {
    g_Host->SetMusicVolume((int)s.MusicVolume);
    // The movie volume is shifted from 0..10000 to -10000..0: slider 10000 gives 0 and slider 7500
    // gives -2500.
    g_Host->SetMovieVolume((int)s.MusicVolume - kVolumeMax);
  }
  s.SoundVolume = (uint32_t)SliderPos(page, kIdSoundVolume);
  s.VoiceVolume = (uint32_t)SliderPos(page, kIdVoiceVolume);
  // Only the sound and voice sliders get a test sound; the music slider only sets the volumes.
  if (id != kIdSoundVolume && id != kIdVoiceVolume) return;
  // A test sound loops while the thumb is dragged, at the slider's volume.
  if (code == TB_THUMBTRACK && !g_TestSound && g_Host) {
    const char* path = id == kIdSoundVolume ? MakePath(PATH_SOUND, "se019") : MakePath(PATH_VOICE, "As001_104");
    g_TestSound = g_Host->CreateSound(path, kTestSoundFlags);
    if (g_TestSound) g_Host->PlaySound(g_TestSound, DSBPLAY_LOOPING);
  } else if (code == TB_ENDTRACK) {
    ReleaseTestSound();
  }
  // The test sound uses the same shifted scale as the movie volume, taken from the slider that
  // moved.
  if (g_TestSound && g_Host) g_Host->SetSoundVolume(g_TestSound, SliderPos(page, id) - kVolumeMax);
}

void SoundPageDevice(HWND page) {
  MainSettings& s = Live();
  s.MusicDevice = Checked(page, kIdMusicPcm) ? kMusicDevicePcm : kMusicDeviceCd;
  if (!g_Host) return;
  // The player is made anew on the chosen device and the music that played starts again there
  // with its loop mode.
  int loopMode = g_Host->GetMusicLoopMode();
  g_Host->DestroyMusic();
  g_Host->CreateMusic((int)s.MusicDevice);
  // Track numbers are stored 1-based, and 0 or less means nothing was playing: a stored 3 plays
  // index 2 from the path built for 3.
  int32_t number = g_Host->GetVar(kScriptVarMusicNumber);
  if (number <= 0) return;
  if (s.MusicDevice == kMusicDeviceCd) {
    char root[4] = {};
    // strncpy copies at most three characters and the zeroed fourth byte ends the string, so root
    // holds the drive root, such as C:\, when the path starts with one.
    std::strncpy(root, MakePath(PATH_MUSIC, 1), 3);  // the drive of the program folder
    g_Host->SetCDDrive(root);
  }
  g_Host->SetMusicVolume((int)s.MusicVolume);
  g_Host->SetVar(kScriptVarMusicNumber, number);
  g_Host->PlayMusic(number - 1, MakePath(PATH_MUSIC, number), loopMode, 1);
}

void SoundPageDestroy() {
  // A page closed while a thumb is still held leaves no test sound looping.
  ReleaseTestSound();
  MainSettings& s = Live();
  // The volumes and the device reach the registry only here; the record was already updated while
  // the sliders moved.
  WriteMain("MusicVolume", s.MusicVolume);
  WriteMain("SoundVolume", s.SoundVolume);
  WriteMain("VoiceVolume", s.VoiceVolume);
  WriteMain("MusicDevice", s.MusicDevice);
}

// ---- Message page ------------------------------------------------------------------------------
void MessagePageInit(HWND page) {
  MainSettings& s = Live();
  // The colour is split into components once per page opening; the sliders then edit those
  // components.
  g_WindowHsv = ArgbToHsv(s.WndColor);
  SetupSlider(page, kIdHue, 0, 359, g_WindowHsv.hue);
  SetupSlider(page, kIdSaturation, 0, 255, g_WindowHsv.saturation);
  SetupSlider(page, kIdValue, 0, 255, g_WindowHsv.value);
  SetupSlider(page, kIdAlpha, 0, 255, g_WindowHsv.alpha);
  Check(page, kIdSkipUnread, s.MsgSkipUnseen != 0);
  Check(page, kIdVoiceSkip, s.VoiceSkip != 0);
  Check(page, kIdReadingAids, s.MsgUseRuby != 0);
  // Shown in whole seconds on a 0..3 slider: 1500 ms shows as 1 and is stored back as 1000 once
  // the slider moves.
  int seconds = (int)(s.MsgAutoInterval / 1000);
  SetupSlider(page, kIdAutoWait, 0, 3, seconds);
  SetSecondsText(page, kIdAutoWaitLabel, seconds);
  // Skipping unread text and the automatic-advance wait are kept but not offered.
  Show(page, kIdSkipUnread, SW_HIDE);
  Show(page, kIdAutoWait, SW_HIDE);
  Show(page, kIdAutoWaitLabel, SW_HIDE);
  AttachHelp(page, kMessageHelp, (int)(sizeof kMessageHelp / sizeof kMessageHelp[0]));
}

void MessagePageScroll(HWND page, int id) {
  MainSettings& s = Live();
  // The wait slider only sets MsgAutoInterval and its label; any other slider is one of the four
  // colour sliders.
  if (id == kIdAutoWait) {
    int seconds = SliderPos(page, kIdAutoWait);
    s.MsgAutoInterval = (uint32_t)seconds * 1000;
    SetSecondsText(page, kIdAutoWaitLabel, seconds);
    return;
  }
  g_WindowHsv.hue = SliderPos(page, kIdHue);
  g_WindowHsv.saturation = SliderPos(page, kIdSaturation);
  g_WindowHsv.value = SliderPos(page, kIdValue);
  g_WindowHsv.alpha = SliderPos(page, kIdAlpha);
  // The colour is rebuilt from all four components, so one slider's change keeps the other three.
  s.WndColor = HsvToArgb(g_WindowHsv.hue, g_WindowHsv.saturation, g_WindowHsv.value, g_WindowHsv.alpha);
  // The message window is rebuilt in the new colour and the game behind the dialog repainted.
  if (g_Host) {
    g_Host->ReleaseMessageBack();
    g_Host->Repaint();
  }
  InvalidateRect(page, nullptr, FALSE);
}

void MessagePageDestroy(HWND page) {
  MainSettings& s = Live();
  // Check boxes are read only here; MsgAutoInterval and WndColor were already stored in the record
  // as their sliders moved.
  s.MsgSkipUnseen = Checked(page, kIdSkipUnread) ? 1 : 0;
  s.MsgUseRuby = Checked(page, kIdReadingAids) ? 1 : 0;
  s.VoiceSkip = Checked(page, kIdVoiceSkip) ? 1 : 0;
  WriteMain("MsgSkipUnseen", s.MsgSkipUnseen);
  WriteMain("MsgUseRuby", s.MsgUseRuby);
  WriteMain("MsgAutoInterval", s.MsgAutoInterval);
  WriteMain("WndColor", s.WndColor);
  WriteMain("VoiceSkip", s.VoiceSkip);
}

// ---- Voice page --------------------------------------------------------------------------------
// A switch under "voice": its value (default 1) and whether it is stored at all.
uint32_t ReadVoiceValue(const char* name, bool* exists) {
  // When the value is absent, 1 is returned, so a switch that was never stored counts as on.
  uint32_t v = 1;
  bool found = ReadRegistry(kSettingsSubkeyVoice, name, &v, sizeof v);
  if (exists) *exists = found;
  return found ? v : 1;
}

// A character counts as met once its switch is stored, or from the start when its name is
// not masked.
bool VoiceEntryMet(const VOICE_ENTRY& e, uint32_t* value) {
  bool exists = false;
  uint32_t v = ReadVoiceValue(e.valueName, &exists);
  if (value) *value = v;
  // An entry masked until heard with no stored switch is not met; an unmasked entry is met even
  // without a stored value.
  return exists || !e.maskedUntilHeard;
}

void VoicePageInit(HWND page) {
  // The master switches also default to on when they are not stored.
  uint32_t male = ReadVoiceValue(kVoiceMaleValue, nullptr);
  uint32_t female = ReadVoiceValue(kVoiceFemaleValue, nullptr);
  Check(page, kIdAllMale, male != 0);
  Check(page, kIdAllFemale, female != 0);
  // VoiceTable ends at the first entry whose controlId is 0.
  for (int i = 0; VoiceTable[i].controlId; ++i) {
    const VOICE_ENTRY& e = VoiceTable[i];
    uint32_t value = 1;
    bool met = VoiceEntryMet(e, &value);
    // An entry that is not met shows the masked name instead of its own text.
    if (!met) SetDlgItemTextA(page, e.controlId, Sjis(kMaskedName));
    Check(page, e.controlId, value != 0);
    bool master = (e.female ? female : male) != 0;
    // An entry is enabled only when its sex's master is on and it is met; with the male master
    // off, every male entry is greyed out.
    Enable(page, e.controlId, master && met);
  }
  AttachHelp(page, kVoiceHelp, (int)(sizeof kVoiceHelp / sizeof kVoiceHelp[0]));
}

void VoicePageClick(HWND page, int id) {
  // Both masters are written whichever one was clicked, and only entries of the clicked master's
  // sex are updated.
  if (id == kIdAllMale || id == kIdAllFemale) {
    bool male = Checked(page, kIdAllMale), female = Checked(page, kIdAllFemale);
    WriteRegistryDword(kSettingsSubkeyVoice, kVoiceMaleValue, male ? 1 : 0);
    WriteRegistryDword(kSettingsSubkeyVoice, kVoiceFemaleValue, female ? 1 : 0);
    int sex = id == kIdAllFemale ? 1 : 0;
    bool master = sex ? female : male;
    for (int i = 0; VoiceTable[i].controlId; ++i) {
      const VOICE_ENTRY& e = VoiceTable[i];
      if (e.female != sex) continue;
      uint32_t value = 1;
      bool met = VoiceEntryMet(e, &value);
      Enable(page, e.controlId, master && met);
      // The host's switch is the master combined with the entry's stored value, so turning a
      // master back on restores each entry's own setting.
      if (g_Host) g_Host->SetVoiceEnabled(e.controlId, master && value != 0 ? 1 : 0);
    }
    return;
  }
  // Any other click is looked up by control id; an id that is not in the table is ignored.
  for (int i = 0; VoiceTable[i].controlId; ++i) {
    const VOICE_ENTRY& e = VoiceTable[i];
    if (e.controlId != id) continue;
    bool on = Checked(page, id);
    if (g_Host) g_Host->SetVoiceEnabled(id, on ? 1 : 0);
    // Writing the switch stores it, so the entry also counts as met from then on.
    WriteRegistryDword(kSettingsSubkeyVoice, e.valueName, on ? 1 : 0);
    return;
  }
}

// ---- Other page --------------------------------------------------------------------------------
void SetCursorSpeedText(HWND page, uint32_t speed) {
  // A stored speed outside 1 to 4 names nothing rather than reading past the names.
  SetDlgItemTextA(page, kIdCursorSpeedLabel, speed >= 1 && speed <= 4 ? Sjis(kCursorSpeedNames[speed - 1]) : "");
}

// The filter levels the device can do: 0 point, 1 linear, n >= 2 anisotropic with a maximum
// anisotropy of 2^(n-1).
void FillFilterList(HWND page, int id, uint32_t level, uint32_t caps, uint32_t maxAnisotropy, bool magnification) {
  // Magnification and minification have separate capability bits, so the flag picks which set is
  // tested.
  uint32_t point = magnification ? D3DPTFILTERCAPS_MAGFPOINT : D3DPTFILTERCAPS_MINFPOINT;
  uint32_t linear = magnification ? D3DPTFILTERCAPS_MAGFLINEAR : D3DPTFILTERCAPS_MINFLINEAR;
  uint32_t aniso = magnification ? D3DPTFILTERCAPS_MAGFANISOTROPIC : D3DPTFILTERCAPS_MINFANISOTROPIC;
  // The list is emptied first, so a refill does not add to an earlier list.
  SendDlgItemMessageA(page, id, CB_RESETCONTENT, 0, 0);
  for (uint32_t n = 0; n < (uint32_t)kFilterLevelCount; ++n) {
    // Example: anisotropic caps with maxAnisotropy 4 allow level 2 (needs 2) and level 3 (needs
    // 4), but not level 4 (needs 8) or level 5 (needs 16).
    bool can = n == 0 ? (caps & point) != 0
             : n == 1 ? (caps & linear) != 0
                      : (caps & aniso) != 0 && maxAnisotropy >= (1u << (n - 1));
    if (!can) continue;
    LRESULT item = SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, (LPARAM)Sjis(kFilterNames[n]));
    // A negative CB_ADDSTRING result means the string was not added, and that level is skipped.
    if (item < 0) continue;
    // The item data keeps the level, because skipped levels make list positions differ from
    // levels.
    SendDlgItemMessageA(page, id, CB_SETITEMDATA, (WPARAM)item, (LPARAM)n);
    // A stored level the device cannot do leaves the list with no selection.
    if (n == level) SendDlgItemMessageA(page, id, CB_SETCURSEL, (WPARAM)item, 0);
  }
}

void OtherPageInit(HWND page) {
  MainSettings& s = Live();
  Check(page, kIdExtraSe, s.ExtraSePlay != 0);
  Check(page, kIdBalloon, s.BaloonEnable != 0);
  // Milliseconds are shown as whole seconds on a 0..3 slider, as on the message page.
  int seconds = (int)(s.BaloonTime / 1000);
  SetupSlider(page, kIdBalloonTime, 0, 3, seconds);
  SetSecondsText(page, kIdBalloonTimeLabel, seconds);
  Enable(page, kIdBalloonTimeLabel, s.BaloonEnable != 0);
  Enable(page, kIdBalloonTime, s.BaloonEnable != 0);
  Check(page, kIdCursorAutoMove, s.CursorAutoMove != 0);
  // The slider runs from slow to instant, so that instant is at the right end.
  SetupSlider(page, kIdCursorSpeed, 1, 4, 5 - (int)s.CursorSpeed);
  SetCursorSpeedText(page, s.CursorSpeed);
  Enable(page, kIdCursorSpeedLabel, s.CursorAutoMove != 0);
  Enable(page, kIdCursorSpeed, s.CursorAutoMove != 0);
  // The filters are read again from the registry here; an absent value keeps the record's current
  // value.
  ReadMainSetting("TextureFilterMin", &s.TextureFilterMin);
  ReadMainSetting("TextureFilterMag", &s.TextureFilterMag);
  uint32_t caps = 0, maxAnisotropy = 0;
  // Without caps every level fails its test, so both lists stay empty.
  if (!g_Host || !g_Host->GetTextureFilterCaps(&caps, &maxAnisotropy)) caps = maxAnisotropy = 0;
  FillFilterList(page, kIdFilterMin, s.TextureFilterMin, caps, maxAnisotropy, false);
  FillFilterList(page, kIdFilterMag, s.TextureFilterMag, caps, maxAnisotropy, true);
  AttachHelp(page, kOtherHelp, (int)(sizeof kOtherHelp / sizeof kOtherHelp[0]));
}

void OtherPageCommand(HWND page, int id, int code) {
  MainSettings& s = Live();
  // Balloon and cursor changes go to the record at once; the extra sound check box is read only
  // when the page is destroyed.
  if (id == kIdBalloon && code == BN_CLICKED) {
    s.BaloonEnable = Checked(page, kIdBalloon) ? 1 : 0;
    Enable(page, kIdBalloonTimeLabel, s.BaloonEnable != 0);
    Enable(page, kIdBalloonTime, s.BaloonEnable != 0);
  } else if (id == kIdCursorAutoMove && code == BN_CLICKED) {
    s.CursorAutoMove = Checked(page, kIdCursorAutoMove) ? 1 : 0;
    Enable(page, kIdCursorSpeedLabel, s.CursorAutoMove != 0);
    Enable(page, kIdCursorSpeed, s.CursorAutoMove != 0);
  } else if ((id == kIdFilterMin || id == kIdFilterMag) && code == CBN_SELCHANGE) {
    LRESULT item = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    // A negative result means nothing is selected, and nothing changes.
    if (item < 0) return;
    uint32_t level = (uint32_t)SendDlgItemMessageA(page, id, CB_GETITEMDATA, (WPARAM)item, 0);
    if (id == kIdFilterMin) {
      s.TextureFilterMin = level;
      // The filters, unlike the page's other values, are written at once, and the game is
      // repainted with them.
      WriteMain("TextureFilterMin", level);
    } else {
      s.TextureFilterMag = level;
      WriteMain("TextureFilterMag", level);
    }
    if (g_Host) g_Host->Repaint();
  }
}

void OtherPageScroll(HWND page, int id) {
  MainSettings& s = Live();
  if (id == kIdBalloonTime) {
    int seconds = SliderPos(page, kIdBalloonTime);
    s.BaloonTime = (uint32_t)seconds * 1000;
    SetSecondsText(page, kIdBalloonTimeLabel, seconds);
  } else if (id == kIdCursorSpeed) {
    // Maps back with 5 minus position: position 4 gives speed 1.
    s.CursorSpeed = (uint32_t)(5 - SliderPos(page, kIdCursorSpeed));
    SetCursorSpeedText(page, s.CursorSpeed);
  }
}

void OtherPageDestroy(HWND page) {
  MainSettings& s = Live();
  // ExtraSePlay is the only value taken from its control here; the others were stored in the
  // record as their controls changed.
  s.ExtraSePlay = Checked(page, kIdExtraSe) ? 1 : 0;
  WriteMain("BaloonEnable", s.BaloonEnable);
  WriteMain("BaloonTime", s.BaloonTime);
  WriteMain("CursorAutoMove", s.CursorAutoMove);
  WriteMain("CursorSpeed", s.CursorSpeed);
  WriteMain("ExtraSePlay", s.ExtraSePlay);
}

// ---- System page -------------------------------------------------------------------------------
// The log file as one NUL-terminated text (LocalFree it); null when there is none.
char* LoadLogText(uint32_t* size) {
  char name[64];
  // The log is the product word plus ".log", found through PATH_ANY.
  std::snprintf(name, sizeof name, "%s.log", kProductWord);
  return static_cast<char*>(LoadFile(MakePath(PATH_ANY, name), size, 0));
}

void SystemPageInit(HWND page) {
  uint32_t size = 0;
  // Without a log, the summary controls keep the text of the dialog template.
  if (char* text = LoadLogText(&size)) {
    // The full text goes into the hidden details box; the fields taken from it fill the summary
    // controls.
    SetDlgItemTextA(page, kIdFullText, text);
    SYSTEM_PAGE_FIELDS f;
    FindSystemPageFields(text, size, kSystemDriveLetter, &f);
    const struct {
      int id;
      const char* value;
    } fields[] = {
        {kIdCpu, f.cpu},           {kIdFrequency, f.frequency},     {kIdOs, f.os},
        {kIdMemory, f.memory},     {kIdDriveSize, f.driveSize},     {kIdDriveFree, f.driveFree},
        {kIdSoundName, f.soundName}, {kIdSoundVersion, f.soundVersion}, {kIdDisplayName, f.displayName},
        {kIdDisplayVersion, f.displayVersion},
    };
    for (const auto& field : fields)
      if (field.value[0]) SetDlgItemTextA(page, field.id, field.value);
    // The drive letter is always shown, upper-cased by FindSystemPageFields.
    char letter[2] = {f.driveLetter, 0};
    SetDlgItemTextA(page, kIdDriveLetter, letter);
    // The block came from LoadFile and is freed with LocalFree, as LoadLogText requires.
    LocalFree(text);
  }
  // The full text stays hidden until the details box is checked.
  Show(page, kIdFullText, SW_HIDE);
  AttachHelp(page, kSystemHelp, (int)(sizeof kSystemHelp / sizeof kSystemHelp[0]));
}

void SystemPageCopy(HWND page) {
  uint32_t size = 0;
  char* text = LoadLogText(&size);
  if (!text) return;
  // The whole text with its terminating NUL; the clipboard owns the block once it took it.
  HLOCAL block = LocalAlloc(LMEM_FIXED, (size_t)size + 1);
  if (block) {
    std::memcpy(block, text, (size_t)size + 1);
    bool handed = false;
    if (OpenClipboard(page)) {
      EmptyClipboard();
      // On success the clipboard owns the block; a failed open or set leaves it to be freed here.
      handed = SetClipboardData(CF_TEXT, block) != nullptr;
      CloseClipboard();
    }
    if (!handed) LocalFree(block);
  }
  LocalFree(text);
}

// Where `needle` starts in text[from, length), or length when it does not.
uint32_t FindIn(const char* text, uint32_t length, uint32_t from, const char* needle) {
  size_t n = std::strlen(needle);
  // An empty needle, a start past the end or too little room left all return length, the not-found
  // value.
  if (n == 0 || from > length || length - from < n) return length;
  // i + n <= length keeps every comparison inside the text.
  for (uint32_t i = from; i + n <= length; ++i)
    if (std::memcmp(text + i, needle, n) == 0) return i;
  return length;
}

// Copies the value after `prefix` up to `end` (or the end of the text) into out; moves *from
// past the value. A missing prefix leaves out empty and *from unchanged.
void FindField(const char* text, uint32_t length, uint32_t* from, const char* prefix, char end, char* out,
               size_t outSize) {
  out[0] = 0;
  uint32_t at = FindIn(text, length, *from, prefix);
  if (at >= length) return;
  // start skips the prefix; stop then runs to the end character or to the end of the text.
  uint32_t start = at + (uint32_t)std::strlen(prefix), stop = start;
  while (stop < length && text[stop] != end) ++stop;
  // A value longer than out is cut to outSize - 1 bytes and terminated: a 40-byte value in a
  // 32-byte out keeps 31.
  size_t n = std::min<size_t>(stop - start, outSize - 1);
  std::memcpy(out, text + start, n);
  out[n] = 0;
  *from = stop;
}

}  // namespace

// ---- Interface ---------------------------------------------------------------------------------
void SetSettingsDialogHost(SettingsDialogHost* host) { g_Host = host; }

// Makes the dialog templates and program icons available to the calls that load them by resource
// id.
void RegisterSettingsDialogResources() {
  Win32_RegisterResources(&karvo_resources::kSettingsResourceTable);
  Win32_RegisterIcons(karvo_resources::kProgramIcons,
                      (int)(sizeof karvo_resources::kProgramIcons / sizeof karvo_resources::kProgramIcons[0]));
}

HWND GetSettingsPage() { return g_SettingsPage; }
int GetSettingsTab() { return g_SettingsTab; }
DSSound* GetSettingsTestSound() { return g_TestSound; }

// Maps the command that opened the dialog to a tab index; an unknown command opens the first tab.
int SettingsTabOfCommand(int command) {
  switch (command) {
    case kCommandSettingsSound: return 0;
    case kCommandSettingsMessage: return 1;
    case kCommandSettingsVoice: return 2;
    case kCommandSettingsOther: return 3;
    case kCommandSettingsSystem: return 4;
    default: return 0;
  }
}

HWND CreateSettingsPage(HWND tab, int index) {
  static const struct {
    int id;
    DLGPROC proc;
  } kPages[kSettingsPageCount] = {
      {kSoundPageId, SoundPageProc}, {kMessagePageId, MessagePageProc}, {kVoicePageId, VoicePageProc},
      {kOtherPageId, OtherPageProc}, {kSystemPageId, SystemPageProc},
  };
  // An out-of-range index or a missing tab control gives no page, and the frame then holds null.
  if (index < 0 || index >= kSettingsPageCount || !tab) return nullptr;
  // The page is a child of the tab control, placed below its strip of tabs (its place is
  // given in the tab control's coordinates). Controls find the frame three parents up.
  HWND page = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(kPages[index].id), tab, kPages[index].proc, 0);
  if (!page) return nullptr;
  MoveWindow(page, karvo_resources::kSettingsPageX - karvo_resources::kSettingsTabX,
             karvo_resources::kSettingsPageY - karvo_resources::kSettingsTabY, karvo_resources::kSettingsPageWidth,
             karvo_resources::kSettingsPageHeight, FALSE);
  ShowWindow(page, SW_SHOW);
  return page;
}

namespace {
void DestroySettingsPage() {
  // Clearing the global before DestroyWindow makes a nested call during the page's WM_DESTROY
  // return at once.
  if (!g_SettingsPage) return;
  HWND page = g_SettingsPage;
  g_SettingsPage = nullptr;
  DestroyWindow(page);  // the page writes its values
}
}  // namespace

INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      char version[64];
      // Shown as major.minor with two minor digits: 1 and 5 show as 1.05.
      std::snprintf(version, sizeof version, "%s %d.%02d", kProductWord, kProgramVersionMajor, kProgramVersionMinor);
      SetDlgItemTextA(dialog, kIdVersion, version);
      HWND tab = GetDlgItem(dialog, kIdTab);
      for (int i = 0; i < kSettingsPageCount; ++i) {
        TCITEMA item{};
        item.mask = kTabItemText;
        item.pszText = const_cast<char*>(Sjis(kTabTexts[i]));
        SendMessageA(tab, TCM_INSERTITEMA, (WPARAM)i, (LPARAM)&item);
      }
      // lParam carries the command that opened the dialog, which chooses the starting tab.
      g_SettingsTab = SettingsTabOfCommand((int)lParam);
      SendMessageA(tab, TCM_SETCURSEL, (WPARAM)g_SettingsTab, 0);
      g_SettingsPage = CreateSettingsPage(tab, g_SettingsTab);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
      // Only a selection change of the tab control switches pages; other notifications are left
      // unhandled.
      if (!n || n->idFrom != (UINT_PTR)kIdTab || n->code != (UINT)TCN_SELCHANGE) return FALSE;
      // The page that is left writes its values before the next one reads them.
      DestroySettingsPage();
      HWND tab = GetDlgItem(dialog, kIdTab);
      // The index of the newly selected tab, used both for the global and for the new page.
      g_SettingsTab = (int)SendMessageA(tab, TCM_GETCURSEL, 0, 0);
      g_SettingsPage = CreateSettingsPage(tab, g_SettingsTab);
      return TRUE;
    }
    // Any command, and closing, end the dialog; the page saves its values through its WM_DESTROY
    // before EndDialog.
    case WM_CLOSE:
    case WM_COMMAND:
      DestroySettingsPage();
      g_SettingsTab = -1;
      EndDialog(dialog, 0);
      return TRUE;
    // Covers a frame destroyed without WM_CLOSE; when the page is already gone,
    // DestroySettingsPage returns at once.
    case WM_DESTROY:
      DestroySettingsPage();
      g_SettingsTab = -1;
      return FALSE;
    default: return FALSE;
  }
}

INT_PTR SoundPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: SoundPageInit(page); return TRUE;
    // lParam is the slider's window, whose id tells which slider moved; the low word of wParam is
    // the scroll code.
    case WM_HSCROLL: SoundPageScroll(page, GetDlgCtrlID((HWND)lParam), LOWORD(wParam)); return TRUE;
    case WM_COMMAND:
      // Only a click on one of the two device buttons rebuilds the music player.
      if ((LOWORD(wParam) == kIdMusicCd || LOWORD(wParam) == kIdMusicPcm) && HIWORD(wParam) == BN_CLICKED) {
        SoundPageDevice(page);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: SoundPageDestroy(); return TRUE;
    default: return FALSE;
  }
}

INT_PTR MessagePageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: MessagePageInit(page); return TRUE;
    case WM_HSCROLL: MessagePageScroll(page, GetDlgCtrlID((HWND)lParam)); return TRUE;
    case WM_DESTROY: MessagePageDestroy(page); return TRUE;
    default: return FALSE;
  }
}

INT_PTR VoicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: VoicePageInit(page); return TRUE;
    case WM_COMMAND:
      // Every click is passed on; VoicePageClick tells the masters apart from single entries.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      VoicePageClick(page, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR OtherPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OtherPageInit(page); return TRUE;
    // Every command goes to OtherPageCommand, which checks both the id and the notification code.
    case WM_COMMAND: OtherPageCommand(page, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_HSCROLL: OtherPageScroll(page, GetDlgCtrlID((HWND)lParam)); return TRUE;
    case WM_DESTROY: OtherPageDestroy(page); return TRUE;
    default: return FALSE;
  }
}

INT_PTR SystemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: SystemPageInit(page); return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      // The details box shows or hides the full log text; Copy puts the log on the clipboard.
      if (LOWORD(wParam) == kIdDetails)
        Show(page, kIdFullText, Checked(page, kIdDetails) ? SW_SHOWNOACTIVATE : SW_HIDE);
      else if (LOWORD(wParam) == kIdCopy)
        SystemPageCopy(page);
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char text[256];
      // The name goes through Sjis, while the notice is used as written.
      std::snprintf(text, sizeof text, "%s Ver.%d.%02d\r\n%s", Sjis(kAboutName), kProgramVersionMajor,
                    kProgramVersionMinor, kAboutNotice);
      SetDlgItemTextA(dialog, kIdAboutText, text);
      // The icon handle is given to the static control and taken back from it at destroy.
      HICON icon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(karvo_resources::kProgramIconId));
      if (icon) SendDlgItemMessageA(dialog, kIdAboutIcon, STM_SETIMAGE, IMAGE_ICON, (LPARAM)icon);
      return TRUE;
    }
    case WM_DESTROY: {
      // The icon was loaded for this box and goes with it.
      HICON icon = (HICON)SendDlgItemMessageA(dialog, kIdAboutIcon, STM_SETIMAGE, IMAGE_ICON, 0);
      if (icon) DestroyIcon(icon);
      return FALSE;
    }
    case WM_COMMAND:
      // Only OK and Cancel close the box; other commands are left unhandled.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

void FindSystemPageFields(const char* text, uint32_t length, char driveLetter, SYSTEM_PAGE_FIELDS* out) {
  if (!out) return;
  // Every field starts empty, so a missing prefix leaves an empty string.
  std::memset(out, 0, sizeof *out);
  // Lower-case letters are raised, so 'c' gives 'C'; other characters pass unchanged.
  out->driveLetter = (driveLetter >= 'a' && driveLetter <= 'z') ? (char)(driveLetter - 'a' + 'A') : driveLetter;
  if (!text) return;
  // One cursor is shared by every search, so each field is sought after the previous one; the two
  // "Driver Version: " lines are told apart only by this order, first the sound driver's, then the
  // display driver's.
  uint32_t at = 0;
  char drive[16];
  // For drive letter C this gives "  C: HDD"; the size then runs to the next '('.
  std::snprintf(drive, sizeof drive, "  %c: HDD", out->driveLetter);
  FindField(text, length, &at, "CPU Detected: ", '\r', out->cpu, sizeof out->cpu);
  FindField(text, length, &at, "CPU Frequency: ", '\r', out->frequency, sizeof out->frequency);
  FindField(text, length, &at, "OS: ", '\r', out->os, sizeof out->os);
  FindField(text, length, &at, "Memory: ", '\r', out->memory, sizeof out->memory);
  FindField(text, length, &at, drive, '(', out->driveSize, sizeof out->driveSize);
  // The free space follows "free: " and runs up to ')', after the drive size.
  FindField(text, length, &at, "free: ", ')', out->driveFree, sizeof out->driveFree);
  FindField(text, length, &at, "Sound Driver Name: ", '\r', out->soundName, sizeof out->soundName);
  FindField(text, length, &at, "Driver Version: ", '\r', out->soundVersion, sizeof out->soundVersion);
  FindField(text, length, &at, "Display Driver Name: ", '\r', out->displayName, sizeof out->displayName);
  FindField(text, length, &at, "Driver Version: ", '\r', out->displayVersion, sizeof out->displayVersion);
}
