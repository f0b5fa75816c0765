/*
 * Parses pack header blocks into a directory tree and answers path lookups against it. PackFile
 * copies the block into block_, checks it, then builds per-directory file ranges and name-sorted
 * subdirectory lists whose name pointers point into the block, so the block must stay alive for as
 * long as the names are used. Find walks a backslash path through those lists by binary search.
 * PackFileSet opens the numbered packs in ascending order and searches them in that order.
 * FileSystem keeps one reference-counted set, created on first request under FileLock, and hands a
 * reference to each caller.
 */
#include "engine/pack_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/file.h"
#include "engine/file_location.h"
#include "engine/log.h"
#include "engine/path_kind.h"
#include "platform/win32/error.h"
#include "platform/win32/mbcs.h"

FileSystem g_FileSystem;

// Sorting subdirectories and both binary searches in Find all use this one comparison; any other
// ordering would make lookups miss entries that exist.
int PackNameCompare(const char* a, const char* b) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a),
                  reinterpret_cast<const unsigned char*>(b));
}

// ---- PackFile

PackFile::PackFile(PackFileSet* owner) : owner_(owner) {}
PackFile::~PackFile() { Close(); }

// Directory and file names point into block_, so the vectors holding them are cleared together
// with it; number_ = -1 marks a closed pack.
void PackFile::Close() {
  block_.clear();
  block_.shrink_to_fit();
  dirs_.clear();
  fileNames_.clear();
  dirCount_ = fileCount_ = 0;
  number_ = -1;
}

