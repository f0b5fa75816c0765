/*
 * Builds the byte image of a pack from path-and-data entries, and gathers such entries from a
 * folder on disk. CollectPackFolder walks the folder depth first in sorted name order, converting
 * each name to Shift-JIS and reading every regular file whole. BuildPack splits each entry path at
 * backslashes and grows a Node tree that refuses a name already used in its folder, then flattens
 * that tree. The image is a 16-byte header, one 8-byte record per directory in pre-order, one
 * 16-byte record per file grouped by directory, the name table, and then the file data.
 */
#include "engine/pack_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "engine/pack_file.h"
#include "platform/win32/mbcs.h"

namespace {
// One folder of the tree. dirs owns the subfolders, and files and fileNames are parallel: index i
// of one belongs to index i of the other. files points into BuildPack's input vector, so the tree
// must not outlive it.
struct Node {
  std::string name;
  std::vector<std::unique_ptr<Node>> dirs;
  std::vector<const PackWriterEntry*> files;
  std::vector<std::string> fileNames;
};

// Steps with CharNextA, so a double-byte character whose trail byte is 0x5C is never cut. An empty
// path, a leading or trailing backslash, or two backslashes in a row give an empty component and
// false. For example, "a\b" gives {"a", "b"}, while "a\\b" fails at the second backslash.
bool SplitPath(const std::string& path, std::vector<std::string>* parts) {
  parts->clear();
  std::string cur;
  for (const char* p = path.c_str(); *p;) {
    if (*p == '\\') {
      if (cur.empty()) return false;
      parts->push_back(cur);
      cur.clear();
      ++p;
      continue;
    }
    const char* next = CharNextA(p);
    cur.append(p, next);
    p = next;
  }
  if (cur.empty()) return false;
  parts->push_back(cur);
  return true;
}

// Checks folders and files together, so one name can never be both a file and a folder of the same
// parent.
bool NameTaken(const Node& n, const std::string& name) {
  for (auto& d : n.dirs)
    if (PackNameCompare(d->name.c_str(), name.c_str()) == 0) return true;
  for (auto& f : n.fileNames)
    if (PackNameCompare(f.c_str(), name.c_str()) == 0) return true;
  return false;
}

// Writes v little-endian; b must already be sized past at + 3.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
  b[at + 2] = (uint8_t)(v >> 16);
  b[at + 3] = (uint8_t)(v >> 24);
}

// Names up to 255 bytes get a length byte: "abc" becomes 03 'a' 'b' 'c'. A longer name is framed
// by zero bytes instead, so a 300-byte name takes 302 bytes. A zero length cannot occur, because
// SplitPath rejects empty components.
void PutName(std::vector<uint8_t>& names, const std::string& name) {
  if (name.size() <= 255) {
    names.push_back((uint8_t)name.size());
    names.insert(names.end(), name.begin(), name.end());
  } else {
    names.push_back(0);
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
}

// Names are sorted bytewise so the entry order does not depend on readdir. stat follows links, so
// the depth limit also stops a link that loops back to a parent folder.
bool Collect(const std::string& linuxDir, const std::string& gamePrefix,
             std::vector<PackWriterEntry>* files, std::string* error, int depth) {
  if (depth > 64) {
    *error = "folders nested too deep: " + linuxDir;
    return false;
  }
  DIR* d = opendir(linuxDir.c_str());
  if (!d) {
    *error = "cannot read folder " + linuxDir;
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string full = linuxDir + "/" + n;
    struct stat st;
    // An entry that stat cannot read is skipped rather than failing the walk, as is anything
    // neither a folder nor a regular file.
    if (stat(full.c_str(), &st) != 0) continue;
    std::string gameName;
    Win32_Utf8ToCp932(n, &gameName);
    std::string gamePath = gamePrefix.empty() ? gameName : gamePrefix + "\\" + gameName;
    if (S_ISDIR(st.st_mode)) {
      // The first error ends the whole walk; entries already appended stay in files.
      if (!Collect(full, gamePath, files, error, depth + 1)) return false;
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(full, std::ios::binary);
      if (!in) {
        *error = "cannot read " + full;
        return false;
      }
      PackWriterEntry entry;
      entry.path = gamePath;
      entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      files->push_back(std::move(entry));
    }
  }
  return true;
}
}  // namespace

