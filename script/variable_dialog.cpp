// The developer's list of script variables: a modeless dialog (114) holding one report-style
// list view (1004) with the number, name and value (decimal and hexadecimal) of each variable
// that "script\variable.txt" names. The file is text split into tokens at line ends and tabs;
// the tokens after the first "var" up to "end" name variables 0, 1, 2, ..., each cut at its
// first character that is not a letter or digit (a token that begins with one is skipped and
// takes no number).
#include "script/variable_dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/app_state.h"
#include "engine/file.h"
#include "platform/win32/dialog.h"
#include "platform/win32/memory.h"
#include "platform/win32/message.h"
#include "platform/win32/resource.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/sysparams.h"
#include "script/script_machine.h"

namespace {

constexpr int kVariableDialogId = 114;
constexpr int kVariableListId = 1004;
constexpr const char* kVariableFile = "variable.txt";

struct ColumnDef {
  const char* title;
  int width;
};
constexpr ColumnDef kColumns[] = {{"No.", 30}, {"Name", 100}, {"Dec", 40}, {"Hex", 80}};

HWND g_dialog = nullptr;
char* g_text = nullptr;  // the loaded file, cut into the names in place

std::vector<const char*>& VariableNames() {
  static std::vector<const char*> names;
  return names;
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '\r' || c == '\n' || c == '\t'; }

// Cuts the loaded text into tokens and keeps the names between "var" and "end".
void ParseNames(char* text, uint32_t size) {
  std::vector<const char*>& names = VariableNames();
  names.clear();
  bool inList = false;
  uint32_t at = 0;
  while (at < size) {
    while (at < size && (IsSeparator(text[at]) || text[at] == 0)) ++at;
    if (at >= size) break;
    char* token = text + at;
    while (at < size && !IsSeparator(text[at]) && text[at] != 0) ++at;
    text[at < size ? at : size] = 0;  // the buffer holds a NUL past the file's bytes
    ++at;
    if (!inList) {
      inList = std::strcmp(token, "var") == 0;
      continue;
    }
    if (std::strcmp(token, "end") == 0) break;
    if (!IsAlnum(token[0])) continue;
    char* cut = token;
    while (IsAlnum(*cut)) ++cut;
    *cut = 0;
    names.push_back(token);
  }
}

void ReleaseNames() {
  VariableNames().clear();
  if (g_text) LocalFree(g_text);
  g_text = nullptr;
}

void SetCell(HWND list, int row, int column, const char* text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text);
  SendMessageA(list, LVM_SETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
}

void InitDialog(HWND dialog) {
  VariableDialog_ReadNames();
  SetWindowTextA(dialog, "Value List");
  HWND list = GetDlgItem(dialog, kVariableListId);
  for (int i = 0; i < (int)(sizeof kColumns / sizeof kColumns[0]); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = kColumns[i].width;
    column.pszText = const_cast<char*>(kColumns[i].title);
    column.iSubItem = i;
    SendMessageA(list, LVM_INSERTCOLUMNA, (WPARAM)i, (LPARAM)&column);
  }
  const std::vector<const char*>& names = VariableNames();
  for (int i = 0; i < (int)names.size(); ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", i);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = number;
    SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    SetCell(list, i, 1, names[(size_t)i]);
  }
  // The bottom-right corner of the screen's work area, beside the game.
  RECT area{}, box{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(dialog, &box);
  const int x = area.right - (box.right - box.left) - 2 * GetSystemMetrics(SM_CXSIZEFRAME);
  const int y = area.bottom - (box.bottom - box.top) - 2 * GetSystemMetrics(SM_CYSIZEFRAME);
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(dialog, SW_SHOWNOACTIVATE);
  if (g_hWnd) SetActiveWindow(g_hWnd);
  SendMessageA(dialog, WM_USER, 0, 0);
}

void RefreshValues(HWND dialog) {
  HWND list = GetDlgItem(dialog, kVariableListId);
  const int rows = (int)VariableNames().size();
  for (int i = 0; i < rows; ++i) {
    const uint32_t value = GetVar((uint32_t)i);
    char text[16];
    std::snprintf(text, sizeof text, "%d", (int32_t)value);
    SetCell(list, i, 2, text);
    std::snprintf(text, sizeof text, "%08x", value);
    SetCell(list, i, 3, text);
  }
}

}  // namespace

INT_PTR VariableDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return 0;
    case WM_USER:
      RefreshValues(dialog);
      return 1;
    case WM_SIZE: {
      RECT client{};
      GetClientRect(dialog, &client);
      MoveWindow(GetDlgItem(dialog, kVariableListId), 0, 0, client.right, client.bottom, TRUE);
      return 0;
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      // The names and values are not for editing.
      return wParam == kVariableListId && header && header->code == (UINT)LVN_BEGINLABELEDITA ? 1 : 0;
    }
    case WM_CLOSE:
      DestroyWindow(dialog);
      if (g_dialog == dialog) g_dialog = nullptr;
      return 1;
    case WM_DESTROY:
      ReleaseNames();
      if (g_dialog == dialog) g_dialog = nullptr;
      return 1;
    default:
      return 0;
  }
}

const std::vector<const char*>& VariableDialog_ReadNames() {
  ReleaseNames();
  uint32_t size = 0;
  g_text = static_cast<char*>(LoadFile(MakePath(PATH_SCRIPT, kVariableFile), &size, 0));
  if (g_text) ParseNames(g_text, size);
  return VariableNames();
}

void VariableDialog_ReleaseNames() { ReleaseNames(); }

bool VariableDialog_IsOpen() { return g_dialog != nullptr; }

void VariableDialog_Open() {
  if (g_dialog) return;
  g_dialog = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(kVariableDialogId), g_hWnd, VariableDialogProc, 0);
}

void VariableDialog_Refresh() {
  if (g_dialog) SendMessageA(g_dialog, WM_USER, 0, 0);
}

HWND VariableDialog_Window() { return g_dialog; }
