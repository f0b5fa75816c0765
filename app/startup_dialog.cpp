/*
 * Runs the start-up dialog. It lists the drawing-quality presets and the picture-reduction
 * choices, reads the saved display settings, checks them against what the Direct3D adapter
 * supports, and writes the outcome into the global presentation parameters and the reduction and
 * hardware-cursor globals. Every control change is written to the main settings subkey at once,
 * and then FillStartupDialog rereads every setting, so the controls always show the stored values
 * as corrected by the adapter checks. Changing the colour, depth or reduction controls by hand
 * marks the draw mode as custom (entry 4). The file also subclasses controls so their help text
 * appears in a help line while the pointer is over them.
 */
#include "app/startup_dialog.h"

#include <cstdio>
#include <map>
#include <string>

#include "device/d3d_application.h"
#include "engine/app_state.h"
#include "device/cursor.h"
#include "app/main_window.h"
#include "engine/settings.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/sdl_window.h"

uint32_t g_FieldReduce = 0;
uint32_t g_CharReduce = 0;

namespace {

// Holds -1 until the first WM_INITDIALOG stores the dialog's own position. Every later dialog
// opens at the stored place.
RECT g_DialogPlace{-1, 0, 0, 0};

// Falls back to the UTF-8 bytes unchanged when the CP932 conversion fails, so a failed conversion
// still yields text.
std::string Sjis(const char* utf8) {
  std::string out;
  if (!Win32_Utf8ToCp932(utf8, &out)) out = utf8;
  return out;
}

// Order matters. Each entry's index is the value stored under DrawMode, FieldReduce or CharReduce,
// and the last draw mode (index 4) is the custom entry that the handlers select after a manual
// change.
const char* const kDrawModes[] = {"高品質", "標準", "低品質", "最低品質", "カスタム"};
const char* const kFieldReductions[] = {"通常サイズ", "1/2縮小", "1/4縮小"};
const char* const kCharReductions[] = {"通常サイズ", "1/2縮小"};

struct HelpEntry {
  int id;
  const char* text;
};
// Pairs control ids with their help text. Ids that the open dialog lacks are skipped by
// GetDlgItem, so one table serves both dialog variants.
const HelpEntry kStartupHelp[] = {
    {1001, "フルスクリーンでのプレイを推奨します。"},
    {1002, "オンにすると画質が上がり、オフにすると動作が軽くなります。"},
    {1, "ゲームを開始します。"},
    {2, "終了してデスクトップに戻ります。"},
    {3, "詳細な設定を行います。"},
    {1246, "基本的な設定だけを行います。"},
    {1201, "ゲームが想定するビデオメモリの量を設定します。正しく動作しないときに変更してください。"},
    {1242, "16bitはメモリを節約しますが画像が乱れることがあります。通常はAUTOにしてください。"},
    {1243, "地形テクスチャの解像度を下げてメモリを節約します。"},
    {1244, "キャラクター画像の解像度を下げてメモリを節約します。"},
    {1003, "画面のちらつきを抑えます。フルスクリーンのときだけ有効です。"},
    {1216, "ハードウェアが対応していればカーソルが滑らかに動きます。"},
};

// The Shift-JIS form of a help text, made once and kept for the run (the hover help keeps the
// pointer).
const char* HelpText(const char* utf8) {
  // Keyed by the literal's pointer, not by its contents. Entries are never erased and map nodes do
  // not move, so every returned pointer stays valid for the run, as AttachHoverHelp requires.
  static std::map<const char*, std::string> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, Sjis(utf8)).first;
  return it->second.c_str();
}

void Fill(HWND dialog, int id, const char* const* names, int count) {
  // Resetting first means that filling the same combo twice does not double its entries.
  SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)Sjis(names[i]).c_str());
}

// The fallback is preloaded into v, so it is what comes back unless ReadMainSetting overwrites it.
uint32_t Setting(const char* name, uint32_t fallback) {
  uint32_t v = fallback;
  ReadMainSetting(name, &v);
  return v;
}

void Write(const char* name, uint32_t value) { WriteRegistryDword(kSettingsSubkeyMain, name, value); }