bool BuildPack(const std::vector<PackWriterEntry>& files, std::vector<uint8_t>* out,
               std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  Node root;
  std::vector<std::string> parts;
  for (const PackWriterEntry& f : files) {
    if (!SplitPath(f.path, &parts)) {
      *error = "empty path or folder name: " + f.path;
      return false;
    }
    Node* cur = &root;
    // Every part but the last is a folder. An existing one is reused when PackNameCompare matches,
    // so "a\x" and then "A\y" share one folder. A new folder is refused when a file of that name
    // is already there.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      Node* next = nullptr;
      for (auto& d : cur->dirs)
        if (PackNameCompare(d->name.c_str(), parts[i].c_str()) == 0) next = d.get();
      if (!next) {
        if (NameTaken(*cur, parts[i])) {
          *error = "name used twice: " + f.path;
          return false;
        }
        cur->dirs.push_back(std::make_unique<Node>());
        next = cur->dirs.back().get();
        next->name = parts[i];
      }
      cur = next;
    }
    if (NameTaken(*cur, parts.back())) {
      *error = "name used twice: " + f.path;
      return false;
    }
    cur->files.push_back(&f);
    cur->fileNames.push_back(parts.back());
  }

  // Directory records in pre-order with sorted children; the root is record 0.
  struct DirRec {
    const Node* node;
    uint32_t parent;
  };
  std::vector<DirRec> dirs;
  // Explicit pre-order walk. Children are pushed in reverse sorted order so the smallest pops
  // first. With root holding x and y, and x holding z, the records are root 0, x 1 (parent 0), z 2
  // (parent 1) and y 3 (parent 0).
  std::vector<std::pair<const Node*, uint32_t>> stack{{&root, kPackNoParent}};
  while (!stack.empty()) {
    auto [node, parent] = stack.back();
    stack.pop_back();
    uint32_t index = (uint32_t)dirs.size();
    dirs.push_back({node, parent});
    std::vector<const Node*> children;
    for (auto& d : node->dirs) children.push_back(d.get());
    std::sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
      return PackNameCompare(a->name.c_str(), b->name.c_str()) < 0;
    });
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, index});
  }

  // File records grouped by directory in record order, sorted by name within each.
  struct FileRec {
    const PackWriterEntry* entry;
    std::string name;
  };
  std::vector<FileRec> recs;
  // ends[i] counts the file records up to and including directory i, so directory i owns recs from
  // ends[i-1] (0 for the root) up to ends[i]. Root with two files, x none and z one gives ends 2,
  // 2, 3.
  std::vector<uint32_t> ends;
  for (const DirRec& d : dirs) {
    std::vector<FileRec> mine;
    for (size_t i = 0; i < d.node->files.size(); ++i)
      mine.push_back({d.node->files[i], d.node->fileNames[i]});
    std::sort(mine.begin(), mine.end(), [](const FileRec& a, const FileRec& b) {
      return PackNameCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    recs.insert(recs.end(), mine.begin(), mine.end());
    ends.push_back((uint32_t)recs.size());
  }

  std::vector<uint8_t> names;
  // The root has no name, so directory names start at record 1. The file names follow in record
  // order, and a final zero byte closes the table.
  for (size_t i = 1; i < dirs.size(); ++i) PutName(names, dirs[i].node->name);
  for (const FileRec& r : recs) PutName(names, r.name);
  names.push_back(0);

  // Header, directory records, file records and names, in 64 bits so the 4 GiB test cannot wrap.
  // For example, 4 folders, 3 files and 20 name bytes give 16 + 32 + 48 + 20 = 116, where the data
  // starts.
  uint64_t blockSize = 16 + 8ull * dirs.size() + 16ull * recs.size() + names.size();
  uint64_t total = blockSize;
  for (const FileRec& r : recs) total += r.entry->data.size();
  if (total > 0xFFFFFFFFull) {
    *error = "pack larger than 4 GiB";
    return false;
  }

  std::vector<uint8_t>& b = *out;
  // Zero-filled, so the 8 bytes of each file record that are not written below stay zero.
  b.assign((size_t)total, 0);
  std::memcpy(b.data(), "PAK0", 4);
  Put32(b, 4, (uint32_t)blockSize);
  Put32(b, 8, (uint32_t)dirs.size());
  Put32(b, 12, (uint32_t)recs.size());
  for (size_t i = 0; i < dirs.size(); ++i) {
    Put32(b, 16 + 8 * i, dirs[i].parent);
    Put32(b, 16 + 8 * i + 4, ends[i]);
  }
  size_t fileRecAt = 16 + 8 * dirs.size();
  uint64_t offset = blockSize;
  // Data blocks follow one another from blockSize in file record order. Every offset fits in 32
  // bits because total passed the check.
  for (size_t i = 0; i < recs.size(); ++i) {
    const std::vector<uint8_t>& data = recs[i].entry->data;
    Put32(b, fileRecAt + 16 * i, (uint32_t)offset);
    Put32(b, fileRecAt + 16 * i + 4, (uint32_t)data.size());
    if (!data.empty()) std::memcpy(b.data() + offset, data.data(), data.size());
    offset += data.size();
  }
  // The name table ends exactly at blockSize.
  std::memcpy(b.data() + fileRecAt + 16 * recs.size(), names.data(), names.size());
  return true;
}

// files is appended to, not cleared. Trailing slashes are dropped, but a lone "/" is kept.
bool CollectPackFolder(const char* folder, std::vector<PackWriterEntry>* files,
                       std::string* error) {
  std::string dummy;
  if (!error) error = &dummy;
  if (!folder || !*folder || !files) {
    *error = "no folder";
    return false;
  }
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // An empty prefix keeps top-level names free of a leading backslash.
  return Collect(dir, "", files, error, 0);
}
