/*
 * Builds save files from the running game, writes them into numbered slots, reads them back and
 * feeds the File menu's slot labels. PushGameData fills the shared PendingSave with the script
 * state and the party. SaveToSlot writes PendingSave to a slot, scrambling a copy when it has a
 * scramble word. LoadGameData reads a file, unscrambles it and checks it against a scratch party
 * before it resets the game and restores it. The menu reads from SaveMenuCache, which is read from
 * the slot files once and afterwards updated only by successful saves.
 */
#include "script/save_game.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app_state.h"
#include "engine/chunk_archive.h"
#include "engine/file.h"
#include "engine/log.h"
#include "engine/safe_release.h"
#include "platform/win32/dialog.h"
#include "platform/win32/file.h"
#include "platform/win32/handle.h"
#include "platform/win32/mbcs.h"
#include "platform/win32/menu.h"
#include "platform/win32/timer.h"
#include "rules/party_functions.h"
#include "rules/player_data.h"
#include "script/game_data.h"
#include "script/script_file.h"
#include "script/script_machine.h"
#include "script/script_state.h"
#include "script/story.h"
#include "script/story_mode.h"

SaveHeader PendingSave;

namespace {

// Only the starting capacity of a data buffer; the vector still grows past it for larger games.
constexpr size_t kDataReserve = 2048;
// PushGameData hands this id to SaveToSlot so that automatic saves take the same path as menu
// saves, and SlotOfId(40270, kSaveMenuFirstId) gives back slot 20.
constexpr uint32_t kAutoSaveMenuId = kSaveMenuFirstId + kAutoSaveSlot;  // 40270
constexpr int kSaveMenuLabelSize = 256;
// The party archive's own frame, and the chunks that hold a nested unit archive.
constexpr uint32_t kUnitChunkFirst = 0x05010001;
// An inclusive range: CheckArchive descends into chunks with these ids one level deep, and never
// deeper.
constexpr uint32_t kUnitChunkLast = 0x05010006;

// The message boxes (UTF-8 here, Shift-JIS on screen).
constexpr const char* kConfirmCaption = "確認";
constexpr const char* kReportCaption = "報告";
constexpr const char* kWarningCaption = "警告";
constexpr const char* kOverwriteQuestion = "このスロットのデータを上書きしてもよろしいですか？";
constexpr const char* kSavedReport = "ゲームを保存しました。";
constexpr const char* kSaveFailed = "ゲームの保存に失敗しました。";
constexpr const char* kLoadFailed = "ゲームの読み込みに失敗しました。";
// The gap of the menu labels: the ideographic space.
constexpr const char* kGap = "\x81\x40";

// One File-menu slot as its file's header and time show it.
struct SaveMenuEntry {
  // The file's first header bytes, or after a save the bytes HeaderBytes produced; time is the
  // file's last write in local time, or the local time of that save.
  uint8_t header[kSaveHeaderSize];
  SYSTEMTIME time;
  uint8_t used;
};
// Filled lazily by FillSaveMenuCache; loads never update it, and successful saves in SaveToSlot
// do.
SaveMenuEntry SaveMenuCache[kSaveSlotCount];
uint8_t SaveMenuCacheFilled = 0;

// memcpy reads an unaligned word in the host's byte order.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// MessageBoxA takes ANSI text, so both texts are converted to code page 932 first; the box is
// owned by g_hWnd.
int MessageBoxUtf8(const char* text, const char* caption, UINT type) {
  std::string t, c;
  Win32_Utf8ToCp932(text, &t);
  Win32_Utf8ToCp932(caption, &c);
  return MessageBoxA(g_hWnd, t.c_str(), c.c_str(), type);
}

// The slot is the offset from the first id of the range, for example id 40253 with first 40250
// gives slot 3; 40271 gives 21 and is refused as -1.
int SlotOfId(int id, int first) {
  const int slot = id - first;
  return slot >= 0 && slot < kSaveSlotCount ? slot : -1;
}

const char* SlotPath(int slot) { return MakePath(PATH_SAVE, slot); }

// The save folder of a fresh program folder does not exist yet.
void EnsureSaveFolder(const char* path) {
  std::string folder(path);
  // Only the last folder level is created, and only when the path has a separator; a failure such
  // as an existing folder is ignored.
  const size_t cut = folder.find_last_of("\\/");
  if (cut == std::string::npos) return;
  folder.resize(cut);
  CreateDirectoryA(folder.c_str(), nullptr);
}

// Copies text into a field, cut at a whole (single- or double-byte) character.
void CopyCut(char* field, size_t fieldSize, const char* text) {
  size_t n = 0;
  for (const char* p = text; *p;) {
    const char* next = CharNextA(p);
    const size_t step = (size_t)(next - p);
    // The >= keeps one byte for the terminator: with a field of 64, text stops at 63 bytes, and a
    // double-byte character at offsets 62 and 63 would make n + step equal 64, so it is dropped
    // and the text ends at 62.
    if (n + step >= fieldSize) break;
    std::memcpy(field + n, p, step);
    n += step;
    p = next;
  }
  // The rest of the field is zero-filled, so no stale bytes reach the file.
  std::memset(field + n, 0, fieldSize - n);
}

// A chunk archive whose header, entry count and every entry lie within the bytes given
// (nested unit archives too).
bool CheckArchive(const uint8_t* p, size_t length, bool units) {
  if (length < kChunkArchiveHeaderSize) return false;
  const uint32_t total = ReadU32(p), count = ReadU32(p + 4), version = ReadU32(p + 8);
  // total must cover the header and lie within the given bytes; later entries are checked against
  // total rather than length, and bytes past total are not looked at.
  if (version != kChunkArchiveVersion || total < kChunkArchiveHeaderSize || total > length) return false;
  size_t at = kChunkArchiveHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    // Subtracting from total never wraps because at never passes total, so an entry count larger
    // than the bytes allow fails here rather than overflowing.
    if (total - at < 8) return false;
    const uint32_t size = ReadU32(p + at), id = ReadU32(p + at + 4);
    at += 8;
    // Compared as size > total - at, so a huge size cannot wrap at + size.
    if (size > total - at) return false;
    if (units && id >= kUnitChunkFirst && id <= kUnitChunkLast && !CheckArchive(p + at, size, false)) return false;
    at += size;
  }
  return true;
}

