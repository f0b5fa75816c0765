#include "script/backlog.h"

#include <iterator>

#include "device/plane.h"
#include "engine/settings.h"
#include "script/message_window.h"
#include "script/story_mode.h"
#include "script/story_state.h"
#include "script/voice.h"

void Backlog::Add(const char* text) {
  BacklogEntry e;
  if (FacePlane) {
    if (const char* name = FacePlane->GetName(nullptr)) e.face = name;
  }
  e.speaker = SpeakerName;
  e.voice = m_pendingVoice;
  e.text = text ? text : "";
  // The browsing position is an iterator: it stays on its entry.
  m_entries.push_front(std::move(e));
}

void Backlog::SetVoice(const char* name) { m_pendingVoice = name ? name : ""; }

void Backlog::ClearVoice() { m_pendingVoice.clear(); }

void Backlog::Clear() {
  m_entries.clear();
  m_current = m_entries.end();
  m_changed = false;
  m_pendingVoice.clear();
}

void Backlog::ScrollBack() {
  if (!ClickWait || !MsgWindowVisible) return;
  auto p = IsBrowsing() ? m_current : m_entries.begin();
  if (p == m_entries.end()) return;
  ++p;
  if (p == m_entries.end()) return;  // the oldest page is shown already
  m_current = p;
  m_changed = true;
}

void Backlog::ScrollForward() {
  if (!ClickWait || !MsgWindowVisible) return;
  if (!IsBrowsing()) return;
  m_changed = true;
  if (m_current != m_entries.begin()) --m_current;
}

void Backlog::ShowCurrent() {
  if (!m_changed) return;
  m_changed = false;
  if (!MsgWindowVisible || !IsBrowsing()) return;
  // A copy: showing the page must not depend on the entry staying where it is.
  const BacklogEntry e = *m_current;
  StoryLog("backlog shows page %d of %d", (int)std::distance(m_entries.begin(), m_current) + 1,
           (int)m_entries.size());
  // Showing the newest page ends browsing, so it is drawn in the normal colours.
  if (m_current == m_entries.begin()) m_current = m_entries.end();
  if (g_Main.VoiceSkip && VoiceSound) Voice_Stop();
  SetFacePicture(e.face.empty() ? nullptr : e.face.c_str());
  SetSpeakerName(e.speaker.c_str());
  MsgLine = -1;
  MsgShowExpanded(e.text.c_str());
}

void Backlog::ShowLatest() {
  if (!MsgWindowVisible || IsEmpty()) return;
  m_current = m_entries.begin();
  m_changed = true;
  ShowCurrent();
}

void Backlog::ReplayVoice() {
  if (IsEmpty()) return;
  const BacklogEntry& e = IsBrowsing() ? *m_current : m_entries.front();
  if (!e.voice.empty()) {
    const std::string voice = e.voice;
    PlayStoryVoice(voice.c_str());
  }
}

Backlog& GetBacklog() {
  static Backlog backlog;
  return backlog;
}
