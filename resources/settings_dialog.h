// The settings dialog (163) with its five pages, Sound (137), Message (166), Voice (165),
// Other (145) and System (167), and the About box (105), as one resource table that the
// program registers (Win32_RegisterResources) before any table holding stand-ins of these
// dialogs. Texts are UTF-8 here and reach the program in Shift-JIS.
#pragma once
#include "platform/win32/resource.h"
#include "resources/about_dialog.h"

namespace karvo_resources {

// The tab control, and where the pages (its children) sit inside the frame, below the tab
// strip.
constexpr int kSettingsTabX = 8;
// The tab strip starts at (8, 8) and is 24 high, so it ends at y 32, and the pages start 8 below
// it at y 40. A page is 484 wide, the 500-wide frame less 8 on each side, and 330 high, so it ends
// at y 370, 8 above the frame's edit box at y 378.
constexpr int kSettingsTabY = 8;
constexpr int kSettingsPageX = 8;
constexpr int kSettingsPageY = 40;
constexpr int kSettingsPageWidth = 484;
constexpr int kSettingsPageHeight = 330;

// Gives the element count of a true array as an int. Passed a pointer, it yields a wrong count
// with no error. It is undefined again after the tables, so it serves this file only.
#define KARVO_COUNT(a) (int)(sizeof a / sizeof a[0])

// The tab 1203 spans x 8 to 368, and static 1000 takes x 380 to 492 on the same line. Below the
// pages, the button's right edge (408 + 84 = 492) and the edit's bottom (378 + 44 = 422) each
// leave 8 to the 500 by 430 frame. The button's id 1 is the value Win32 gives IDOK.
inline constexpr RES_CONTROL_DEF kSettingsFrameControls[] = {
    {RES_TAB, 1203, "", kSettingsTabX, kSettingsTabY, 360, 24, false, false, false},
    {RES_STATIC, 1000, "", 380, 10, 112, 20, false, false, false},
    {RES_EDIT, 1010, "", 8, 378, 390, 44, false, true, true},
    {RES_DEFPUSHBUTTON, 1, "閉じる", 408, 386, 84, 28, false, false, false},
};

// Each label sits 4 below its trackbar's top, and the rows repeat every 34 (30, 64, 98). The ids
// do not run in order: the third trackbar is 1138, while 1136 and 1137 are the radio buttons.
// Across all these tables, 1136 alone sets the first of the three trailing flags.
inline constexpr RES_CONTROL_DEF kSoundPageControls[] = {
    {RES_GROUPBOX, -1, "音量", 8, 8, 468, 130, false, false, false},
    {RES_STATIC, -1, "BGM", 20, 34, 80, 20, false, false, false},
    {RES_TRACKBAR, 1134, "", 110, 30, 350, 24, false, false, false},
    {RES_STATIC, -1, "効果音", 20, 68, 80, 20, false, false, false},
    {RES_TRACKBAR, 1135, "", 110, 64, 350, 24, false, false, false},
    {RES_STATIC, -1, "ボイス", 20, 102, 80, 20, false, false, false},
    {RES_TRACKBAR, 1138, "", 110, 98, 350, 24, false, false, false},
    {RES_GROUPBOX, -1, "BGMの再生方法", 8, 150, 468, 80, false, false, false},
    {RES_RADIOBUTTON, 1136, "CD-DA", 20, 176, 200, 22, true, false, false},
    {RES_RADIOBUTTON, 1137, "PCM", 20, 202, 200, 22, false, false, false},
};

// Four labelled trackbars, 1006, 1108, 1009 and 1256, sit one every 30 from y 30. Trackbar 1196 at
// the bottom has no label, and static 1213 sits beside it at x 370, 10 past the bar's end at 360.
// Ids repeat across pages (1213 is a trackbar on the Other page), so a lookup by id must go to the
// right page.
inline constexpr RES_CONTROL_DEF kMessagePageControls[] = {
    {RES_GROUPBOX, -1, "メッセージウィンドウの色", 8, 8, 468, 150, false, false, false},
    {RES_STATIC, -1, "色相", 20, 34, 80, 20, false, false, false},
    {RES_TRACKBAR, 1006, "", 110, 30, 350, 24, false, false, false},
    {RES_STATIC, -1, "彩度", 20, 64, 80, 20, false, false, false},
    {RES_TRACKBAR, 1108, "", 110, 60, 350, 24, false, false, false},
    {RES_STATIC, -1, "明度", 20, 94, 80, 20, false, false, false},
    {RES_TRACKBAR, 1009, "", 110, 90, 350, 24, false, false, false},
    {RES_STATIC, -1, "不透明度", 20, 124, 80, 20, false, false, false},
    {RES_TRACKBAR, 1256, "", 110, 120, 350, 24, false, false, false},
    {RES_CHECKBOX, 1190, "難しい漢字にふりがなを表示する", 20, 170, 440, 22, false, false, false},
    {RES_CHECKBOX, 1149, "ページ送りでボイスを止める", 20, 196, 440, 22, false, false, false},
    {RES_CHECKBOX, 1188, "未読のメッセージもスキップする", 20, 222, 440, 22, false, false, false},
    {RES_TRACKBAR, 1196, "", 110, 252, 250, 24, false, false, false},
    {RES_STATIC, 1213, "", 370, 256, 90, 20, false, false, false},
};

// Two master checkboxes head the columns. The character boxes follow every 24 from y 40: ten at x
// 28, and seventeen more, nine at x 260 and eight at x 370. The lowest row ends at 256 + 22 = 278,
// inside the 330-high page.
inline constexpr RES_CONTROL_DEF kVoicePageControls[] = {
    {RES_CHECKBOX, 1214, "男性キャラクターのボイス", 16, 8, 220, 22, false, false, false},
    {RES_CHECKBOX, 1217, "女性キャラクターのボイス", 248, 8, 220, 22, false, false, false},
    // Men (the last is every other man).
    {RES_CHECKBOX, 1230, "Tr", 28, 40, 140, 22, false, false, false},
    {RES_CHECKBOX, 1235, "Hr", 28, 64, 140, 22, false, false, false},
    {RES_CHECKBOX, 1231, "Ts", 28, 88, 140, 22, false, false, false},
    {RES_CHECKBOX, 1239, "Hs", 28, 112, 140, 22, false, false, false},
    {RES_CHECKBOX, 1232, "Rk", 28, 136, 140, 22, false, false, false},
    {RES_CHECKBOX, 1240, "Ss", 28, 160, 140, 22, false, false, false},
    {RES_CHECKBOX, 1236, "Kg", 28, 184, 140, 22, false, false, false},
    {RES_CHECKBOX, 1237, "Mk", 28, 208, 140, 22, false, false, false},
    {RES_CHECKBOX, 1238, "On", 28, 232, 140, 22, false, false, false},
    {RES_CHECKBOX, 1225, "その他の男性", 28, 256, 140, 22, false, false, false},
    // Women (the last is every other woman).
    {RES_CHECKBOX, 1218, "Ko", 260, 40, 100, 22, false, false, false},
    {RES_CHECKBOX, 1219, "As", 260, 64, 100, 22, false, false, false},
    {RES_CHECKBOX, 1220, "Se", 260, 88, 100, 22, false, false, false},
    {RES_CHECKBOX, 1221, "Ma", 260, 112, 100, 22, false, false, false},
    {RES_CHECKBOX, 1222, "Sa", 260, 136, 100, 22, false, false, false},
    {RES_CHECKBOX, 1224, "Am", 260, 160, 100, 22, false, false, false},
    {RES_CHECKBOX, 1266, "Kz", 260, 184, 100, 22, false, false, false},
    {RES_CHECKBOX, 1263, "Yt", 260, 208, 100, 22, false, false, false},
    {RES_CHECKBOX, 1223, "Sr", 260, 232, 100, 22, false, false, false},
    {RES_CHECKBOX, 1259, "Gb", 370, 40, 100, 22, false, false, false},
    {RES_CHECKBOX, 1260, "Bk", 370, 64, 100, 22, false, false, false},
    {RES_CHECKBOX, 1261, "Sz", 370, 88, 100, 22, false, false, false},
    {RES_CHECKBOX, 1264, "Yf", 370, 112, 100, 22, false, false, false},
    {RES_CHECKBOX, 1262, "Ri", 370, 136, 100, 22, false, false, false},
    {RES_CHECKBOX, 1267, "Kd", 370, 160, 100, 22, false, false, false},
    {RES_CHECKBOX, 1265, "Hi", 370, 184, 100, 22, false, false, false},
    {RES_CHECKBOX, 1234, "その他の女性", 370, 208, 100, 22, false, false, false},
};

// Each trackbar runs from x 130 to 330, and its readout static (1219, 1212) starts 10 later at x
// 340. The labels sit 4 below their bar, as on the Sound page. The combo boxes 1255 and 1258 get
// only an empty text here.
inline constexpr RES_CONTROL_DEF kOtherPageControls[] = {
    {RES_CHECKBOX, 1211, "メニューを開いたときカーソルを自動で移動する", 16, 8, 450, 22, false, false, false},
    {RES_STATIC, -1, "移動の速さ", 36, 38, 90, 20, false, false, false},
    {RES_TRACKBAR, 1213, "", 130, 34, 200, 24, false, false, false},
    {RES_STATIC, 1219, "", 340, 38, 130, 20, false, false, false},
    {RES_CHECKBOX, 1209, "バルーンヘルプを表示する", 16, 72, 450, 22, false, false, false},
    {RES_STATIC, -1, "表示までの時間", 36, 102, 90, 20, false, false, false},
    {RES_TRACKBAR, 1210, "", 130, 98, 200, 24, false, false, false},
    {RES_STATIC, 1212, "", 340, 102, 130, 20, false, false, false},
    {RES_STATIC, -1, "縮小フィルタ", 16, 144, 110, 20, false, false, false},
    {RES_COMBOBOX, 1255, "", 130, 140, 240, 24, false, false, false},
    {RES_STATIC, -1, "拡大フィルタ", 16, 176, 110, 20, false, false, false},
    {RES_COMBOBOX, 1258, "", 130, 172, 240, 24, false, false, false},
    {RES_CHECKBOX, 1215, "追加の攻撃音を鳴らす", 16, 214, 450, 22, false, false, false},
};

// Edit 1207 covers x 8 to 476 and y 4 to 258. That is the same area as the five group boxes, which
// run from y 4 down to 212 + 46 = 258. Both the edit and the boxes are in the page together. The
// checkbox and push button sit below, at y 268 to 296.
inline constexpr RES_CONTROL_DEF kSystemPageControls[] = {
    {RES_GROUPBOX, -1, "プロセッサ", 8, 4, 468, 54, false, false, false},
    {RES_STATIC, 1225, "Unknown", 20, 22, 330, 20, false, false, false},
    {RES_STATIC, 1236, "???MHz", 360, 22, 110, 20, false, false, false},
    {RES_GROUPBOX, -1, "メモリ", 8, 62, 150, 46, false, false, false},
    {RES_STATIC, 1226, "???", 20, 80, 130, 20, false, false, false},
    {RES_GROUPBOX, -1, "OS", 166, 62, 310, 46, false, false, false},
    {RES_STATIC, 1229, "Unknown", 178, 80, 290, 20, false, false, false},
    {RES_GROUPBOX, -1, "システムドライブ", 8, 112, 468, 46, false, false, false},
    {RES_STATIC, 1228, "?", 20, 130, 30, 20, false, false, false},
    {RES_STATIC, 1230, "???", 60, 130, 180, 20, false, false, false},
    {RES_STATIC, 1231, "???", 250, 130, 210, 20, false, false, false},
    {RES_GROUPBOX, -1, "ディスプレイ", 8, 162, 468, 46, false, false, false},
    {RES_STATIC, 1232, "Unknown", 20, 180, 330, 20, false, false, false},
    {RES_STATIC, 1233, "?.?.?.?", 360, 180, 110, 20, false, false, false},
    {RES_GROUPBOX, -1, "サウンド", 8, 212, 468, 46, false, false, false},
    {RES_STATIC, 1234, "Unknown", 20, 230, 330, 20, false, false, false},
    {RES_STATIC, 1235, "?.?.?.?", 360, 230, 110, 20, false, false, false},
    {RES_EDIT, 1207, "", 8, 4, 468, 254, false, true, true},
    {RES_CHECKBOX, 1227, "詳細表示", 8, 270, 200, 22, false, false, false},
    {RES_PUSHBUTTON, 1206, "クリップボードにコピー", 296, 268, 180, 28, false, false, false},
};

// The frame 163 is listed first. The five pages, all 484 by 330, carry true in the fifth field
// where the frame carries false. The pages are listed as 137, 166, 165, 145, 167, not in numeric
// order. The About box from about_dialog.h is part of this table, so it is registered together
// with it.
inline constexpr RES_DIALOG_DEF kSettingsDialogs[] = {
    {163, "環境設定", 500, 430, false, kSettingsFrameControls, KARVO_COUNT(kSettingsFrameControls)},
    {137, "", kSettingsPageWidth, kSettingsPageHeight, true, kSoundPageControls, KARVO_COUNT(kSoundPageControls)},
    {166, "", kSettingsPageWidth, kSettingsPageHeight, true, kMessagePageControls, KARVO_COUNT(kMessagePageControls)},
    {165, "", kSettingsPageWidth, kSettingsPageHeight, true, kVoicePageControls, KARVO_COUNT(kVoicePageControls)},
    {145, "", kSettingsPageWidth, kSettingsPageHeight, true, kOtherPageControls, KARVO_COUNT(kOtherPageControls)},
    {167, "", kSettingsPageWidth, kSettingsPageHeight, true, kSystemPageControls, KARVO_COUNT(kSystemPageControls)},
    kAboutDialog,
};

// Only the dialog list is filled; the two leading pointer and count pairs are empty.
inline constexpr RES_TABLE kSettingsResourceTable = {
    nullptr, 0, nullptr, 0, kSettingsDialogs, KARVO_COUNT(kSettingsDialogs),
};

#undef KARVO_COUNT

}  // namespace karvo_resources
