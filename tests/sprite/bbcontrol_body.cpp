// The billboard manager: Update and the advanced-elsewhere flag, the advance serial and its
// wrap, billboards made during a pass, load and duplicate failures with their log lines,
// ReleaseAll and the dump.
#include "sprite/bbcontrol_body.h"

#include <gtest/gtest.h>

#include "billboard_test_env.h"
#include "sprite/billboard.h"
#include "sprite/billboard_core.h"
#include "sprite/billboard_share.h"

using namespace bbtest;
using namespace spritetest;

namespace {

struct Counter {
  int advances = 0;
  bool request = false;
};

int32_t CountAdvance(Billboard*, double, uintptr_t user) {
  ++reinterpret_cast<Counter*>(user)->advances;
  return 1;
}

class ManagerTest : public BillboardEnv {
 public:
  void SetUp() override {
    BillboardEnv::SetUp();
    SpriteFileData d = SampleSprite("QJX4");
    d.animes = {Anime("walk", "P0 1 2")};
    WriteSpriteFile("hero.qjx", d);
    m_ = BBControl_Body::Instance();
  }
  Billboard* Make(Counter* c) {
    Billboard* b = Billboard::LoadOrDelete(new Billboard(), "hero", 0xFFFFFFFFu);
    if (b) {
      b->SetAnime("walk", 0xFFFFFFFFu, 0);
      b->SetPairA(CountAdvance, reinterpret_cast<uintptr_t>(c));
    }
    return b;
  }
  BBControl_Body* m_ = nullptr;
};

}  // namespace

// Make only hooks the counter, so each advance the manager gives the billboard shows up in
// c.advances; a skipped Update still returns true.
TEST_F(ManagerTest, UpdateAndTheAdvancedElsewhereFlag) {
  Counter c;
  Billboard* b = Make(&c);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(m_->Update(0.1, false));
  EXPECT_TRUE(m_->Update(0.1, false));
  EXPECT_EQ(c.advances, 2);
  // SetAdvancedElsewhere(true) makes the next unforced Update return without advancing, and that
  // skipped call clears the flag again.
  m_->SetAdvancedElsewhere(true);
  EXPECT_TRUE(m_->Update(0.1, false));  // skipped, flag cleared
  EXPECT_FALSE(m_->IsAdvancedElsewhere());
  EXPECT_EQ(c.advances, 2);
  // Update(0, true) advances nothing (the count stays 2) but sets the flag, so the next unforced
  // Update is skipped as well.
  EXPECT_TRUE(m_->Update(0, true));  // nothing but the flag
  EXPECT_TRUE(m_->IsAdvancedElsewhere());
  EXPECT_EQ(c.advances, 2);
  EXPECT_TRUE(m_->Update(0.1, false));
  EXPECT_EQ(c.advances, 2);
  // With true and a nonzero time, Update advances every billboard and sets the flag, taking the
  // count from 2 to 3.
  EXPECT_TRUE(m_->Update(0.1, true));  // forced: runs and marks
  EXPECT_EQ(c.advances, 3);
  EXPECT_TRUE(m_->IsAdvancedElsewhere());
  // A scene's fixed steps: the request goes with the first pass only.
  m_->RequestAdvance();
  EXPECT_TRUE(m_->IsAdvanceRequested());
  // Only this first fixed step advances (count 3 to 4) and clears the request; Advance(0) and
  // Advance(-1) still answer true but advance nothing.
  EXPECT_TRUE(m_->Advance(1.0 / 60));
  EXPECT_FALSE(m_->IsAdvanceRequested());
  EXPECT_TRUE(m_->Advance(0));
  EXPECT_TRUE(m_->Advance(-1));
  EXPECT_EQ(c.advances, 4);
  b->Delete();
}

