/*
 * Wraps a loaded model as a battle object: Load builds it and starts the system, PlayMotion
 * selects an animation set and hooks EventHandler, and OnUpdate and OnDraw step and draw it
 * through the battle's lists. Animation events come back through EventHandler into OnEvent or
 * CountLoop. Every instance stays in a registry from construction to destruction, and AdvanceAll
 * walks that registry.
 */
#include "battleview/objects/btl_obj_d3dobj.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "battle/battle_advance.h"
#include "battle/battle_main.h"
#include "device/object.h"
#include "device/texture.h"
#include "engine/file.h"
#include "engine/settings.h"

namespace {

// Battle models are made with D3DXMESH_MANAGED and its vertex-buffer sharing.
constexpr DWORD kModelMeshOptions = 0x220;
// The cross-fade between two motions that follow each other.
constexpr double kModelTransition = 0.1;

std::vector<BTLOBJD3DOBJ*>& Models() {
  static std::vector<BTLOBJD3DOBJ*> models;
  return models;
}

}  // namespace

int32_t GetModelCount() { return (int32_t)Models().size(); }

BTLOBJD3DOBJ::BTLOBJD3DOBJ(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) { Models().push_back(this); }

BTLOBJD3DOBJ::~BTLOBJD3DOBJ() {
  ReleaseObject();
  std::vector<BTLOBJD3DOBJ*>& m = Models();
  // Removes every entry of this pointer, so AdvanceAll never reaches a destroyed model.
  m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

void BTLOBJD3DOBJ::AdvanceAll(double seconds) {
  FRAMETIME t;
  t.frameTime = seconds;
  t.step = seconds;
  t.lastStep = true;
  t.advance[kBattleAdvanceFirst] = true;
  t.advance[kBattleAdvanceSecond] = true;
  // A copy: an update may end a model's life through its motions.
  const std::vector<BTLOBJD3DOBJ*> models = Models();
  // Each model is checked against the live registry before it updates. One destroyed by an earlier
  // update has already left the registry, so its stale pointer is skipped.
  for (BTLOBJD3DOBJ* m : models)
    if (std::find(Models().begin(), Models().end(), m) != Models().end()) m->OnUpdate(t);
}

const char* BTLOBJD3DOBJ::GetClassName() const { return "BTLOBJD3DOBJ"; }
bool BTLOBJD3DOBJ::Start() { return false; }
bool BTLOBJD3DOBJ::DoStart() { return false; }
bool BTLOBJD3DOBJ::OnStart() { return false; }
void BTLOBJD3DOBJ::OnStop(int) { ReleaseObject(); }

void BTLOBJD3DOBJ::OnActivate() {
  BATTLEMAIN* b = GetBattle();
  b->ConnectUpdate(this, 0);
  b->ConnectOpaque(this, 0);
  b->ConnectAlpha(this, 0);
}

void BTLOBJD3DOBJ::OnDeactivate() {
  BATTLEMAIN* b = GetBattle();
  b->DisconnectUpdate(this);
  b->DisconnectOpaque(this);
  b->DisconnectAlpha(this);
}

bool BTLOBJD3DOBJ::OnFirstUpdate(const FRAMETIME&) { return true; }

bool BTLOBJD3DOBJ::OnUpdate(const FRAMETIME& t) {
  if (!IsBattleAdvance(t)) return true;
  // The model's animation moves only while a motion plays, its end rule is not yet done and a
  // model is loaded.
  if (IsAnimating() && motion_.playing && !motion_.ruleDone && object_) object_->Advance(t.step);
  // The motion ages while held too, so that a hold runs out on the last pose.
  AdvanceTime(t.step);
  return true;
}

bool BTLOBJD3DOBJ::OnDraw(int pass, bool) {
  if (IsVisible() && object_) object_->Render(pass != 0 ? 2 : 1);
  return true;
}

void BTLOBJD3DOBJ::ReleaseObject() {
  if (!object_) return;
  D3DObject* o = object_;
  // The member is cleared before release, so a second call does nothing. Unhooking the callback
  // stops the model from calling into this object.
  object_ = nullptr;
  o->SetEventCallback(nullptr, nullptr);
  o->Release();
}

void BTLOBJD3DOBJ::ApplyScale() {
  // The 2-D scale's x serves both width and depth, each multiplied by size_. For example, scale
  // (2, 1) at size 1.5 gives (3, 1.5, 3).
  if (object_) object_->SetScale(scale_.x * size_, scale_.y * size_, scale_.x * size_);
}

bool BTLOBJD3DOBJ::Load(const char* path, float size) {
  if (IsStarted()) return false;
  ReleaseObject();
  const UINT previous = D3D_GetTextureDivisor();
  // The divisor is 2 to the power of the low five bits of FieldReduce (FieldReduce 1 gives 2). The
  // previous divisor is restored right after creation, whether or not creation succeeded.
  D3D_SetTextureDivisor(1u << (g_Main.FieldReduce & 31u));
  size_ = size;
  D3DObject* made = nullptr;
  const HRESULT hr = path ? D3D_CreateObject(path, &made, kModelMeshOptions) : E_FAIL;
  D3D_SetTextureDivisor(previous);
  if (FAILED(hr) || !made) {
    if (made) made->Release();
    OnStop(SYSTEM_STOP_REFUSED);
    return false;
  }
  object_ = made;
  ApplyScale();
  SetStarted(true);
  IncActivation();
  return true;
}

bool BTLOBJD3DOBJ::IsReady() { return false; }
bool BTLOBJD3DOBJ::HasAnimation(const char*) { return false; }

bool BTLOBJD3DOBJ::PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) {
  if (!object_ || !request || !rule) return false;
  const MOTIONREQUEST asked = *request;
  const MOTIONTIMER endRule = *rule;
  int32_t id = 0;
  char base[64];
  // The label comes from the motion table. For example, id 12 with variant 7 gives ACTION007 and
  // the set name AnimationSet_ACTION007_1A.
  const MOTIONNAMEINFO* info = FormatMotionLabel(asked, &id, base, sizeof base);
  char name[96];
  std::snprintf(name, sizeof name, "AnimationSet_%s_1A", base);

  object_->SetEventCallback(nullptr, nullptr);
  const bool wasPlaying = !motion_.ruleDone;
  // A motion that is still running cross-fades with kModelTransition. If that is refused, the set
  // is tried again as a hard cut.
  motion_.playing = SUCCEEDED(object_->SetAnimation(name, wasPlaying ? kModelTransition : 0.0));
  if (!motion_.playing && wasPlaying) motion_.playing = SUCCEEDED(object_->SetAnimation(name, 0.0));
  // Falls back along the table by a recursive call, never from STAND, and only to ids in [1, 16)
  // other than the current one. For example, FAINTEX falls to FAINT and then to STAND.
  if (!motion_.playing && id != MOTION_STAND && info->fallback >= 1 && info->fallback < kMotionNameCount &&
      info->fallback != id) {
    id = info->fallback;
    const MOTIONREQUEST fallback{info->fallback, 0};
    motion_.playing = PlayMotion(&fallback, &endRule, hold);
  }
  // The requested motion is kept even when a fallback plays, while shownId records the id actually
  // shown.
  motion_.requested = asked;
  motion_.variant = asked.variant;
  if (!StartTimers(&endRule, hold) || !object_) return false;
  motion_.shownId = id;
  object_->SetEventCallback(EventHandler, this);
  CheckTimers();
  return true;
}