void FillSaveMenuCache() {
  if (SaveMenuCacheFilled) return;
  std::memset(SaveMenuCache, 0, sizeof SaveMenuCache);
  for (int slot = 0; slot < kSaveSlotCount; ++slot) {
    SaveMenuEntry& e = SaveMenuCache[slot];
    // The file itself in the save folder; the packs are not asked.
    HANDLE file = CreateFileA(SlotPath(slot), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file leaves the entry zeroed, which means an unused slot.
    if (file == INVALID_HANDLE_VALUE) continue;
    FILETIME written, local;
    DWORD read = 0;
    // Every step must succeed: a non-empty file, a write time, at least one header byte read, a
    // non-zero first word and both time conversions. A short read still counts, and the header
    // bytes it did not fill stay zero from the memset.
    if (GetFileSize(file, nullptr) != 0 && GetFileTime(file, nullptr, nullptr, &written) &&
        ReadFile(file, e.header, kSaveHeaderSize, &read, nullptr) && read > 0 && ReadU32(e.header) != 0 &&
        FileTimeToLocalFileTime(&written, &local) && FileTimeToSystemTime(&local, &e.time)) {
      e.used = 1;
    } else {
      std::memset(&e, 0, sizeof e);
    }
    CloseHandle(file);
  }
  // Set even when no slot was readable, so the files are not read again until
  // SaveGame_ResetForTest.
  SaveMenuCacheFilled = 1;
}

}  // namespace

// ---- The header --------------------------------------------------------------------------

void SaveHeader::Reset() {
  length = kSaveHeaderSize;
  version = kSaveVersion;
  std::memset(title, 0, sizeof title);
  std::memset(label, 0, sizeof label);
  scramble = 0;
}

// Offsets follow the field sizes: 8 + 64 = 72 for the label, 72 + 32 = 104 for the scramble word,
// and 104 + 4 = 108 = kSaveHeaderSize.
void SaveHeader::HeaderBytes(uint8_t out[kSaveHeaderSize]) const {
  std::memcpy(out, &length, 4);
  std::memcpy(out + 4, &version, 4);
  std::memcpy(out + 8, title, kSaveTitleSize);
  std::memcpy(out + 72, label, kSaveLabelSize);
  std::memcpy(out + 104, &scramble, 4);
}