TEST_F(ManagerTest, SerialKeepsBillboardsFromAdvancingTwiceAndWraps) {
  Counter a, b;
  Billboard* x = Make(&a);
  Billboard* y = Make(&b);
  // Starting at 0xFFFFFFFE, one Advance moves the serial to 0xFFFFFFFF, the largest value, and
  // stamps each billboard it advanced with that serial.
  m_->SetAdvanceSerial(0xFFFFFFFEu);
  m_->Advance(0.01);
  EXPECT_EQ(m_->GetAdvanceSerial(), 0xFFFFFFFFu);
  EXPECT_EQ(x->GetCore()->GetPassStamp(), 0xFFFFFFFFu);
  // The serial wraps to 1 and every remembered serial goes back to 0: nobody is skipped.
  x->GetCore()->SetPassStamp(1);
  m_->Advance(0.01);
  EXPECT_EQ(m_->GetAdvanceSerial(), 1u);
  EXPECT_EQ(a.advances, 2);
  EXPECT_EQ(b.advances, 2);
  x->Delete();
  y->Delete();
}

TEST_F(ManagerTest, BillboardsMadeDuringAPassWaitForTheNext) {
  // Spawner carries the fixture to reach Make, the child's counter and the board it made, all
  // through one pointer-sized user value.
  struct Spawner {
    ManagerTest* test;
    Counter child;
    Billboard* made = nullptr;
  } s{this, {}, nullptr};
  Counter c;
  Billboard* parent = Make(&c);
  // The parent's advance callback is replaced: the first call makes a child board, and later calls
  // make nothing because made is already set.
  parent->SetPairA([](Billboard*, double, uintptr_t user) -> int32_t {
    Spawner* sp = reinterpret_cast<Spawner*>(user);
    if (!sp->made) sp->made = sp->test->Make(&sp->child);
    return 1;
  }, reinterpret_cast<uintptr_t>(&s));
  m_->Update(0.05, false);
  ASSERT_NE(s.made, nullptr);
  // A board created in the middle of a pass is not advanced by that pass; the next Update advances
  // it once.
  EXPECT_EQ(s.child.advances, 0);  // the walk restarted, but the new one was not advanced
  m_->Update(0.05, false);
  EXPECT_EQ(s.child.advances, 1);
  s.made->Delete();
  parent->Delete();
}

TEST_F(ManagerTest, LoadAndDuplicate) {
  // NewLog takes the log gathered so far, so each later find sees only the lines written after it.
  NewLog();
  Billboard* none = new Billboard();
  EXPECT_FALSE(none->Load("nobody", 0xFFFFFFFFu));
  EXPECT_NE(NewLog().find("can't load animation billboard. (nobody)"), std::string::npos);
  EXPECT_EQ(Billboard::LoadOrDelete(nullptr, "hero", 0), nullptr);
  // On a failed load LoadOrDelete deletes none itself, which is why none is missing from the final
  // delete loop.
  EXPECT_EQ(Billboard::LoadOrDelete(none, "nobody", 0), nullptr);  // deleted
  Counter c;
  Billboard* a = Make(&c);
  ASSERT_NE(a, nullptr);
  // The refusal comes from a is already loaded, even though hero exists.
  EXPECT_FALSE(a->Load("hero", 0xFFFFFFFFu));  // loaded once only
  EXPECT_EQ(a->GetShare()->GetRefCount(), 3);  // the billboard, its core and the core's texture set
  a->SetFlag2(true);
  ASSERT_TRUE(a->SetAnime("walk", 0xFFFFFFFFu, 0.3));
  // The duplicate joins a's share instead of loading the file again and takes a's name, extension
  // included.
  Billboard* d = Billboard::DuplicateOrDelete(new Billboard(), a, 0xFFFFFFFFu);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetShare(), a->GetShare());
  EXPECT_STREQ(d->GetName(), "hero.qjx");
  EXPECT_EQ(d->GetFlagWord(), (uint32_t)BB_FLAGS_DEFAULT);  // flags -1 keep the new word
  Billboard* unloaded = new Billboard();
  Billboard* dup = new Billboard();
  // The source was never loaded, so there is no name to duplicate from; both boards stay alive and
  // are deleted at the end.
  EXPECT_FALSE(dup->Duplicate(unloaded, 0xFFFFFFFFu));
  EXPECT_NE(NewLog().find("can't duplicate billboard. (no name)"), std::string::npos);
  // CopyState: the label at its time, flags, colour and placement come along.
  a->SetColour(0x80112233);
  a->SetRenderPosition(D3DXVECTOR3(5, 6, 7));
  a->SetScale(1.5f);
  // CopyStateOrDelete starts from a's current animation and time; the 0.3 set earlier gives anime
  // index 1 on the copy as on a.
  Billboard* copy = Billboard::CopyStateOrDelete(new Billboard(), a, 0xFFFFFFFFu);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetAnimeLabel(), "walk");
  EXPECT_EQ(copy->GetAnimeTime(), 0.3);
  EXPECT_EQ(copy->GetAnimeIndex(), 1);
  EXPECT_EQ(copy->GetFlagWord(), a->GetFlagWord());
  EXPECT_EQ(copy->GetColour(), 0x80112233u);
  EXPECT_EQ(copy->GetScale(), 1.5f);
  D3DXVECTOR3 p;
  copy->GetRenderPosition(&p);
  EXPECT_EQ(p, D3DXVECTOR3(5, 6, 7));
  for (Billboard* b : {a, d, unloaded, dup, copy}) b->Delete();
}

