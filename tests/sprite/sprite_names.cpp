// Sprite names: paths by the shape of the name (appended, combined, unchanged), extensions
// tried in turn, share keys relative to the sprite folder, no way out of the program folder,
// and shares found by key or loaded once.
#include "sprite/sprite_names.h"

#include <gtest/gtest.h>

#include "billboard_test_env.h"
#include "sprite/billboard_share.h"

using namespace bbtest;
using namespace spritetest;

namespace {
class SpriteNamesTest : public BillboardEnv {};
}  // namespace

TEST_F(SpriteNamesTest, PathsByShapeOfTheName) {
  folder_->Write("sprite/ch/hero.qjx", std::string("QJX0"));
  folder_->Write("bmp/back.png", SolidPng(4, 4, 0xFF000000));
  const std::string sprite = folder_->Game("sprite") + "\\";
  EXPECT_EQ(GetSpriteFolder(), sprite);
  bool exists = false;
  EXPECT_EQ(ResolveSpritePath("ch\\hero", SPRITE_EXTENSIONS_SPRITE, &exists), sprite + "ch\\hero.qjx");
  EXPECT_TRUE(exists);
  EXPECT_EQ(ResolveSpritePath("CH\\HERO.QJX", SPRITE_EXTENSIONS_SPRITE, &exists), sprite + "CH\\HERO.QJX");
  EXPECT_TRUE(exists);
  EXPECT_EQ(ResolveSpritePath("body", SPRITE_EXTENSIONS_PICTURE, &exists), sprite + "body.png");
  EXPECT_TRUE(exists);
  // Parent steps are resolved by combining; a leading dot-backslash is the sprite folder.
  EXPECT_EQ(ResolveSpritePath("ch\\..\\..\\bmp\\back", SPRITE_EXTENSIONS_PICTURE, &exists),
            folder_->Game("bmp") + "\\back.png");
  EXPECT_TRUE(exists);
  EXPECT_EQ(ResolveSpritePath(".\\glow.png", SPRITE_EXTENSIONS_PICTURE, &exists), folder_->Game("glow.png"));
  EXPECT_FALSE(exists);
  // Drive and network paths are used unchanged (and do not exist here).
  EXPECT_EQ(ResolveSpritePath("C:\\game\\x.qja", SPRITE_EXTENSIONS_SPRITE, &exists), "C:\\game\\x.qja");
  EXPECT_FALSE(exists);
  EXPECT_EQ(ResolveSpritePath("\\\\server\\x.qja", SPRITE_EXTENSIONS_SPRITE, &exists), "\\\\server\\x.qja");
  // A missing file keeps the path as built.
  EXPECT_EQ(ResolveSpritePath("nobody", SPRITE_EXTENSIONS_SPRITE, &exists), sprite + "nobody");
  EXPECT_FALSE(exists);
}

TEST_F(SpriteNamesTest, NamesFromDataNeverLeaveTheProgramFolder) {
  const std::string root = folder_->Game("");
  for (const char* name : {"..\\..\\..\\..\\etc\\passwd", "a/../../../../etc/passwd", "../../../etc/passwd",
                           "\\..\\..\\etc\\passwd", "x\\..\\..\\..\\..\\..\\etc\\passwd"}) {
    std::string path = ResolveSpritePath(name, SPRITE_EXTENSIONS_SPRITE);
    EXPECT_EQ(path.compare(0, root.size() - 1, root.substr(0, root.size() - 1)), 0) << name << " -> " << path;
    EXPECT_EQ(path.find(".."), std::string::npos) << name << " -> " << path;
  }
}

TEST_F(SpriteNamesTest, FileNamesKeysAndFolders) {
  folder_->Write("sprite/ch/hero.qja", std::string("QJA2"));
  std::string full, key, dir;
  ASSERT_TRUE(MakeFileNames("ch\\hero", &full, &key, &dir, SPRITE_EXTENSIONS_SPRITE));
  EXPECT_EQ(full, folder_->Game("sprite/ch/hero.qja"));
  EXPECT_EQ(key, "ch\\hero.qja");
  EXPECT_EQ(dir, folder_->Game("sprite/ch") + "\\");
  ASSERT_TRUE(MakeFileNames("..\\bmp\\x.png", &full, &key, &dir, SPRITE_EXTENSIONS_PICTURE));
  EXPECT_EQ(key, "..\\bmp\\x.png");
  EXPECT_FALSE(MakeFileNames("", &full, &key, &dir, 0));
  EXPECT_TRUE(full.empty() && key.empty() && dir.empty());
  bool ok = false;
  EXPECT_EQ(MakeSpriteRelativeName(folder_->Game("sprite/a/b.qjx").c_str(), true, &ok), "a\\b");
  EXPECT_TRUE(ok);
  EXPECT_EQ(MakeSpriteRelativeName("/elsewhere/b.qjx", false, &ok), "/elsewhere/b.qjx");
  EXPECT_FALSE(ok);
}

TEST_F(SpriteNamesTest, SharesAreFoundByKeyOrLoadedOnce) {
  WriteSpriteFile("hero.qjx", SampleSprite("QJX5"));
  BBControl_Body* m = BBControl_Body::Instance();
  std::string key;
  BillboardShare* a = m->GetShareForQJA("hero", &key);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(key, "hero.qjx");
  EXPECT_TRUE(a->Is3D());
  EXPECT_EQ(a->GetName(), "hero.qjx");
  EXPECT_TRUE(m->IsShareRegistered(a));
  EXPECT_EQ(a->GetOwner(), m);
  BillboardShare* b = m->GetShareForQJA("HERO.QJX", &key);
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->GetRefCount(), 2);
  b->Release();
  uint32_t changes = m->GetChangeCount();
  a->Release();  // the last reference: the share leaves the list
  EXPECT_FALSE(m->IsShareRegistered(a));
  EXPECT_EQ(m->GetChangeCount(), changes + 1);

  NewLog();
  folder_->Write("sprite/tiny.qja", std::string("QJ"));
  EXPECT_EQ(m->GetShareForQJA("tiny", &key), nullptr);
  EXPECT_TRUE(key.empty());
  EXPECT_EQ(NewLog(), "");
  folder_->Write("sprite/other.qja", std::string("PNG image"));
  EXPECT_EQ(m->GetShareForQJA("other", &key), nullptr);
  EXPECT_NE(NewLog().find("BBControl_Body::GetShareForQJA Error. can't create share. (other)"), std::string::npos);
  EXPECT_EQ(m->GetShareForQJA("", &key), nullptr);
  EXPECT_NE(NewLog().find("BBControl_Body::GetShareForQJA Error. not filename."), std::string::npos);
  // A file whose magic says "QJA" but whose name ends in ".qjx" is a 2-D share.
  WriteSpriteFile("flat.qjx", SampleSprite("QJA5"));
  BillboardShare* flat = m->GetShareForQJA("flat.qjx", &key);
  ASSERT_NE(flat, nullptr);
  EXPECT_FALSE(flat->Is3D());
  flat->Release();
}
