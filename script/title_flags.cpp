/*
 * Keeps the title screen's record of unlocked entries and drives the scene recall menu. Each entry
 * pairs a name from tiName.dat with a state byte from the save slot: entries below GalleryCount
 * are marked by Title_SetCgFlag, those from there up to FreeFlagBase by Title_SetMeFlag, whose
 * names list scene files joined by '+'. A mark clears the pending bit, sets the seen bit (and for
 * scenes that scene's bit) and saves the whole record. Opening a scene entry either picks its
 * single scene at once or shows SceneMenu, and Title_RunSceneChoice then puts the choice in
 * variable 9 and calls the title script.
 */
#include "script/title_flags.h"

#include <algorithm>
#include <cstring>

#include "device/sound.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "engine/settings.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/file.h"
#include "platform/win32/handle.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"
#include "sprite/menu_window.h"

TitleFlags g_TitleFlags;
SceneMenu g_SceneMenu;

namespace {

constexpr size_t kFlagHeader = 4;
constexpr int kExtraPackNumber = 4;
constexpr uint32_t kExtraPackMinimum = 4;  // a pack of 4 bytes or less does not count
constexpr int kSceneItemHeight = 24;
constexpr int kSceneFontHeight = 20;
constexpr D3DCOLOR kSceneSeenColor = 0xFFFFFFFFu;
constexpr D3DCOLOR kSceneUnseenColor = 0xFF808080u;
constexpr DWORD kPlayOnceFlags = 0xC0;
constexpr const char* kTitleScript = "title";
constexpr const char* kSceneCallLabel = "_mecall";
constexpr const char* kPictureScriptLabel = "title_cg";

// False when the script path is empty or ExecScript answers 0.
bool StartScript(const char* file, const char* label) {
  const char* path = MakePath(PATH_SCRIPT, file);
  return path && *path && ExecScript(path, label, 1) != 0;
}

}  // namespace

void Title_PlaySound(const char* name) {
  const char* path = MakePath(PATH_SOUND, name);
  // The volume handed on is SoundVolume less 10000: a setting of 10000 plays at 0, one of 7000 at
  // -3000.
  if (path && *path) PlaySoundFile(path, (LONG)g_Main.SoundVolume - 10000, nullptr, kPlayOnceFlags);
}

