/*
 * Plays a billboard's animation and feeds its drawing. A core keeps the texture sets of its main
 * share and any extra shares, the animation being played with its time, frame and page, and at
 * most one running move. SetAnime, Advance and Seek all go through Step, which picks the frame for
 * the new time and hands it to EnterFrame to fire move, marker and sound events. Step also handles
 * the end of an animation by looping, holding or running the end hooks. Any owner hook or callback
 * may delete the billboard and this core, so after each one the code checks the manager's change
 * count and registration and, when the billboard is gone, answers false without touching a member.
 * AppendDraw and BuildMatrices give the manager the draw entries and matrices of the current page.
 */
#include "sprite/billboard_core.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/math_util.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/bbdraw.h"
#include "sprite/billboard.h"
#include "sprite/billboard_share.h"

namespace {

// A seek past the end of a loop plays up to this many whole loops one by one (their markers
// fire); more are skipped by a remainder, so that a seek far ahead ends at once.
constexpr double kMaxSeekLoops = 1000.0;

// Scratch of AppendDraw, reused by every core: one entry per texture set and pass.
struct DrawOrderEntry {
  // The texture set this entry draws.
  BillboardTextureSet* set;
  // Page in that set's share: the core's page for set 0, the extra share's converted page for the
  // others.
  int32_t page;
  // Draw order from the extra share's cloth rules; 0 for the main set and for shares without order
  // rules.
  int32_t order;
  // 1 for the plain pass, 0 for the glow pass; when sorted, every plain entry comes before every
  // glow entry.
  uint8_t plain;
};
// Both are cleared at the start of each multi-set AppendDraw; the pointer list is filled only
// after all entries are pushed, because a push_back may move the entries it points to.
std::vector<DrawOrderEntry> g_OrderEntries;
std::vector<DrawOrderEntry*> g_OrderList;

}  // namespace

// Null when the share has no owner; otherwise a new core that the caller must delete, and which
// takes its own reference on this share.
BillboardCore* BillboardShare::CreateCore(uint32_t passStamp) {
  if (!m_Owner) return nullptr;
  return new BillboardCore(m_Owner, this, passStamp);
}

// Set 0 always belongs to the main share, even a null one; FindSet's default and AppendDraw's
// single-set path rely on that.
BillboardCore::BillboardCore(BBControl_Body* manager, BillboardShare* mainShare, uint32_t passStamp)
    : m_Manager(manager), m_MainShare(mainShare), m_PassStamp(passStamp) {
  if (m_MainShare) m_MainShare->AddRef();
  m_Sets.push_back(new BillboardTextureSet(m_MainShare));
}

// Carries over only another core's extra shares: null entries and the main share's set are
// skipped, since the delegated constructor already made set 0, and each extra set is built anew
// from its share and preloaded.
BillboardCore::BillboardCore(BBControl_Body* manager, BillboardShare* mainShare, uint32_t passStamp,
                             const std::vector<BillboardTextureSet*>& sourceSets)
    : BillboardCore(manager, mainShare, passStamp) {
  for (BillboardTextureSet* s : sourceSets) {
    if (!s || s->GetShare() == m_MainShare) continue;
    m_Sets.push_back(new BillboardTextureSet(s->GetShare()));
    BillboardShare::PreloadExtra(s->GetShare());
  }
}

// Sets go before the main share's reference is released; a running move is dropped without adding
// its remaining displacement.
BillboardCore::~BillboardCore() {
  for (BillboardTextureSet*& s : m_Sets) delete s;
  m_Sets.clear();
  if (m_MainShare) m_MainShare->Release();
  m_MainShare = nullptr;
  DeleteMove();
}

// Only the shares are passed on; this constructor copies nothing of the animation being played.
BillboardCore* BillboardCore::Clone(BBControl_Body* manager, uint32_t passStamp) const {
  return new BillboardCore(manager, m_MainShare, passStamp, m_Sets);
}

// ---------------------------------------------------------------------------------------
// Extra shares and textures

BillboardTextureSet* BillboardCore::FindSet(BillboardShare* share) const {
  // A null share stands for the main share.
  if (!share) share = m_MainShare;
  for (BillboardTextureSet* s : m_Sets)
    if (s->GetShare() == share) return s;
  return nullptr;
}

