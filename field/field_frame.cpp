// The field frame: the frame function of game mode 2 (also drawn under a running script). In
// one call it reads the user's input, moves the player over the collision mesh at 28 units per
// second, reacts to the colour of the ground, keeps positional sounds at their volume,
// publishes the player's position to the scripts, moves the other characters, tests touch
// triggers and random encounters, lets the camera follow and draws the field with its fade and
// radar. Everything interactive is gated by can-act: the field mode runs, no menu window is
// open and time passes; a frame that starts a script acts no more after that point.
#include <cmath>
#include <cstring>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/input.h"
#include "device/music.h"
#include "device/object.h"
#include "device/sound.h"
#include "device/texture.h"
#include "field/field_effect_hooks.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "field/collision.h"
#include "field/field_camera.h"
#include "field/field_map_mesh.h"
#include "field/field_mode.h"
#include "field/field_object.h"
#include "field/field_radar.h"
#include "field/field_sprite.h"
#include "field/field_state.h"
#include "field/field_trigger.h"
#include "field/scene_environment.h"
#include "platform/win32/message.h"
#include "platform/win32/window.h"
#include "rules/party_functions.h"
#include "script/save_game.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/menu_window.h"

namespace {

// Walking speed of the player, world units per second.
constexpr float kPlayerSpeed = 28.0f;
// DirectInput scan codes.
constexpr int kKeyEnter = 0x1C, kKeyPadEnter = 0x9C, kKeyLeftShift = 0x2A, kKeyRightShift = 0x36;
constexpr int kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr int kKeyPageUp = 0xC9, kKeyPageDown = 0xD1;
// The stick's dead zone and the keys' stick value.
constexpr LONG kStickDeadZone = 500;
constexpr LONG kStickKey = 1000;
// Menu windows that are drawn and active: neither the inactive flag 2 nor the not-drawn flag 4.
constexpr DWORD kActiveMenuMask = 6;
// The alpha reference of the field's billboards and the kinds it draws.
constexpr DWORD kBillboardAlphaRef = 0x50;

// The can-act flag of the frame being drawn, handed to the draw callback as its context.
bool g_DrawCanAct = false;

bool Key(int code) { return g_DIApplication && g_DIApplication->IsKeyDown(code); }
bool MouseDown(int b) { return g_DIApplication && g_DIApplication->IsMouseDown(b); }
bool MousePressed(int b) { return g_DIApplication && g_DIApplication->IsMousePressed(b); }
bool MouseReleased(int b) { return g_DIApplication && g_DIApplication->IsMouseReleased(b); }
bool PadDown(int b) { return g_DIApplication && g_DIApplication->IsPadDown(b); }
bool PadPressed(int b) { return g_DIApplication && g_DIApplication->IsPadPressed(b); }

// A float truncated toward zero into 32 bits; values beyond the range saturate, NaN gives 0.
int32_t SaturatingTrunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)std::trunc(v);
}

uint32_t GroundUnder(const FieldSprite* s) {
  D3DCOLORVALUE c;
  Collision_GetFaceColor(&c, s->m_Query.face);
  return Collision_ColorWord(c);
}

// The volume of a positional sound scaled by a running fade (fading to black silences it).
int32_t FadedVolume(const FIELD_MODULE& f, int32_t volume) {
  if (f.fadeDuration == 0) return volume;
  double k = f.fadeRemaining / f.fadeDuration;
  if (f.fadeDirection != 0) k = 1 - k;
  return SaturatingTrunc(volume * k);
}

// Starts a label of the current script file; the game mode it pushes comes back when the
// script ends (the field's own for the exit ground, the story's for an encounter).
bool StartFieldLabel(const char* label) { return ExecScript(nullptr, label, 1) != 0; }