TEST_F(ManagerTest, ReleaseAllDeletesBillboardsAndDropsShares) {
  // With no billboards or shares yet, ReleaseAll has only buffers and the texture cache to drop,
  // and it must not fail.
  m_->ReleaseAll(1);  // empty lists: buffers and texture cache only
  Counter c;
  Billboard* a = Make(&c);
  int destroyed = 0;
  // The destroy callback receives &destroyed as its user value, so the count shows that ReleaseAll
  // destroyed the billboard exactly once.
  a->DestroyCallback() = {[](Billboard*, uintptr_t user) -> int32_t {
                            ++*reinterpret_cast<int*>(user);
                            return 1;
                          },
                          reinterpret_cast<uintptr_t>(&destroyed)};
  std::string key;
  // The share fetched here keeps a reference of the test's own; ReleaseAll therefore leaves it
  // alive, unlinked from the manager with one reference left, and the test releases it last.
  BillboardShare* held = m_->GetShareForQJA("hero", &key);  // held elsewhere
  ASSERT_NE(held, nullptr);
  m_->ReleaseAll(1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(m_->GetBillboards().empty());
  EXPECT_TRUE(m_->GetShares().empty());
  EXPECT_EQ(held->GetOwner(), nullptr);
  EXPECT_EQ(held->GetRefCount(), 1);
  held->Release();
}

TEST_F(ManagerTest, DumpReportsEverything) {
  Counter c;
  Billboard* a = Make(&c);
  NewLog();
  m_->Dump();
  std::string log = NewLog();
  // Each expected line is checked on its own, and the whole log is printed when one is missing;
  // the two textures come from the single loaded sprite.
  for (const char* line :
       {"[Billboard infomation]", "The demanded texture format: unrestricted", "The demanded limit colors:   unrestricted",
        " (default)", "Billboard list. (Count:1)", "Ptr       SharePtr  RenderNo  Mode  AnimationLabel                    Name",
        "  3D    walk                              hero.qjx", "Share list. (Count:1)",
        "Ptr        Ref  Graph  OpPt  Page Anime Name", "Texture list. (Count:2(alive:2 dead:0))", "Sound cash list. (Count:0)",
        "done."})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // After format and colour limit are set, the dump names them; a colour limit of 0 is reported as
  // High color.
  m_->SetTextureFormat(D3DFMT_A4R4G4B4);
  m_->SetColourLimit(0);
  NewLog();
  m_->Dump();
  log = NewLog();
  EXPECT_NE(log.find("The demanded texture format: A4R4G4B4"), std::string::npos) << log;
  EXPECT_NE(log.find("The demanded limit colors:   High color"), std::string::npos);
  a->Delete();
}