// The main share is refused, as its set is always there; registering a share twice adds no second
// set and still answers true.
bool BillboardCore::RegistExtraShare(BillboardShare* share) {
  if (!share || share == m_MainShare) return false;
  try {
    if (!FindSet(share)) {
      m_Sets.push_back(new BillboardTextureSet(share));
      share->PreloadExtra();
    }
    return true;
  } catch (...) {
    WriteLog("%s Error. exception.", "BillboardCore::RegistExtraShare");
    UnregistExtraShare(share);
    return false;
  }
}

// Only the first set of the share is removed; the main share's set never is.
bool BillboardCore::UnregistExtraShare(BillboardShare* share) {
  if (!share || share == m_MainShare) return false;
  for (auto it = m_Sets.begin(); it != m_Sets.end(); ++it)
    if ((*it)->GetShare() == share) {
      delete *it;
      m_Sets.erase(it);
      return true;
    }
  return false;
}

// Every set is deleted, the main share's too, and set 0 is rebuilt fresh from the main share.
bool BillboardCore::UnregistAllExtraShares() {
  for (BillboardTextureSet*& s : m_Sets) delete s;
  m_Sets.clear();
  m_Sets.push_back(new BillboardTextureSet(m_MainShare));
  return true;
}

bool BillboardCore::IsExtraShare(BillboardShare* share) const { return share && share != m_MainShare && FindSet(share); }

// False when the share has no set in this core or the slot cannot be replaced.
bool BillboardCore::ReplaceTexture(const char* t, const char* f, BillboardShare* share) {
  BillboardTextureSet* s = FindSet(share);
  return s && s->Replace(s->FindSlot(t, true), f);
}

bool BillboardCore::ReplaceTextureAll(const char* t, const char* f) {
  bool any = false;
  // Replace is called before the OR so it runs for every set even after one succeeded; true if any
  // set replaced the texture.
  for (BillboardTextureSet* s : m_Sets) any = s->Replace(s->FindSlot(t, true), f) || any;
  return any;
}

bool BillboardCore::ReplaceTextureByFile(const char* n, const char* f, BillboardShare* share) {
  BillboardTextureSet* s = FindSet(share);
  return s && s->Replace(s->FindSlotByFile(n, true), f);
}

bool BillboardCore::ReplaceTextureByFileAll(const char* n, const char* f) {
  bool any = false;
  for (BillboardTextureSet* s : m_Sets) any = s->Replace(s->FindSlotByFile(n, true), f) || any;
  return any;
}

bool BillboardCore::ResetTexture(const char* t, BillboardShare* share) {
  BillboardTextureSet* s = FindSet(share);
  return s && s->Reset(s->FindSlot(t, false));
}

bool BillboardCore::ResetTextureAll(const char* t) {
  bool any = false;
  for (BillboardTextureSet* s : m_Sets) any = s->Reset(s->FindSlot(t, false)) || any;
  return any;
}

bool BillboardCore::ResetTextureByFile(const char* n, BillboardShare* share) {
  BillboardTextureSet* s = FindSet(share);
  return s && s->Reset(s->FindSlotByFile(n, false));
}

bool BillboardCore::ResetTextureByFileAll(const char* n) {
  bool any = false;
  for (BillboardTextureSet* s : m_Sets) any = s->Reset(s->FindSlotByFile(n, false)) || any;
  return any;
}

bool BillboardCore::ResetTextures(BillboardShare* share) {
  BillboardTextureSet* s = FindSet(share);
  return s && s->Clear();
}

// Answers true whatever each Clear answers.
bool BillboardCore::ResetTexturesAll() {
  for (BillboardTextureSet* s : m_Sets) s->Clear();
  return true;
}

// ---------------------------------------------------------------------------------------
// Animation

const std::vector<BBAnimeFrame>* BillboardCore::Frames() {
  // Only script 0 gives frames and pages; it is converted for the main share's 3-D mode with no
  // log prefix, whereas SetAnime converts every script with one.
  if (!m_Animation || m_Animation->scripts.empty()) return nullptr;
  return &m_Animation->scripts[0].Converted(m_MainShare->Is3D(), nullptr);
}

