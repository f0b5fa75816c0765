// The sound timeline of an effect: which effect sounds start when. The timeline hears every
// effect sound through the sound watcher (effects/framework/effect_sound.h) and notes the ones
// heard since the last poll at the poll's time. The effect's expected sounds are given at their
// moments; a sound may start up to a few steps after its moment (phases that wait for their
// time and then restart their clock lose up to a step each).
#pragma once
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "effects/framework/effect_sound.h"

class SoundTimeline {
 public:
  struct Entry {
    double time;
    std::string name;
  };

  // Starts hearing (before the effect is made).
  SoundTimeline() {
    current_ = this;
    previous_ = SetEffectSoundWatcher([](const char* name, int32_t) { current_->pending_.push_back(name); });
  }
  ~SoundTimeline() {
    SetEffectSoundWatcher(previous_);
    current_ = nullptr;
  }
  SoundTimeline(const SoundTimeline&) = delete;
  SoundTimeline& operator=(const SoundTimeline&) = delete;

  // Notes the sounds heard since the last poll at the time.
  void Poll(double time) {
    for (const std::string& name : pending_) entries_.push_back(Entry{time, name});
    pending_.clear();
  }
  const std::vector<Entry>& Entries() const { return entries_; }

  // Empty when every expected sound was heard once, no earlier than its moment and at most
  // `late` seconds after it, and nothing else was heard but the loose names (sounds an effect
  // picks at random, counted with Count); else what differs.
  std::string Compare(std::vector<Entry> expected, double late, const std::vector<std::string>& loose = {}) const {
    std::vector<bool> used(entries_.size(), false);
    for (size_t i = 0; i < entries_.size(); ++i)
      used[i] = std::find(loose.begin(), loose.end(), entries_[i].name) != loose.end();
    std::ostringstream out;
    std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const Entry& want : expected) {
      bool found = false;
      for (size_t i = 0; i < entries_.size() && !found; ++i) {
        const Entry& got = entries_[i];
        if (used[i] || got.name != want.name || got.time < want.time - 1e-6 || got.time > want.time + late) continue;
        used[i] = found = true;
      }
      if (!found) out << "missing " << want.name << " at " << want.time << "; ";
    }
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!used[i]) out << "unexpected " << entries_[i].name << " at " << entries_[i].time << "; ";
    return out.str();
  }

  // How many of the sounds heard have one of the names.
  size_t Count(const std::vector<std::string>& names) const {
    size_t n = 0;
    for (const Entry& e : entries_) n += std::find(names.begin(), names.end(), e.name) != names.end() ? 1 : 0;
    return n;
  }

  std::string Describe() const {
    std::ostringstream out;
    for (const Entry& e : entries_) out << e.name << "@" << e.time << " ";
    return out.str();
  }

 private:
  static inline SoundTimeline* current_ = nullptr;
  EffectSoundWatcher previous_ = nullptr;
  std::vector<std::string> pending_;
  std::vector<Entry> entries_;
};