// The user's control of the player (can-act, a player the script does not walk).
void ControlPlayer(FIELD_MODULE& f, double dt, D3DXVECTOR3* move) {
  FieldSprite* player = f.player;
  *Field_GetCameraSpeed() = FIELD_CAMERA_SPEED();
  POINT cursor = {0, 0};
  GetClientCursorPos(g_hWnd, &cursor);

  if ((MousePressed(0) || MousePressed(1) || MousePressed(2)) && cursor.x >= 0 && cursor.x <= 799 && cursor.y >= 0 &&
      cursor.y <= 599) {
    f.dragging = true;
    f.dragX = cursor.x;
    f.dragY = cursor.y;
  }
  if (MouseReleased(0) || MouseReleased(1) || MouseReleased(2)) f.dragging = false;
  if (!f.inputLock && f.dragging) {
    if (MouseDown(1)) {
      Field_TurnCameraByDrag(cursor.x - f.dragX, cursor.y - f.dragY);
      f.dragX = cursor.x;
      f.dragY = cursor.y;
    }
    if (MouseDown(2)) {
      Field_ZoomCameraByDrag(cursor.y - f.dragY);
      f.dragX = cursor.x;
      f.dragY = cursor.y;
    }
    if (MouseDown(0)) {
      ScreenToWalkDirection(move, &player->m_Position, &cursor);
      move->y = 0;
      if (D3DXVec3Length(move) >= 0.1f) f.walking = true;
    }
  }

  DIJOYSTATE2 pad;
  memset(&pad, 0, sizeof(pad));
  if (g_DIApplication) g_DIApplication->GetPadState(&pad);
  LONG lX = pad.lX, lY = pad.lY;
  if (std::labs(lX) < kStickDeadZone && std::labs(lY) < kStickDeadZone) lX = lY = 0;
  if (Key(kKeyLeftShift) || Key(kKeyRightShift)) {
    Field_TurnCameraByKeys(dt, Key(kKeyUp), Key(kKeyDown), Key(kKeyLeft), Key(kKeyRight));
  } else {
    if (Key(kKeyDown)) lY += kStickKey;
    if (Key(kKeyUp)) lY -= kStickKey;
    if (Key(kKeyRight)) lX += kStickKey;
    if (Key(kKeyLeft)) lX -= kStickKey;
  }
  Field_ZoomCameraByKeys(dt, Key(kKeyPageUp) || PadDown(6), Key(kKeyPageDown) || PadDown(7));
  if (PadDown(1)) {
    Field_TurnCameraByStick(dt, (int)lX, (int)lY);
    lX = lY = 0;
  }
  Field_ClampCamera(true, true, true);
  if (lX != 0 || lY != 0) {
    // Screen y runs flatter the lower the camera looks: the pitch stretches it.
    lY = SaturatingTrunc((double)lY * std::tan((double)Field_GetDesiredCamera()->pitch));
    POINT p = {(LONG)SaturatingTrunc(400.0 + (double)lX), (LONG)SaturatingTrunc(300.0 + (double)lY)};
    ScreenToWalkDirection(move, &player->m_Position, &p);
    move->y = 0;
    f.walking = true;
    SetCursorShape(0);
  }

  // Slope ground slides the player down along its face.
  if (dt > 0 && GroundUnder(player) == COLLISION_SLOPE_COLOR) {
    D3DXVECTOR3 n;
    Collision_GetFaceNormal(&n, player->m_Query.face);
    *move = D3DXVECTOR3(n.x, 0, n.z);
    f.walking = true;
  }

  if (f.walking && dt > 0) {
    D3DXVec3Normalize(move, move);
    player->SetYaw((float)std::atan2(move->x, -move->z));
    const float step = (float)(kPlayerSpeed * dt);
    f.walkedDistance += step;
    player->Move(*move * step);
    // Exit ground starts the area's label (or "area").
    if (GroundUnder(player) == COLLISION_EXIT_COLOR) {
      f.inputLock = true;
      const std::string area = f.areaName;
      if (!StartFieldLabel(area.c_str())) StartFieldLabel("area");
    }
  }
}

// The random encounter of a walking frame.
void RollEncounter(FIELD_MODULE& f, double dt, bool* canAct) {
  int32_t chance = 0;
  if (f.encounterScale != 0)
    chance = SaturatingTrunc((double)f.encounterRate * (double)f.walkedDistance / (double)f.encounterScale);
  switch (GetEncounterModifier()) {
    case 1: chance /= 2; break;
    case 2:
      chance = 0;
      f.walkedDistance = 0;
      break;
    case 3: chance = chance > INT32_MAX / 2 ? INT32_MAX : chance < INT32_MIN / 2 ? INT32_MIN : chance * 2; break;
    default: break;
  }
  if (dt == 0 || Random(100) >= chance) return;
  f.walkedDistance = 0;
  // The story mode comes first, so the encounter's script is pushed over the story and its end
  // gives the game to the script that entered the field: a battle clears the collision mesh,
  // the effects and the scene environment, and that script builds the field again.
  GameMode = 1;
  SetVar(9, 1000);
  *canAct = false;
  char label[300];
  snprintf(label, sizeof(label), "%s_encount", f.areaName.c_str());
  StartFieldLabel(label);
}

}  // namespace

void Field_SetRadar(int32_t range) {
  FIELD_MODULE* f = Field_GetModule();
  if (f->radarOutline) f->radarOutline->Release();
  f->radarOutline = nullptr;
  f->radarRange = range;
}