void BillboardCore::DeleteMove() {
  delete m_Move;
  m_Move = nullptr;
}

// A page the main share lacks, or no main share, leaves index -1 and no page.
void BillboardCore::SetPage(int32_t page) {
  const BBPage* p = m_MainShare ? m_MainShare->GetPage(page) : nullptr;
  m_PageIndex = p ? page : -1;
  m_Page = p;
}

int32_t BillboardCore::GetPartCount() const { return m_Page ? (int32_t)m_Page->parts.size() : 0; }

const BBPart* BillboardCore::GetPart(int32_t index) const {
  if (!m_Page || index < 0 || index >= (int32_t)m_Page->parts.size()) return nullptr;
  return &m_Page->parts[(size_t)index];
}

// These queries need an owner and read the main share; without an owner they log and answer false,
// 0 or null.
bool BillboardCore::IsExistAnime(const char* label) {
  if (!m_Owner) {
    WriteLog("Billboard::IsExistAnime(): error. no initialize");
    return false;
  }
  return m_MainShare->FindAnime(label) != nullptr;
}

int32_t BillboardCore::GetStoreAnimeCount() {
  if (!m_Owner) {
    WriteLog("Billboard::GetStoreAnimeCount(): error. no initialize");
    return 0;
  }
  return m_MainShare->GetAnimeCount();
}

const char* BillboardCore::GetStoreAnime(int32_t index) {
  if (!m_Owner) {
    WriteLog("Billboard::GetStoreAnime(): error. no initialize");
    return nullptr;
  }
  return m_MainShare->GetAnime(index);
}

bool BillboardCore::SetAnime(const char* label, uint32_t flags, double start) {
  if (!m_Owner) {
    WriteLog("Billboard::SetAnime(): error. no initialize");
    return false;
  }
  std::string prefix = std::string("Billboard::SetAnime(") + m_Owner->GetName() + "): error.";
  if (!label) {
    WriteLog("%s no label", prefix.c_str());
    return false;
  }
  // The label really playing: an extended billboard answers its user's label, which it has
  // already taken over when it starts the real one.
  const char* current = m_Owner->Billboard::GetAnimeLabel();
  // Asking for the playing label (case ignored) at a start equal to the current time, with flags
  // kept (all ones) or equal to the flag word, answers true without a restart: playing "walk" at
  // 0.5, SetAnime("WALK", 0xFFFFFFFF, 0.5) changes nothing.
  if (start == m_Time && (flags == 0xFFFFFFFFu || flags == *m_Owner->GetFlags()) && current && *current &&
      CompareNoCase(label, current) == 0)
    return true;
  BBAnimeEntry* anim = m_MainShare->FindAnime(label);
  if (!anim) {
    WriteLog("%s unknown label (%s)", prefix.c_str(), label);
    return false;
  }
  // The new animation starts from nothing: no frame, time 0, and any move dropped without its
  // rest; its length is the longest of its scripts.
  m_Animation = anim;
  m_Frame = nullptr;
  m_Time = 0;
  m_Length = 0;
  DeleteMove();
  for (BBAnime_Script& s : anim->scripts) {
    s.Converted(m_MainShare->Is3D(), prefix.c_str());
    m_Length = std::max(m_Length, s.GetLength());
  }
  // All-ones flags keep the current flag word.
  if (flags != 0xFFFFFFFFu) m_Owner->SetFlags(&flags);
  // Entering the first frame may run hooks that delete the billboard (and this core): a false
  // answer touches nothing more.
  if (!Advance(0, true, true)) return false;
  // A later start is reached by a quiet seek, so markers and advance and end callbacks are not run
  // and sounds are not played on the way.
  if (start > 0) return Seek(start, true);
  return true;
}

