// Follows tweened-sprite chains frame by frame: after the creator (frame 0) and after every
// effect frame n it notes which sprites appeared ("+<key>"), which ended ("-<key>"), the effect
// sounds played ("ef075") and the camera shakes asked for ("shake 4 3"). A sprite's key is its
// stage code, prefixed "t" or "c" for the chant's target and caster chains and "b" for the
// second stage of id 53. Keys are unique within one chain (but for the three doubled columns of
// id 51), so traces follow one chain (one target) at a time.
//
// Timeline rows name an event and the frames it must happen in: one frame, or a short range
// where the task list's slot reuse decides whether a sprite's first update comes in the frame
// of its creation (a freed slot further on in the walk) or in the next one.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effect_fixture.h"
#include "effects/caster_fire.h"
#include "effects/critical_bursts.h"
#include "effects/cross_star_chains.h"
#include "effects/effect_battle_hooks.h"
#include "effects/framework/effect_request.h"
#include "effects/framework/effect_sound.h"
#include "effects/framework/effect_task.h"
#include "effects/smoke_swirl_glints.h"
#include "effects/stone_storm_wind.h"
#include "effects/summon_burst_51.h"
#include "effects/summon_burst_53.h"
#include "effects/wave_bubble_effects.h"
#include "effects/wind_ice_chains.h"

// The key of a tweened sprite of the chains; empty for any other task.
inline std::string ChainKey(CEffectTask* task) {
  if (auto* s = dynamic_cast<CTweenSprite18*>(task)) return (s->m_Kind ? "c" : "t") + std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite16*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite17*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite29*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite55*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite74*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite75*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite51*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite53*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite53B*>(task)) return "b" + std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite54*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite59*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite72*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite73*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite78*>(task)) return std::to_string(s->m_Stage);
  if (auto* s = dynamic_cast<CTweenSprite79*>(task)) return std::to_string(s->m_Stage);
  return "";
}

// The tweened sprites alive now.
template <class T>
std::vector<T*> LiveSprites() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

class ChainTrace {
 public:
  // Starts hearing sounds and shakes (before the creator is called).
  ChainTrace() {
    current_ = this;
    previousWatcher_ = SetEffectSoundWatcher([](const char* name, int32_t) { current_->pending_.push_back(name); });
    EFFECT_BATTLE_HOOKS hooks;
    hooks.ShakeCamera = [](double duration, float amplitude, int32_t) {
      char text[64];
      std::snprintf(text, sizeof text, "shake %g %g", duration, (double)amplitude);
      current_->pending_.push_back(text);
      return true;
    };
    SetEffectBattleHooks(&hooks);
  }
  ~ChainTrace() {
    SetEffectSoundWatcher(previousWatcher_);
    SetEffectBattleHooks(nullptr);
    current_ = nullptr;
  }
  ChainTrace(const ChainTrace&) = delete;
  ChainTrace& operator=(const ChainTrace&) = delete;

  // Notes the next frame's events: call once after the creator, then after every frame.
  void Scan() {
    std::vector<std::string> events;
    std::set<std::string> live;
    for (CEffectTask* task : GetEffectTaskList().slots) {
      const std::string key = ChainKey(task);
      if (!key.empty()) live.insert(key);
    }
    for (const std::string& key : live)
      if (!live_.count(key)) events.push_back("+" + key), ++spawns_;
    for (const std::string& key : live_)
      if (!live.count(key)) events.push_back("-" + key);
    events.insert(events.end(), pending_.begin(), pending_.end());
    pending_.clear();
    live_ = live;
    frames_.push_back(events);
  }

  int Frames() const { return (int)frames_.size(); }
  int Spawns() const { return spawns_; }
  bool AnyLive() const { return !live_.empty(); }
  // The frames the event happened in, ascending (a frame once per happening).
  std::vector<int> FramesOf(const std::string& event) const {
    std::vector<int> found;
    for (int f = 0; f < (int)frames_.size(); ++f)
      for (const std::string& e : frames_[f])
        if (e == event) found.push_back(f);
    return found;
  }
  int Count(const std::string& event) const { return (int)FramesOf(event).size(); }
  // Every event of the frame, for failure messages.
  std::string Describe(int frame) const {
    std::string text = "frame " + std::to_string(frame) + ":";
    if (frame >= 0 && frame < (int)frames_.size())
      for (const std::string& e : frames_[frame]) text += " " + e;
    return text;
  }

