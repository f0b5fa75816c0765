// The settings dialog and the About box, run headless through the dialog layer: the program's
// accelerator table opens each page, the answer hook of automation acts on the open page
// (moves sliders, ticks boxes, switches tabs) and closes the dialog, and the registry and a
// fresh settings read show what a next start gets.
#include "engine/settings_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/settings.h"
#include "engine/system_report.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/memory.h"
#include "platform/win32/menu.h"
#include "platform/win32/registry.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/window.h"
#include "resources/karvo2_resources.h"
#include "resources/settings_dialog.h"
#include "support/game_folder.h"

namespace {

// Records what the pages ask of the program's services.
class RecordingHost : public SettingsDialogHost {
 public:
  MainSettings settings;
  bool soundDevice = true;
  bool voices = true;
  int musicVolume = -1, movieVolume = 1;
  struct Sound {
    std::string path;
    uint32_t flags = 0, playFlags = 0;
    int volume = 1;
    bool released = false;
  };
  std::vector<Sound> sounds;
  std::vector<std::string> musicCalls;
  std::map<int, int32_t> vars;
  int loopMode = 0;
  int messageBackReleases = 0, repaints = 0;
  std::map<int, int> voiceEnabled;
  uint32_t filterCaps = 0, maxAnisotropy = 0;
  bool hasCaps = false;
  int helpAttached = 0;