bool BillboardCore::Advance(double step, bool refresh, bool animate) {
  if (!m_Owner || !m_Animation || m_Animation->scripts.empty()) return false;
  Billboard* owner = m_Owner;
  BBControl_Body* manager = m_Manager;
  // Step changes frame only while the refresh bit is set.
  if (refresh) owner->SetStateBits(BB_STATE_REFRESH, true);
  if (animate) {
    // The advance callback runs only for a positive step outside quiet mode; with none the answer
    // is 1. An answer of 0 skips this step entirely, time, move and OnAdvance included, yet
    // answers true.
    if (step > 0 && !(owner->GetState() & BB_STATE_QUIET)) {
      uint32_t count = manager->GetChangeCount();
      BBCallback<BBAdvanceProc> cb = owner->AdvanceCallback();
      int32_t answer = cb.proc ? cb.proc(owner, step, cb.user) : 1;
      // Registration is looked up only when the change count moved during the callback; an
      // unregistered billboard has been deleted, so neither it nor this core is touched.
      if (manager->GetChangeCount() != count && !manager->IsBillboardRegistered(owner)) return false;
      if (answer == 0) return true;
    }
    if (!Step(step)) return false;
    if (!UpdateMove(step)) return false;
  }
  // OnAdvance runs for any nonzero step, also when animate is off and time has not moved.
  if (step != 0) owner->OnAdvance(step, animate);
  return true;
}

bool BillboardCore::Step(double step) {
  Billboard* owner = m_Owner;
  BBControl_Body* manager = m_Manager;
  // Only the step a seek runs itself hands a loop's overshoot back to that seek.
  double* again = m_SeekAgain;
  m_SeekAgain = nullptr;
  const double old = m_Time;
  m_Time = m_Time + step;
  // While the current frame still covers the new time, ends included, nothing else happens.
  if (m_Frame && m_Frame->start <= m_Time && m_Time <= m_Frame->end) return true;
  // Without the refresh bit the time moves but the frame is kept, even past its end.
  if (!(owner->GetState() & BB_STATE_REFRESH)) return true;
  owner->SetStateBits(BB_STATE_REFRESH, false);
  const std::vector<BBAnimeFrame>* frames = Frames();
  // No frames clears the current frame.
  if (!frames || frames->empty()) return EnterFrame(nullptr);
  const size_t n = frames->size();

  size_t next = n;  // the first frame after the current one
  // Without a current frame, the frame holding the old time is looked for first; if it also holds
  // the new time it is entered and its events fire.
  if (!m_Frame) {
    for (size_t i = 0; i < n; ++i) {
      const BBAnimeFrame& f = (*frames)[i];
      if (f.start <= old && old < f.end) {
        if (f.start <= m_Time && m_Time < f.end) return EnterFrame(&f);
        m_Frame = &f;  // current without entering: its events are not fired again
        break;
      }
    }
  }
  if (m_Frame) {
    next = (size_t)(m_Frame - frames->data()) + 1;
    // Frames after the current one are walked in order; the first whose end reaches the new time
    // is entered.
    for (size_t i = next; i < n; ++i) {
      const BBAnimeFrame& f = (*frames)[i];
      if (m_Time <= f.end) return EnterFrame(&f);
      // Without catch-up, time is clamped to the end of the next frame, so one advance passes at
      // most one frame: frames [0,0.1], [0.1,0.2], [0.2,0.3], time 0.05 plus 0.2 stops at 0.2 in
      // frame 1; with catch-up frame 1 is entered, its events fire, and 0.25 lands in frame 2.
      if (!(*owner->GetFlags() & BB_FLAG_CATCH_UP)) {
        m_Time = f.end;
        return EnterFrame(&f);
      }
      if (!EnterFrame(&f)) return false;
    }
  } else {
    // With no frame at the old time, the frame holding the new time is entered, if there is one.
    for (size_t i = 0; i < n; ++i) {
      const BBAnimeFrame& f = (*frames)[i];
      if (f.start <= m_Time && m_Time < f.end) return EnterFrame(&f);
    }
  }

  // The animation has ended.
  const BBAnimeFrame& last = frames->back();
  if (*owner->GetFlags() & BB_FLAG_LOOP) {
    // A loop of no length has nothing to loop over: it holds on its last frame.
    if (last.end <= 0) return EnterFrame(&last);
    // Time beyond the end replays its overshoot from the start; time that only reaches the end
    // rewinds to 0.
    if (m_Time > last.end) return SeekPastLoop(m_Time - last.end, last.end, again);
    return Rewind();
  }
  // A plain animation stops: time clamps to the end, animating is turned off and any move adds the
  // rest of its displacement before the last frame is entered.
  double over = m_Time - last.end;
  m_Time = last.end;
  owner->SetAnimating(false);
  FinishMove();
  if (!EnterFrame(&last)) return false;
  // In quiet mode the end hooks are not run.
  if (owner->GetState() & BB_STATE_QUIET) return true;
  // Label and time are saved to tell afterwards whether a hook restarted the animation: animating
  // again with the same label at the same time.
  std::string label = owner->GetAnimeLabel() ? owner->GetAnimeLabel() : "";
  double time = owner->GetAnimeTime();
  const double overshoot = std::max(over, 0.0);
  owner->OnAnimeEnd(overshoot);
  auto restartedNow = [&](bool held) {
    const char* l = held ? owner->GetAnimeLabel() : nullptr;
    return held && owner->IsAnimating() && l && label == l && owner->GetAnimeTime() == time;
  };
  bool held = manager->IsBillboardRegistered(owner);
  if (!held) return false;  // the hook deleted the billboard
  bool restarted = restartedNow(held);
  uint32_t count = manager->GetChangeCount();
  // The end callback runs only if OnAnimeEnd did not restart the animation; its answer 0 makes
  // Step answer false, which stops Advance before the move update and OnAdvance.
  if (!restarted) {
    BBCallback<BBEndProc> cb = owner->EndCallback();
    int32_t answer = cb.proc ? cb.proc(owner, overshoot, cb.user) : 1;
    if (manager->GetChangeCount() != count && !manager->IsBillboardRegistered(owner)) return false;
    if (answer == 0) return false;
    held = true;
    restarted = restartedNow(held);
  }
  if (restarted) {
    // An animation of no length restarted by its end would end again at once, for ever: it
    // holds on its last frame instead.
    if (last.end <= 0) return true;
    // After a restart, time beyond the end is replayed by a seek that is not quiet; otherwise the
    // animation starts again from 0.
    if (m_Time > last.end) return Seek(m_Time - last.end, false);
    return Rewind();
  }
  if (manager->GetChangeCount() != count && !manager->IsBillboardRegistered(owner)) return false;
  return true;
}