void SaveHeader::SetHeaderBytes(const uint8_t in[kSaveHeaderSize]) {
  std::memcpy(&length, in, 4);
  std::memcpy(&version, in + 4, 4);
  std::memcpy(title, in + 8, kSaveTitleSize);
  std::memcpy(label, in + 72, kSaveLabelSize);
  std::memcpy(&scramble, in + 104, 4);
  // Texts from a file end inside their fields.
  title[kSaveTitleSize - 1] = 0;
  label[kSaveLabelSize - 1] = 0;
}

void AppendBytes(std::vector<uint8_t>& bytes, const void* source, size_t count) {
  const auto* p = static_cast<const uint8_t*>(source);
  bytes.insert(bytes.end(), p, p + count);
}

void ScrambleSaveData(std::vector<uint8_t>& data, uint32_t word) {
  uint32_t running = word;
  // A linear congruential step in 32-bit arithmetic: with word 1 the first data word is XORed with
  // 1 * 1664525 + 1013904223 = 1015568748. The at + 4 <= size test leaves the last 1 to 3 bytes of
  // an unaligned part untouched.
  for (size_t at = 0; at + 4 <= data.size(); at += 4) {
    running = running * 1664525u + 1013904223u;
    uint32_t v = ReadU32(data.data() + at) ^ running;
    std::memcpy(data.data() + at, &v, 4);
  }
}

// ---- The file codec ----------------------------------------------------------------------

bool WriteSaveFile(const char* path, const SaveHeader& header) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kDataReserve);
  // The header is written in place, then D and the data are appended, and the length field is
  // overwritten with the real total: with D = 500 it is 108 + 4 + 500 = 612, whatever
  // header.length held.
  bytes.resize(kSaveHeaderSize);
  header.HeaderBytes(bytes.data());
  const uint32_t d = (uint32_t)header.data.size();
  AppendBytes(bytes, &d, 4);
  AppendBytes(bytes, header.data.data(), header.data.size());
  const uint32_t total = (uint32_t)bytes.size();
  std::memcpy(bytes.data(), &total, 4);
  return SaveFile(path, bytes.data(), total);
}

