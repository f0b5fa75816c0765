// Save games: one file per slot ("save\save%02d" ".dat"), a 108-byte header (title, resume
// label, scramble word) with the data part behind it (the script machine's state with the mode
// stack, then the party's archive). Slots 0 to 19 are saved and loaded from the File menu;
// slot 20 is the automatic slot written at save points, which also keeps the persistent
// script variables 0 to 8.
//
// File layout, little-endian: u32 total length (112 + D), u32 version 1, char title[64],
// char label[32], u32 scramble word (0: plain), u32 D, D data bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

constexpr int kSaveSlotCount = 21;     // 0 to 19 from the menu, 20 the automatic slot
constexpr int kAutoSaveSlot = 20;
constexpr uint32_t kSaveHeaderSize = 108;
constexpr uint32_t kSaveDataOffset = 112;  // the header and D
constexpr uint32_t kSaveVersion = 1;
constexpr int kSaveTitleSize = 64;
constexpr int kSaveLabelSize = 32;
constexpr int kLoadMenuFirstId = 40200;
constexpr int kSaveMenuFirstId = 40250;

// The header in memory with the data behind it.
struct SaveHeader {
  uint32_t length = kSaveHeaderSize;  // the total file length once written
  uint32_t version = kSaveVersion;
  char title[kSaveTitleSize] = {};
  char label[kSaveLabelSize] = {};
  uint32_t scramble = 0;
  std::vector<uint8_t> data;

  // The header fields as at construction; the data stays.
  void Reset();
  // The 108 header bytes as they lie in the file.
  void HeaderBytes(uint8_t out[kSaveHeaderSize]) const;
  void SetHeaderBytes(const uint8_t in[kSaveHeaderSize]);
};

// The title, label and scramble word of the last save point or loaded file, and the game data
// of the last PushGameData; every save writes it.
extern SaveHeader PendingSave;

// Appends count bytes to the array.
void AppendBytes(std::vector<uint8_t>& bytes, const void* source, size_t count);

// The scramble of a data part: every whole 32-bit word is combined by exclusive or with a
// running value that starts at the word and advances before each data word; a trailing
// remainder stays plain. The same pass undoes it.
void ScrambleSaveData(std::vector<uint8_t>& data, uint32_t word);

// The file codec. WriteSaveFile writes the header, D and the data as they are (the caller
// scrambles); false when the file cannot be written (the previous file stays). ReadSaveFile
// reads a whole file and checks its frame: at least 112 bytes, version 1, 112 + D within the
// file and D not 0; a failure logs a line and leaves the header zeroed with no data.
bool WriteSaveFile(const char* path, const SaveHeader& header);
bool ReadSaveFile(const char* path, SaveHeader* header);

// Checks a plain (unscrambled) data part completely without changing the running game: the
// script machine's state block, the mode count and mode bytes (only modes that can be
// restored), and the party's archive behind them. A failure logs what is wrong.
bool CheckSaveData(const std::vector<uint8_t>& data);

// Collects the current game into the pending save (title; resume label, or the label at or
// before the script's position when null or empty); with write it is saved into the automatic
// slot. A title longer than 63 bytes is cut at a character; a resume label longer than 31
// bytes is refused with a log line (it could never be branched to).
bool PushGameData(const char* title, const char* label, int write);
// Writes the pending save into the slot of a File > Save menu id (40250 + slot); false for any
// other id. Asks before overwriting a used slot 0 to 19 and reports the outcome.
bool SaveToSlot(int command);
// Loads the slot of a File > Load menu id (40200 + slot) and continues the game there; false
// for any other id. A file that fails its checks leaves the running game as it was.
bool LoadGameData(int command);
// Script variables 0 to 8 from the automatic slot; false (variables untouched) without one.
bool LoadSystemVariables();
// Relabels the 42 load and save entries and enables or greys them.
void RefreshSaveMenu(HMENU menu);
void SetSaveMenuLabels(HMENU menu, int slot);
// The menu label of a slot as the File menu shows it (Shift-JIS).
const char* SaveMenuLabel(int slot);

// Tests: forgets the menu cache and the pending save, as at program start.
void SaveGame_ResetForTest();