bool BillboardCore::EnterFrame(const BBAnimeFrame* frame) {
  // Entering the current frame again fires nothing, so events fire once per entry.
  if (frame == m_Frame) return true;
  if (!frame) {
    m_Frame = nullptr;
    return true;
  }
  m_Frame = frame;
  SetPage(frame->page);
  Billboard* owner = m_Owner;
  BBControl_Body* manager = m_Manager;
  BBAnime_Script& script = m_Animation->scripts[0];
  for (const BBAnimeEvent& e : frame->events) {
    switch (e.kind) {
      // A new move first finishes the running one, adding its rest; the new one is timed from the
      // frame's start, and in 2-D ApplyMirror sets its signs from the mirror flags.
      case BBANIME_EVENT_MOVE:
        FinishMove();
        m_Move = new BBMove();
        for (int k = 0; k < 3; ++k) m_Move->displacement[k] = e.move[k];
        m_Move->start = frame->start;
        m_Move->duration = e.seconds;
        m_Move->end = frame->start + e.seconds;
        m_Move->last = frame->start;
        ApplyMirror(BB_FLAG_ALL);
        break;
      case BBANIME_EVENT_MARKER: {
        // Quiet mode skips markers; OnMarker runs before the marker callback, and survival is
        // checked after each.
        if (owner->GetState() & BB_STATE_QUIET) break;
        uint32_t count = manager->GetChangeCount();
        owner->OnMarker(e.value);
        if (manager->GetChangeCount() != count && !manager->IsBillboardRegistered(owner)) return false;
        BBCallback<BBMarkerProc> cb = owner->MarkerCallback();
        if (cb.proc) cb.proc(owner, e.value, cb.user);
        if (manager->GetChangeCount() != count && !manager->IsBillboardRegistered(owner)) return false;
        break;
      }
      case BBANIME_EVENT_SOUND:
        // Silent mode, set during every seek, skips sounds; the value indexes script 0's strings,
        // and a missing string plays nothing.
        if (owner->GetState() & BB_STATE_SILENT) break;
        if (const char* name = script.GetString(e.value)) manager->PlaySound(name);
        break;
      default:
        break;
    }
  }
  return true;
}

