// The typed text of the main window: the last 79 characters typed, for the keywords that the
// story and the battle recognise.
#pragma once

constexpr int kTypedKeysSize = 80;
extern char g_TypedKeys[kTypedKeysSize];

// Appends a typed character; when 79 are held the oldest is dropped first.
void AddTypedKey(char c);
// True when the typed text ends with the word (without regard to case); a match empties the
// text. A null word empties it (all 80 bytes) and answers false.
bool MatchTypedKeyword(const char* word);
