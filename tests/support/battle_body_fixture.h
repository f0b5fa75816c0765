// The battle bodies' test world: a program folder with battle sprite files written by the
// game's own sprite writer (and an extra-sprite database "BtBBExtra.dat"), one battle scene,
// sprite boards and battle units standing on them, and a small scheduler that runs the battle's
// fixed step the way the scene's frame does: the billboards advance, then the update manager
// "mainSystem" walks the motions, the boards and the units, with both advance flags set.
// Header-only: only the tests that include it link the battle library.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_main.h"
#include "battle/battle_unit.h"
#include "battleview/objects/btl_obj_board.h"
#include "device/texture.h"
#include "engine/settings.h"
#include "rules/player_unit.h"
#include "rules/unit_records.h"
#include "rules/unit_status.h"
#include "sprite/bbcontrol_body.h"
#include "sprite/bill_extend.h"
#include "sprite/bill_extra_file.h"
#include "support/game_folder.h"
#include "support/image_builder.h"
#include "support/sprite_builder.h"

namespace battletest {

struct Anim {
  std::string label;
  std::string script;
};

// Three frames of 0.1 s: one pass lasts 0.3 s.
constexpr const char* kPass = "S100P0 1 2";

// The board labels a character needs for every motion in both fixed directions.
inline std::vector<Anim> FullSet() {
  std::vector<Anim> a;
  for (const char* n : {"STAND", "STAND2", "FAINT", "FAINTEX", "DAMAGE", "DEFENSE", "RUN", "DASH", "BACK", "RETURN"}) {
    a.push_back({std::string(n) + "_1A", kPass});
    a.push_back({std::string(n) + "_3A", kPass});
  }
  a.push_back({"STAND1A", kPass});
  a.push_back({"STAND3A", kPass});
  return a;
}

// A unit status of a hand-made record: enough HP to be able to act, record id and flags as
// given; out of action once escaped.
class TestStatus : public UNIT_STATUS {
 public:
  static BtEnemy Record(int32_t id, uint32_t flags) {
    BtEnemy r{};
    r.head.id = id;
    r.head.unitFlags = flags;
    r.head.baseLevel = 1;
    r.head.baseVitals[0] = 100.0f;
    r.head.baseVitals[1] = 10.0f;
    r.head.scale = 1.0f;
    return r;
  }
  explicit TestStatus(const BtEnemy* record)
      : UNIT_STATUS(&record->head, &PlayerStatLowerLimits(), &PlayerStatUpperLimits()) {
    ResetStats(0);
    const VITALS max(GetMaxVitals());
    SetVitals(max.GetData(), false);
  }
  bool IsPartyMember() const override { return false; }
  int32_t GetSide() const override { return 1; }
  int32_t GetVisualId() const override { return GetRecord()->visualId; }
  int32_t GetElement() const override { return 6; }
  int32_t GetSecondElement() const override { return 6; }
};

// A battle unit for the motion tests: its start neither places it nor makes an object (the
// test hands it one); it stands in the front row and has no actions of its own.
class TestUnit : public BATTLEUNIT {
 public:
  using BATTLEUNIT::BATTLEUNIT;
  bool OnStart() override { return true; }
  int32_t FormationRow() override { return 0; }
  int32_t ReachRuleFallback(int32_t) override { return 3; }
  float FormationX() override { return 0.0f; }
  bool GetCandidates(ACTION_CANDIDATES& candidates) override {
    candidates.clear();
    return false;
  }
  int32_t GetHitSoundId() override { return -1; }
  void GetPlacement(D3DXVECTOR3* position, float* facing) override {
    *position = GetHomePosition();
    *facing = GetFacing();
  }
};

class BattleBodyEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    g_Main = MainSettings();
    D3D_SetTextureDivisor(1);
    folder_->Write("sprite/body.png", BuildPng(64, 32, std::vector<uint32_t>(64 * 32, 0xFF20C040u), PngKind::kRgb));
    // Character 50 is made of 3-D sprite files: a body with a mane over it.
    std::vector<BillExtraRecord> records(2);
    BillExtraFile_MakeRecord(50, "wolf.qjx", {51}, &records[0]);
    BillExtraFile_MakeRecord(51, "mane.qjx", {}, &records[1]);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BillExtraFile_Write(records, &bytes, &error)) << error;
    folder_->Write("data/BtBBExtra.dat", bytes);
    battle_ = new BATTLEMAIN();
    frame_.step = 1.0 / 60.0;
    frame_.frameTime = frame_.step;
    frame_.lastStep = true;
    frame_.advance[0] = true;
    frame_.advance[1] = true;
  }
  void TearDown() override {
    for (BATTLEUNIT* u : units_) u->Release();
    units_.clear();
    for (BTLOBJ* o : loose_) o->Release();
    loose_.clear();
    statuses_.clear();
    records_.clear();
    ClearGlobalHide(true, true);
    delete battle_;
    BBControl_Body::Instance()->ReleaseAll(1);
    delete folder_;
  }

  // A sprite file "sprite/<file>" of 4 pages with these animations.
  void WriteSprite(const std::string& file, const std::vector<Anim>& anims, bool is3D = false) {
    SpriteFileData d;
    d.version = SpriteFile_MagicVersion(is3D ? "QJX4" : "QJA4", &d.is3D);
    d.pageCount = 4;
    d.textures = {{"body.png", 0}};
    d.points = {{}, {}, {}, {}};
    for (int p = 0; p < 4; ++p) d.parts.push_back(spritetest::Part(0, p, p * 16, 0, 16, 32, -8, -32));
    for (const Anim& a : anims) d.animes.push_back(spritetest::Anime(a.label, a.script));
    std::vector<uint8_t> bytes = spritetest::WriteSprite(d);
    ASSERT_FALSE(bytes.empty());
    folder_->Write("sprite/" + file, bytes);
  }
  // The sprite set "ch%04d.qja" of a character number. Written in the 3-D family: its
  // positions are world positions, which a 2-D file would convert through a camera.
  void WriteCharacter(int32_t id, const std::vector<Anim>& anims) {
    char name[32];
    std::snprintf(name, sizeof name, "ch%04d.qja", (int)id);
    WriteSprite(name, anims, true);
  }

  // A board loaded with a character's sprite set; kept until the test ends unless a unit takes
  // it over.
  BTLOBJBOARD* MakeBoard(int32_t id, bool directional = false, bool facing = false) {
    BTLOBJBOARD* b = new BTLOBJBOARD(battle_);
    b->SetDirectional(directional);
    if (!b->LoadById(id, facing, 1.0f)) {
      b->Release();
      ADD_FAILURE() << "sprite set " << id << " does not load";
      return nullptr;
    }
    loose_.push_back(b);
    return b;
  }
  // A started unit standing at home on the object (taken over from the loose list).
  BATTLEUNIT* MakeUnit(BTLOBJ* object, const D3DXVECTOR3& home = D3DXVECTOR3(0, 0, 0), float facing = 0.0f,
                       UNIT_STATUS* status = nullptr, bool isModel = false) {
    BATTLEUNIT* u = new TestUnit(battle_, status);
    EXPECT_TRUE(u->Start());
    for (size_t i = 0; i < loose_.size(); ++i)
      if (loose_[i] == object) loose_.erase(loose_.begin() + (long)i);
    u->SetCharacterObject(object, isModel);
    u->SetHome(home, facing);
    u->SetPosition(home);
    units_.push_back(u);
    return u;
  }
  // A status of a hand-made record, kept until the test ends; escaped: out of action.
  TestStatus* MakeStatus(int32_t id, uint32_t flags, bool escaped = false) {
    records_.push_back(TestStatus::Record(id, flags));
    statuses_.push_back(std::make_unique<TestStatus>(&records_.back()));
    statuses_.back()->SetEscaped(escaped);
    return statuses_.back().get();
  }
  // The label the billboard really plays (the extended billboard answers the user's label).
  static std::string Shown(BTLOBJBOARD* b) {
    Billboard* bb = b->GetBillboard();
    return bb ? bb->Billboard::GetAnimeLabel() : "";
  }

  // One fixed step of the battle: the scene clock, the billboards, then the update manager.
  void Step(int n = 1) {
    BBControl_Body* m = BBControl_Body::Instance();
    for (int i = 0; i < n; ++i) {
      battle_->AdvanceClock(frame_.step);
      m->RequestAdvance();
      m->Advance(frame_.step);
      battle_->UpdateManager().Update(frame_);
    }
  }
  // Steps until the condition holds (at most limit steps); the steps taken, or -1.
  template <typename Done>
  int StepUntil(Done done, int limit) {
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (done()) return i;
    }
    return -1;
  }

  GameFolder* folder_ = nullptr;
  BATTLEMAIN* battle_ = nullptr;
  FRAMETIME frame_;
  std::vector<BATTLEUNIT*> units_;
  std::vector<BTLOBJ*> loose_;
  std::deque<BtEnemy> records_;
  std::vector<std::unique_ptr<TestStatus>> statuses_;
};

}  // namespace battletest
