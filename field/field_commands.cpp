// The field's script commands: group 0 sub-commands 100 to 157 and 197 to 199 of the native
// command dispatcher. Each reads its arguments by index (argument 1 is the first after the
// sub-command number; a missing optional one takes its default), converts units (degrees to
// radians, tenths of a second, whole numbers to floats) and calls one field operation.
#include "field/field_commands.h"

#include <cmath>
#include <cstring>

#include "device/object.h"
#include "engine/data_failure.h"
#include "engine/log.h"
#include "field/collision.h"
#include "field/field_camera.h"
#include "field/field_environment.h"
#include "field/field_map_mesh.h"
#include "field/field_mode.h"
#include "field/field_object.h"
#include "field/field_radar.h"
#include "field/field_sprite.h"
#include "field/field_state.h"
#include "field/field_trigger.h"
#include "field/scene_environment.h"
#include "script/message_window.h"
#include "script/script_machine.h"
#include "script/story_mode.h"
#include "script/story_pictures.h"
#include "script/story_state.h"
#include "script/system_commands.h"
#include "sprite/baloon_window.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kRadianDegrees = 57.29578f;
// The walking speed of characters that scripts move or walk without one.
constexpr float kScriptWalkSpeed = 9.333333f;
// The aspect of a perspective set without one.
constexpr float kDefaultAspect = 1.3333334f;

// A variable's 32 bits as a float and back.
float VarFloat(uint32_t index) {
  uint32_t bits = GetVar(index);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}
void SetVarFloat(uint32_t index, float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  SetVar(index, bits);
}
// Truncation toward zero into a variable word; values beyond the integer range saturate
// (NaN gives 0).
uint32_t TruncWord(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFFu;
  if (v <= -2147483648.0) return 0x80000000u;
  return (uint32_t)(int32_t)std::trunc(v);
}

D3DXVECTOR3 Point(const CMD_ARGS& a, uint32_t first) {
  return D3DXVECTOR3(a.Float(first), a.Float(first + 1), a.Float(first + 2));
}

// The speed argument of the move and walk commands: a whole number of units per second.
float WalkSpeed(const CMD_ARGS& a, uint32_t i) { return a.Has(i) ? (float)a.Int(i) : kScriptWalkSpeed; }


// A balloon over a character (sub-command 106): yields whether or not one was made; a
// character that does not exist lets the script go on.
bool Balloon(const CMD_ARGS& a) {
  const char* text = ExpandGlobalWords(a.Text(3, ""));
  FieldSprite* s = Field_FindSprite(a.Text(1));
  if (!s) return true;
  RECT r = {0, 0, 0, 0};
  s->GetClientRect(&r);
  StoryBalloon = BaloonWindow_Create((int)((r.left + r.right) / 2), (int)r.top, a.Text(2), text, a.Text(4));
  if (StoryBalloon) {
    BeginClickWait();
    MsgLine = 0;
    MsgWindowVisible = 1;
    MsgWindowFade = 0;
    MsgWindow_Refresh();
    AutoIndicator_Show(true);
    BusyCount += 1;
  }
  return false;
}

// The field fade (sub-command 115): the story's scene is captured for a cross-fade, the field
// fades and is drawn under the story, the story's BASE picture goes and its window hides.
bool Fade(const CMD_ARGS& a, float dt) {
  const int32_t tenths = SkipActive ? 0 : a.Int(1);
  Adv_DrawScene(0, dt);
  Field_SetFade(a.Int(2), tenths);
  DrawFieldUnderScript = 1;
  ReleaseBase();
  MsgWindow_Hide(true);
  return false;
}

// The patrol of a character (sub-command 154): its find radius, then its position and each
// whole triple of points that follows; it walks from the second entry on.
void Route(const CMD_ARGS& a) {
  FieldSprite* s = Field_FindSprite(a.Text(1));
  if (!s) return;
  s->m_FindRadius = a.Float(2);
  s->m_Patrol.push_back(s->m_Position);
  for (uint32_t i = 3; a.Count() >= i + 3; i += 3) s->m_Patrol.push_back(Point(a, i));
  s->m_PatrolIndex = 1;
}

// Stores a place in the field position variables (sub-command 151), as a field frame would.
void StorePlace(const CMD_ARGS& a) {
  const D3DXVECTOR3 p = Point(a, 1);
  SetVarFloat(15, p.x);
  SetVarFloat(16, p.y);
  SetVarFloat(17, p.z);
  SetVar(18, (uint32_t)a.Int(4));
  SetVarFloat(12, a.Float(5) * kDegree);
  SetVarFloat(13, a.Float(6) * kDegree);
  SetVarFloat(14, a.Float(7));
  SetVar(23, TruncWord(p.x));
  SetVar(24, TruncWord(p.y));
  SetVar(25, TruncWord(p.z));
}

}  // namespace

uint32_t Field_GetGroundColor() {
  FIELD_MODULE* f = Field_GetModule();
  if (!f->player) return Collision_ColorWord(D3DCOLORVALUE{0, 0, 0, 0});
  D3DCOLORVALUE c;
  Collision_GetFaceColor(&c, f->player->m_Query.face);
  return Collision_ColorWord(c);
}

