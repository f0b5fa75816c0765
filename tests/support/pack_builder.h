// Pack files for file-layer tests, built from (game path, contents) entries as the pack tool
// builds them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/pack_writer.h"

inline std::vector<uint8_t> Pack(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<PackWriterEntry> entries;
  for (auto& [path, data] : files) entries.push_back({path, {data.begin(), data.end()}});
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(BuildPack(entries, &out, &error)) << error;
  return out;
}
