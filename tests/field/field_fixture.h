// Shared set-up of the field-mode tests: a temporary program folder with character sprites
// written by the game's own sprite writer, a collision floor built in memory, a map mesh
// standing in for a loaded map (the field only asks whether there is one), game mode 2, and a
// clean field, billboard manager and scene camera afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app_state.h"
#include "engine/log.h"
#include "field/collision.h"
#include "field/field_camera.h"
#include "field/field_map_mesh.h"
#include "field/field_mode.h"
#include "field/field_sprite.h"
#include "field/field_state.h"
#include "field/field_trigger.h"
#include "sprite/bbcontrol_body.h"
#include "support/floor_builder.h"
#include "support/game_folder.h"
#include "support/image_builder.h"
#include "support/sprite_builder.h"

namespace fieldtest {

constexpr float kPi = 3.14159265f;

class FieldEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    WriteLog("start");
    folder_->Write("sprite/body.png", BuildPng(64, 32, std::vector<uint32_t>(64 * 32, 0xFF20C040u), PngKind::kRgb));
    folder_->Write("sprite/glow.png", BuildPng(32, 32, std::vector<uint32_t>(32 * 32, 0x80FF0000u), PngKind::kRgba));
    // "hero": eight directions of stand, walk and find; "quad": four directions of stand.
    std::vector<std::string> labels;
    for (const char* base : {"stand", "walk", "find"})
      for (const char* d : {"0a", "1a", "2a", "3a", "4a"}) labels.push_back(std::string(base) + d);
    Sprite("hero.qja", labels);
    Sprite("quad.qja", {"stand1a", "stand3a"});
    Floor(0.0f);
    Field_GetModule()->mapMesh = new CFieldMapMesh();
    Field_ResetCamera();
    GameMode = 2;
  }
  void TearDown() override {
    Field_End();
    Field_DropPendingState();
    GetSceneEnvironment()->GetCamera()->yaw = 0;
    BBControl_Body::Instance()->ReleaseAll(1);
    GameMode = 9;
    delete folder_;
  }
  // A sprite whose animations show pages 0 to 2 at 100 ms each; the walk passes marker A
  // (event 0, a footstep) on its second page.
  void Sprite(const std::string& file, const std::vector<std::string>& labels) {
    SpriteFileData d = spritetest::SampleSprite("QJX5");
    d.animes.clear();
    for (const std::string& l : labels)
      d.animes.push_back(spritetest::Anime(l, l.rfind("walk", 0) == 0 ? "S100P0A1 2" : "S100P0-2"));
    std::vector<uint8_t> bytes = spritetest::WriteSprite(d);
    ASSERT_FALSE(bytes.empty());
    folder_->Write("sprite/" + file, bytes);
  }
  // A level floor of 200 x 200 units at that height, centred on the origin.
  void Floor(float height) {
    FloorBuilder b;
    DWORD ground = b.Material(1, 1, 1);
    b.Rect(ground, -100, -100, 100, 100, height);
    ID3DXMesh* m = b.Mesh();
    ASSERT_EQ(g_CollisionMesh.SetCollisionFromMesh(m, b.materials.data(), (uint32_t)b.materials.size()), S_OK);
    m->Release();
  }
  FieldSprite* Place(const char* id, float x, float z, int yawDegrees = 0, const char* file = "hero") {
    FieldSprite* s = Field_PlaceSprite(x, 0, z, yawDegrees, file, id, nullptr);
    if (!s) ADD_FAILURE() << "placing " << file << " failed:\n" << folder_->Log();
    return s;
  }
  GameFolder* folder_ = nullptr;
};

}  // namespace fieldtest
