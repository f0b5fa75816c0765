// The story commands of the pictures: the BASE picture from a file or a colour, pictures drawn
// into it, standing characters, cross-fades, the quake, the BASE transform, kept copies of
// BASE, captures for the next cross-fade, and movies. A command that changes the scene first
// captures the current one into FADE, so that a following cross-fade starts from it.
#include <cmath>

#include "device/cursor.h"
#include "device/movie.h"
#include "device/plane.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "script/message_window.h"
#include "script/story_commands.h"
#include "script/story_menus.h"
#include "script/story_mode.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "script/title_flags.h"
#include "sprite/isprite.h"

namespace {

constexpr uint32_t kStandFadeMs = 300;
constexpr int32_t kVolumeFloor = 10000;  // volume settings become attenuations below full
constexpr uint32_t kStandFlags = 25;
constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// The BASE transform's operations.
enum BaseOp : int32_t {
  kOpTime = 0,
  kOpPivot = 1,
  kOpMove = 2,
  kOpRotate = 3,
  kOpScale = 4,
  kOpAlpha = 5,
  kOpEase = 6,
  kOpBlend = 7,
  kOpBake = 8,
};

// The scene is drawn with toScreen 0, so commands can record the current scene before changing it.
void Capture(float dt) { Adv_DrawScene(0, dt); }



}  // namespace