// Time 0 with no frame and the refresh bit set makes Step(0) enter the frame holding 0; the move
// is dropped without adding its rest.
bool BillboardCore::Rewind() {
  if (!m_Owner) return false;
  m_Time = 0;
  m_Frame = nullptr;
  DeleteMove();
  m_Owner->SetStateBits(BB_STATE_REFRESH, true);
  return Step(0);
}

// Past the end of a loop: the overshoot is played from time 0 as a seek, loop by loop, so that
// every loop's markers fire. Only beyond kMaxSeekLoops whole loops are they skipped by a
// remainder, landing where the loops would: an exact multiple ends on the last frame at its end.
bool BillboardCore::SeekPastLoop(double over, double loopLength, double* again) {
  // Loop length 2 and overshoot 2500.5 pass 1000 loops, so only 0.5 is played; an overshoot of
  // 2500 leaves fmod 0 and plays one whole loop of 2, ending on the last frame.
  if (over > kMaxSeekLoops * loopLength) {
    const double rest = std::fmod(over, loopLength);
    over = rest > 0 ? rest : loopLength;
  }
  // Inside a seek's own step the overshoot is handed back for the seek's next round instead of
  // starting a nested seek.
  if (again) {
    *again = over;
    return true;
  }
  return Seek(over, false);
}

bool BillboardCore::Seek(double t, bool quiet) {
  if (!m_Owner || !m_Animation || m_Animation->scripts.empty()) return true;
  // A non-positive or NaN time, or an animation of no length, rewinds to 0 instead.
  if (!(t > 0) || !(m_Length > 0)) return Rewind();
  Billboard* owner = m_Owner;
  BBControl_Body* manager = m_Manager;
  // The catch-up bit is saved by the outermost seek only: one started inside it (by a hook)
  // finds the bit already on and must not make that the value restored at the end.
  const bool outermost = m_SeekDepth == 0;
  ++m_SeekDepth;
  uint32_t* flags = owner->GetFlags();
  if (outermost) owner->SetStateBits(BB_STATE_CATCH_UP_SAVED, (*flags & BB_FLAG_CATCH_UP) != 0);
  *flags |= BB_FLAG_CATCH_UP;
  if (quiet) owner->SetStateBits(BB_STATE_QUIET, true);
  bool r = true;
  // Each round starts from time 0; a step that runs past the end of a loop hands back its
  // overshoot for the next round.
  for (double at = t; at > 0;) {
    // Silent is set again each round because a seek run by a hook clears it at its own end;
    // refresh lets Step change frames.
    m_Time = 0;
    m_Frame = nullptr;
    owner->SetStateBits(BB_STATE_SILENT | BB_STATE_REFRESH, true);
    double again = 0;
    m_SeekAgain = &again;
    r = Step(at);
    if (!r) break;  // the billboard may be gone: nothing of it is touched before asking
    m_SeekAgain = nullptr;
    // A round that did not run past the end of a loop ends the seek.
    if (!(again > 0)) break;
    // A hook may have changed the animation in the round.
    if (!m_Animation || m_Animation->scripts.empty()) break;
    if (!(m_Length > 0)) {
      r = Rewind();
      break;
    }
    at = again;
  }
  // A failed step with the billboard gone restores nothing; a failure with the billboard still
  // registered restores the bits and answers false.
  if (!r && !manager->IsBillboardRegistered(owner)) return false;
  m_SeekDepth--;
  // Quiet and silent are cleared whatever they were before; catch-up stays on for a nested seek,
  // as its outer seek still runs, and otherwise gets back the saved value.
  owner->SetStateBits(BB_STATE_QUIET | BB_STATE_SILENT, false);
  flags = owner->GetFlags();
  if (!outermost || (owner->GetState() & BB_STATE_CATCH_UP_SAVED))
    *flags |= BB_FLAG_CATCH_UP;
  else
    *flags &= ~BB_FLAG_CATCH_UP;
  return r;
}

// ---------------------------------------------------------------------------------------
// Moves