// Tests the depth format against the current BackBufferFormat, which is used as both the adapter
// and the render-target format. The back-buffer format must therefore be set before this is asked.
// Without an adapter object the answer is no match.
bool DepthMatches(D3DFORMAT depth) {
  if (!g_D3DApplication || !g_D3DApplication->m_pD3D) return false;
  D3DFORMAT back = g_D3DPresentParameters.BackBufferFormat;
  return SUCCEEDED(g_D3DApplication->m_pD3D->CheckDepthStencilMatch(g_D3DApplication->m_Adapter,
                                                                    g_D3DApplication->m_DeviceType, back, back, depth));
}

void EnableItem(HWND dialog, int id, bool on) {
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on ? TRUE : FALSE);
}

}  // namespace

namespace {

// One per subclassed control, kept as the control's user data until the control is destroyed.
struct HoverHelp {
  int32_t enabled = 1;
  WNDPROC previous = nullptr;
  const char* text = nullptr;
};

constexpr int kHelpLineId = 1010;

}  // namespace

LRESULT HoverHelpProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* help = reinterpret_cast<HoverHelp*>(GetWindowLongPtrA(control, GWLP_USERDATA));
  if (!help) return DefWindowProcA(control, message, wParam, lParam);
  WNDPROC previous = help->previous;
  switch (message) {
    case WM_MOUSEMOVE:
      // Ignored while the left button is held, so a drag neither changes the help text nor takes
      // the capture.
      if (!(wParam & MK_LBUTTON)) {
        // The settings dialog's pages sit in its tab control: the frame is three parents up.
        HWND frame = GetParent(GetParent(GetParent(control)));
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(control, &at);
        RECT r{};
        GetWindowRect(control, &r);
        // The capture keeps WM_MOUSEMOVE arriving after the pointer leaves the control, which is
        // how leaving is noticed: the next move outside clears the frame's help line and releases
        // the capture.
        if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
          SetDlgItemTextA(GetParent(control), kHelpLineId, help->text);
          SetDlgItemTextA(frame, kHelpLineId, help->text);
          SetCapture(control);
        } else {
          SetDlgItemTextA(frame, kHelpLineId, "");
          ReleaseCapture();
        }
      }
      break;
    case WM_LBUTTONDOWN:
      ReleaseCapture();  // the click goes on to the control
      break;
    case WM_DESTROY:
      // Restores the previous procedure and clears the user data before freeing the record. The
      // previous procedure was copied into a local beforehand, so the final CallWindowProcA still
      // reaches it.
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      SetWindowLongPtrA(control, GWLP_USERDATA, 0);
      delete help;
      break;
    default:
      break;
  }
  return CallWindowProcA(previous, control, message, wParam, lParam);
}

void AttachHoverHelp(HWND control, const char* text) {
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC));
  // Returns early for a control that already uses HoverHelpProc, so attaching twice keeps one
  // record and never chains the procedure to itself.
  if (!current || current == HoverHelpProc) return;
  auto* help = new HoverHelp;
  help->previous = current;
  help->text = text;
  SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(help));
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HoverHelpProc));
}

void ApplyDisplayFormats() {
  D3DPRESENT_PARAMETERS& pp = g_D3DPresentParameters;
  // Full colour counts only when the adapter passed the full-screen check. Otherwise the back
  // buffer is 16-bit R5G6B5.
  uint32_t fullColor = Setting("Fullcolor", 0);
  DWORD check = g_D3DApplication ? g_D3DApplication->m_AdapterCheck : 0;
  if (!(check & D3DAPP_CHECK_FULLSCREEN)) fullColor = 0;
  pp.BackBufferFormat = fullColor ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
  // In windowed mode the adapter's current display mode replaces the choice above whenever that
  // mode can be read.
  if (pp.Windowed && g_D3DApplication && g_D3DApplication->m_pD3D) {
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(g_D3DApplication->m_pD3D->GetAdapterDisplayMode(g_D3DApplication->m_Adapter, &mode)))
      pp.BackBufferFormat = mode.Format;
  }
  if (pp.EnableAutoDepthStencil) {
    D3DFORMAT depth = (D3DFORMAT)Setting("DepthFormat", 0);
    // A saved depth format that the adapter rejects is treated as AUTO. AUTO picks D32 if it
    // matches, then D24X8, and otherwise D16 without checking it. Example: an adapter matching
    // only D24X8 and D16 gets D24X8.
    if (depth != 0 && !DepthMatches(depth)) depth = (D3DFORMAT)0;
    if (depth == 0) depth = DepthMatches(D3DFMT_D32) ? D3DFMT_D32 : DepthMatches(D3DFMT_D24X8) ? D3DFMT_D24X8 : D3DFMT_D16;
    pp.AutoDepthStencilFormat = depth;
  }
}

