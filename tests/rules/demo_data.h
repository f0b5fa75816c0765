// The demo tables built by the tables tool into a program folder for the whole run of one test
// program: including this header registers the environment.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/game_folder.h"

namespace {

class DemoData : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new GameFolder();
    std::filesystem::create_directories(folder_->Root() + "/data");
    const char* tools = std::getenv("KARVO_TOOLS");
    const std::string tool = std::string(tools && *tools ? tools : KARVO_BINARY_DIR "/tools") + "/tables";
    const std::string cmd = "\"" + tool + "\" build-dir \"" KARVO_SOURCE_DIR "/tools/demo/tables\" \"" +
                            folder_->Root() + "/data\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void TearDown() override { delete folder_; }

 private:
  GameFolder* folder_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_demoDataEnv = ::testing::AddGlobalTestEnvironment(new DemoData);

}  // namespace
