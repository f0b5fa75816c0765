#include "engine/data_failure.h"

#include <cstring>
#include <string>

#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/path_kind.h"
#include "engine/safe_release.h"
#include "platform/win32/dialog.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/message.h"
#include "platform/win32/window.h"

namespace {

bool g_stopped = false;

std::string Sjis(const char* utf8) {
  std::string out;
  if (!Win32_Utf8ToCp932(utf8, &out)) out = utf8;
  return out;
}

// The path as the player finds the file: relative to the program folder when it lies inside.
std::string ShownPath(const char* path) {
  const char* folder = GetProgramFolder();
  const size_t n = folder ? strlen(folder) : 0;
  if (n && strncmp(path, folder, n) == 0 && (path[n] == '\\' || path[n] == '/')) return path + n + 1;
  return path;
}

}  // namespace

const char* DataFailure_Reason(const char* path, const char* otherwise) {
  if (!path || !*path || !FileExists(path)) return "not found";
  uint32_t size = 0;
  void* data = LoadFile(path, &size, 1);
  if (!data) return "cannot be read";
  SafeLocalFree(data);
  return size == 0 ? "empty" : otherwise;
}

void DataFailure_Stop(const char* path, const char* reason) {
  if (g_stopped) return;
  g_stopped = true;
  const std::string file = path && *path ? path : "(no file name)";
  const char* why = reason && *reason ? reason : "cannot be used";
  WriteLog("data: cannot go on without \"%s\": %s", file.c_str(), why);
  const std::string text = Sjis("ゲームに必要なファイルを読み込めないため、続けることができません。") + "\n\n" +
                           ShownPath(file.c_str()) + "\n(" + why + ")\n\n" +
                           Sjis("ゲームを終了します。詳しくは karvo2.log をご覧ください。");
  MessageBoxA(g_hWnd, text.c_str(), Sjis("エラー").c_str(), MB_OK | MB_ICONERROR);
  // The same end as the start script's: the main window goes, and the main loop takes the
  // quit message.
  if (g_hWnd && IsWindow(g_hWnd)) SendMessageA(g_hWnd, WM_DESTROY, 0, 0);
}

bool DataFailure_Stopped() { return g_stopped; }