void Field_SetMapAnime(const char* animation, double start) {
  FIELD_MODULE* f = Field_GetModule();
  if (f->mapMesh) f->mapMesh->SetAnime(animation, start);
}

void Field_SetScroll(float u, float v, float w, const char* texture) {
  if (texture && *texture) {
    FIELD_MODULE* f = Field_GetModule();
    if (f->mapMesh) f->mapMesh->SetTextureScroll(texture, u, v, w);
    return;
  }
  GetSceneEnvironment()->SetScroll(u, v);
}

bool Field_ExecCommand(uint16_t sub, const CMD_ARGS& a, float dt) {
  switch (sub) {
    case 0x64:
      DrawFieldUnderScript = 0;
      // A field without its map has no ground to stand on and nothing draws it: the game
      // cannot go on, the player is told which file it is, and the script stops here (nothing
      // of the broken field reaches the automatic save).
      if (!Field_Start(a.Text(1, ""), a.Int(2, 1), a.Int(3, 1))) {
        DataFailure_Stop(Field_MapFailure().file.c_str(), Field_MapFailure().reason.c_str());
        return false;
      }
      return true;
    case 0x65: Field_SetSky(a.Text(1), a.Float(2), a.Float(3)); return true;
    case 0x66: Field_SetSkyLayer(a.Text(1), a.Int(2), a.Float(3), a.Float(4)); return true;
    case 0x67: Field_SetFog(a.Int(1), a.Int(2), a.Int(3), a.Int(4), a.Int(5)); return true;
    case 0x68: Field_SetAmbient(a.Int(1), a.Int(2), a.Int(3)); return true;
    case 0x69:
      Field_PlaceSprite(a.Float(1), a.Float(2), a.Float(3), a.Int(4), a.Text(5), a.Text(6), a.Text(7));
      return true;
    case 0x6a: return Balloon(a);
    case 0x6b:
      Field_PlaceObjectOnGround(a.Float(1), a.Float(2), a.Float(3), a.Int(4), a.Text(5), a.Text(6), a.Text(7));
      return true;
    case 0x6c: {
      const char* name = a.Text(1);
      if (!name || !*name) {
        Field_SetMapAnime(a.Text(2), (double)a.Int(3, 0));
      } else if (D3DObject* o = D3D_FindObject(name)) {
        o->SetAnimation(a.Text(2), (double)a.Int(3, 0));
      }
      return true;
    }
    case 0x6d: Field_AttachSprite(a.Text(1), a.Text(2), a.Text(3)); return true;
    case 0x6e:
      if (FieldSprite* s = Field_FindSprite(a.Text(1))) s->SetDirAnime(a.Text(2), 0xFFFFFFFFu);
      return true;
    case 0x6f:
      Field_SetLight(a.Int(1), a.Int(2), a.Int(3), a.Float(4) * kDegree, a.Float(5) * kDegree);
      return true;
    case 0x70: Field_SetScroll(a.Float(1), a.Float(2), a.Float(3, 0.0f), a.Text(4)); return true;
    case 0x71: Field_SetRadar(a.Int(1)); return true;
    case 0x72: Field_Enter(a.Text(1)); return false;
    case 0x73: return Fade(a, dt);
    case 0x74: Field_SetCameraSpeed(a.Float(1), a.Float(2), a.Float(3), a.Float(4)); return true;
    case 0x75:
      if (a.Count() < 6) {
        Field_SetCameraTarget(a.Float(1), a.Float(2), a.Float(3), a.Int(4, 0));
      } else {
        Field_SetCamera(a.Float(1), a.Float(2), a.Float(3), a.Float(4) * kDegree, a.Float(5) * kDegree, a.Float(6),
                        a.Int(7, 0));
      }
      return true;
    case 0x76: Field_RemoveSprite(a.Text(1)); return true;
    case 0x77: Field_RemoveObject(a.Text(1)); return true;
    case 0x78:
      if (FieldSprite* s = Field_FindSprite(a.Text(1))) s->SetPosition(a.Float(2), a.Float(3), a.Float(4));
      return true;
    case 0x79:
      if (D3DObject* o = D3D_FindObject(a.Text(1))) o->SetPositionXYZ(a.Float(2), a.Float(3), a.Float(4));
      return true;
    case 0x7c: Field_MoveSprite(a.Text(1), Point(a, 2), WalkSpeed(a, 5)); return true;
    case 0x7d: {
      FieldSprite* s = Field_FindSprite(a.Text(1));
      FieldSprite* other = Field_FindSprite(a.Text(2));
      if (s && other) {
        const D3DXVECTOR3 d = other->m_Position - s->m_Position;
        s->m_Yaw = (float)std::atan2(d.x, -d.z);
      }
      return true;
    }
    case 0x7e:
      if (FieldSprite* s = Field_FindSprite(a.Text(1))) s->SetYaw((float)a.Int(2) * kDegree);
      return true;
    case 0x7f: {
      FieldSprite* s = Field_FindSprite(a.Text(1));
      if (!s || !(s->m_WalkSpeed > 0)) return true;
      MsgWindow_Hide(true);
      RequestRerun();
      return false;
    }
    case 0x80: {
      FieldSprite* s = Field_FindSprite(a.Text(1));
      if (!s) return true;
      const D3DXVECTOR3 p = s->m_Position;
      if (a.Count() < 4) {
        Field_SetCameraTarget(p.x, p.y, p.z, a.Int(2, 0));
      } else {
        Field_SetCamera(p.x, p.y, p.z, a.Float(2) * kDegree, a.Float(3) * kDegree, a.Float(4), a.Int(5, 0));
      }
      return true;
    }
    case 0x81: Field_AddTrigger(a.Float(1), a.Float(2), a.Float(3), a.Float(5, 4.0f), a.Text(4)); return true;
    case 0x82: Field_RemoveTrigger(a.Text(1)); return true;
    case 0x83: Field_SetEncounter(a.Int(1), a.Int(2)); return true;
    case 0x84: SetVar(STORY_VAR_RESULT, Field_GetGroundColor() == COLLISION_SPLASH_COLOR ? 1 : 0); return true;
    case 0x85: Field_SaveRestoreState(1); return true;
    case 0x86: Field_SaveRestoreState(0); return true;
    case 0x87: Field_AddHealPoint(a.Float(1), a.Float(2), a.Float(3)); return true;
    case 0x88: Field_SpawnEffect(a.Float(1), a.Float(2), a.Float(3), a.Int(4), a.Float(5), true); return true;
    case 0x89: Field_SetCameraZoomRange(a.Float(1), a.Float(2)); return true;
    case 0x8b: Field_WalkSprite(a.Text(1), Point(a, 2), WalkSpeed(a, 5)); return true;
    case 0x8c: Field_SetCameraAxisRange(a.Int(1), a.Int(2)); return true;
    case 0x8e: Field_UnlockInput(); return true;
    case 0x90:
      Field_PlaceObjectAt(a.Float(1), a.Float(2), a.Float(3), a.Int(4), a.Text(5), a.Text(6), a.Text(7));
      return true;
    case 0x91:
      if (FieldSprite* s = Field_FindSprite(a.Text(1))) {
        const D3DXVECTOR3 p = s->m_Position;
        Field_PlaceSprite(p.x, 0.0f, p.z, (int32_t)TruncWord((double)s->m_Yaw * kRadianDegrees), a.Text(2), a.Text(3),
                          a.Text(4));
      }
      return true;
    case 0x92: SetVar(STORY_VAR_RESULT, Field_FindSprite(a.Text(1)) ? 1 : 0); return true;
    case 0x93: Field_SpawnEffect(a.Float(1), a.Float(2), a.Float(3), a.Int(4), a.Float(5), false); return true;
    case 0x94:
      if (FieldSprite* s = Field_FindSprite(a.Text(1))) {
        SetVar(23, TruncWord(s->m_Position.x));
        SetVar(24, TruncWord(s->m_Position.y));
        SetVar(25, TruncWord(s->m_Position.z));
      }
      return true;
    case 0x95: Field_SetPerspective(a.Float(1) * kDegree, a.Float(2), a.Float(3), a.Float(4, kDefaultAspect)); return true;
    case 0x96: Field_SetCameraAngleRange(a.Int(1), a.Int(2)); return true;
    case 0x97: StorePlace(a); return true;
    case 0x98:
      Field_PlaceSprite(VarFloat(15), VarFloat(16), VarFloat(17), (int32_t)GetVar(18), a.Text(1), a.Text(2), a.Text(3));
      return true;
    case 0x99:
      if (FieldSprite* s = Field_FindSprite(a.Text(1))) {
        const D3DXVECTOR3 p = s->m_Position;
        Field_SetCamera(p.x, p.y, p.z, VarFloat(12), VarFloat(13), VarFloat(14), a.Int(2, 0));
      }
      return true;
    case 0x9a: Route(a); return true;
    case 0x9b:
      Field_AddSoundSource(a.Text(1), a.Float(2), a.Float(3), a.Float(4), (float)a.Int(5, 0), (float)a.Int(6, 0));
      return true;
    case 0x9c: Field_SetMusicSource(a.Float(1), a.Float(2), a.Float(3), (float)a.Int(4, 0), (float)a.Int(5, 0)); return true;
    case 0x9d: Field_FadeOutSprite(a.Text(1)); return true;
    case 0xc5:
      SetVar(STORY_VAR_RESULT, (uint32_t)a.Int(1, 0));
      Field_RequestScriptMode();
      return true;
    case 0xc6: DrawFieldUnderScript = (uint32_t)a.Int(1); return true;
    case 0xc7:
      DrawFieldUnderScript = 0;
      Field_End();
      return true;
    default:
      // 0x7a, 0x7b, 0x8a, 0x8d and 0x8f: nothing a field does.
      return true;
  }
}

void Field_InstallCommands() { SetFieldCommandHandler(Field_ExecCommand); }