  MainSettings* Settings() override { return &settings; }
  bool HasSoundDevice() override { return soundDevice; }
  bool VoicesAvailable() override { return voices; }
  void SetMusicVolume(int v) override {
    musicVolume = v;
    musicCalls.push_back("volume " + std::to_string(v));
  }
  void SetMovieVolume(int v) override { movieVolume = v; }
  DSSound* CreateSound(const char* path, uint32_t flags) override {
    sounds.push_back(Sound{path, flags, 0, 1, false});
    return reinterpret_cast<DSSound*>(sounds.size());  // a token, never dereferenced
  }
  Sound& Of(DSSound* s) { return sounds.at(reinterpret_cast<size_t>(s) - 1); }
  void PlaySound(DSSound* s, uint32_t flags) override { Of(s).playFlags = flags; }
  void SetSoundVolume(DSSound* s, int v) override { Of(s).volume = v; }
  void ReleaseSound(DSSound* s) override { Of(s).released = true; }
  int GetMusicLoopMode() override { return loopMode; }
  void DestroyMusic() override { musicCalls.push_back("destroy"); }
  void CreateMusic(int device) override { musicCalls.push_back("create " + std::to_string(device)); }
  void SetCDDrive(const char* root) override { musicCalls.push_back(std::string("cd ") + root); }
  void PlayMusic(int track, const char* path, int loop, int start) override {
    std::string p = path;
    p = p.substr(p.rfind('\\') + 1);
    musicCalls.push_back("play " + std::to_string(track) + " " + p + " " + std::to_string(loop) + " " +
                         std::to_string(start));
  }
  int32_t GetVar(int i) override { return vars[i]; }
  void SetVar(int i, int32_t v) override {
    vars[i] = v;
    musicCalls.push_back("setvar " + std::to_string(i) + " " + std::to_string(v));
  }
  void ReleaseMessageBack() override { ++messageBackReleases; }
  void Repaint() override { ++repaints; }
  void SetVoiceEnabled(int id, int on) override { voiceEnabled[id] = on; }
  bool GetTextureFilterCaps(uint32_t* caps, uint32_t* aniso) override {
    *caps = filterCaps;
    *aniso = maxAnisotropy;
    return hasCaps;
  }
  void AttachHoverHelp(HWND, const char* text) override { helpAttached += text && *text ? 1 : 0; }
};

// What the answer hook does while the dialog is open (before it is closed by `clicks`).
std::function<void()> g_whileOpen;
std::vector<int> g_clicks = {1};
HWND g_answered = nullptr;  // the dialog being answered
bool Answer(int, HWND dialog) {
  g_answered = dialog;
  if (g_whileOpen) g_whileOpen();
  for (int id : g_clicks)
    if (!Win32_DialogEnded(dialog)) Win32_DialogPress(dialog, id);
  return true;
}

// The main window's part: a command opens the settings dialog on its page.
LRESULT MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) {
    int command = LOWORD(wp);
    if (command == 40005) return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kAboutDialogId), w, AboutDialogProc, 0);
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kSettingsDialogId), w, SettingsDialogProc, command);
  }
  return DefWindowProcA(w, m, wp, lp);
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The dialog's own templates first, then the program's table with its menus and keys.
    RegisterSettingsDialogResources();
    Win32_RegisterResources(&karvo_resources::kTable);
    WNDCLASSA wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "SettingsDialogTestMain";
    RegisterClassA(&wc);
  }
  static void TearDownTestSuite() { UnregisterClassA("SettingsDialogTestMain", nullptr); }
  void SetUp() override {
    main_ = CreateWindowExA(0, "SettingsDialogTestMain", "", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    accel_ = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(104));
    SetSettingsDialogHost(&host_);
    Win32_SetDialogAnswerer(Answer, nullptr);
    g_clicks = {1};
  }
  void TearDown() override {
    Win32_SetDialogAnswerer(nullptr, nullptr);
    SetSettingsDialogHost(nullptr);
    g_whileOpen = nullptr;
    if (accel_) DestroyAcceleratorTable(accel_);
    DestroyWindow(main_);
    Win32_DialogShutdown();
  }

  // Presses a key through the program's accelerator table; true when it became a command.
  bool Press(int vk) {
    MSG msg{};
    msg.hwnd = main_;
    msg.message = WM_KEYDOWN;
    msg.wParam = (WPARAM)vk;
    return TranslateAcceleratorA(main_, accel_, &msg) != 0;
  }
  INT_PTR Command(int command) { return SendMessageA(main_, WM_COMMAND, MAKEWPARAM(command, 0), 0); }

  static HWND Page() { return GetSettingsPage(); }
  // A thumb moved to `pos` (TB_THUMBTRACK) or let go (TB_ENDTRACK), as the track bar reports.
  static void Slide(int id, int pos, int code = TB_THUMBTRACK) {
    SendDlgItemMessageA(Page(), id, TBM_SETPOS, TRUE, pos);
    SendMessageA(Page(), WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)GetDlgItem(Page(), id));
  }
  // A click on a page's box or button, as the dialog layer delivers it.
  static void Click(int id) {
    HWND c = GetDlgItem(Page(), id);
    SendMessageA(c, BM_SETCHECK, SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)c);
  }
  static void ClickRadio(int id, int first, int last) {
    CheckRadioButton(Page(), first, last, id);
    SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(Page(), id));
  }
  // The tab control reports a new selection.
  static void SwitchTab(int index) {
    HWND frame = GetParent(GetParent(Page()));  // page, tab control, frame
    HWND tab = GetDlgItem(frame, 1203);
    SendMessageA(tab, TCM_SETCURSEL, (WPARAM)index, 0);
    NMHDR n{tab, 1203, (UINT)TCN_SELCHANGE};
    SendMessageA(frame, WM_NOTIFY, 1203, (LPARAM)&n);
  }
  static std::string Text(int id, HWND dialog = nullptr) {
    char buf[4096];
    GetDlgItemTextA(dialog ? dialog : Page(), id, buf, sizeof buf);
    return buf;
  }
  static bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(Page(), id)) != FALSE; }
  static bool Ticked(int id) { return IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
  static int Pos(int id) { return (int)SendDlgItemMessageA(Page(), id, TBM_GETPOS, 0, 0); }
  static uint32_t Stored(const char* name, uint32_t absent = 0xDEADBEEF) {
    uint32_t v = absent;
    ReadRegistry(kSettingsSubkeyMain, name, &v, sizeof v);
    return v;
  }
  static std::string Sjis(const char* utf8) {
    std::string out;
    Win32_Utf8ToCp932(utf8, &out);
    return out;
  }

  GameFolder folder_;
  RecordingHost host_;
  HWND main_ = nullptr;
  HACCEL accel_ = nullptr;
};

}  // namespace