bool StoryCmd_Picture(uint32_t, const CMD_ARGS& args, float dt) {
  const char* name = args.Text(0);
  // Called even for a null name.
  Title_SetCgFlag(name);  // the gallery remembers every picture the story has shown
  const char* path = name ? MakePath(PATH_BMP, name) : nullptr;
  // With three or more arguments, the file is loaded at (argument 1, argument 2) into the current
  // BASE, with no capture. There is no BASE or no path gives false.
  if (args.Count() >= 3) {
    // Drawn into the existing BASE; without one, into a new black BASE.
    D3DTexture* base = GetBaseTexture();
    return base && path && SUCCEEDED(base->LoadAt(path, args.Int(1), args.Int(2)));
  }
  // The capture comes before standing characters, face and BASE are cleared, so it records the old
  // scene.
  Capture(dt);
  Stand_Clear();
  SetFacePicture(nullptr);
  ReleaseBase();
  // BASE is already released, so a null name leaves none and yields.
  if (!path) return false;
  D3DPlane* plane = nullptr;
  HRESULT hr = D3D_CreatePlaneFromFile(path, &plane, TRUE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  if (FAILED(hr) || !plane) {
    if (plane) plane->Release();
    return false;
  }
  // BasePlane is set only for a loaded picture, with its transform reset.
  BasePlane = plane;
  ResetBaseTransform();
  BasePlane->SetFilter(D3DTEXF_POINT);
  return true;
}

bool StoryCmd_Stand(uint32_t group, const CMD_ARGS& args, float dt) {
  // Group 4 captures and cross-fades; group 30 only shows.
  const bool withFade = group == 4;
  if (withFade) Capture(dt);
  const bool shown = Stand_Show(args.Text(0), args.Int(1, 0));
  // In SkipMode, or when nothing was shown, the script goes on at once.
  if (shown && withFade && !SkipMode) {
    StartCrossFade(kStandFadeMs);
    return false;
  }
  return true;
}

bool StoryCmd_CrossFade(uint32_t, const CMD_ARGS& args, float) {
  // Tenths of a second: 5 gives 500 ms.
  const uint32_t ms = args.U16(0) * 100u;
  for (StandSprite& stand : StandList)
    if (stand.sprite) stand.sprite->SetAnime("stand", kStandFlags, 0);
  StartCrossFade(ms);
  // The message window closes at once and the cursor returns to the arrow.
  MsgWindow_Hide(true);
  return false;
}

bool StoryCmd_FillBase(uint32_t, const CMD_ARGS& args, float dt) {
  Capture(dt);
  Stand_Clear();
  SetFacePicture(nullptr);
  // Arguments 0 to 2 are R, G, B with full alpha: (255, 0, 0) gives 0xFFFF0000.
  CreateBase(kBlack | (uint32_t)args.U8(0) << 16 | (uint32_t)args.U8(1) << 8 | args.U8(2));
  return BasePlane != nullptr;
}

bool StoryCmd_Quake(uint32_t, const CMD_ARGS& args, float dt) {
  Capture(dt);
  QuakeX = args.Int(0);
  QuakeY = args.Int(1);
  // Tenths of a second: 15 gives 1.5 seconds. Both values are set, so the countdown starts full.
  QuakeTime = QuakeDuration = args.U32(2) * 0.1;
  return false;
}

bool StoryCmd_BaseTransform(uint32_t, const CMD_ARGS& args, float dt) {
  D3DPlane* base = GetBase();
  if (!base) return true;
  switch (args.Int(0)) {
    case kOpTime:
      // Tenths of a second. A time of 0 applies the transform at once and goes on; any other time
      // yields.
      BaseMoveTime = BaseMoveDuration = args.Int(1) * 0.1;
      if (BaseMoveDuration == 0) {
        UpdateBaseTransform();
        return true;
      }
      return false;
    case kOpPivot: {
      const float px = (float)args.Int(1), py = (float)args.Int(2);
      // The picture stays still on screen while the pivot moves: position 100 with centre 0 and
      // pivot 50 becomes 150.
      const float x = base->m_Position[0] + px - base->m_Center[0];
      const float y = base->m_Position[1] + py - base->m_Center[1];
      base->SetPos(x, y);
      base->SetCenter(px, py);
      BasePosStart[0] = BasePosTarget[0] = x;
      BasePosStart[1] = BasePosTarget[1] = y;
      break;
    }
    case kOpMove:
      BasePosStart[0] = base->m_Position[0];
      BasePosStart[1] = base->m_Position[1];
      // Negated: a move of (100, 50) targets (−100, −50).
      BasePosTarget[0] = (float)-args.Int(1);
      BasePosTarget[1] = (float)-args.Int(2);
      break;
    case kOpRotate:
      BaseRotStart = base->m_Rotation;
      // Degrees to radians. Rotated or scaled pixels no longer line up, hence linear filtering.
      BaseRotTarget = (float)(args.Int(1) * M_PI / 180.0);
      base->SetFilter(D3DTEXF_LINEAR);
      break;
    case kOpScale:
      BaseScaleStart[0] = base->m_Scale[0];
      BaseScaleStart[1] = base->m_Scale[1];
      BaseScaleTarget[0] = BaseScaleTarget[1] = args.Float(1);
      base->SetFilter(D3DTEXF_LINEAR);
      break;
    case kOpAlpha:
      // The start alpha is the top byte of the plane's colour.
      BaseAlphaStart = (int32_t)(base->m_Color >> 24);
      BaseAlphaTarget = args.Int(1);
      break;
    case kOpEase: BaseMoveEase = args.Int(1); break;
    case kOpBlend: BaseBlend = args.Int(1); break;
    case kOpBake:
      BaseBake = args.Int(1);
      if (BaseBake) {
        Capture(dt);
        if (FadePlane) FadePlane->SetColor(kWhite);
      }
      break;
    default: break;
  }
  return true;
}

bool StoryCmd_WaitTransform(uint32_t, const CMD_ARGS&, float) {
  // Yields with RequestRerun each time until BaseMoveTime is 0.
  if (BaseMoveTime != 0) {
    RequestRerun();
    return false;
  }
  return true;
}

bool StoryCmd_Movie(uint32_t, const CMD_ARGS& args, float) {
  Stand_Clear();
  SetFacePicture(nullptr);
  ReleaseBase();
  // While skipping, the scene is still cleared, but no movie plays.
  if (SkipActive) return true;
  const char* name = args.Text(0);
  const char* path = name ? MakePath(PATH_MOVIE, name) : nullptr;
  if (!path) return true;
  // Full volume 10000 gives 0; 8000 gives −2000.
  const LONG volume = (LONG)((int32_t)g_Main.MusicVolume - kVolumeFloor);
  // DSMovie9 is tried first and DSMovie second. If neither opens, the script goes on.
  if (SUCCEEDED(DSMovie9_Open(path, nullptr))) {
    DSMovie9_SetCallback(StoryMovie_OnEvent);
    DSMovie9_Play(FALSE);
    DSMovie9_SetVolume(volume);
  } else if (SUCCEEDED(DSMovie_Open(path, nullptr))) {
    DSMovie_SetCallback(StoryMovie_OnEvent);
    DSMovie_Play(FALSE);
    DSMovie_SetVolume(volume);
  } else {
    return true;
  }
  SkipActive = 0;
  SetCursorShape(0);
  return false;
}

bool StoryCmd_CloseMovie(uint32_t, const CMD_ARGS&, float) {
  // Both players are closed.
  DSMovie_Close();
  DSMovie9_Close();
  return false;
}

bool StoryCmd_KeepBase(uint32_t, const CMD_ARGS&, float dt) {
  if (!BasePlane) return false;
  Capture(dt);
  // Any earlier copy is released before it is replaced.
  if (BaseBackup) BaseBackup->Release();
  BaseBackup = nullptr;
  BasePlane->BackupTexture(&BaseBackup);
  return true;
}

bool StoryCmd_RestoreBase(uint32_t, const CMD_ARGS&, float dt) {
  if (!BasePlane || !BaseBackup) return false;
  Capture(dt);
  Stand_Clear();
  // A new black BASE receives the kept copy, which is then released, so each keep serves one
  // restore.
  CreateBase(kBlack);
  if (BasePlane) BasePlane->RestoreTexture(BaseBackup);
  BaseBackup->Release();
  BaseBackup = nullptr;
  return true;
}

bool StoryCmd_Capture(uint32_t, const CMD_ARGS&, float dt) {
  Capture(dt);
  return true;
}
