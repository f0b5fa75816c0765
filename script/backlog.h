// The backlog: every message shown in the story, newest first, with its face picture, speaker
// and voice. While the story waits for a click the player browses it with the cursor keys and
// the mouse wheel: older pages are redrawn in grey, and their voices can be played again.
#pragma once
#include <list>
#include <string>

struct BacklogEntry {
  std::string face;     // the face plane's name (the picture's file name), or empty
  std::string speaker;
  std::string voice;    // may be empty
  std::string text;     // as shown: the words ("#n") inserted with their values of that moment
};

class Backlog {
 public:
  // A new newest entry: the current face, speaker, the pending voice and the text.
  void Add(const char* text);
  // The voice the next entry records.
  void SetVoice(const char* name);
  void ClearVoice();
  // Removes every entry, stops browsing and forgets the pending voice.
  void Clear();
  bool IsEmpty() const { return m_entries.empty(); }
  bool IsBrowsing() const { return m_current != m_entries.end(); }

  // One page older (the first step from the live page shows the previous message).
  void ScrollBack();
  // One page newer; at the newest the live page comes back.
  void ScrollForward();
  // Redraws the page at the browsing position when it changed.
  void ShowCurrent();
  // Back to the newest page.
  void ShowLatest();
  // Plays the voice of the page shown again.
  void ReplayVoice();

  const std::list<BacklogEntry>& Entries() const { return m_entries; }
  const std::string& PendingVoice() const { return m_pendingVoice; }

 private:
  std::list<BacklogEntry> m_entries;  // newest first
  std::list<BacklogEntry>::iterator m_current = m_entries.end();
  bool m_changed = false;
  std::string m_pendingVoice;
};

// The one backlog of the run, made on first use.
Backlog& GetBacklog();
