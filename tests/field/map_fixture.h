// The field-map tests' world: a program folder, the headless device holder at 800x600, maps
// written by the xmodel tool from a description and small pictures written as PNG.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/d3d_application.h"
#include "engine/settings.h"
#include "field/field_environment.h"
#include "field/scene_environment.h"
#include "platform/d3d9/d3d9_control.h"
#include "support/device_holder.h"
#include "support/game_folder.h"
#include "support/image_builder.h"

// Each test gets a fresh folder, default overrides and settings, a reset scene environment and a
// started device holder. TearDown tears these down in reverse.
class MapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    g_Main = MainSettings();
    *GetSceneEnvironment() = SCENE_ENVIRONMENT();
    // An ASSERT in SetUp only ends this function. Subclasses must check HasFatalFailure before
    // going on.
    ASSERT_TRUE(StartDeviceHolder());
    dev_ = g_D3DApplication->m_pDevice;
  }
  void TearDown() override {
    // Device objects are destroyed before the global pointer is cleared and the overrides reset.
    // The folder goes last.
    Field_ClearTitle();
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    D3D9_ResetOverrides();
    delete folder_;
  }

  static std::string Tool(const char* name) {
    // The tool folder comes from the KARVO_TOOLS environment variable, or the current directory if
    // it is not set.
    const char* tools = std::getenv("KARVO_TOOLS");
    return std::string(tools ? tools : ".") + "/" + name;
  }
  // Writes mesh/map/<name>.x from an xmodel description.
  void WriteModel(const std::string& name, const std::string& description) {
    const std::string desc = folder_->Linux(name + ".desc");
    folder_->Write(name + ".desc", description);
    folder_->Write("mesh/map/.keep", "");
    const std::string out = folder_->Linux("mesh/map/" + name + ".x");
    // Each path is wrapped in single quotes for the shell. A non-zero exit fails the test and
    // reports the command.
    const std::string cmd = "'" + Tool("xmodel") + "' '" + desc + "' '" + out + "' text";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void WriteMapFile(const std::string& name, const std::string& text) { folder_->Write("mesh/map/" + name, text); }
  // A picture of one colour (or the given pixels) as mesh/map/<name>.
  void WritePicture(const std::string& name, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
    folder_->Write("mesh/map/" + name, BuildPng(w, h, argb, PngKind::kRgba));
  }
  void WritePicture(const std::string& name, uint32_t argb) { WritePicture(name, 4, 4, std::vector<uint32_t>(16, argb)); }
  // Gives the game-side path, with backslashes, as the loader sees it; Linux() gives the host path
  // instead.
  std::string MapPath(const std::string& name) const { return folder_->Game("mesh\\map\\" + name + ".x"); }

  // The first call passes null only to learn the size; the second fills the buffer. width_ is
  // stored for use by At.
  std::vector<uint32_t> ReadBack() {
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    width_ = w;
    return px;
  }
  // Indexes row by row using the width from the last ReadBack, so ReadBack must run first.
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) const { return px[(size_t)y * width_ + x]; }

  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  UINT width_ = 0;
};
