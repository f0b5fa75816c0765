// The story pictures: the BASE picture (the background: a loaded picture, a colour or a copy
// of the last field or battle frame) that scripts can move, scale, turn, fade and blend over
// time; the FADE picture, a copy of the scene that fades out over the new one (cross-fade) or
// shakes (quake); and the standing characters on the bottom edge in three slots. Each story
// frame draws them in order over the field, the battle or black (Adv_DrawScene); a capture
// draws the same stack into FADE so that the next cross-fade starts from it.
#pragma once
#include <cstdint>
#include <list>

#include "platform/win32/types.h"

class D3DPlane;
class D3DTexture;
class ISprite;
struct IDirect3DTexture9;

// A standing character: its sprite, its slot (-1 left, -2 right, -3 centre; other values keep
// the sprite where it stands) and the milliseconds until its next wink.
struct StandSprite {
  ISprite* sprite = nullptr;
  int32_t slot = -1;
  uint32_t winkDelay = 0;
};

constexpr int32_t kStandLeft = -1;
constexpr int32_t kStandRight = -2;
constexpr int32_t kStandCentre = -3;

// BASE transform easings and blends.
constexpr int32_t kEaseSine = 1;       // sin(w pi/2): slow start
constexpr int32_t kEaseOneMinusCos = 2;  // 1 - cos(w pi/2): fast start
constexpr int32_t kEaseHalfCos = 3;    // (1 - cos(w pi)) / 2
constexpr int32_t kBlendAdd = 2;
constexpr int32_t kBlendInvert = 5;

// ---- The picture state of the story mode ----
extern D3DPlane* BasePlane;            // "BASE": 800x600 render target, point filtering
extern D3DPlane* FadePlane;            // "FADE": 800x600 render target
extern uint32_t FadeRemainingMs;       // FADE's remaining cross-fade time; 0 = none runs
extern IDirect3DTexture9* BaseBackup;  // system-memory copy of BASE kept by a command
extern double BaseMoveDuration;        // length of the running BASE transform; 0 = none
extern int32_t BaseMoveEase;
extern int32_t BaseBlend;
extern int32_t BaseBake;               // the transform's end makes the transformed frame BASE
extern float BasePosStart[2], BasePosTarget[2];
extern float BaseScaleStart[2], BaseScaleTarget[2];
extern float BaseRotStart, BaseRotTarget;  // radians
extern int32_t BaseAlphaStart, BaseAlphaTarget;
extern double QuakeDuration;           // seconds (QuakeTime counts down in the story frame)
extern int32_t QuakeX, QuakeY;         // amplitudes in pixels at the start of the quake
extern std::list<StandSprite> StandList;
// The field or the battle lies under the story pictures (set by the field and battle commands).
extern uint32_t DrawFieldUnderScript;
extern uint32_t DrawBattleUnderScript;

// The field and battle renderers that draw under the story pictures into the current render
// target (the field's frame function only draws outside the field mode); the battle's answers
// 0 once no battle exists. The program installs them; without them the underlay is black.
typedef void (*STORY_FIELD_UNDERLAY)(double dt, D3DTexture* target);
typedef int (*STORY_BATTLE_UNDERLAY)(double dt);
void StoryPictures_SetUnderlays(STORY_FIELD_UNDERLAY field, STORY_BATTLE_UNDERLAY battle);

// Replaces BASE by a new 800x600 picture filled with argb and resets the transform.
void CreateBase(uint32_t argb);
// Position and rotation start and target 0, scales 1, alphas 255, no transform running.
void ResetBaseTransform();
// Releases BASE (the next draw of the scene shows what lies under it).
void ReleaseBase();
// BASE, made black when it does not exist; its texture (null without a plane).
D3DPlane* GetBase();
D3DTexture* GetBaseTexture();
// Drops the standing characters and makes BASE a copy of level 0 of the texture, or of the
// back buffer for null.
HRESULT CaptureBase(D3DTexture* texture);
// Replaces FADE by a new 800x600 picture filled with argb.
HRESULT CreateFade(uint32_t argb);
// Fades FADE out over ms milliseconds (nothing while skipping or without FADE); no script runs
// until it has ended.
void StartCrossFade(uint32_t ms);
BOOL CrossFade_Update(D3DPlane* plane, double elapsed, void* total);
// The device's blend factors for drawing BASE.
void SetBaseBlend();
// Puts BASE where the running transform has it now.
void UpdateBaseTransform();
// Places, replaces or removes a standing character; false only when the sprite file cannot be
// loaded.
bool Stand_Show(const char* file, int32_t slot);
void Stand_Clear();

// Draws the story's scene: toScreen 1 onto the back buffer, 0 into the FADE picture (a capture
// for the next cross-fade). dt is the frame's time step in seconds.
void Adv_DrawScene(int toScreen, double dt);
// Releases the standing characters, the message window's pictures, the face picture, FADE,
// the kept copy of BASE, BASE itself when releaseBase is set, the auto-mode sprite, the message
// font and the story balloon.
void Adv_ClearPictures(int releaseBase);
// The picture state a game reset starts from (normal blend, no bake, no underlay).
void StoryPictures_Reset();
