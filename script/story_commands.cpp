// The story commands of messages, waits, registry values, random numbers, voices, selection
// menus, label branches and the save point.
#include <cstdint>

#include "device/texture.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "script/backlog.h"
#include "script/message_window.h"
#include "script/save_game.h"
#include "script/story_commands.h"
#include "script/story_menus.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "script/voice.h"

namespace {

// Opaque black in ARGB; the speaker command clears the whole message picture with it.
constexpr uint32_t kBlack = 0xFF000000u;

// Shared by the click wait and the choice menu: makes the message window visible with its fade
// reset, then redraws it.
void ShowMessageWindow() {
  MsgWindowVisible = 1;
  MsgWindowFade = 0;
  MsgWindow_Refresh();
}


}  // namespace

// A null or '*' name clears the speaker; '#' followed by digits takes a global word by that
// number; any other text is used as the name. A new speaker also resets the message line to -1,
// blanks the message picture and drops the face.
bool StoryCmd_Speaker(uint32_t, const CMD_ARGS& args, float) {
  const char* text = args.Text(0);
  if (!text || text[0] == '*') {
    SetSpeakerName("");
  } else if (text[0] == '#') {
    int number = 0;
    for (const char* p = text + 1; *p >= '0' && *p <= '9'; ++p)
      if (number < 100000000) number = number * 10 + (*p - '0');
    SetSpeakerName(GetGlobalWord(number));
  } else {
    SetSpeakerName(text);
  }
  MsgLine = -1;
  if (MsgTexture) MsgTexture->ColorFill(nullptr, kBlack);
  SetFacePicture(nullptr);
  return true;
}

bool StoryCmd_ClickWait(uint32_t, const CMD_ARGS& args, float) {
  if (MsgTexture) MsgTexture->ReleaseBackup();
  BeginClickWait();
  // In auto mode, a playing voice waits the main auto interval, otherwise MsgAutoWait. An argument
  // overrides both in seconds, so 3 gives 3000 ms.
  if (AutoMode) WaitMs = Voice_IsPlaying() ? g_Main.MsgAutoInterval : MsgAutoWait;
  if (args.Has(0)) WaitMs = args.U32(0) * 1000u;
  ShowMessageWindow();
  AutoIndicator_Show(true);
  GetBacklog().ClearVoice();
  if (WaitMs)
    StoryLog("click wait, or %u ms", (unsigned)WaitMs);
  else
    StoryLog("click wait");
  return false;
}

bool StoryCmd_Face(uint32_t, const CMD_ARGS& args, float) {
  SetFacePicture(args.Text(0));
  return true;
}

bool StoryCmd_Wait(uint32_t, const CMD_ARGS& args, float) {
  // The argument counts tenths of a second, so 15 waits 1500 ms. While skipping, the wait is cut
  // to 1 ms.
  WaitMs = SkipActive ? 1u : (uint32_t)args.U16(0) * 100u;
  MsgWindow_Hide(true);
  return false;
}

bool StoryCmd_ReadRegistry(uint32_t, const CMD_ARGS& args, float) {
  const char* name = args.Text(0);
  SetVar(STORY_VAR_RESULT, name ? ReadRegistryDword(kSettingsSubkeyScript, name) : 0u);
  return true;
}

bool StoryCmd_WriteRegistry(uint32_t, const CMD_ARGS& args, float) {
  const char* name = args.Text(0);
  if (name) WriteRegistryDword(kSettingsSubkeyScript, name, (uint32_t)args.Int(1));
  return true;
}

bool StoryCmd_Random(uint32_t, const CMD_ARGS& args, float) {
  const int32_t n = args.U16(0);
  // The second argument picks the target variable and defaults to the result variable.
  SetVar(args.U32(1, STORY_VAR_RESULT), (uint32_t)Random(n));
  return true;
}

bool StoryCmd_Voice(uint32_t, const CMD_ARGS& args, float) {
  const char* name = args.Text(0);
  PlayStoryVoice(name);
  GetBacklog().SetVoice(name);
  return true;
}

bool StoryCmd_Choice(uint32_t group, const CMD_ARGS& args, float) {
  // Each argument becomes an item whose value is its position.
  for (uint32_t i = 0; i < args.Count(); ++i) Story_AddChoiceItem(args.Text(i), (int32_t)i, nullptr);
  Story_OpenChoice(group == 21);
  ShowMessageWindow();
  return false;
}

bool StoryCmd_AddChoice(uint32_t, const CMD_ARGS& args, float) {
  Story_AddChoiceItem(args.Text(0), args.Int(1, 0), args.Text(2, nullptr));
  return true;
}

bool StoryCmd_Branch(uint32_t, const CMD_ARGS& args, float) {
  const int32_t index = args.Int(0);
  // Index 0 selects text 1, so for (1, "a", "b") k is 2 and the branch goes to "b". The sum is
  // taken in 64 bits so INT32_MAX cannot wrap. An index out of range is logged and the script goes
  // on.
  const int64_t k = (int64_t)index + 1;
  if (k <= 0 || k >= (int64_t)args.Count()) {
    WriteLog("Branch(%d): error no. (%d)", (int)args.Count() - 1, (int)index);
    return true;
  }
  const char* label = args.Text((uint32_t)k);
  if (label && *label) Branch(label);
  return true;
}

bool StoryCmd_SavePoint(uint32_t, const CMD_ARGS& args, float) {
  PushGameData(args.Text(0), args.Text(1, nullptr), 1);
  return true;
}