bool AddDepthFormatItem(HWND combo, const char* text, DWORD format, DWORD selected) {
  // Format 0 (AUTO) is always listed. Any other format is left out, and false is returned, when it
  // does not match. The item data keeps the format for the selection handler, and the item equal
  // to the saved value becomes the selection.
  if (format != 0 && !DepthMatches((D3DFORMAT)format)) return false;
  LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  SendMessageA(combo, CB_SETITEMDATA, (WPARAM)at, (LPARAM)format);
  if (format == selected) SendMessageA(combo, CB_SETCURSEL, (WPARAM)at, 0);
  return true;
}

void FillStartupDialog(HWND dialog) {
  D3DPRESENT_PARAMETERS& pp = g_D3DPresentParameters;
  // The device type defaults to 1 and the adapter is checked again on every call, so the check
  // flags read next reflect the stored device type.
  D3DDEVTYPE type = (D3DDEVTYPE)Setting("DevType", 1);
  if (g_D3DApplication) g_D3DApplication->CheckAdapter(0, type);
  DWORD check = g_D3DApplication ? g_D3DApplication->m_AdapterCheck : 0;
  uint32_t full = Setting("Fullscreen", 1);
  // When the adapter cannot run windowed, full screen is forced whatever value is stored.
  if (!(check & D3DAPP_CHECK_WINDOWED)) full = 1;
  pp.Windowed = full ? FALSE : TRUE;
  uint32_t vsync = Setting("Vsync", 1);
  // V-sync applies only in full screen; windowed presentation is always immediate.
  pp.PresentationInterval = full && vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
  bool colorCursor = g_D3DApplication && (g_D3DApplication->m_Caps.CursorCaps & D3DCURSORCAPS_COLOR);
  g_HardwareCursor = Setting("HWCursor", 1);
  // The hardware cursor is forced off when the device lacks colour-cursor support, even when it is
  // stored as on.
  if (!colorCursor) g_HardwareCursor = 0;
  // Must come after Windowed is set, because the back-buffer format is chosen from it.
  ApplyDisplayFormats();

  CheckDlgButton(dialog, 1001, full ? BST_CHECKED : BST_UNCHECKED);
  // Checked from the resulting back-buffer format, not from the stored value, so the box shows the
  // format actually chosen.
  CheckDlgButton(dialog, 1002, pp.BackBufferFormat == D3DFMT_X8R8G8B8 ? BST_CHECKED : BST_UNCHECKED);
  EnableItem(dialog, 1001, (check & D3DAPP_CHECK_WINDOWED) != 0);
  // Colour depth can be changed only in full screen and only on an adapter that passed the
  // full-screen check.
  EnableItem(dialog, 1002, full && (check & D3DAPP_CHECK_FULLSCREEN));
  CheckDlgButton(dialog, 1003, pp.PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT ? BST_CHECKED : BST_UNCHECKED);
  EnableItem(dialog, 1003, full != 0);
  EnableItem(dialog, 1216, colorCursor);
  CheckDlgButton(dialog, 1216, g_HardwareCursor ? BST_CHECKED : BST_UNCHECKED);

  SendDlgItemMessageA(dialog, 1201, CB_SETCURSEL, Setting("DrawMode", 1), 0);
  // Also kept in globals that the rest of the program reads.
  g_FieldReduce = Setting("FieldReduce", 0);
  g_CharReduce = Setting("CharReduce", 0);
  SendDlgItemMessageA(dialog, 1243, CB_SETCURSEL, g_FieldReduce, 0);
  SendDlgItemMessageA(dialog, 1244, CB_SETCURSEL, g_CharReduce, 0);

  if (pp.EnableAutoDepthStencil) {
    HWND combo = GetDlgItem(dialog, 1242);
    if (combo) {
      SendMessageA(combo, CB_RESETCONTENT, 0, 0);
      // The depth list is rebuilt on every refresh. If the saved format no longer matches, no item
      // is selected.
      DWORD selected = Setting("DepthFormat", 0);
      AddDepthFormatItem(combo, "AUTO", 0, selected);
      AddDepthFormatItem(combo, "16bit", D3DFMT_D16, selected);
      AddDepthFormatItem(combo, "24bit", D3DFMT_D24X8, selected);
      AddDepthFormatItem(combo, "32bit", D3DFMT_D32, selected);
    }
  } else {
    // Without an automatic depth buffer, both the depth list and control 1253 are disabled.
    EnableItem(dialog, 1253, false);
    EnableItem(dialog, 1242, false);
  }
}

