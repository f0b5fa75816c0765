// Running effect ids through the dispatcher for the effect tests: a request for three targets
// from the caster, the tasks of one class, and a run of an id to its end at a fixed step while
// its sound timeline is heard.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "effects/framework/effect_request.h"
#include "effects/framework/effect_task.h"
#include "sound_timeline.h"

namespace effect_runs {

inline const D3DXVECTOR3 kCaster(0.0f, 1.0f, -5.0f);
inline const D3DXVECTOR3 kTargets[3] = {D3DXVECTOR3(-3.5f, 1.0f, 3.0f), D3DXVECTOR3(0.0f, 1.0f, 4.0f),
                                        D3DXVECTOR3(3.5f, 1.0f, 3.0f)};
// The centre of the three targets, summed and divided as the dispatcher does (the division
// multiplies by 1/3, which rounds apart from 10/3).
inline const D3DXVECTOR3 kCentre = (D3DXVECTOR3(0.0f, 0.0f, 0.0f) + kTargets[0] + kTargets[1] + kTargets[2]) / 3.0f;

// A request of the id for the first `targets` targets from the caster.
inline CEffectTask* Request(uint32_t id, uint32_t flag = 0, int32_t level = 0, uint32_t targets = 3) {
  EffectRequest request;
  request.id = id;
  request.flag = flag;
  request.level = level;
  request.sourceCount = 1;
  request.sourcePositions = &kCaster;
  request.targetCount = targets;
  request.targetPositions = kTargets;
  return CreateEffectById(&request);
}

template <class T>
std::vector<T*> TasksOf() {
  std::vector<T*> found;
  for (CEffectTask* task : GetEffectTaskList().slots)
    if (T* t = dynamic_cast<T*>(task)) found.push_back(t);
  return found;
}

// An id (at a level) and when it and all it made end at the earliest (its own time, its
// lights', its parts'), with its sounds at their moments (once for the three targets).
struct IdRun {
  uint32_t id;
  int32_t level;
  double minEnd;
  std::vector<SoundTimeline::Entry> sounds;
  // Sounds picked at random (not compared by moment), and how many of them are heard.
  std::vector<std::string> loose = {};
  size_t looseMin = 0, looseMax = 0;
};

inline std::vector<SoundTimeline::Entry> At(double time, std::initializer_list<const char*> names) {
  std::vector<SoundTimeline::Entry> out;
  for (const char* n : names) out.push_back(SoundTimeline::Entry{time, n});
  return out;
}
inline std::vector<SoundTimeline::Entry> Join(std::initializer_list<std::vector<SoundTimeline::Entry>> parts) {
  std::vector<SoundTimeline::Entry> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Runs the id to its end at the step: everything ends no earlier than minEnd and at most
// `slack` seconds later, and the sounds come at their moments, each at most three steps late.
// `frame` draws one frame of effects with the step.
template <class Frame>
void RunToEnd(const IdRun& run, float step, Frame frame, double slack = 3.0) {
  SoundTimeline timeline;
  ASSERT_NE(Request(run.id, 0, run.level), nullptr);
  timeline.Poll(0.0);
  // The first update of the effect is at age 0; the poll after a frame stands at its age.
  double age = 0.0;
  while (HasEffectTasks() && age < 15.0) {
    frame(step);
    timeline.Poll(age);
    age += step;
  }
  EXPECT_FALSE(HasEffectTasks()) << "still running after 15 s";
  EXPECT_GE(age, run.minEnd) << "ended early";
  EXPECT_LE(age, run.minEnd + slack) << "ended late";
  EXPECT_EQ(timeline.Compare(run.sounds, 3.0 * step + 1e-4, run.loose), "") << timeline.Describe();
  const size_t loose = timeline.Count(run.loose);
  EXPECT_GE(loose, run.looseMin) << timeline.Describe();
  EXPECT_LE(loose, run.looseMax) << timeline.Describe();
}

inline std::string IdRunName(const ::testing::TestParamInfo<std::tuple<IdRun, float>>& info) {
  const IdRun& run = std::get<0>(info.param);
  return "id" + std::to_string(run.id) + (run.level ? "_level" + std::to_string(run.level) : std::string()) +
         (std::get<1>(info.param) > 0.05f ? "_15" : "_60");
}

}  // namespace effect_runs
