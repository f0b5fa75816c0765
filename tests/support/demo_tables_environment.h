// A test program's environment that builds the demo's tables into a folder of its own and loads
// every battle table from it once, for the whole program.
#pragma once
#include <gtest/gtest.h>

#include "rules/bt_table.h"
#include "support/demo_tables.h"
#include "support/game_folder.h"

class DemoTablesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = new GameFolder();
    ASSERT_TRUE(BuildDemoTables(folder_->Root()));
    GetBtPlayerTable().Count();
    GetBtEnemyTable().Count();
    GetBtObjectTable().Count();
    GetBtActionTable().Count();
    GetBtAffectTable().Count();
    GetBtVisualTable().Count();
    GetBtEquipTable().Count();
    GetBtMagicTable().Count();
    GetBtTechniqueTable().Count();
    GetBtItemTable().Count();
    GetBtGemTable().Count();
    GetBtMapTable().Count();
    GetBtText(0);
  }
  void TearDown() override { delete folder_; }

 private:
  GameFolder* folder_ = nullptr;
};