 private:
  static inline ChainTrace* current_ = nullptr;
  EffectSoundWatcher previousWatcher_ = nullptr;
  std::vector<std::string> pending_;
  std::set<std::string> live_;
  std::vector<std::vector<std::string>> frames_;
  int spawns_ = 0;
};

// One hand-checked row: the event happens (its first time at or after `from`) in a frame from
// `from` to `to`.
struct TimelineRow {
  int from, to;
  const char* event;
};

// Checks the rows; each names an event that happens in its frames.
inline void ExpectTimeline(const ChainTrace& trace, const std::vector<TimelineRow>& rows, const std::string& what) {
  for (const TimelineRow& row : rows) {
    bool found = false;
    for (int f : trace.FramesOf(row.event)) found = found || (f >= row.from && f <= row.to);
    EXPECT_TRUE(found) << what << ": \"" << row.event << "\" expected in frames " << row.from << " to " << row.to
                       << "; " << trace.Describe(row.from) << "; found in " << testing::PrintToString(trace.FramesOf(row.event));
  }
}

// The chains' world: a caster and one target a unit above the stage's ground.
class ChainTest : public EffectTest {
 protected:
  static D3DXVECTOR3 Caster() { return D3DXVECTOR3(0.0f, 1.0f, -5.0f); }
  static D3DXVECTOR3 Target(int i = 1) {
    static const D3DXVECTOR3 targets[3] = {D3DXVECTOR3(-3.5f, 1.0f, 3.0f), D3DXVECTOR3(0.0f, 1.0f, 4.0f),
                                           D3DXVECTOR3(3.5f, 1.0f, 3.0f)};
    return targets[i];
  }

  // A request of the id from the caster at the targets (the middle one when none are given),
  // with the level.
  static CEffectTask* Request(uint32_t id, std::vector<D3DXVECTOR3> targets = {}, int32_t level = 0) {
    if (targets.empty()) targets.push_back(Target());
    static D3DXVECTOR3 caster;
    caster = Caster();
    EffectRequest request;
    request.id = id;
    request.level = level;
    request.sourceCount = 1;
    request.sourcePositions = &caster;
    request.targetCount = (uint32_t)targets.size();
    request.targetPositions = targets.data();
    return CreateEffectById(&request);
  }

  // The request traced: frame 0 its creation, then frames of the step until every chain sprite
  // has ended (at most maxFrames).
  void Play(ChainTrace& trace, uint32_t id, float step, int maxFrames = 400, int32_t level = 0) {
    ASSERT_NE(Request(id, {}, level), nullptr) << "id " << id;
    trace.Scan();
    while (trace.AnyLive() && trace.Frames() <= maxFrames) {
      EffectsFrame(step);
      trace.Scan();
    }
    EXPECT_FALSE(trace.AnyLive()) << "id " << id << " still runs after " << maxFrames << " frames";
  }

  // One id played at one step: its hand-checked rows, the sprites it makes in all, and events
  // with how often they happen.
  struct Timeline {
    uint32_t id;
    float step;
    std::vector<TimelineRow> rows;
    int spawns;
    std::vector<std::pair<const char*, int>> counts;
  };

  // Plays every case from an empty task list (at most maxFrames frames each) and checks it.
  void ExpectTimelines(const std::vector<Timeline>& cases, int maxFrames = 400) {
    for (const Timeline& c : cases) {
      ResetEffectTasks();
      ChainTrace trace;
      Play(trace, c.id, c.step, maxFrames);
      const std::string what =
          "id " + std::to_string(c.id) + " at 1/" + std::to_string((int)std::lround(1.0f / c.step));
      ExpectTimeline(trace, c.rows, what);
      EXPECT_EQ(trace.Spawns(), c.spawns) << what;
      for (const auto& [event, count] : c.counts) EXPECT_EQ(trace.Count(event), count) << what << ": " << event;
    }
  }
};

constexpr float kStep60 = 1.0f / 60.0f;
constexpr float kStep15 = 1.0f / 15.0f;
