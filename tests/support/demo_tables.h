// The demo game's tables, built by the project's tables tool (found through KARVO_TOOLS, as
// ctest sets it) into the "data" folder below a program folder.
#pragma once
#include <cstdlib>
#include <string>

inline bool BuildDemoTables(const std::string& programFolder) {
  const char* tools = std::getenv("KARVO_TOOLS");
  if (!tools) return false;
  const std::string data = programFolder + "/data";
  const std::string command = "mkdir -p " + data + " && " + std::string(tools) + "/tables build-dir " +
                              KARVO_SOURCE_DIR + "/tools/demo/tables " + data + " > /dev/null";
  return std::system(command.c_str()) == 0;
}
