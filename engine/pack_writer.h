// Writes "PAK0" pack files (the format is described in engine/pack_file.h): the tool that
// builds packs and the tests use it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PackWriterEntry {
  std::string path;           // relative, components separated by backslashes, Shift-JIS
  std::vector<uint8_t> data;
};

// Builds the bytes of a pack holding the files: directories as a tree with the root first,
// each directory's files sorted by PackNameCompare, names stored with a length byte (a NUL
// terminated name when longer than 255 bytes), the file data after the header block in file
// record order. False with a reason for an empty path or component, two names of one folder
// that are equal without regard to case, a name that is both a file and a folder, or a pack
// beyond 4 GiB.
bool BuildPack(const std::vector<PackWriterEntry>& files, std::vector<uint8_t>* out,
               std::string* error);

// Every regular file below a Linux folder, with its path relative to the folder (UTF-8 names
// converted to Shift-JIS, backslashes between components).
bool CollectPackFolder(const char* folder, std::vector<PackWriterEntry>* files,
                       std::string* error);
