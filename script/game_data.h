// The whole game into a known state, and the script part of a save file.
//
// ResetGame (declared with the other application entry points in script/story.h) ends every
// running screen and subsystem, stops every sound and clears the story state; InitGameData
// gives the script variables their starting values and re-initialises the party.
//
// The script part of a save file, little-endian: the script machine's state block (its first
// word its length), u32 mode count n (at least 1), n bytes: the game modes of the mode stack
// from the bottom to the top. The party's archive follows directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct CScript {
  // Appends the script part; false (nothing appended) when the mode stack is empty.
  static bool GetData(std::vector<uint8_t>& out);
  // Restores the script machine and the mode stack from a script part of at most `size`
  // bytes; the position after the last mode byte, or null when it cannot be restored.
  static const uint8_t* SetData(const uint8_t* data, size_t size);
  // Checks a script part without changing anything; the position after the last mode byte,
  // or null (logged) when the state block, the mode count or a mode byte is not right.
  static const uint8_t* Check(const uint8_t* data, size_t size);
};

// The game modes a loaded mode stack may hold: those a save can bring back (not the battle or
// the status and formation screens, whose state a save does not hold).
bool IsRestorableGameMode(uint32_t mode);
