/*
 * Runs the sprite-board battle object and the registry of every board. Each board enters the
 * registry in its constructor and leaves it in its destructor. The global hide switches lower each
 * board's animation or visibility counter and record per board how much they lowered, so
 * ClearGlobalHide can give back exactly that. A board starts only through Load or LoadById;
 * FinishLoad marks it started and activated, which connects OnUpdate to the battle's frame update.
 * PlayMotion turns a request into a billboard label, starts the bookkeeping and installs the
 * hooks. From then on the billboard's end and marker callbacks drive CountLoop and OnEvent.
 */
#include "battleview/objects/btl_obj_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_extra_database.h"
#include "battle/battle_main.h"
#include "device/texture.h"
#include "engine/settings.h"
#include "sprite/bill_extend.h"
#include "sprite/bill_extra_database.h"
#include "sprite/direction_controller.h"

namespace {

constexpr float kQuarterPi = 0.785398163397448309616f;

// hideA and hideB hold minus the number of lowers the switches applied to this board, and are 0
// when no switch is active.
struct BoardEntry {
  BTLOBJBOARD* board;
  int32_t hideA;
  int32_t hideB;
};

// The registry and its switches. Boards are few; the list keeps registration order.
std::vector<BoardEntry>& Registry() {
  // A function-local static exists before any board constructor runs, even one that runs during
  // static initialisation.
  static std::vector<BoardEntry> entries;
  return entries;
}
bool g_HideA = false;
bool g_HideB = false;

BoardEntry* FindEntry(const BTLOBJBOARD* board) {
  for (BoardEntry& e : Registry())
    if (e.board == board) return &e;
  return nullptr;
}

// Character sprites load at the character texture reduction, and the divisor is given back.
class CharacterDivisor {
 public:
  // The mask keeps the shift within 0 to 31; CharReduce 2, for example, sets divisor 4. The
  // destructor restores the previous divisor when the scope ends.
  CharacterDivisor() : previous_(D3D_GetTextureDivisor()) { D3D_SetTextureDivisor(1u << (g_Main.CharReduce & 31u)); }
  ~CharacterDivisor() { D3D_SetTextureDivisor(previous_); }
  CharacterDivisor(const CharacterDivisor&) = delete;
  CharacterDivisor& operator=(const CharacterDivisor&) = delete;