bool ReadSaveFile(const char* path, SaveHeader* header) {
  header->Reset();
  // Length and version are zeroed so that any failure leaves the fully zeroed header with no data,
  // title and label being zeroed by Reset.
  header->length = header->version = 0;
  header->data.clear();
  header->data.reserve(kDataReserve);
  uint32_t size = 0;
  void* buffer = LoadFile(path, &size, 0);
  if (!buffer || size == 0) {
    // Also reached with a non-null buffer of size 0, which still has to be freed.
    SafeLocalFree(buffer);
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  bool ok = false;
  // Fewer than 112 bytes cannot hold the header and D.
  if (size < kSaveDataOffset) {
    WriteLog("%s:%s: error. too short (%u) %s", "saveload", "ReadSaveFile", (unsigned)size, path);
  } else {
    SaveHeader read;
    // Parsed into a local header so that *header is replaced only when every check passes.
    read.SetHeaderBytes(bytes);
    const uint32_t d = ReadU32(bytes + kSaveHeaderSize);
    if (read.version != kSaveVersion) {
      WriteLog("%s:%s: error. version %u %s", "saveload", "ReadSaveFile", (unsigned)read.version, path);
    } else if (d == 0 || d > size - kSaveDataOffset) {
      WriteLog("%s:%s: error. data size %u of %u %s", "saveload", "ReadSaveFile", (unsigned)d, (unsigned)size, path);
    } else {
      read.data.assign(bytes + kSaveDataOffset, bytes + kSaveDataOffset + d);
      *header = std::move(read);
      ok = true;
    }
  }
  SafeLocalFree(buffer);
  return ok;
}

bool CheckSaveData(const std::vector<uint8_t>& data) {
  // The pointer returned is taken as the start of the party archive, and every byte from it to the
  // end is checked as that archive.
  const uint8_t* party = CScript::Check(data.data(), data.size());
  if (!party) return false;
  const size_t left = (size_t)(data.data() + data.size() - party);
  if (!CheckArchive(party, left, true)) {
    WriteLog("%s:%s: error. party data", "saveload", "CheckSaveData");
    return false;
  }
  // The party is read into a party of its own, so that a failure leaves the game's as it is.
  PlayerData scratch;
  const uint8_t* at = party;
  // Load advances at through the party bytes; scratch is discarded either way.
  if (!scratch.Load(&at, left)) {
    WriteLog("%s:%s: error. party data", "saveload", "CheckSaveData");
    return false;
  }
  return true;
}

// ---- Saving ------------------------------------------------------------------------------

bool PushGameData(const char* title, const char* label, int write) {
  if (title) {
    // A non-empty explicit label wins; otherwise the current label, and an empty one when there is
    // none.
    const char* resume = label && *label ? label : GetCurrentLabel();
    if (!resume) resume = "";
    // The label field holds 31 characters plus a terminator; the label is refused rather than cut,
    // unlike the title.
    if (std::strlen(resume) >= (size_t)kSaveLabelSize) {
      WriteLog("%s:%s: error. label too long \"%s\"", "saveload", "PushGameData", resume);
      return false;
    }
    const std::string keep(resume);  // the current label may lie in a reused buffer
    PendingSave.length = kSaveHeaderSize;
    PendingSave.version = kSaveVersion;
    CopyCut(PendingSave.title, sizeof PendingSave.title, title);
    CopyCut(PendingSave.label, sizeof PendingSave.label, keep.c_str());
  }
  // With a null title the title, label and scramble word from the last save point or load are
  // kept, and only the data is collected again.
  PendingSave.data.clear();
  PendingSave.data.reserve(kDataReserve);
  if (!CScript::GetData(PendingSave.data)) {
    WriteLog("%s:%s: error. GetScriptData", "saveload", "PushGameData");
    return false;
  }
  if (!SavePlayerData(PendingSave.data)) return false;
  // A non-zero write saves into slot 20, which asks nothing and shows no report.
  return write ? SaveToSlot(kAutoSaveMenuId) : true;
}

bool SaveToSlot(int command) {
  const int slot = SlotOfId(command, kSaveMenuFirstId);
  if (slot < 0) return false;
  // Empty until a PushGameData or a load has succeeded.
  if (PendingSave.data.empty()) {
    WriteLog("%s:%s: error. nothing to save", "saveload", "SaveToSlot");
    return false;
  }
  // Filled before entry.used is read, so the overwrite question sees the files on disk.
  FillSaveMenuCache();
  SaveMenuEntry& entry = SaveMenuCache[slot];
  // MB_DEFBUTTON2 makes No the default; any answer but Yes cancels. The automatic slot is
  // overwritten without asking.
  if (entry.used && slot != kAutoSaveSlot &&
      MessageBoxUtf8(kOverwriteQuestion, kConfirmCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return false;
  const char* path = SlotPath(slot);
  EnsureSaveFolder(path);
  bool written;
  // Scrambling a copy keeps PendingSave.data plain for the menu check and for later saves.
  if (PendingSave.scramble == 0) {
    written = WriteSaveFile(path, PendingSave);
  } else {
    SaveHeader copy = PendingSave;
    ScrambleSaveData(copy.data, copy.scramble);
    written = WriteSaveFile(path, copy);
  }
  if (!written) {
    if (slot != kAutoSaveSlot) {
      MessageBoxUtf8(kSaveFailed, kWarningCaption, MB_OK | MB_ICONWARNING);
    } else {
      WriteLog("%s:%s: error. automatic save failed", "saveload", "SaveToSlot");
    }
    return false;
  }
  // The cache is updated from memory rather than from the file, with the current local time
  // standing in for the file's write time.
  PendingSave.HeaderBytes(entry.header);
  GetLocalTime(&entry.time);
  entry.used = 1;
  WriteLog("%s:%s: slot %d saved", "saveload", "SaveToSlot", slot);
  if (slot != kAutoSaveSlot) MessageBoxUtf8(kSavedReport, kReportCaption, MB_OK | MB_ICONINFORMATION);
  return true;
}

// ---- Loading -----------------------------------------------------------------------------

bool LoadGameData(int command) {
  const int slot = SlotOfId(command, kLoadMenuFirstId);
  if (slot < 0) return false;
  SaveHeader loaded;
  bool ok = ReadSaveFile(SlotPath(slot), &loaded);
  if (ok) {
    // Unscrambled in place, because CheckSaveData expects the plain data part.
    if (loaded.scramble != 0) ScrambleSaveData(loaded.data, loaded.scramble);
    ok = CheckSaveData(loaded.data);
  }
  // Any failure up to here returns before ResetGame, so the running game is untouched.
  if (!ok) {
    WriteLog("%s:%s: error. slot %d cannot be loaded \"%s\"", "saveload", "LoadGameData", slot, SlotPath(slot));
    MessageBoxUtf8(kLoadFailed, kWarningCaption, MB_OK | MB_ICONWARNING);
    return false;
  }
  // From here on the game has been reset; a failure in SetData or LoadPlayerData returns false
  // without the warning box.
  ResetGame();
  const uint8_t* party = CScript::SetData(loaded.data.data(), loaded.data.size());
  if (!party) {
    WriteLog("%s:%s: error. SetScriptData", "saveload", "LoadGameData");
    return false;
  }
  if (!LoadPlayerData(&party, (size_t)(loaded.data.data() + loaded.data.size() - party))) return false;
  // The loaded header becomes the pending save with plain data, so a save before the next save
  // point writes this game again under the same scramble word.
  PendingSave = loaded;
  // Runs after the loaded state is restored, so variables 0 to 8 end with the automatic slot's
  // values whatever the loaded state set.
  LoadSystemVariables();
  // With an empty label the script stays where SetData left it; a label that is not found is only
  // logged and the load still succeeds.
  if (PendingSave.label[0] && Branch(PendingSave.label) == SCRIPT_NO_POSITION)
    WriteLog("%s:%s: error. label not found \"%s\"", "saveload", "LoadGameData", PendingSave.label);
  WriteLog("%s:%s: slot %d loaded", "saveload", "LoadGameData", slot);
  return true;
}

bool LoadSystemVariables() {
  SaveHeader header;
  if (!ReadSaveFile(SlotPath(kAutoSaveSlot), &header) || header.data.empty()) return false;
  if (header.scramble != 0) ScrambleSaveData(header.data, header.scramble);
  std::vector<uint32_t> words;
  // At least 9 words are needed; any further words are ignored.
  if (!GetDataVariables(&words, header.data.data(), header.data.size()) || words.size() < 9) return false;
  for (uint32_t i = 0; i < 9; ++i) SetVar(i, words[i]);
  return true;
}

// ---- The File menu -----------------------------------------------------------------------

const char* SaveMenuLabel(int slot) {
  // One static buffer: each call overwrites the previous label, so a caller must use the result
  // before calling again.
  static char label[kSaveMenuLabelSize];
  FillSaveMenuCache();
  if (slot < 0 || slot >= kSaveSlotCount || !SaveMenuCache[slot].used) {
    std::snprintf(label, sizeof label, "----/--/--%s--:--%sNo Data", kGap, kGap);
    return label;
  }
  const SaveMenuEntry& e = SaveMenuCache[slot];
  SaveHeader h;
  // Parsed through SetHeaderBytes so that the title is terminated within its field.
  h.SetHeaderBytes(e.header);
  std::snprintf(label, sizeof label, "%04d/%02d/%02d%s%02d:%02d%s%s", e.time.wYear, e.time.wMonth, e.time.wDay, kGap,
                e.time.wHour, e.time.wMinute, kGap, h.title);
  return label;
}

void SetSaveMenuLabels(HMENU menu, int slot) {
  if (slot < 0 || slot >= kSaveSlotCount) return;
  const char* label = SaveMenuLabel(slot);
  const UINT saveId = (UINT)(kSaveMenuFirstId + slot), loadId = (UINT)(kLoadMenuFirstId + slot);
  // Saving writes the pending save: without one there is nothing to save.
  const bool canSave = slot != kAutoSaveSlot && !PendingSave.data.empty();
  ModifyMenuA(menu, saveId, MF_BYCOMMAND | MF_STRING | (canSave ? MF_ENABLED : MF_GRAYED), saveId, label);
  ModifyMenuA(menu, loadId, MF_BYCOMMAND | MF_STRING | (SaveMenuCache[slot].used ? MF_ENABLED : MF_GRAYED), loadId,
              label);
}

void RefreshSaveMenu(HMENU menu) {
  FillSaveMenuCache();
  // 21 slots with a load and a save entry each make the 42 entries.
  for (int slot = 0; slot < kSaveSlotCount; ++slot) SetSaveMenuLabels(menu, slot);
}

void SaveGame_ResetForTest() {
  PendingSave.Reset();
  PendingSave.data.clear();
  // Clearing the flag makes the next menu or save use read the slot files again.
  SaveMenuCacheFilled = 0;
}