void Field_DrawRadar() {
  FIELD_MODULE* f = Field_GetModule();
  RADAR_VIEW view;
  view.range = f->radarRange;
  view.outline = f->radarOutline;
  view.scope = f->radarScope;
  view.compass = f->radarCompass;
  view.outlineOffset[0] = f->outlineOffset[0];
  view.outlineOffset[1] = f->outlineOffset[1];
  view.outlineScale = f->outlineScale;
  const CAMERA_RECORD* desired = Field_GetDesiredCamera();
  view.target = D3DXVECTOR3(desired->x, desired->y, desired->z);
  view.cameraYaw = GetSceneEnvironment()->GetCamera()->yaw;
  if (f->player) {
    view.hasPlayer = true;
    view.playerYaw = f->player->m_Yaw;
  }
  // The cone list keeps its storage from frame to frame: no allocation per frame.
  static std::vector<RADAR_CONE> cones;
  cones.clear();
  for (FieldSprite* s : f->characters)
    if (s->m_FindRadius != 0) cones.push_back(RADAR_CONE{s->m_Position, s->m_Yaw, s->m_FindRadius});
  view.cones.swap(cones);
  Radar_Draw(view);
  view.cones.swap(cones);
}

void Field_DrawFade(double dt, D3DTexture* target) {
  FIELD_MODULE* f = Field_GetModule();
  Radar_DrawFade(dt, target, f->fadeDirection, f->fadeDuration, &f->fadeRemaining);
}

int32_t Field_DrawCallback(int32_t phase, int32_t pass, void* context) {
  FIELD_MODULE* f = Field_GetModule();
  IDirect3DDevice9* dev = D3D_GetDevice();
  if (!dev) return 1;
  const bool canAct = context && *static_cast<const bool*>(context);
  switch (phase) {
    case 0: {
      for (D3DObject* o : f->objects) o->Render(1);
      FieldSprite* player = f->player;
      const bool reflection = pass != 0 && player;
      std::string label;
      uint32_t flags = 0;
      double time = 0;
      bool mirrored = false;
      if (reflection) {
        const char* current = player->GetAnimeLabel();
        label = current ? current : "";
        flags = player->GetFlagWord();
        time = player->GetAnimeTime();
        player->SetFlag4(false);
        player->SetFlag5(false);
        D3DXVECTOR3 eye, at, up;
        g_D3DApplication->GetCamera(&eye, &at, &up);
        // In the mirrored view the player is seen from the other side: the direction digit k
        // of its label becomes 4 - k and the picture flips.
        if (up.y < 0 && player->m_DirLabel.size() >= 2 && player->GetFlagWord() != 0) {
          std::string mirror = player->m_DirLabel;
          char& digit = mirror[mirror.size() - 2];
          if (digit >= '0' && digit <= '4') digit = (char)('0' + 4 - (digit - '0'));
          player->SetAnime(mirror.c_str(), kFieldKeepFlags, time);
          player->SetFlag2((player->GetFlagWord() & kFieldMirrorFlag) == 0);
          mirrored = true;
        }
      }
      DWORD ref = 0;
      dev->GetRenderState(D3DRS_ALPHAREF, &ref);
      dev->SetRenderState(D3DRS_ALPHAREF, kBillboardAlphaRef);
      BBControl_Body::Instance()->DrawAll(BB_LEVELS_ALL, 0);
      dev->SetRenderState(D3DRS_ALPHAREF, ref);
      if (reflection) {
        if (mirrored) player->SetAnime(label.c_str(), kFieldKeepFlags, time);
        player->SetFlags(&flags);
      }
      return 1;
    }
    case 1: {
      for (D3DObject* o : f->objects) o->Render(2);
      DWORD u = 0, v = 0;
      dev->GetSamplerState(0, D3DSAMP_ADDRESSU, &u);
      dev->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
      dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
      D3DXMATRIX identity;
      D3DXMatrixIdentity(&identity);
      g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
      g_D3DApplication->D3D_SetTexture(0, f->shadowTexture);
      const D3DXVECTOR2 half(2.0f, 2.0f);
      for (FieldSprite* s : f->characters) {
        if (s->m_AttachedObject) continue;
        // The player under the pointer: its shadow lights up.
        const bool pointed = pass == 0 && canAct && s == f->player && f->cursorOverPlayer && GetCursorShape() == 1;
        if (pointed) {
          dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
          dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
          dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
          dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE4X);
        }
        Collision_DrawShadow(&s->m_Query, -s->m_Yaw, &half, 0.1f);
        if (pointed) {
          dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
          dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
          dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
          dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        }
      }
      dev->SetSamplerState(0, D3DSAMP_ADDRESSU, u);
      dev->SetSamplerState(0, D3DSAMP_ADDRESSV, v);
      return 1;
    }
    case 2: FieldEffect_Render(); return 1;
    default: return 1;
  }
}