void BTLOBJD3DOBJ::EventHandler(D3DObject*, const char*, const D3DObjectEventData* data, void* user) {
  if (!user) return;
  BTLOBJD3DOBJ* self = static_cast<BTLOBJD3DOBJ*>(user);
  if (data)
    self->OnEvent(data->type, data->value);
  else
    self->CountLoop();
}

const D3DXVECTOR3* BTLOBJD3DOBJ::GetPosition() { return &position_; }

void BTLOBJD3DOBJ::SetPosition(const D3DXVECTOR3* position) {
  if (!position) return;
  position_ = *position;
  if (object_) object_->SetPosition(&position_);
}

float BTLOBJD3DOBJ::GetAngle() { return angle_; }

void BTLOBJD3DOBJ::SetAngle(float radians) {
  angle_ = radians;
  if (object_) object_->SetRotationY(radians);
}

const D3DXVECTOR2* BTLOBJD3DOBJ::GetScale() { return &scale_; }

void BTLOBJD3DOBJ::SetScale(const D3DXVECTOR2* scale) {
  if (!scale) return;
  scale_ = *scale;
  ApplyScale();
}

void BTLOBJD3DOBJ::SetSize(float size) {
  BTLOBJ::SetSize(size);
  ApplyScale();
}

void BTLOBJD3DOBJ::OnMotionTimer(bool, bool, bool) {}
void BTLOBJD3DOBJ::CountLoop() { BTLOBJ::CountLoop(); }

// Kind 100 plays the sound named after the value, so 7 gives sb007. Every other kind goes to the
// base object.
void BTLOBJD3DOBJ::OnEvent(int32_t kind, int32_t value) {
  if (kind != kModelSoundEvent) {
    BTLOBJ::OnEvent(kind, value);
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "sb%03d", (int)value);
  GetBattle()->GetSounds().Play(MakePath(PATH_SOUND, name), nullptr);
}