// Assembles a little-endian word byte by byte, independent of host order and alignment; the caller
// keeps offset + 4 within block_.
uint32_t PackFile::Word(size_t offset) const {
  const uint8_t* p = block_.data() + offset;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool PackFile::Open(const char* path, int number, uint32_t* code) {
  uint32_t dummy;
  if (!code) code = &dummy;
  Close();
  if (!path || !*path) {
    *code = kPackCodeEmptyPath;
    return false;
  }
  if (number < 0) {
    *code = ERROR_INVALID_PARAMETER;
    return false;
  }
  FileHandle file;
  bool opened = false;
  // Opening is tried up to four times before the pack counts as missing.
  for (int attempt = 0; attempt < 4 && !opened; ++attempt) opened = file.Open(path, true);
  if (!opened) {
    *code = ERROR_FILE_NOT_FOUND;
    return false;
  }
  uint8_t head[8];
  int64_t got = file.Read(head, sizeof head);
  if (got != (int64_t)sizeof head) {
    // Four zero bytes in a file of exactly four bytes mark an empty placeholder, which PackFileSet
    // skips without logging.
    if (got == 4 && head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 0) {
      // A file of exactly four zero bytes holds its number open without content.
      if (file.Size() == 4) {
        *code = kPackCodeEmpty;
        return false;
      }
    }
    *code = file.LastCode() ? file.LastCode() : kPackCodeShortRead;
    return false;
  }
  uint32_t magic = (uint32_t)head[0] | ((uint32_t)head[1] << 8) | ((uint32_t)head[2] << 16) |
                   ((uint32_t)head[3] << 24);
  if (magic != kPackMagic) {
    *code = kPackCodeBadMagic;
    return false;
  }
  uint32_t blockSize = (uint32_t)head[4] | ((uint32_t)head[5] << 8) |
                       ((uint32_t)head[6] << 16) | ((uint32_t)head[7] << 24);
  // The block must hold the header and lie inside the file: checked before anything is
  // allocated, so a damaged size never asks for gigabytes.
  int64_t fileSize = file.Size();
  if (fileSize < 0) {
    *code = file.LastCode();
    return false;
  }
  // A size below 16 cannot hold the header, and a size above the file cannot be read; both are
  // rejected before memory is reserved.
  if (blockSize < 16 || (int64_t)blockSize > fileSize) {
    *code = kPackCodeShortRead;
    return false;
  }
  try {
    block_.resize(blockSize);
  } catch (const std::bad_alloc&) {
    *code = ERROR_OUTOFMEMORY;
    return false;
  }
  // The eight header bytes already read are copied in, so block_ starts at pack offset 0 and every
  // Word offset matches the layout.
  std::memcpy(block_.data(), head, sizeof head);
  got = file.Read(block_.data() + 8, blockSize - 8);
  if (got != (int64_t)blockSize - 8) {
    *code = file.LastCode() ? file.LastCode() : kPackCodeShortRead;
    Close();
    return false;
  }
  // The file is closed before parsing, because everything parsing needs is now in block_.
  file.Close();
  if (!ReadBlock(code)) {
    Close();
    return false;
  }
  // The number is set only after success, so a failed pack keeps -1.
  number_ = number;
  *code = 0;
  return true;
}

bool PackFile::OpenBlock(const void* block, size_t size, int number, uint32_t* code) {
  uint32_t dummy;
  if (!code) code = &dummy;
  Close();
  if (number < 0) {
    *code = ERROR_INVALID_PARAMETER;
    return false;
  }
  if (!block || size < 8) {
    *code = kPackCodeShortRead;
    return false;
  }
  const uint8_t* b = static_cast<const uint8_t*>(block);
  uint32_t magic = b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
  if (magic != kPackMagic) {
    *code = kPackCodeBadMagic;
    return false;
  }
  uint32_t blockSize = b[4] | (b[5] << 8) | (b[6] << 16) | ((uint32_t)b[7] << 24);
  // `size` is the caller's buffer length, so the declared block must fit inside it.
  if (blockSize < 16 || blockSize > size) {
    *code = kPackCodeShortRead;
    return false;
  }
  try {
    block_.assign(b, b + blockSize);
  } catch (const std::bad_alloc&) {
    *code = ERROR_OUTOFMEMORY;
    return false;
  }
  if (!ReadBlock(code)) {
    Close();
    return false;
  }
  number_ = number;
  *code = 0;
  return true;
}

// Takes the records and names of the header block in place. The block holds at least the
// 16-byte header.
bool PackFile::ReadBlock(uint32_t* code) {
  const size_t size = block_.size();
  const uint32_t d = Word(8), f = Word(12);
  // Computed in 64 bits so large counts cannot wrap. Example: D = 3 and F = 5 give 16 + 24 + 80 =
  // 120, so the name list starts at byte 120 and the block needs at least 121 bytes.
  const uint64_t namesAt = 16 + 8ull * d + 16ull * f;
  if (namesAt + 1 > size) {  // the records and the list's terminator must fit
    *code = kPackCodeShortRead;
    return false;
  }
  uint8_t* base = block_.data();

  // The name cursor: each name ends where the next length byte was, which is overwritten
  // with a NUL. Every step stays inside the block.
  size_t pos = (size_t)namesAt;
  // Primes the cursor with the first length byte. Each step turns the byte after a name into that
  // name's NUL. Example: bytes 03 'b' 'g' 'm' 04 at 120 give len = 3 and pos = 121; the next call
  // reads "bgm", keeps 4 as the new length and sets pos to 125.
  uint8_t len = base[pos];
  base[pos++] = 0;
  auto nextName = [&](const char** name) -> bool {
    if (pos >= size) return false;
    size_t next;
    if (len) {
      next = pos + len;
    } else {
      const void* nul = std::memchr(base + pos, 0, size - pos);
      if (!nul) return false;
      next = (size_t)(static_cast<const uint8_t*>(nul) - base) + 1;
    }
    // The last successful step consumes the list's terminating 0 byte as the next length.
    if (next >= size) return false;  // the next length byte (or the terminator) must be inside
    *name = reinterpret_cast<const char*>(base + pos);
    len = base[next];
    base[next] = 0;
    pos = next + 1;
    return true;
  };

  try {
    if (d) {
      dirs_.resize(d);
      for (uint32_t i = 0; i < d; ++i) {
        Directory& dir = dirs_[i];
        dir.parent = Word(16 + 8ull * i);
        dir.end = Word(16 + 8ull * i + 4);
        // A directory's files run from the previous end to its own. Example: ends {2, 5, 5} give
        // files 0-1 to the root, 2-4 to directory 1, and none to directory 2.
        dir.firstFile = i == 0 ? 0 : dirs_[i - 1].end;
        dir.name = nullptr;
        if (dir.end > f) {  // a file range beyond the file records
          *code = kPackCodeFileName;
          return false;
        }
        // Only record 0 may lack a parent; it takes no name from the list, which matches a list
        // holding the names of directories 1..D-1 only.
        if (dir.parent == kPackNoParent) {
          if (i != 0) {
            *code = kPackCodeNoParent;
            return false;
          }
          continue;
        }
        if (i == 0) {
          *code = kPackCodeRootHasParent;
          return false;
        }
        // A parent may come later in record order; loops this allows are handled by Entries.
        if (dir.parent >= d) {
          *code = kPackCodeBadParent;
          return false;
        }
        dirs_[dir.parent].subdirs.push_back(i);
        if (!nextName(&dir.name)) {
          *code = kPackCodeDirName;
          return false;
        }
      }
      // Sorting waits until every directory has its name, since a subdirectory may be registered
      // before its name is read.
      for (Directory& dir : dirs_) {
        std::sort(dir.subdirs.begin(), dir.subdirs.end(), [this](uint32_t a, uint32_t b) {
          return PackNameCompare(dirs_[a].name, dirs_[b].name) < 0;
        });
      }
    }
    if (f) {
      fileNames_.resize(f);
      for (uint32_t i = 0; i < f; ++i) {
        // File names continue from where the directory names ended, on the same cursor.
        if (!nextName(&fileNames_[i])) {
          *code = kPackCodeFileName;
          return false;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    *code = ERROR_OUTOFMEMORY;
    return false;
  }
  // The counts are published only after the whole block has parsed.
  dirCount_ = d;
  fileCount_ = f;
  return true;
}

bool PackFile::Find(const char* relativePath, FileLocation* location) const {
  if (block_.empty() || dirs_.empty() || !relativePath) return false;
  uint32_t cur = 0;
  const char* p = relativePath;
  char component[kPathBufferSize];
  for (;;) {
    const char* sep = nullptr;
    // CharNextA steps whole characters, so a double-byte character whose trail byte equals '\\' is
    // not taken as a separator.
    for (const char* q = p; *q; q = CharNextA(q)) {
      if (*q == '\\') {
        sep = q;
        break;
      }
    }
    if (!sep) break;
    size_t n = (size_t)(sep - p);
    if (n >= sizeof component) return false;
    std::memcpy(component, p, n);
    component[n] = 0;
    const std::vector<uint32_t>& subs = dirs_[cur].subdirs;
    // lower_bound relies on subdirs being sorted by PackNameCompare during parsing.
    auto it = std::lower_bound(subs.begin(), subs.end(), component,
                               [this](uint32_t idx, const char* name) {
                                 return PackNameCompare(dirs_[idx].name, name) < 0;
                               });
    if (it == subs.end() || PackNameCompare(dirs_[*it].name, component) != 0) return false;
    cur = *it;
    p = sep + 1;
  }
  const Directory& dir = dirs_[cur];
  // After the last separator, p holds the file name, which is searched in the current directory's
  // sorted file range.
  if (dir.end <= dir.firstFile) return false;
  uint32_t lo = dir.firstFile, hi = dir.end;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int c = PackNameCompare(fileNames_[mid], p);
    if (c == 0) {
      // File record position: 16 + 8·D + 16·index. Example: D = 3 and index 4 give 104, with the
      // offset at 104 and the size at 108.
      size_t rec = 16 + 8ull * dirCount_ + 16ull * mid;
      uint32_t offset = Word(rec), size = Word(rec + 4);
      if (location) location->SetInPack(size, offset, number_, 0);
      return true;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

std::vector<PackFile::Entry> PackFile::Entries() const {
  std::vector<Entry> out;
  if (block_.empty() || dirs_.empty()) return out;
  // Directory paths, worked out without recursion: a chain of any depth walks up once with
  // an explicit stack. A parent chain that never reaches the root (a loop) has no path, and
  // neither has a directory whose path would not fit a game path; only paths that fit are
  // ever built, so a deep chain costs little memory.
  enum : uint8_t { kUnknown, kVisiting, kDone, kNone };
  const size_t n = dirs_.size();
  std::vector<uint8_t> state(n, kUnknown);
  std::vector<std::string> paths(n);
  // The root's path is empty, so its children's paths start with their own names.
  state[0] = kDone;
  std::vector<uint32_t> chain;
  for (uint32_t i = 1; i < n; ++i) {
    if (state[i] != kUnknown) continue;
    chain.clear();
    uint32_t k = i;
    // Walks up the parents until it meets a directory whose state is already set, collecting the
    // unknown ones along the way.
    while (state[k] == kUnknown) {
      state[k] = kVisiting;
      chain.push_back(k);
      k = dirs_[k].parent;  // below n for every record but the root (checked on opening)
    }
    // k is the first directory already known, or one of this walk's own (a loop).
    bool reachable = state[k] == kDone;
    // Builds from the end of the chain nearest the known directory down to i, so each parent's
    // path exists before its child's path. Example: directory 3 with parent 1, whose parent is 0,
    // builds 1 and then 3.
    for (size_t c = chain.size(); c-- > 0;) {
      const uint32_t d = chain[c];
      const Directory& dir = dirs_[d];
      if (reachable) {
        const std::string& parent = paths[dir.parent];
        const size_t len = parent.size() + std::strlen(dir.name) + 1;
        if (len < (size_t)kPathBufferSize) {
          paths[d].reserve(len);
          paths[d].append(parent).append(dir.name).push_back('\\');
        } else {
          // Once a path is too long, every directory further down this chain is also marked
          // unreachable.
          reachable = false;
        }
      }
      state[d] = reachable ? kDone : kNone;
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (state[i] != kDone) continue;
    for (uint32_t k = dirs_[i].firstFile; k < dirs_[i].end; ++k) {
      // A file whose full path would not fit a game path is skipped.
      if (paths[i].size() + std::strlen(fileNames_[k]) >= (size_t)kPathBufferSize) continue;
      size_t rec = 16 + 8ull * dirCount_ + 16ull * k;
      out.push_back({paths[i] + fileNames_[k], Word(rec), Word(rec + 4)});
    }
  }
  return out;
}

// ---- PackFileSet

PackFileSet::PackFileSet(const char* prefix) : prefix_(prefix ? prefix : "") {}
PackFileSet::~PackFileSet() { Close(); }

bool PackFileSet::Open() {
  Close();
  char path[kPathBufferSize];
  // Stops at the first missing number, so the numbers must be consecutive; placeholders keep the
  // sequence going, and other failures are logged and skipped.
  for (int n = 0; n <= kPackMaxNumber; ++n) {
    MakePathInto(path, PATH_PACK, n);
    PackFile* pack = new (std::nothrow) PackFile(this);
    if (!pack) continue;
    uint32_t code = 0;
    if (pack->Open(path, n, &code)) {
      packs_.push_back(pack);
      continue;
    }
    delete pack;
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == kPackCodeEmptyPath)
      break;
    if (code == kPackCodeEmpty) continue;
    WriteLog("pack initialize error. code:%08x(%d) %s", code, (int)code, path);
  }
  // Succeeds when at least one pack opened.
  return !packs_.empty();
}

void PackFileSet::Close() {
  for (PackFile* p : packs_) delete p;
  packs_.clear();
}

bool PackFileSet::Find(const char* relativePath, FileLocation* location) const {
  for (const PackFile* p : packs_)
    if (p->Find(relativePath, location)) return true;
  return false;
}

int32_t PackFileSet::AddRef() { return ++refs_; }

int32_t PackFileSet::Release() {
  int32_t left = --refs_;
  // The count starts at 0, so a set is deleted by the Release that takes it below 1; a caller must
  // not touch the set after its own Release.
  if (left < 1) delete this;
  return left;
}

// ---- FileSystem

FileSystem::FileSystem() { FileLock lock; }  // builds the lock first, so it outlives us

FileSystem::~FileSystem() {
  FileLock lock;
  // Drops only the holder's reference; callers still holding references keep the set alive.
  if (set_) set_->Release();
  set_ = nullptr;
}

std::string FileSystem::Prefix() {
  FileLock lock;
  // Filled once from MakePathInto with an empty name; a copy is returned so the caller can use it
  // after the lock is released.
  if (prefix_.empty()) {
    char buf[kPathBufferSize];
    MakePathInto(buf, PATH_ANY, "");
    prefix_ = buf;
  }
  return prefix_;
}

PackFileSet* FileSystem::GetPackSet() {
  FileLock lock;
  std::string prefix = Prefix();
  if (set_) {
    set_->AddRef();
    return set_;
  }
  // On allocation or open failure set_ stays null, so the next request scans the packs again.
  PackFileSet* set = new (std::nothrow) PackFileSet(prefix.c_str());
  if (!set) return nullptr;
  if (!set->Open()) {
    delete set;
    return nullptr;
  }
  set->AddRef();  // the holder's
  set->AddRef();  // the caller's
  set_ = set;
  return set;
}

void FileSystem::ClosePacks() {
  FileLock lock;
  // Drops only the holder's reference; sets still referenced elsewhere live on until they are
  // released.
  if (set_) set_->Release();
  set_ = nullptr;
}

bool FileSystem::HasPacks() {
  // Takes and returns one reference; a side effect is that the packs are opened on first use.
  PackFileSet* set = GetPackSet();
  if (!set) return false;
  set->Release();
  return true;
}

void FileSystem::ListPacks(bool openFirst) {
  if (openFirst) HasPacks();
  FileLock lock;
  WriteLog("%s", "");
  WriteLog("%s", "[PackFile]");
  // Without openFirst, a set that has not been requested yet is reported as no pack file.
  if (!set_) {
    WriteLog("%s", "no pack file.");
    WriteLog("%s", "");
    return;
  }
  if (set_->Packs().empty()) WriteLog("%s", " no pack file.");
  for (const PackFile* p : set_->Packs())
    WriteLog(" Pack file No.%d  dir:%3d file:%6d", p->Number(), (int)p->DirectoryCount(),
             (int)p->FileCount());
}

void FileSystem::Reset() {
  FileLock lock;
  // Clearing the prefix makes the next Prefix call compute it again.
  ClosePacks();
  prefix_.clear();
}