TEST_F(SettingsDialogTest, EachAcceleratorAndTheMenuOpenTheirPage) {
  // The page is told by a control only it has.
  auto pageKind = []() {
    const std::pair<int, int> marks[] = {{1134, 0}, {1006, 1}, {1214, 2}, {1211, 3}, {1206, 4}};
    for (auto [id, kind] : marks)
      if (GetDlgItem(GetSettingsPage(), id)) return kind;
    return -1;
  };
  struct Case {
    int key;  // 0: the menu command
    int command;
    int tab;
  } cases[] = {
      {VK_F7, 0, 4}, {VK_F8, 0, 0}, {VK_F9, 0, 1}, {VK_F10, 0, 3}, {VK_F11, 0, 2}, {0, 40077, 0}, {0, 40100 + 1, 0},
  };
  for (const Case& c : cases) {
    int seenTab = -2, seenKind = -2;
    std::string version;
    g_whileOpen = [&] {
      seenTab = GetSettingsTab();
      seenKind = pageKind();
      version = Text(1000, GetParent(GetParent(GetSettingsPage())));
    };
    if (c.key) ASSERT_TRUE(Press(c.key)) << c.key;
    else EXPECT_EQ(Command(c.command), 0);
    EXPECT_EQ(seenTab, c.tab) << c.key << " " << c.command;
    EXPECT_EQ(seenKind, c.tab) << c.key << " " << c.command;
    EXPECT_EQ(version, "karvo2 1.05");
    // Closed: no page, no tab.
    EXPECT_EQ(GetSettingsPage(), nullptr);
    EXPECT_EQ(GetSettingsTab(), -1);
  }
  EXPECT_EQ(SettingsTabOfCommand(12345), 0);
  EXPECT_EQ(CreateSettingsPage(nullptr, 0), nullptr);
}

TEST_F(SettingsDialogTest, SoundSlidersApplyAtOnceAndTheNextStartReadsThem) {
  host_.settings.MusicVolume = 8000;
  g_whileOpen = [&] {
    EXPECT_EQ(Pos(1134), 8000);
    EXPECT_EQ(Pos(1135), 10000);
    EXPECT_FALSE(Enabled(1136));  // CD audio is never offered
    EXPECT_TRUE(Enabled(1137));
    EXPECT_TRUE(Enabled(1138));
    EXPECT_TRUE(Ticked(1137));
    Slide(1134, 2500);
    EXPECT_EQ(host_.musicVolume, 2500);
    EXPECT_EQ(host_.movieVolume, 2500 - 10000);
    EXPECT_EQ(host_.settings.MusicVolume, 2500u);
    EXPECT_EQ(Stored("MusicVolume"), 0xDEADBEEFu);  // written only when the page goes
    EXPECT_TRUE(host_.sounds.empty());

    // Dragging the sound-effect thumb plays a looping test sound that follows it.
    Slide(1135, 6000);
    Slide(1135, 5000);
    ASSERT_EQ(host_.sounds.size(), 1u);
    EXPECT_NE(host_.sounds[0].path.find("\\sound\\se019.wav"), std::string::npos) << host_.sounds[0].path;
    EXPECT_EQ(host_.sounds[0].flags, 0x80u);
    EXPECT_EQ(host_.sounds[0].playFlags, 1u);
    EXPECT_EQ(host_.sounds[0].volume, 5000 - 10000);
    EXPECT_EQ(host_.settings.SoundVolume, 5000u);
    Slide(1135, 5000, TB_ENDTRACK);
    EXPECT_TRUE(host_.sounds[0].released);
    EXPECT_EQ(GetSettingsTestSound(), nullptr);

    Slide(1138, 3000);
    ASSERT_EQ(host_.sounds.size(), 2u);
    EXPECT_NE(host_.sounds[1].path.find("\\voice\\As001_104.mp3"), std::string::npos) << host_.sounds[1].path;
    EXPECT_EQ(host_.sounds[1].volume, 3000 - 10000);
    EXPECT_EQ(host_.settings.VoiceVolume, 3000u);
    // Closed while the thumb is held: the test sound does not go on looping.
  };
  Command(40077);
  EXPECT_TRUE(host_.sounds[1].released);
  EXPECT_EQ(GetSettingsTestSound(), nullptr);
  EXPECT_EQ(Stored("MusicVolume"), 2500u);
  EXPECT_EQ(Stored("SoundVolume"), 5000u);
  EXPECT_EQ(Stored("VoiceVolume"), 3000u);
  EXPECT_EQ(Stored("MusicDevice"), 1u);

  Win32_RegistryForget();  // a new run reads the file again
  MainSettings next;
  ReadMainSettings(&next);
  EXPECT_EQ(next.MusicVolume, 2500u);
  EXPECT_EQ(next.SoundVolume, 5000u);
  EXPECT_EQ(next.VoiceVolume, 3000u);
}