INT_PTR StartupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    char title[128];
    snprintf(title, sizeof title, "%s Ver.%d.%02d", kMainWindowTitle, kProgramVersionMajor, kProgramVersionMinor);
    SetWindowTextA(dialog, title);
    Fill(dialog, 1201, kDrawModes, 5);
    Fill(dialog, 1243, kFieldReductions, 3);
    Fill(dialog, 1244, kCharReductions, 2);
    if (g_DialogPlace.left == -1) GetWindowRect(dialog, &g_DialogPlace);
    SetWindowPos(dialog, nullptr, g_DialogPlace.left, g_DialogPlace.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    for (const HelpEntry& h : kStartupHelp)
      if (HWND c = GetDlgItem(dialog, h.id)) AttachHoverHelp(c, HelpText(h.text));
    FillStartupDialog(dialog);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    // The other variant opens where this one was left, also after the user moved it.
    GetWindowRect(dialog, &g_DialogPlace);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  bool selChange = code == CBN_SELCHANGE;
  switch (id) {
    // Buttons 1, 2, 3 and 1246 close the dialog, and the button id becomes the dialog's result for
    // the caller to act on.
    case 1:
    case 2:
    case 3:
    case 1246:
      EndDialog(dialog, id);
      return TRUE;
    case 1201: {
      // Only a selection change is handled here; every other combo notification returns FALSE for
      // default handling.
      if (!selChange) return FALSE;
      int sel = (int)SendDlgItemMessageA(dialog, 1201, CB_GETCURSEL, 0, 0);
      Write("DrawMode", (uint32_t)sel);
      // Presets 0 to 3 overwrite the individual settings, while preset 4 (custom) keeps them.
      // Example: preset 2 writes Fullcolor 0, DepthFormat 80, FieldReduce 1 and CharReduce 0.
      if (sel != 4) {
        Write("Fullcolor", sel == 0 ? 1 : 0);
        Write("DepthFormat", sel <= 1 ? 0 : 80);
        Write("FieldReduce", sel <= 1 ? 0 : sel == 2 ? 1 : 2);
        Write("CharReduce", sel <= 2 ? 0 : 1);
      }
      FillStartupDialog(dialog);
      return TRUE;
    }
    case 1242: {
      if (!selChange) return FALSE;
      LRESULT sel = SendDlgItemMessageA(dialog, 1242, CB_GETCURSEL, 0, 0);
      // Stores the format kept as item data rather than the list index, so the saved value is one
      // that AddDepthFormatItem listed.
      Write("DepthFormat", (uint32_t)SendDlgItemMessageA(dialog, 1242, CB_GETITEMDATA, (WPARAM)sel, 0));
      Write("DrawMode", 4);
      FillStartupDialog(dialog);
      return TRUE;
    }
    case 1243:
    case 1244: {
      if (!selChange) return FALSE;
      uint32_t sel = (uint32_t)SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
      if (id == 1243) {
        g_FieldReduce = sel;
        Write("FieldReduce", sel);
      } else {
        g_CharReduce = sel;
        Write("CharReduce", sel);
      }
      Write("DrawMode", 4);
      FillStartupDialog(dialog);
      return TRUE;
    }
    // The checkbox cases share one path: all checkboxes are read back and stored, not only the one
    // clicked, and only the colour box also switches to custom. Case 1001 joins the path at the
    // Fullscreen write.
    case 1002:
      Write("DrawMode", 4);
      [[fallthrough]];
    case 1003:
    case 1216:
      Write("Vsync", IsDlgButtonChecked(dialog, 1003) == BST_CHECKED);
      g_HardwareCursor = IsDlgButtonChecked(dialog, 1216) == BST_CHECKED;
      Write("HWCursor", g_HardwareCursor);
      Write("Fullcolor", IsDlgButtonChecked(dialog, 1002) == BST_CHECKED);
      [[fallthrough]];
    case 1001:
      Write("Fullscreen", IsDlgButtonChecked(dialog, 1001) == BST_CHECKED);
      // Refilling can overturn what was just stored. For example, on an adapter without windowed
      // support, unchecking full screen shows the box checked again.
      FillStartupDialog(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}
