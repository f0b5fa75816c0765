// The script machine's state block ("SCRM"), saved with the game: the variable table, the
// global count, the value stack, the frames (file path and position) and the re-run flag.
//
// Layout, little-endian, no padding: u32 length (whole block), u32 magic "SCRM", u32 V, V words,
// u32 global count, u32 S, S stack records {u8 class, u8 tag, u32 payload, text + NUL or a
// single 0}, u32 F, F frame records {file path + NUL, u32 position}, u8 re-run flag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t SCRIPT_STATE_MAGIC = 0x4D524353;  // "SCRM"
// Length, magic, V, global count, S, F and the re-run byte.
constexpr uint32_t SCRIPT_STATE_MIN_SIZE = 21;

// Appends the block to out; always true.
bool GetData(std::vector<uint8_t>* out);
// Restores the machine from a block of `size` bytes. The whole block is checked first (its
// stored length against `size`, every count and text against the stored length, the global
// count against the saved words); a malformed block is refused with a log line and changes
// nothing. A valid block resets the machine, then restores it: mode 0 (the game's loads)
// restarts only the newest frame at position 0 with an empty stack; any other mode restores
// every frame at its position and the whole stack. A frame file that cannot be loaded, or
// saved words too few for the loaded frames' locals, leave the machine reset; false.
bool SetData(const uint8_t* block, size_t size, uint8_t mode);
// Checks a block as SetData (mode 0) would take it, changing nothing: the whole block, that the
// script file of its newest frame loads, and that the saved words cover the variable table the
// restore will have (the machine's table after a reset, the saved globals, and that file's
// globals and locals). A failure logs what is wrong.
bool CheckData(const uint8_t* block, size_t size);
// out := the saved variable words of a block (false and out empty when there are none or the
// block is malformed).
bool GetDataVariables(std::vector<uint32_t>* out, const uint8_t* block, size_t size);