 private:
  UINT previous_;
};

// Billboard hooks of a playing board: A does nothing, B counts a loop, C counts a marker.
int32_t BoardAdvanceHook(Billboard*, double, uintptr_t) { return 1; }
// The user value is the board pointer that InstallHooks stored, so the hook calls back into that
// board.
int32_t BoardEndHook(Billboard*, double, uintptr_t user) {
  reinterpret_cast<BTLOBJBOARD*>(user)->CountLoop();
  return 1;
}
int32_t BoardMarkerHook(Billboard*, int32_t marker, uintptr_t user) {
  reinterpret_cast<BTLOBJBOARD*>(user)->OnEvent(marker, 0);
  return 1;
}

// Appends within the buffer's size, truncating the tail when it does not fit.
void Append(char* text, size_t size, const char* tail) {
  const size_t n = std::strlen(text);
  if (n < size) std::snprintf(text + n, size - n, "%s", tail);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Registry

void SetGlobalHide(bool a, bool b) {
  // Clearing first means that calling again with the same switches does not stack a second round
  // of lowers.
  ClearGlobalHide(a, b);
  if (a) {
    g_HideA = true;
    for (BoardEntry& e : Registry()) {
      // do-while lowers at least once: a board at animation count 2 is lowered twice (hideA -2),
      // while one already at 0 is still lowered once, to -1 (hideA -1).
      do {
        e.hideA -= 1;
        e.board->SetAnimating(false);
      } while (e.board->IsAnimating());
    }
  }
  if (b) {
    g_HideB = true;
    for (BoardEntry& e : Registry()) {
      do {
        e.hideB -= 1;
        e.board->SetVisible(false);
      } while (e.board->IsVisible());
    }
  }
}

void ClearGlobalHide(bool a, bool b) {
  // This does nothing unless the switch is active, so unmatched clears leave the counters alone.
  // The loops undo the recorded count and leave it at 0.
  if (a && g_HideA) {
    g_HideA = false;
    for (BoardEntry& e : Registry()) {
      for (; e.hideA < 0; ++e.hideA) e.board->SetAnimating(true);
      for (; e.hideA > 0; --e.hideA) e.board->SetAnimating(false);
    }
  }
  if (b && g_HideB) {
    g_HideB = false;
    for (BoardEntry& e : Registry()) {
      for (; e.hideB < 0; ++e.hideB) e.board->SetVisible(true);
      for (; e.hideB > 0; --e.hideB) e.board->SetVisible(false);
    }
  }
}

bool IsGlobalHideA() { return g_HideA; }
bool IsGlobalHideB() { return g_HideB; }
int32_t GetBoardCount() { return (int32_t)Registry().size(); }

bool GetBoardHideCounts(const BTLOBJBOARD* board, int32_t* hideA, int32_t* hideB) {
  const BoardEntry* e = FindEntry(board);
  if (!e) return false;
  if (hideA) *hideA = e->hideA;
  if (hideB) *hideB = e->hideB;
  return true;
}

// ---------------------------------------------------------------------------------------
// Life

BTLOBJBOARD::BTLOBJBOARD(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {
  // The new board starts with counts 0; re-applying the active switches gives back and takes again
  // from every board, so the new one is lowered like the others.
  Registry().push_back(BoardEntry{this, 0, 0});
  SetGlobalHide(g_HideA, g_HideB);
}

BTLOBJBOARD::~BTLOBJBOARD() {
  DeleteBillboard();
  std::vector<BoardEntry>& r = Registry();
  // The counts this board held are dropped together with its entry.
  r.erase(std::remove_if(r.begin(), r.end(), [this](const BoardEntry& e) { return e.board == this; }), r.end());
}

int32_t BTLOBJBOARD::Release() {
  // No reference count: the board goes at once.
  DoStop(SYSTEM_STOP_RELEASE);
  delete this;
  return 0;
}

const char* BTLOBJBOARD::GetClassName() const { return "BTLOBJBOARD"; }
// Start and its hooks refuse, because a board is started only by FinishLoad after a load.
bool BTLOBJBOARD::Start() { return false; }
bool BTLOBJBOARD::DoStart() { return false; }
bool BTLOBJBOARD::OnStart() { return false; }
void BTLOBJBOARD::OnStop(int) { DeleteBillboard(); }
void BTLOBJBOARD::OnActivate() { GetBattle()->ConnectUpdate(this, 0); }
void BTLOBJBOARD::OnDeactivate() { GetBattle()->DisconnectUpdate(this); }

bool BTLOBJBOARD::OnUpdate(const FRAMETIME& t) {
  // Motion time advances by each frame's step, but only while the board is connected by
  // OnActivate.
  AdvanceTime(t.step);
  return true;
}

void BTLOBJBOARD::DeleteBillboard() {
  if (!billboard_) return;
  // The member is cleared before Delete, so the board never holds a pointer to a deleted
  // billboard.
  BillExtend* b = billboard_;
  billboard_ = nullptr;
  b->Delete();
}

uint32_t BTLOBJBOARD::BoardFlags() const {
  // const_cast is needed because IsVisible and IsAnimating are non-const virtuals; they only read
  // the counters.
  BTLOBJBOARD* self = const_cast<BTLOBJBOARD*>(this);
  uint32_t flags = 0;
  if (self->IsVisible()) flags |= BB_FLAG_VISIBLE;
  if (self->IsAnimating()) flags |= BB_FLAG_ANIMATE;
  if (!is3DSprite_) flags |= BB_FLAG_PLANE | BB_FLAG_BENT;
  return flags;
}

bool BTLOBJBOARD::FinishLoad(bool loaded) {
  if (loaded) {
    SetStarted(true);
    IncActivation();
    return true;
  }
  // On a refused load, OnStop deletes whatever billboard exists and the board stays unstarted.
  OnStop(SYSTEM_STOP_REFUSED);
  return false;
}

bool BTLOBJBOARD::Load(const char* name, float size) {
  // A started board refuses to load again; a name-loaded board keeps sprite set -1 and facing -1,
  // meaning no fixed mirroring.
  if (IsStarted()) return false;
  DeleteBillboard();
  spriteSet_ = -1;
  motion_.playing = false;
  motion_.ruleDone = true;
  facing_ = -1;
  is3DSprite_ = false;
  size_ = size;
  {
    CharacterDivisor divisor;
    // A null name loads nothing, so the load is refused; the braces restore the texture divisor
    // before scaling.
    billboard_ = name ? static_cast<BillExtend*>(Billboard::LoadOrDelete(new BillExtend(), name, BoardFlags())) : nullptr;
  }
  if (billboard_) billboard_->SetScale(size);
  return FinishLoad(billboard_ != nullptr);
}

BillExtend* BTLOBJBOARD::BuildById(int32_t id, float size, bool* is3D) {
  CharacterDivisor divisor;
  std::vector<std::string> names;
  // Database names come first: the first is the main file and the rest are extra animations
  // registered on it; an id with no names falls back to "ch%04d.qja".
  GetBattleBillExtraDatabase()->CollectById(id, &names);
  *is3D = !names.empty();
  BillExtend* b = nullptr;
  const bool was3D = is3DSprite_;
  // The flags must match the new file's kind, so is3DSprite_ is swapped only for BoardFlags and
  // restored; the board's state stays unchanged if the load fails.
  is3DSprite_ = *is3D;  // the flags of the new file's kind
  const uint32_t flags = BoardFlags();
  is3DSprite_ = was3D;
  if (*is3D) {
    b = static_cast<BillExtend*>(Billboard::LoadOrDelete(new BillExtend(), names[0].c_str(), flags));
    if (b)
      for (size_t i = 1; i < names.size(); ++i) b->RegistExtraFromAnime(names[i].c_str());
  } else {
    char file[32];
    // %04d pads to four digits; id 7 gives "ch0007.qja" and a five-digit id simply becomes longer.
    std::snprintf(file, sizeof file, "ch%04d.qja", (int)id);
    b = static_cast<BillExtend*>(Billboard::LoadOrDelete(new BillExtend(), file, flags));
  }
  if (!b) return nullptr;
  b->SetScale(size);
  b->SetController(new DirectionController(), nullptr);
  return b;
}

bool BTLOBJBOARD::LoadById(int32_t id, bool facing, float size) {
  if (IsStarted()) return false;
  DeleteBillboard();
  spriteSet_ = id;
  motion_.playing = false;
  motion_.ruleDone = true;
  // facing_ is 1 or 0 here, unlike -1 after Load; PlayMotion mirrors fixed labels only when
  // facing_ is at least 0.
  facing_ = facing ? 1 : 0;
  is3DSprite_ = false;
  size_ = size;
  bool is3D = false;
  billboard_ = BuildById(id, size, &is3D);
  if (!billboard_) {
    spriteSet_ = -1;
    return FinishLoad(false);
  }
  is3DSprite_ = is3D;
  // SetAngle also re-derives the billboard's angle from the mirror state.
  SetAngle(0.0f);
  return FinishLoad(true);
}

bool BTLOBJBOARD::ChangeSpriteSet(int32_t id, bool facing) {
  bool is3D = false;
  // The new billboard is built first, so a failure leaves the old one showing and untouched.
  BillExtend* fresh = BuildById(id, size_, &is3D);
  if (!fresh) return false;
  BillExtend* old = billboard_;
  // The angle is read before billboard_ changes, since GetAngle reads the current billboard.
  const float angle = GetAngle();
  billboard_ = fresh;
  spriteSet_ = id;
  facing_ = facing ? 1 : 0;
  is3DSprite_ = is3D;
  SetAngle(angle);
  if (old) {
    D3DXVECTOR3 p;
    old->GetRenderPosition(&p);
    fresh->SetRenderPosition(p);
    const D3DXVECTOR2 xy = old->GetScaleXY();
    fresh->SetScaleXY(xy.x, xy.y);
    fresh->SetRotation(old->GetRotation());
    // The label is copied before use; a null or empty label sets no animation on the fresh
    // billboard.
    const std::string label = old->GetAnimeLabel() ? old->GetAnimeLabel() : "";
    if (!label.empty()) fresh->SetAnime(label.c_str(), BoardFlags(), old->GetAnimeTime());
    fresh->SetColour(old->GetColour());
    fresh->SetRenderNo(old->GetRenderNo());
    fresh->SetDepth(old->GetDepth());
    fresh->SetScale(old->GetScale());
    fresh->SetMatrix(old->GetMatrix());
    fresh->SetViewAngle(old->GetViewAngle());
    fresh->SetAngle(old->GetAngle());
    fresh->SetAngleOffset(old->GetAngleOffset());
    fresh->SetFlags(old->GetFlags());
    // Hooks and the destroy callback move to the fresh billboard and are cleared on the old one
    // before it is deleted, so only the fresh one carries them.
    fresh->SetPairA(old->AdvanceCallback().proc, old->AdvanceCallback().user);
    fresh->SetPairB(old->EndCallback().proc, old->EndCallback().user);
    fresh->SetPairC(old->MarkerCallback().proc, old->MarkerCallback().user);
    fresh->DestroyCallback() = old->DestroyCallback();
    old->SetPairA(nullptr, 0);
    old->SetPairB(nullptr, 0);
    old->SetPairC(nullptr, 0);
    old->DestroyCallback() = BBCallback<BBDestroyProc>();
    old->Delete();
  }
  return true;
}

bool BTLOBJBOARD::SetMotionTime(double seconds) { return billboard_ ? billboard_->SetAnimeTime(seconds) : false; }

double BTLOBJBOARD::GetMotionDuration() {
  if (!billboard_) return 0.0;
  auto duration = [this](const MOTIONTIMER& r) {
    if (r.kind == MOTIONTIMER_TIME) return r.time;
    // An end rule of 2 loops over a 1.5 s animation lasts 3.0 s; with a hold of 0.5 s the duration
    // is max(3.0, 0.5) = 3.0.
    if (r.kind == MOTIONTIMER_LOOPS) return r.count * billboard_->GetAnimeLength();
    return 0.0;
  };
  return std::max(duration(motion_.endRule), duration(motion_.holdRule));
}

bool BTLOBJBOARD::SetController(ExtendController* controller, ExtendController** previous) {
  return billboard_ ? billboard_->SetController(controller, previous) : false;
}

// ---------------------------------------------------------------------------------------
// Motions

void BTLOBJBOARD::ClearHooks() {
  billboard_->SetPairA(nullptr, 0);
  billboard_->SetPairB(nullptr, 0);
  billboard_->SetPairC(nullptr, 0);
  billboard_->DestroyCallback() = BBCallback<BBDestroyProc>();
}

void BTLOBJBOARD::InstallHooks() {
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  billboard_->SetPairA(BoardAdvanceHook, self);
  billboard_->SetPairB(BoardEndHook, self);
  billboard_->SetPairC(BoardMarkerHook, self);
}

bool BTLOBJBOARD::PlayMotion(const MOTIONREQUEST* request, const MOTIONTIMER* rule, double hold) {
  if (!billboard_ || !request || !rule) return false;
  const MOTIONREQUEST asked = *request;  // the caller's record may be this board's own
  // The rule is copied as well, because the fallback call below passes it on.
  const MOTIONTIMER endRule = *rule;
  int32_t id = 0;
  char label[64];
  const MOTIONNAMEINFO* info = FormatMotionLabel(asked, &id, label, sizeof label);

  bool fixed = false;
  if (info->facing == 1 || !directional_) {
    // n keeps the bare length, so the label can be rewound to try "3A" after "1A" is missing; for
    // example "walk" with separator 1 becomes "walk_1A", else "walk_3A".
    const size_t n = std::strlen(label);
    if (info->separator == 1) Append(label, sizeof label, "_");
    // A directional board shows a bare label when the billboard gives it a direction mode of at
    // least 1; otherwise a fixed suffix is added.
    fixed = !directional_ || billboard_->GetAnimeMode(label) < 1;
    if (fixed) {
      Append(label, sizeof label, "1A");
      if (!billboard_->IsExistAnime(label)) {
        label[n] = 0;
        if (info->separator == 1) Append(label, sizeof label, "_");
        Append(label, sizeof label, "3A");
      }
    }
  }
  // The loop bit is always cleared here; passes end at the end hook, which counts a loop.
  uint32_t flags = BoardFlags() & ~BB_FLAG_LOOP;
  // facing_ 1 mirrors a fixed label, 0 clears the mirror bit, and -1 keeps what BoardFlags gave.
  if (fixed && facing_ >= 0) flags = facing_ != 0 ? (flags | BB_FLAG_MIRROR_X) : (flags & ~BB_FLAG_MIRROR_X);

  // The previous motion's hooks are removed before the new animation is set; they are installed
  // again only once the motion has started.
  ClearHooks();
  motion_.playing = billboard_->SetAnime(label, flags, 0.0);
  // The fallback is tried only for a non-stand motion whose fallback is a different, valid id; the
  // recursive call does its own bookkeeping, then the flags computed for the original label are
  // reapplied.
  if (!motion_.playing && id != MOTION_STAND && info->fallback >= 1 && info->fallback < kMotionNameCount &&
      info->fallback != id) {
    id = info->fallback;
    const MOTIONREQUEST fallback{info->fallback, 0};
    motion_.playing = PlayMotion(&fallback, &endRule, hold);
    if (billboard_) billboard_->SetFlags(&flags);
  }
  // The original request is recorded even when a fallback is shown; shownId records the id
  // actually shown.
  motion_.requested = asked;
  motion_.variant = asked.variant;
  // When nothing started, no hooks are installed and the motion counts as refused.
  if (!StartTimers(&endRule, hold) || !billboard_) return false;
  motion_.shownId = id;
  InstallHooks();
  // The rules are checked at once, at elapsed 0 and no loops, and OnMotionTimer brings Flag1 up to
  // date.
  CheckTimers();
  return true;
}

bool BTLOBJBOARD::IsReady() { return billboard_ && billboard_->IsReady(); }
bool BTLOBJBOARD::HasAnimation(const char* label) { return billboard_ && label && billboard_->IsExistAnime(label); }
// The billboard's own animation time takes precedence, and without a billboard the bookkeeping's
// elapsed time is used.
double BTLOBJBOARD::GetMotionTime() { return billboard_ ? billboard_->GetAnimeTime() : motion_.elapsed; }

const D3DXVECTOR3* BTLOBJBOARD::GetPosition() {
  // The cached vector is returned so the pointer stays valid; without a billboard it keeps the
  // last position read.
  if (billboard_) billboard_->GetRenderPosition(&positionCache_);
  return &positionCache_;
}

void BTLOBJBOARD::SetPosition(const D3DXVECTOR3* position) {
  if (billboard_ && position) billboard_->SetRenderPosition(*position);
}

float BTLOBJBOARD::GetAngle() { return billboard_ ? billboard_->GetViewAngle() : 0.0f; }

void BTLOBJBOARD::SetAngle(float radians) {
  if (!billboard_) return;
  billboard_->SetViewAngle(radians);
  // The billboard's angle depends on the view angle, so the mirror state is reapplied after each
  // turn.
  SetMirrored(IsMirrored());
}

void BTLOBJBOARD::SetMirrored(bool mirrored) {
  BTLOBJ::SetMirrored(mirrored);
  if (!billboard_) return;
  if (mirrored) {
    billboard_->SetAngle(0.0f);
    billboard_->SetAngleOffset(0.0f);
  } else {
    // Unmirrored, the billboard angle is pi/4 minus the view angle and the offset is pi/4: a view
    // angle of 0 gives pi/4, and a view angle of pi/4 gives 0.
    billboard_->SetAngle(kQuarterPi - billboard_->GetViewAngle());
    billboard_->SetAngleOffset(kQuarterPi);
  }
}

const D3DXVECTOR2* BTLOBJBOARD::GetScale() {
  if (billboard_) scaleCache_ = billboard_->GetScaleXY();
  return &scaleCache_;
}

void BTLOBJBOARD::SetScale(const D3DXVECTOR2* scale) {
  if (billboard_ && scale) billboard_->SetScaleXY(scale->x, scale->y);
}

void BTLOBJBOARD::SetSize(float size) {
  BTLOBJ::SetSize(size);
  if (billboard_) billboard_->SetScale(size);
}

float BTLOBJBOARD::GetDepthBias(int32_t level) { return billboard_ ? billboard_->GetDepthBias(level) : 0.0f; }

void BTLOBJBOARD::SetDepthBias(int32_t level, float offset) {
  if (billboard_) billboard_->SetDepthBias(level, offset);
}

// Alpha is the top byte of the colour; 0x80FFFFFF answers 128.
int32_t BTLOBJBOARD::GetAlpha() { return billboard_ ? (int32_t)(billboard_->GetColour() >> 24) : 255; }

void BTLOBJBOARD::SetAlpha(int32_t alpha) {
  if (billboard_) billboard_->SetAlpha(alpha);
}

void BTLOBJBOARD::SetAnimating(bool on) {
  BTLOBJ::SetAnimating(on);
  // Flag1 is on only while animating and playing with the end rule still running, so it is off
  // during the hold time.
  if (billboard_) billboard_->SetFlag1(IsAnimating() && motion_.playing && !motion_.ruleDone);
}

void BTLOBJBOARD::SetVisible(bool on) {
  BTLOBJ::SetVisible(on);
  // The draw bit, so that hide switch B hides every board.
  if (billboard_) billboard_->SetFlag0(IsVisible() && motion_.playing);
}

void BTLOBJBOARD::OnMotionTimer(bool, bool, bool) {
  // This recomputes Flag1 at each rule check; at the end playing is false, so it turns off. Flag0
  // is not touched here.
  if (billboard_) billboard_->SetFlag1(IsAnimating() && motion_.playing && !motion_.ruleDone);
}