void Field_Frame(double dt, D3DTexture* target) {
  FIELD_MODULE& f = *Field_GetModule();
  bool canAct = GameMode == 2 && MenuWindow_Count(kActiveMenuMask) == 0 && dt > 0;
  if (!f.mapMesh) return;
  f.clock += dt;
  Field_ApplyPendingState();
  if (f.scriptModeRequest) {
    GameMode = 1;
    f.scriptModeRequest = false;
    canAct = false;
  }
  // With "FieldAnime" off the picture stands still under an open menu window.
  if (g_Main.FieldAnime == 0 && MenuWindow_Count(kActiveMenuMask) != 0 && HasSavedRenderTarget() &&
      f.fadeRemaining == 0) {
    RestoreRenderTarget();
    return;
  }
  f.walking = false;
  D3DXVECTOR3 move(0, 0, 0);
  FieldSprite* player = f.player;

  if (player && canAct && !MouseDown(0) && !MouseDown(1) && !MouseDown(2) && !Key(kKeyEnter) && !Key(kKeyPadEnter) &&
      !PadDown(2))
    f.inputLock = false;

  if (player && canAct && !f.inputLock &&
      ((f.cursorOverPlayer && MousePressed(0)) || Key(kKeyEnter) || Key(kKeyPadEnter) || PadPressed(2))) {
    PlaySoundFile(MakePath(PATH_SOUND, "se001"), (LONG)g_Main.SoundVolume - 10000, nullptr, 0xC0);
    f.cursorOverPlayer = false;
    canAct = false;
    f.inputLock = true;
    ExecScript(MakePath(PATH_SCRIPT, "util"), "mainmenu", 1);
  }

  // A script walk takes the player out of the user's hands.
  if (player && canAct && player->m_WalkSpeed == 0) ControlPlayer(f, dt, &move);

  for (SoundSourceRecord* s : f.soundSources) {
    const int32_t volume = FadedVolume(f, Field_DistanceVolume((int32_t)g_Main.SoundVolume, s));
    if (s->sound) s->sound->SetVolume((LONG)volume - 10000);
  }
  if (f.musicSource.farRadius > 0)
    Music_SetVolume(FadedVolume(f, Field_DistanceVolume((int32_t)g_Main.MusicVolume, &f.musicSource)));

  if (f.player && canAct) Field_WritePositionVars();
  if (canAct) PushGameData(nullptr, nullptr, 0);

  const bool found = Field_UpdateSprites(dt, canAct);
  if (f.player && f.walking && canAct) Field_TouchTriggers(found);
  if (canAct && f.walking && f.encounterRate > 0) RollEncounter(f, dt, &canAct);

  if (!f.objects.empty()) Field_AdvanceObjects(dt);
  if (f.mapMesh) f.mapMesh->AdvanceTime(dt);
  // The camera keeps to the player only while the player may act: under a script (or a menu) a
  // target the script set holds.
  Field_FollowCamera(f.player && canAct ? &f.player->m_Position : nullptr);

  if (f.radarRange != 0 && !f.radarOutline &&
      !Radar_Make(&f.radarOutline, &f.radarScope, &f.radarCompass, f.outlineOffset, &f.outlineScale))
    f.radarRange = 0;

  if (f.mapMesh) {
    SCENE_ENVIRONMENT* env = GetSceneEnvironment();
    env->Apply();
    g_DrawCanAct = canAct;
    f.mapMesh->SetDrawCallback(Field_DrawCallback, &g_DrawCanAct);
    f.mapMesh->Draw(target, env);
  }
  if (IDirect3DDevice9* dev = D3D_GetDevice()) {
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  Field_DrawFade(dt, target);
  if (GameMode == 2 && f.radarRange != 0 && f.radarOutline && f.fadeDuration == 0) Field_DrawRadar();

  f.playerRect = RECT{0, 0, 0, 0};
  if (f.player) f.player->GetClientRect(&f.playerRect);
}

LRESULT Field_WndProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_MOUSEMOVE) return 1;
  FIELD_MODULE* f = Field_GetModule();
  SetCursorShape(1);
  POINT p = {0, 0};
  GetClientCursorPos(window, &p);
  f->cursorOverPlayer = PtInRect(&f->playerRect, p) != 0;
  return 0;
}