void BillboardCore::MoveBy(double factor) {
  D3DXVECTOR3 d(m_Move->displacement[0], m_Move->displacement[1], m_Move->displacement[2]);
  // In 3-D the displacement is first turned by the owner's angle matrix; the mirror signs are then
  // applied in both modes.
  if (m_Owner->Is3D()) {
    D3DXVECTOR3 t;
    D3DXVec3TransformCoord(&t, &d, &m_Owner->GetAngleMatrix());
    d = t;
  }
  d.x *= m_Move->signs[0];
  d.y *= m_Move->signs[1];
  d.z *= m_Move->signs[2];
  // Displacement (10,0,0), scale 2 and factor 0.25 add 5 to x of the own position, written back as
  // render position in 3-D or client position in 2-D.
  const float f = (float)((double)m_Owner->GetScale() * factor);
  d *= f;
  D3DXVECTOR3 p;
  m_Owner->GetOwnPosition(&p);
  p += d;
  if (m_Owner->Is3D())
    m_Owner->SetRenderPosition(p);
  else
    m_Owner->SetClientPosition(p);
}

bool BillboardCore::UpdateMove(double step) {
  // A move advances only on positive steps.
  if (!m_Move || step <= 0) return true;
  // Reaching the move's end or the animation's length finishes it, adding whatever is left.
  if (m_Time >= m_Move->end || m_Time >= m_Length) return FinishMove();
  // Move from 0 over 1 s, last applied at 0, now at 0.25: factor 0.25 of the displacement.
  double factor = m_Move->duration > 0 ? (m_Time - m_Move->last) / m_Move->duration : 0;
  m_Move->last = m_Time;
  // While busy, ApplyMirror leaves the signs alone as the position is set.
  m_Move->busy = 1;
  MoveBy(factor);
  m_Move->busy = 0;
  return true;
}

bool BillboardCore::FinishMove() {
  if (!m_Move) return true;
  // A move always adds its whole displacement in total; one without duration adds it at once.
  const double span = m_Move->end - m_Move->start;
  // Move from 0 to 1 s last applied at 0.25 adds factor 0.75, so the factors total 1; a move of no
  // span adds all of it if never applied, else nothing.
  double factor = span > 0 ? (m_Move->end - m_Move->last) / span : (m_Move->last == m_Move->start ? 1.0 : 0.0);
  m_Move->busy = 1;
  MoveBy(factor);
  DeleteMove();
  return true;
}

void BillboardCore::ApplyMirror(uint32_t changed) {
  // Only a changed mirror bit on a 2-D billboard, with a move not being applied, sets the signs;
  // in 3-D mirroring acts through BuildMatrices' half turns.
  if (!(changed & (BB_FLAG_MIRROR_X | BB_FLAG_MIRROR_Y)) || !m_Move || m_Move->busy || !m_Owner || m_Owner->Is3D())
    return;
  const uint32_t f = *m_Owner->GetFlags();
  m_Move->signs[0] = (f & BB_FLAG_MIRROR_X) ? -1.0f : 1.0f;
  m_Move->signs[1] = (f & BB_FLAG_MIRROR_Y) ? -1.0f : 1.0f;
  m_Move->signs[2] = 1.0f;
}

// ---------------------------------------------------------------------------------------
// Drawing

bool BillboardCore::GetPageBounds(float* rect) {
  // Starting inverted lets the first bounds found set the rectangle; with none it stays inverted
  // and false is answered.
  rect[0] = rect[1] = FLT_MAX;
  rect[2] = rect[3] = -FLT_MAX;
  bool any = false;
  for (size_t i = 0; i < m_Sets.size(); ++i) {
    float r[4];
    // The last argument tells the share whether this set is an extra one.
    if (!m_Sets[i]->GetShare()->GetPageBounds(r, this, m_PageIndex, i > 0)) continue;
    rect[0] = std::min(rect[0], r[0]);
    rect[1] = std::min(rect[1], r[1]);
    rect[2] = std::max(rect[2], r[2]);
    rect[3] = std::max(rect[3], r[3]);
    any = true;
  }
  return any;
}