TEST_F(SettingsDialogTest, WithoutASoundDeviceTheSlidersStillStoreTheVolumes) {
  host_.soundDevice = false;
  host_.settings.MusicDevice = 2;
  g_whileOpen = [&] {
    EXPECT_FALSE(Enabled(1136));
    EXPECT_FALSE(Enabled(1137));
    EXPECT_FALSE(Enabled(1138));
    EXPECT_TRUE(Ticked(1136));
    EXPECT_FALSE(Ticked(1137));
    Slide(1135, 1234);
    Slide(1135, 1234, TB_ENDTRACK);
  };
  Command(40077);
  EXPECT_EQ(Stored("SoundVolume"), 1234u);
  EXPECT_EQ(Stored("MusicDevice"), 2u);

  // Voices the story does not allow: the voice slider is off even with a device.
  host_.soundDevice = true;
  host_.voices = false;
  g_whileOpen = [&] {
    EXPECT_TRUE(Enabled(1137));
    EXPECT_FALSE(Enabled(1138));
  };
  Command(40077);
}

TEST_F(SettingsDialogTest, SwitchingTheMusicDeviceRestartsThePlayingTrack) {
  host_.settings.MusicDevice = 2;
  host_.settings.MusicVolume = 7000;
  host_.vars[kScriptVarMusicNumber] = 3;
  host_.loopMode = 2;
  g_whileOpen = [&] { ClickRadio(1137, 1136, 1137); };
  Command(40077);
  std::vector<std::string> expected = {"destroy", "create 1", "volume 7000", "setvar 11 3", "play 2 bgm03a.wav 2 1"};
  EXPECT_EQ(host_.musicCalls, expected);
  EXPECT_EQ(host_.settings.MusicDevice, 1u);
  EXPECT_EQ(Stored("MusicDevice"), 1u);

  // Nothing plays: the player is made anew and nothing starts.
  host_.musicCalls.clear();
  host_.vars[kScriptVarMusicNumber] = 0;
  g_whileOpen = [&] { ClickRadio(1137, 1136, 1137); };
  Command(40077);
  expected = {"destroy", "create 1"};
  EXPECT_EQ(host_.musicCalls, expected);
}

TEST_F(SettingsDialogTest, MessageColourFollowsTheSlidersAndIsWrittenOnClose) {
  g_whileOpen = [&] {
    // The default colour 0x80000000 opens as hue 0, saturation 0, value 0, alpha 128.
    EXPECT_EQ(Pos(1006), 0);
    EXPECT_EQ(Pos(1108), 0);
    EXPECT_EQ(Pos(1009), 0);
    EXPECT_EQ(Pos(1256), 128);
    EXPECT_TRUE(Ticked(1190));  // reading aids on by default
    EXPECT_FALSE(Ticked(1149));
    // Unread-text skip and the automatic-advance wait stay hidden.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Page(), 1188)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Page(), 1196)));
    Slide(1006, 240);
    Slide(1108, 255);
    Slide(1009, 255);
    EXPECT_EQ(host_.settings.WndColor, 0x800000FFu);
    EXPECT_EQ(host_.messageBackReleases, 3);
    EXPECT_EQ(host_.repaints, 3);
    Slide(1256, 255);
    EXPECT_EQ(host_.settings.WndColor, 0xFF0000FFu);
    EXPECT_EQ(Stored("WndColor"), 0xDEADBEEFu);
    Click(1190);
    Click(1149);
  };
  Command(40068);
  EXPECT_EQ(Stored("WndColor"), 0xFF0000FFu);
  EXPECT_EQ(Stored("MsgUseRuby"), 0u);
  EXPECT_EQ(Stored("VoiceSkip"), 1u);
  EXPECT_EQ(Stored("MsgSkipUnseen"), 0u);
  EXPECT_EQ(Stored("MsgAutoInterval"), 500u);
  EXPECT_EQ(host_.settings.MsgUseRuby, 0u);

  Win32_RegistryForget();
  MainSettings next;
  ReadMainSettings(&next);
  EXPECT_EQ(next.WndColor, 0xFF0000FFu);
  EXPECT_EQ(next.VoiceSkip, 1u);
  // The reading-aids choice is read back at start-up with the other message settings.
  EXPECT_EQ(next.MsgUseRuby, 0u);

  // The page opens on a stored colour: pure blue at hue 240.
  host_.settings = next;
  g_whileOpen = [&] {
    EXPECT_EQ(Pos(1006), 240);
    EXPECT_EQ(Pos(1108), 255);
    EXPECT_EQ(Pos(1009), 255);
    EXPECT_EQ(Pos(1256), 255);
    EXPECT_FALSE(Ticked(1190));
  };
  Command(40068);
}