// Cuts a name at each '+': "a+b" gives {"a", "b"}, "a+" gives {"a", ""}, and a name without '+',
// even an empty one, gives itself as the only scene.
std::vector<std::string> Title_SplitScenes(const std::string& name) {
  std::vector<std::string> scenes;
  size_t start = 0;
  for (;;) {
    const size_t plus = name.find('+', start);
    scenes.push_back(name.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return scenes;
}

// ---- The record -----------------------------------------------------------------------------

uint8_t TitleFlags::GetFlag(uint32_t index) const { return index < states.size() ? states[index] : 0; }

// Each successful set saves the whole record at once; an index past the states changes nothing and
// answers false.
bool TitleFlags::SetFlag(uint32_t index, uint8_t value) {
  if (index >= states.size()) return false;
  states[index] = value;
  Save();
  return true;
}

uint8_t TitleFlags::GetState(uint32_t index) const {
  // Entries whose name starts with '*' and entries without a name or state read 0; otherwise the
  // low two bits are kept when the extra pack exists, the low three when it does not.
  if (index >= names.size() || index >= states.size() || names[index].c_str()[0] == '*') return 0;
  return states[index] & (HasExtraPack ? 3 : 7);
}

bool TitleFlags::Save() const {
  // The file is the four header bytes a, b, c and d, each cut to 8 bits, followed by one byte per
  // state, so 10 states give 14 bytes.
  std::vector<uint8_t> bytes;
  bytes.reserve(kFlagHeader + states.size());
  bytes.push_back((uint8_t)a);
  bytes.push_back((uint8_t)b);
  bytes.push_back((uint8_t)c);
  bytes.push_back((uint8_t)d);
  bytes.insert(bytes.end(), states.begin(), states.end());
  const char* path = MakePath(PATH_SAVE, kTitleFlagSlot);
  return path && *path && SaveFile(path, bytes.data(), (uint32_t)bytes.size());
}

// Resets every member, the names and the extra-pack flag included, without saving.
void TitleFlags::Clear() { *this = TitleFlags(); }

// ---- Loading --------------------------------------------------------------------------------

bool TitleFlags_Parse(const uint8_t* data, size_t size, TitleFlags* out) {
  // A buffer shorter than the header leaves out untouched.
  if (!data || size < kFlagHeader) return false;
  out->a = data[0];
  out->b = data[1];
  out->c = data[2];
  out->d = data[3];
  if (size == kFlagHeader) return false;  // dimensions without states
  // Fewer states than the gallery and the scene recall hold is a valid file: the entries
  // without a state byte read 0 (never to be marked, closed).
  out->states.assign(data + kFlagHeader, data + size);
  return true;
}

void Title_CheckExtraPack() {
  // Opened for its size alone; a missing file counts as size 0.
  const char* path = MakePath(PATH_PACK, kExtraPackNumber);
  uint32_t size = 0;
  HANDLE h = (path && *path) ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr)
                             : INVALID_HANDLE_VALUE;
  if (h != INVALID_HANDLE_VALUE) {
    size = GetFileSize(h, nullptr);
    CloseHandle(h);
  }
  // A missing file or one of 4 bytes or less clears HasExtraPack; 5 bytes or more sets it.
  g_TitleFlags.HasExtraPack = size > kExtraPackMinimum ? 1 : 0;
}

bool Title_LoadFlag() {
  uint32_t size = 0;
  // The loaded bytes are freed with SafeLocalFree whatever the parse gives.
  uint8_t* data = (uint8_t*)LoadFile(MakePath(PATH_SAVE, kTitleFlagSlot), &size, 0);
  TitleFlags parsed;
  const bool ok = data && size && TitleFlags_Parse(data, size, &parsed);
  SafeLocalFree(data);
  // A damaged file leaves no states (the dimensions of a 4-byte file stay, as it gives them).
  g_TitleFlags.a = parsed.a;
  g_TitleFlags.b = parsed.b;
  g_TitleFlags.c = parsed.c;
  g_TitleFlags.d = parsed.d;
  // Only the header and the states are replaced; the names and HasExtraPack stay as they were.
  g_TitleFlags.states = std::move(parsed.states);
  return ok;
}

bool Title_LoadName() {
  uint32_t size = 0;
  uint8_t* data = (uint8_t*)LoadFile(MakePath(PATH_DATA, "tiName.dat"), &size, 0);
  std::vector<std::string> names;
  // Without data the name list stays empty; the result replaces the old names even when the parse
  // fails.
  const bool ok = data && TitleNames_Parse(data, size, &names);
  SafeLocalFree(data);
  g_TitleFlags.names = std::move(names);
  return ok;
}

bool Title_LoadData() {
  Title_CheckExtraPack();
  // Both loads run even when the first fails, each logging its own error; the answer is true only
  // when both succeed.
  const bool flags = Title_LoadFlag();
  if (!flags) WriteLog("Title: LoadFlag error.");
  const bool names = Title_LoadName();
  if (!names) WriteLog("Title: LoadName error.");
  return flags && names;
}

// ---- Marks ----------------------------------------------------------------------------------

void Title_SetCgFlag(const char* name) {
  if (!name) return;
  TitleFlags& f = g_TitleFlags;
  const uint32_t n = std::min<uint32_t>((uint32_t)f.names.size(), f.GalleryCount());
  uint32_t i = 0;
  bool stopped = false;
  // Only entries below both the name count and GalleryCount that have a state byte are searched;
  // the first pending entry whose name matches by CompareNoCase loses its pending bit and gains
  // the seen bit.
  for (; i < n && i < f.states.size(); ++i) {
    if ((f.states[i] & kTitleFlagPending) && CompareNoCase(f.names[i].c_str(), name) == 0) {
      f.states[i] = (uint8_t)((f.states[i] & ~kTitleFlagPending) | kTitleFlagSeen);
      stopped = true;
      break;
    }
  }
  if (stopped || i < n) f.Save();
}

void Title_SetMeFlag(const char* name) {
  if (!name) return;
  TitleFlags& f = g_TitleFlags;
  const uint32_t count = (uint32_t)f.names.size();
  // Scene entries run from GalleryCount up to FreeFlagBase, both cut to the name count.
  const uint32_t first = std::min(count, f.GalleryCount());
  const uint32_t end = std::min(count, f.FreeFlagBase());
  uint32_t i = first;
  for (; i < end && i < f.states.size(); ++i) {
    if (!(f.states[i] & kTitleFlagPending)) continue;
    const std::vector<std::string> scenes = Title_SplitScenes(f.names[i]);
    // Example: for entry "op+ed" and name "ed" the match is at k 1, so the entry gains bit
    // kTitleSceneFirstBit + 1 beside the seen bit, loses pending, and the search stops at this
    // first match.
    for (int k = 0; k < kTitleMaxScenes && k < (int)scenes.size(); ++k) {
      if (CompareNoCase(scenes[k].c_str(), name) == 0) {
        f.states[i] = (uint8_t)((f.states[i] & ~kTitleFlagPending) | (1u << (kTitleSceneFirstBit + k)) |
                                kTitleFlagSeen);
        f.Save();
        return;
      }
    }
    // Scenes past kTitleMaxScenes are never compared, and their entry is logged each time it is
    // searched.
    if (scenes.size() > (size_t)kTitleMaxScenes)
      WriteLog("Title: SetMeFlag error: item(\"%s\") fname(\"%s\")", f.names[i].c_str(), name);
  }
  if (i < end) f.Save();
}

// ---- Scene recall and gallery ---------------------------------------------------------------

bool SceneMenu::Open(int32_t count, const bool* seen, const char* const* texts) {
  // Any menu already open is deleted first, and chosen goes back to -1.
  Close();
  if (count > kTitleMaxScenes) return false;
  MenuWindow* w = MenuWindow::Create(MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO,
                                     kSceneItemHeight, SceneMenu::Callback, 0, 0);
  if (!w) return false;
  w->LoadFrame(MakePath(PATH_BMP, "frame.png"));
  LOGFONTA font = w->m_LogFont;
  font.lfHeight = kSceneFontHeight;
  w->SetFont(&font);
  g_SceneMenu.window = w;
  // When they are given, seen and texts must hold count items each; unseen scenes are added
  // disabled and grey, and without a seen array every scene is enabled.
  for (int32_t k = 0; k < count; ++k) {
    const char* text = texts ? texts[k] : nullptr;
    if (seen && !seen[k])
      w->AddItem(MenuItem(MENUITEM_DISABLED, text, kSceneUnseenColor, 0));
    else
      w->AddItem(MenuItem(0, text, kSceneSeenColor, 0));
  }
  g_SceneMenu.count = count;
  w->SetFocus();
  return true;
}

void SceneMenu::Close() {
  MenuWindow* w = g_SceneMenu.window;
  g_SceneMenu.window = nullptr;
  // The pointer is cleared before the delete and the window is deleted only while
  // MenuWindow_IsAlive still reports it; count and chosen are reset as well.
  if (w && MenuWindow_IsAlive(w)) delete w;
  g_SceneMenu.count = 0;
  g_SceneMenu.chosen = -1;
}

intptr_t SceneMenu::Callback(MenuWindow* window, int event, intptr_t index, uintptr_t) {
  if (event == MENUWINDOW_EV_DECIDE && index >= 0) {
    // The window deletes itself only through Close; keep it from closing twice.
    if (window == g_SceneMenu.window) g_SceneMenu.window = nullptr;
    Close();
    delete window;
    // chosen is set only after Close, which would otherwise reset it to -1.
    g_SceneMenu.chosen = (int32_t)index;
    Title_PlaySound("se001");
    return 1;
  }
  if (event == MENUWINDOW_EV_CANCEL) {
    if (window == g_SceneMenu.window) g_SceneMenu.window = nullptr;
    Close();
    delete window;
    Title_PlaySound("se002");
    return 1;
  }
  // A window destroyed elsewhere leaves no stale pointer behind, so a later Close will not delete
  // it again.
  if (event == MENUWINDOW_EV_DESTROY && window == g_SceneMenu.window) g_SceneMenu.window = nullptr;
  return 0;
}

void Title_OpenSceneMenu(int32_t entry, const char* const texts[kTitleMaxScenes]) {
  TitleFlags& f = g_TitleFlags;
  // currentEntry is set even for an out-of-range entry, and Title_StartScene then does nothing for
  // it.
  f.currentEntry = entry;
  if (entry < 0 || (size_t)entry >= f.names.size()) return;
  const std::vector<std::string> scenes = Title_SplitScenes(f.names[entry]);
  if (scenes.size() < 2) {
    // chosen 0 lets the next Title_RunSceneChoice start the lone scene.
    g_SceneMenu.chosen = 0;  // a single scene starts without a menu
    return;
  }
  if ((size_t)entry >= f.states.size()) return;
  bool seen[kTitleMaxScenes];
  // Bit kTitleSceneFirstBit + k of the entry's state tells whether scene k has been seen, as
  // Title_SetMeFlag sets it.
  for (int k = 0; k < kTitleMaxScenes; ++k) seen[k] = (f.states[entry] >> (kTitleSceneFirstBit + k)) & 1;
  SceneMenu::Open((int32_t)scenes.size(), seen, texts);
}

void Title_RunSceneChoice() {
  // -1 means no choice is waiting; Close below resets chosen to -1, so each choice runs only once.
  if (g_SceneMenu.chosen == -1) return;
  // The choice reaches variable 9 before the title script starts at its scene-call label.
  SetVar(STORY_VAR_RESULT, (uint32_t)g_SceneMenu.chosen);
  SceneMenu::Close();
  StartScript(kTitleScript, kSceneCallLabel);
}

void Title_StartScene(int32_t scene, const char* label) {
  const TitleFlags& f = g_TitleFlags;
  if (f.currentEntry < 0 || (size_t)f.currentEntry >= f.names.size()) return;
  const std::vector<std::string> scenes = Title_SplitScenes(f.names[f.currentEntry]);
  // The scene number indexes the parts of the current entry's name, and that part is the script
  // file started at label.
  if (scene < 0 || (size_t)scene >= scenes.size()) return;
  StartScript(scenes[scene].c_str(), label);
}

void Title_ShowPicture(int32_t entry) {
  const TitleFlags& f = g_TitleFlags;
  if (entry < 0 || (size_t)entry >= f.names.size()) return;
  D3DTexture* picture = nullptr;
  const char* path = MakePath(PATH_BMP, f.names[entry].c_str());
  if (!path || !*path) return;
  if (FAILED(D3D_CreateTextureFromFile(path, &picture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE)) ||
      !picture) {
    if (picture) picture->Release();  // a failed load can leave its half-made texture
    return;
  }
  // CaptureBase copies the picture into BASE and drops the standing characters, and this
  // function's own reference is released right after.
  CaptureBase(picture);
  picture->Release();
}

void Title_StartPictureScript(int32_t entry) {
  const TitleFlags& f = g_TitleFlags;
  if (entry < 0 || (size_t)entry >= f.names.size()) return;
  // The entry's name itself serves as the script file, started at the title_cg label.
  StartScript(f.names[entry].c_str(), kPictureScriptLabel);
}