bool BillboardCore::AppendDraw(BBDrawBatch* batch) {
  if (m_Sets.empty() || !m_Owner) return false;
  // Flag 10 is BB_FLAG_GLOW; glow adds a second, non-plain pass.
  const bool glow = m_Owner->IsFlag10();
  if (m_Sets.size() == 1) {
    // The answer is the plain pass's; the glow entry's result is ignored.
    bool r = m_MainShare->AddDrawEntry(batch, this, m_Sets[0], m_PageIndex, false, true);
    if (glow) m_MainShare->AddDrawEntry(batch, this, m_Sets[0], m_PageIndex, false, false);
    return r;
  }
  g_OrderEntries.clear();
  g_OrderList.clear();
  bool ordered = false;
  for (int pass = 0; pass < (glow ? 2 : 1); ++pass) {
    const uint8_t plain = pass == 0 ? 1 : 0;
    g_OrderEntries.push_back({m_Sets[0], m_PageIndex, 0, plain});
    for (size_t i = 1; i < m_Sets.size(); ++i) {
      BillboardShare* s = m_Sets[i]->GetShare();
      int32_t page = s->ConvertPage(m_PageIndex);
      int32_t order = 0;
      const BBClothRules& rules = s->GetClothRules();
      if (rules.hasOrderRules) {
        // A negative page or one past the table takes the total order.
        order = page >= 0 && page < (int32_t)rules.orderTable.size() ? rules.orderTable[(size_t)page] : rules.totalOrder;
        if (order != 0) ordered = true;
      }
      g_OrderEntries.push_back({m_Sets[i], page, order, plain});
    }
  }
  for (DrawOrderEntry& e : g_OrderEntries) g_OrderList.push_back(&e);
  // Sorting happens only when some order is nonzero: plain before glow, then ascending order, ties
  // keeping set order, so main 0, extra A -1, extra B 0 draw as A, main, B.
  if (ordered)
    std::stable_sort(g_OrderList.begin(), g_OrderList.end(), [](const DrawOrderEntry* a, const DrawOrderEntry* b) {
      if (a->plain != b->plain) return a->plain > b->plain;
      return a->order < b->order;
    });
  bool any = false;
  for (DrawOrderEntry* e : g_OrderList) {
    BillboardShare* s = e->set->GetShare();
    // AddDrawEntry is called before the OR so every entry is added; true if any was.
    any = s->AddDrawEntry(batch, this, e->set, e->page, false, e->plain != 0) || any;
  }
  return any;
}

bool BillboardCore::BuildMatrices(D3DXMATRIX* plane, D3DXMATRIX* facing, const BBWriteContext* context) {
  if (!plane && !facing) return false;
  if (!m_Owner) return false;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // D3DX multiplies row vectors, so the steps apply left to right: a half turn about X, scale,
  // rotation, then a Y half turn for mirror X and an X half turn for mirror Y.
  D3DXMatrixMultiply(&m, &m, GetRotationXHalfTurn());
  D3DXMatrixMultiply(&m, &m, &m_Owner->GetScaleMatrix());
  D3DXMatrixMultiply(&m, &m, &m_Owner->GetRotationMatrix());
  const uint32_t f = *m_Owner->GetFlags();
  if (f & BB_FLAG_MIRROR_X) D3DXMatrixMultiply(&m, &m, GetRotationYHalfTurn());
  if (f & BB_FLAG_MIRROR_Y) D3DXMatrixMultiply(&m, &m, GetRotationXHalfTurn());
  const D3DXMATRIX& position = m_Owner->GetPositionMatrix();
  const D3DXMATRIX& own = m_Owner->GetMatrix();
  // The plane matrix puts that orientation at the position and then applies the owner's own
  // matrix.
  if (plane) {
    D3DXMatrixMultiply(plane, &m, &position);
    D3DXMatrixMultiply(plane, plane, &own);
  }
  if (facing) {
    // The facing matrix puts the view rotation between orientation and position; it comes from the
    // context or, without one, from ComputeViewRotation.
    D3DXMATRIX v;
    if (context)
      v = context->GetInverseViewRotation();
    else
      ComputeViewRotation(nullptr, &v);
    D3DXMatrixMultiply(facing, &m, &v);
    D3DXMatrixMultiply(facing, facing, &position);
    D3DXMatrixMultiply(facing, facing, &own);
  }
  return true;
}