TEST_F(SettingsDialogTest, SwitchingTabsWritesTheLeftPageAtOnce) {
  g_whileOpen = [&] {
    EXPECT_EQ(Pos(1213), 1);  // speed 4 (slow) at the left end
    EXPECT_EQ(Text(1219), Sjis("速さ（遅い）"));
    Slide(1213, 4);
    EXPECT_EQ(host_.settings.CursorSpeed, 1u);
    EXPECT_EQ(Text(1219), Sjis("速さ（瞬間）"));
    EXPECT_EQ(Stored("CursorSpeed"), 0xDEADBEEFu);
    SwitchTab(4);
    EXPECT_EQ(Stored("CursorSpeed"), 1u);  // before the dialog closes
    EXPECT_EQ(GetSettingsTab(), 4);
    EXPECT_NE(GetDlgItem(Page(), 1206), nullptr);
    SwitchTab(1);
    EXPECT_EQ(GetSettingsTab(), 1);
    EXPECT_NE(GetDlgItem(Page(), 1006), nullptr);
  };
  Command(40090);
  EXPECT_EQ(Stored("WndColor"), 0x80000000u);  // the Message page was closed with the dialog
}

// Every page gives each of its listed controls its hover help: Sound 5, Message 8 (the two
// hidden controls too), Voice 2 (the two master switches), Other 7, System 2.
TEST_F(SettingsDialogTest, EveryPageGivesItsControlsTheirHoverHelp) {
  std::vector<int> counts;
  g_whileOpen = [&] {
    counts.push_back(host_.helpAttached);
    for (int tab : {1, 2, 3, 4}) {
      const int before = host_.helpAttached;
      SwitchTab(tab);
      counts.push_back(host_.helpAttached - before);
    }
  };
  host_.helpAttached = 0;
  Command(40077);
  EXPECT_EQ(counts, (std::vector<int>{5, 8, 2, 7, 2}));
}

