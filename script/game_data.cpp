/*
 * Writes, checks and restores the script part of a save, and puts the whole game back to a known
 * state. GetData appends the state block, the mode count and one byte per mode. Check walks the
 * same layout without changing anything. SetData restores the script machine first and then the
 * mode stack. ResetGame shuts every screen and sound down, then ends with InitGameData for fresh
 * variables and a fresh party.
 */
#include "script/game_data.h"

#include <cstring>

#include "device/movie.h"
#include "device/music.h"
#include "device/sound.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "rules/party_functions.h"
#include "script/backlog.h"
#include "script/map_select.h"
#include "script/mode_hooks.h"
#include "script/save_game.h"
#include "script/script_machine.h"
#include "script/script_state.h"
#include "script/staff_roll.h"
#include "script/story.h"
#include "script/story_commands.h"
#include "script/story_menus.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "script/title_screen.h"
#include "script/voice.h"
#include "sprite/menu_window.h"

namespace {

constexpr DWORD kPlayOnceFlags = 0xC0;

// memcpy reads a word at any alignment, in the machine's byte order.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

bool IsRestorableGameMode(uint32_t mode) {
  // The modes a save can bring back: the story, the field, the staff roll, the title, the map
  // selection and "nothing runs". A save holds no state of the battle (3) or of the status and
  // formation screens (7), so those are refused; 5 has no frame.
  switch (mode) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
      return true;
    default:
      return false;
  }
}

bool CScript::GetData(std::vector<uint8_t>& out) {
  if (ModeStack.empty()) return false;
  const size_t start = out.size();
  // A failed write is cut back to where it started, so the vector holds no partial block.
  if (!::GetData(&out)) {
    out.resize(start);
    WriteLog("%s:%s: error. CScript::GetData", "script", "GetScriptData");
    return false;
  }
  const uint32_t count = (uint32_t)ModeStack.size();
  // Each mode is stored as a single byte.
  AppendBytes(out, &count, 4);
  for (int32_t mode : ModeStack) out.push_back((uint8_t)mode);
  return true;
}

const uint8_t* CScript::Check(const uint8_t* data, size_t size) {
  if (!CheckData(data, size)) return nullptr;
  const uint32_t block = ReadU32(data);  // within size: the check read it
  const uint8_t* p = data + block;
  // With size 100 and a block of 80: the count is at 80–83, 16 bytes remain, and a count of 3 puts
  // the modes at 84–86 and returns data + 87.
  size_t left = size - block;
  if (left < 4) {
    WriteLog("%s:%s: error. no mode count", "script", "SetScriptData");
    return nullptr;
  }
  const uint32_t count = ReadU32(p);
  p += 4;
  left -= 4;
  // A count of 0, or one longer than the bytes left, is rejected.
  if (count == 0 || count > left) {
    WriteLog("%s:%s: error. mode count %u", "script", "SetScriptData", (unsigned)count);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!IsRestorableGameMode(p[i])) {
      WriteLog("%s:%s: error. mode %u cannot be restored", "script", "SetScriptData", (unsigned)p[i]);
      return nullptr;
    }
  }
  return p + count;
}

const uint8_t* CScript::SetData(const uint8_t* data, size_t size) {
  // The script machine's state is set before the mode stack is read, so a later null return comes
  // after it has already changed.
  if (!data || size < 4 || !::SetData(data, size, 0)) {
    WriteLog("%s:%s: error. CScript::SetData", "script", "SetScriptData");
    return nullptr;
  }
  const uint32_t block = ReadU32(data);
  if (size - block < 4) return nullptr;
  const uint8_t* p = data + block;
  const uint32_t count = ReadU32(p);
  p += 4;
  if (count == 0 || count > size - block - 4) return nullptr;
  // Mode bytes are not checked against IsRestorableGameMode here; Check is the call that does
  // that.
  ModeStack.clear();
  for (uint32_t i = 0; i < count; ++i) ModeStack.push_back(p[i]);
  const char* se = MakePath(PATH_SOUND, "se001");
  if (se && *se) PlaySoundFile(se, (LONG)g_Main.SoundVolume - 10000, nullptr, kPlayOnceFlags);
  // After a load, the load, save and title menu entries are on, and the music and its variable are
  // cleared.
  MenuLoadEnabled = MenuSaveEnabled = MenuTitleEnabled = 1;
  Music_Stop();
  SetVar(STORY_VAR_MUSIC, 0);
  return p + count;
}

void InitGameData(int withParty) {
  ResetGlobals();
  LoadSystemVariables();
  if (withParty) InitializePlayerData();
}

void ResetGame() {
  ResetScript();
  ModeStack.clear();
  // 9 is the "nothing runs" mode in the list in IsRestorableGameMode.
  GameMode = 9;
  Adv_ClearPictures(1);
  GetBacklog().Clear();
  DestroyTitle();
  DestroyStaffRoll();
  ScriptMode_EndBattle();
  ClearPlayerData();
  MenuWindow_DestroyAll();
  // Its window went with MenuWindow_DestroyAll.
  PendingChoiceWindow = nullptr;
  Status_End();
  MapSelect_End();
  ScriptMode_EndField();
  SkipMode = SkipDisabled = ClickWait = WaitMs = 0;
  MsgLine = -1;
  BusyCount = 0;
  SpeakerName[0] = 0;
  StoryPictures_Reset();  // no field or battle under the script, normal BASE blend, no bake
  QuakeTime = 0;
  BaseMoveDuration = BaseMoveTime = 0;
  DSMovie_Close();
  DSMovie9_Close();
  Music_Stop();
  Voice_Stop();
  Adv_ReleaseSounds();
  // Last, so that the variables and the party start fresh after everything above has been cleared.
  InitGameData(1);
}
