// Stand-ins of the story pictures, the variable list and the picture, standing-character,
// quake, transform and movie commands until they are built: each says once in the log that it
// does nothing yet and lets the script go on. The scene under the message window is black.
#include "device/d3d_application.h"
#include "engine/not_yet.h"
#include "script/message_window.h"
#include "script/story_commands.h"
#include "script/story_menus.h"
#include "script/story_mode.h"
#include "script/story_pictures.h"
#include "script/variable_dialog.h"

namespace {
bool NotYetCommand(const char* name) {
  NOT_YET(name);
  return true;
}
}  // namespace

bool StoryCmd_Picture(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story picture command"); }
bool StoryCmd_Stand(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story character command"); }
bool StoryCmd_CrossFade(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story cross-fade command"); }
bool StoryCmd_FillBase(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story fill command"); }
bool StoryCmd_Quake(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story quake command"); }
bool StoryCmd_BaseTransform(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story transform command"); }
bool StoryCmd_WaitTransform(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story transform wait command"); }
bool StoryCmd_Movie(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story movie command"); }
bool StoryCmd_CloseMovie(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story movie close command"); }
bool StoryCmd_KeepBase(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story keep-picture command"); }
bool StoryCmd_RestoreBase(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story restore-picture command"); }
bool StoryCmd_Capture(uint32_t, const CMD_ARGS&, float) { return NotYetCommand("story capture command"); }

void Adv_DrawScene(int toScreen, double) {
  if (!toScreen) return;
  if (!D3D_GetDevice()) return;
  SetRenderTarget(nullptr);
  D3D_ColorFill(nullptr, 0xFF000000u);
}

void Adv_ClearPictures(int) {
  MsgWindow_ReleasePictures();
  AutoIndicator_Release();
  StoryBalloon_Release();
  NOT_YET("Adv_ClearPictures");
}

bool VariableDialog_IsOpen() { return false; }
void VariableDialog_Open() { NOT_YET("VariableDialog_Open"); }
void VariableDialog_Refresh() {}