TEST_F(SettingsDialogTest, OtherPageSwitchesBalloonCursorAndFilters) {
  host_.hasCaps = true;
  host_.filterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                     D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  host_.maxAnisotropy = 4;
  WriteRegistryDword("main", "TextureFilterMag", 0);
  host_.settings.TextureFilterMag = 1;  // read again when the page opens
  g_whileOpen = [&] {
    // Point, linear, x2 and x4 for minification; point and linear for magnification.
    EXPECT_EQ(SendDlgItemMessageA(Page(), 1255, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendDlgItemMessageA(Page(), 1258, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageA(Page(), 1255, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageA(Page(), 1258, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(host_.settings.TextureFilterMag, 0u);
    EXPECT_EQ(SendDlgItemMessageA(Page(), 1255, CB_GETITEMDATA, 3, 0), 3);
    // A choice is written at once and repaints.
    SendDlgItemMessageA(Page(), 1255, CB_SETCURSEL, 3, 0);
    SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1255, CBN_SELCHANGE), (LPARAM)GetDlgItem(Page(), 1255));
    EXPECT_EQ(host_.settings.TextureFilterMin, 3u);
    EXPECT_EQ(Stored("TextureFilterMin"), 3u);
    EXPECT_EQ(host_.repaints, 1);

    EXPECT_TRUE(Enabled(1210));
    EXPECT_EQ(Text(1212), Sjis("1秒"));
    Click(1209);
    EXPECT_EQ(host_.settings.BaloonEnable, 0u);
    EXPECT_FALSE(Enabled(1210));
    EXPECT_FALSE(Enabled(1212));
    Click(1209);
    Slide(1210, 3);
    EXPECT_EQ(host_.settings.BaloonTime, 3000u);
    EXPECT_EQ(Text(1212), Sjis("3秒"));
    Click(1211);
    EXPECT_EQ(host_.settings.CursorAutoMove, 0u);
    EXPECT_FALSE(Enabled(1213));
    EXPECT_FALSE(Enabled(1219));
    Click(1215);
  };
  Command(40090);
  EXPECT_EQ(Stored("BaloonEnable"), 1u);
  EXPECT_EQ(Stored("BaloonTime"), 3000u);
  EXPECT_EQ(Stored("CursorAutoMove"), 0u);
  EXPECT_EQ(Stored("CursorSpeed"), 4u);
  EXPECT_EQ(Stored("ExtraSePlay"), 0u);
  EXPECT_EQ(Stored("AdvEffectEnable"), 0xDEADBEEFu);  // no control, left alone
  EXPECT_EQ(Stored("FieldAnime"), 0xDEADBEEFu);

  // Without a device no filter is offered; a stored speed outside 1 to 4 names nothing.
  host_.hasCaps = false;
  host_.settings.CursorSpeed = 9;
  g_whileOpen = [&] {
    EXPECT_EQ(SendDlgItemMessageA(Page(), 1255, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Text(1219), "");
  };
  Command(40090);
}

TEST_F(SettingsDialogTest, VoicePageMasksUnheardCharactersAndFollowsTheSexSwitches) {
  WriteRegistryDword("voice", "female", 0);
  WriteRegistryDword("voice", "VOICE_AS", 0);  // heard, switched off
  WriteRegistryDword("voice", "VOICE_TS", 0);
  g_whileOpen = [&] {
    EXPECT_TRUE(Ticked(1214));
    EXPECT_FALSE(Ticked(1217));
    // Tr is never masked; Ts was heard; Rk has not been heard yet.
    EXPECT_EQ(Text(1230), "Tr");
    EXPECT_TRUE(Enabled(1230));
    EXPECT_TRUE(Ticked(1230));
    EXPECT_EQ(Text(1231), "Ts");
    EXPECT_TRUE(Enabled(1231));
    EXPECT_FALSE(Ticked(1231));
    EXPECT_EQ(Text(1232), Sjis("？？？"));
    EXPECT_FALSE(Enabled(1232));
    // Every woman is off with her master switch.
    EXPECT_FALSE(Enabled(1219));
    EXPECT_FALSE(Enabled(1234));
    EXPECT_EQ(Text(1218), Sjis("？？？"));

    Click(1230);
    EXPECT_EQ(host_.voiceEnabled[1230], 0);
    uint32_t v = 7;
    ReadRegistry("voice", "VOICE_TR", &v, 4);
    EXPECT_EQ(v, 0u);

    Click(1217);  // all women on
    EXPECT_TRUE(Enabled(1219));
    EXPECT_TRUE(Enabled(1234));
    EXPECT_FALSE(Enabled(1218));  // still not heard
    EXPECT_EQ(host_.voiceEnabled[1219], 0);  // her own switch stays off
    EXPECT_EQ(host_.voiceEnabled[1234], 1);
    EXPECT_EQ(host_.voiceEnabled[1218], 1);
    EXPECT_EQ(host_.voiceEnabled.count(1231), 0u);  // the men are not touched
  };
  Command(40097);
  uint32_t female = 9, male = 9;
  ReadRegistry("voice", "female", &female, 4);
  ReadRegistry("voice", "male", &male, 4);
  EXPECT_EQ(female, 1u);
  EXPECT_EQ(male, 1u);
}

TEST_F(SettingsDialogTest, SystemPageShowsTheLogAndCopiesIt) {
  GetSystemReport();
  WriteLog("Product: karvo2 1.05");
  WriteLog("\r\n[DirectSound]");
  WriteLog("Sound Driver Name: %s", "Dummy audio");
  WriteLog("Driver Version: %d.%02d.%02d.%04d", 0, 0, 0, 0);
  WriteLog("\r\n[Direct3D]");
  WriteLog("Display Driver Name: %s", "llvmpipe");
  WriteLog("Driver Version: %d.%02d.%02d.%04d", 24, 2, 8, 1);
  WriteLog("\r\n[DirectInput]");
  WriteLog("Driver Version: %d", 5);
  std::string log = folder_.Log();
  SYSTEM_PAGE_FIELDS want;
  FindSystemPageFields(log.data(), (uint32_t)log.size(), 'c', &want);
  ASSERT_NE(want.os[0], 0);
  ASSERT_NE(want.memory[0], 0);
  g_whileOpen = [&] {
    if (want.cpu[0]) {
      EXPECT_EQ(Text(1225), want.cpu);
    }
    EXPECT_EQ(Text(1229), want.os);
    EXPECT_EQ(Text(1226), want.memory);
    EXPECT_EQ(Text(1228), "C");
    EXPECT_EQ(Text(1230), want.driveSize);
    EXPECT_EQ(Text(1234), "Dummy audio");
    EXPECT_EQ(Text(1235), "0.00.00.0000");
    EXPECT_EQ(Text(1232), "llvmpipe");
    EXPECT_EQ(Text(1233), "24.02.08.0001");
    EXPECT_EQ(Text(1207), log);
    HWND full = GetDlgItem(Page(), 1207);
    EXPECT_FALSE(IsWindowVisible(full));
    Click(1227);
    EXPECT_TRUE(IsWindowVisible(full));
    Click(1227);
    EXPECT_FALSE(IsWindowVisible(full));
    SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1206, BN_CLICKED), (LPARAM)GetDlgItem(Page(), 1206));
  };
  Command(40078);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const char* clip = static_cast<const char*>(GetClipboardData(CF_TEXT));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(std::string(clip), log);
  CloseClipboard();
}

TEST_F(SettingsDialogTest, SystemPageWithoutALogKeepsItsTemplateTexts) {
  // Marks the clipboard, then opens the page with no log file at all.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HLOCAL mark = LocalAlloc(0, 5);
  std::memcpy(mark, "mark", 5);
  ASSERT_NE(SetClipboardData(CF_TEXT, mark), nullptr);
  CloseClipboard();
  EnableLog(0);  // the failed load would otherwise start a log file
  g_whileOpen = [&] {
    EXPECT_EQ(Text(1225), "Unknown");
    EXPECT_EQ(Text(1236), "???MHz");
    EXPECT_EQ(Text(1228), "?");
    EXPECT_EQ(Text(1207), "");
    SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1206, BN_CLICKED), (LPARAM)GetDlgItem(Page(), 1206));
  };
  Command(40078);
  EnableLog(1);
  EXPECT_FALSE(folder_.Exists("karvo2.log"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  const char* clip = static_cast<const char*>(GetClipboardData(CF_TEXT));
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip, "mark");
  CloseClipboard();
}

TEST(SystemPageFields, SearchInOrderAndStopAtTheirMarks) {
  std::string text =
      "[Information]\r\nCPU Detected: Fast One\r\nCPU Frequency: 2.40GHz\r\nOS: Linux\r\nMemory: 8.00GB\r\n"
      "Drive List:\r\n  D: HDD 1.00GB(free: 10MB)\r\n  C: HDD 40.00GB(free: 1.50GB)\r\n"
      "[DirectInput]\r\nDriver Version: 9\r\n"  // before the sound lines: not taken for them
      "Sound Driver Name: Mixer\r\nDriver Version: 1.2\r\nDisplay Driver Name: GL\r\nDriver Version: 3.4";
  std::vector<char> exact(text.begin(), text.end());  // no NUL after the text
  SYSTEM_PAGE_FIELDS f;
  FindSystemPageFields(exact.data(), (uint32_t)exact.size(), 'c', &f);
  EXPECT_STREQ(f.cpu, "Fast One");
  EXPECT_STREQ(f.frequency, "2.40GHz");
  EXPECT_STREQ(f.os, "Linux");
  EXPECT_STREQ(f.memory, "8.00GB");
  EXPECT_EQ(f.driveLetter, 'C');
  EXPECT_STREQ(f.driveSize, " 40.00GB");
  EXPECT_STREQ(f.driveFree, "1.50GB");
  EXPECT_STREQ(f.soundName, "Mixer");
  EXPECT_STREQ(f.soundVersion, "1.2");
  EXPECT_STREQ(f.displayName, "GL");
  EXPECT_STREQ(f.displayVersion, "3.4");  // runs to the end of the text

  // A missing prefix leaves its field empty and the search where it was.
  std::string partial = "OS: A\r\nSound Driver Name: S\r\nDriver Version: 1\r\n" + std::string(400, 'x');
  std::string longName = "Display Driver Name: " + std::string(300, 'n') + "\r\n";
  partial += longName;
  FindSystemPageFields(partial.data(), (uint32_t)partial.size(), 'C', &f);
  EXPECT_STREQ(f.cpu, "");
  EXPECT_STREQ(f.os, "A");
  EXPECT_STREQ(f.driveSize, "");
  EXPECT_STREQ(f.soundName, "S");
  EXPECT_EQ(std::strlen(f.displayName), 255u);  // cut to the field
  EXPECT_STREQ(f.displayVersion, "");
  FindSystemPageFields(nullptr, 10, 'C', &f);
  EXPECT_STREQ(f.os, "");
}

namespace {
std::string g_aboutText;
INT_PTR AboutReader(HWND d, UINT m, WPARAM w, LPARAM l) {
  INT_PTR r = AboutDialogProc(d, m, w, l);
  if (m == WM_INITDIALOG) {
    char buf[256];
    GetDlgItemTextA(d, 1000, buf, sizeof buf);
    g_aboutText = buf;
  }
  return r;
}
}  // namespace

TEST_F(SettingsDialogTest, AboutBoxShowsTheVersionAndClosesWithOkOrEsc) {
  // F1 opens it; OK and Esc both end it with 0.
  for (int click : {1, 2}) {
    g_clicks = {click};
    MSG msg{main_, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    ASSERT_TRUE(TranslateAcceleratorA(main_, accel_, &msg));
    EXPECT_EQ(Command(40005), 0);
  }
  // The icon control shows the program's icon while the box is open; the box destroys it.
  HICON shown = nullptr;
  g_whileOpen = [&] {
    shown = (HICON)SendDlgItemMessageA(g_answered, 1228, STM_GETIMAGE, IMAGE_ICON, 0);
  };
  g_clicks = {1};
  EXPECT_EQ(Command(40005), 0);
  EXPECT_NE(shown, nullptr);
  EXPECT_FALSE(DestroyIcon(shown)) << "the About box destroyed its icon";
  g_whileOpen = nullptr;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kAboutDialogId), main_, AboutReader, 0), 0);
  std::string utf8;
  Win32_Cp932ToUtf8(g_aboutText, &utf8);
  EXPECT_EQ(utf8.find("ＫＡＲＶＯ２ Ver.1.05"), 0u) << utf8;
}

TEST_F(SettingsDialogTest, WithoutAHostOrAnAnswerTheDialogClosesAndKeepsItsOwnRecord) {
  SetSettingsDialogHost(nullptr);
  Win32_SetDialogAnswerer(nullptr, nullptr);
  // Headless and unanswered, the close button (the default button) answers.
  EXPECT_EQ(Command(40077), 0);
  EXPECT_EQ(Stored("MusicVolume"), 10000u);
  EXPECT_EQ(Stored("MusicDevice"), 1u);
  EXPECT_EQ(Command(40078), 0);
  EXPECT_EQ(GetSettingsPage(), nullptr);
}
