// Animation playback of billboards: frames entered by time with and without catch-up, looping
// and ending with the end hook and callback, seeking quietly or with markers, moves spread over
// their time at the billboard's scale and mirror, bounded playback of degenerate animations,
// callbacks that delete billboards, and extra shares in their "@CLOTH" draw order.
#include "sprite/billboard_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "billboard_test_env.h"
#include "sprite/billboard.h"
#include "sprite/billboard_share.h"

using namespace bbtest;
using namespace spritetest;

namespace {

std::vector<std::string> g_Events;

// Records its hooks into g_Events.
class RecordingBillboard : public Billboard {
 public:
  void OnMarker(int32_t marker) override {
    g_Events.push_back("hook:marker" + std::to_string(marker) + ":" + GetAnimeLabel());
  }
  void OnAnimeEnd(double over) override { g_Events.push_back("hook:end:" + std::to_string(over)); }
};

int32_t RecordMarker(Billboard*, int32_t marker, uintptr_t) {
  g_Events.push_back("marker" + std::to_string(marker));
  return 1;
}
int32_t RecordEnd(Billboard*, double over, uintptr_t) {
  g_Events.push_back("end:" + std::to_string(over));
  return 1;
}

// Sprite files of four pages (one part each) and the given animations.
SpriteFileData Pages4(const char* magic, std::vector<SpriteAnimeRecord> animes) {
  SpriteFileData d = SampleSprite(magic);
  d.pageCount = 4;
  d.points.resize(d.version > 0 ? 4 : 0);
  d.parts = {Part(0, 0, 0, 0, 16, 16, -8, -16), Part(0, 1, 16, 0, 16, 16, -8, -16), Part(0, 2, 32, 0, 16, 16, -8, -16),
             Part(1, 3, 0, 0, 16, 16, -8, -16)};
  d.extras.clear();
  d.animes = std::move(animes);
  return d;
}

class PlaybackTest : public BillboardEnv {
 protected:
  void SetUp() override {
    BillboardEnv::SetUp();
    g_Events.clear();
    WriteSpriteFile("hero.qjx",
                    Pages4("QJX4", {Anime("walk", "P0 1 2 3"), Anime("mark", "P0A1B2C3"), Anime("loop", "S250P0-3"),
                                    Anime("short", "P0 1"), Anime("move", "S250P0 1M48,0"),
                                    Anime("sounds", "P0A1(se)2B3"), Anime("zero", "S0P0 1"), Anime("glide", "S250P0 1M48,0P2 3")}));
    WriteSpriteFile("flat.qja", Pages4("QJA4", {Anime("move", "S250P0 1M48,0")}));
  }
  RecordingBillboard* Make(const char* name = "hero", uint32_t flags = 0xFFFFFFFFu) {
    RecordingBillboard* b = new RecordingBillboard();
    if (!b->Load(name, flags)) {
      b->Delete();
      return nullptr;
    }
    b->SetPairC(RecordMarker, 0);
    b->SetPairB(RecordEnd, 0);
    return b;
  }
  void Step(double dt) { BBControl_Body::Instance()->Update(dt, false); }
};

std::string Joined() {
  std::string s;
  for (const std::string& e : g_Events) s += (s.empty() ? "" : " ") + e;
  return s;
}

}  // namespace

TEST_F(PlaybackTest, FramesFollowTheTime) {
  RecordingBillboard* b = Make();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetAnimeTime(), 0.0);
  EXPECT_EQ(b->GetAnimeIndex(), -1);
  ASSERT_TRUE(b->SetAnime("WALK", 0xFFFFFFFFu, 0));
  EXPECT_STREQ(b->GetAnimeLabel(), "WALK");
  EXPECT_EQ(b->GetAnimeIndex(), 0);
  EXPECT_EQ(b->GetAnimeLength(), 0.8);
  Step(0.1);
  EXPECT_EQ(b->GetAnimeIndex(), 0);
  Step(0.15);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_EQ(b->GetAnimeTime(), 0.25);
  // The end of a frame still counts as inside it.
  Step(0.15);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  b->Delete();
}

TEST_F(PlaybackTest, CatchUpEntersEveryPassedFrame) {
  RecordingBillboard* b = Make();
  ASSERT_TRUE(b->SetAnime("mark", 0xFFFFFFFFu, 0));
  // Without catch-up a jump over three frames enters only the next one, holding the time at
  // its end.
  Step(0.7);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_EQ(b->GetAnimeTime(), 0.4);
  EXPECT_EQ(Joined(), "hook:marker0:mark marker0");
  g_Events.clear();
  b->SetFlag7(true);
  ASSERT_TRUE(b->SetAnime("mark", 0xFFFFFFFFu, 0.0001));  // another start restarts
  g_Events.clear();
  Step(0.65);
  EXPECT_EQ(b->GetAnimeIndex(), 3);
  EXPECT_EQ(Joined(), "hook:marker0:mark marker0 hook:marker1:mark marker1 hook:marker2:mark marker2");
  b->Delete();
}

TEST_F(PlaybackTest, LoopingContinuesAfterTheEnd) {
  RecordingBillboard* b = Make();
  ASSERT_TRUE(b->SetAnime("loop", 0xFFFFFFFFu, 0.9));
  EXPECT_EQ(b->GetAnimeIndex(), 3);
  Step(0.3);
  EXPECT_NEAR(b->GetAnimeTime(), 0.2, 1e-12);
  EXPECT_EQ(b->GetAnimeIndex(), 0);
  EXPECT_TRUE(b->IsAnimating());
  // A seek far beyond the length computes the place instead of running every loop.
  ASSERT_TRUE(b->SetAnimeTime(1e9 + 0.6));
  EXPECT_EQ(b->GetAnimeIndex(), 2);
  b->Delete();
}

TEST_F(PlaybackTest, NonLoopingEndRunsTheHookThenTheCallback) {
  // Without looping, with catch-up (so that one step reaches the end).
  RecordingBillboard* b = Make("hero", 0x83);
  ASSERT_TRUE(b->SetAnime("short", 0xFFFFFFFFu, 0));
  Step(0.5);
  EXPECT_FALSE(b->IsAnimating());
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_EQ(b->GetAnimeTime(), 0.4);
  ASSERT_EQ(g_Events.size(), 2u);
  EXPECT_EQ(g_Events[0].substr(0, 13), "hook:end:0.10");
  EXPECT_EQ(g_Events[1].substr(0, 8), "end:0.10");
  // No longer animating: further steps change nothing.
  Step(0.5);
  EXPECT_EQ(g_Events.size(), 2u);
  b->Delete();
}

TEST_F(PlaybackTest, SeeksAreQuietOrSilent) {
  folder_->Write("sound/se.wav", std::string("RIFF"));
  RecordingBillboard* b = Make();
  // SetAnime with a start: frames entered, no marker and no sound.
  ASSERT_TRUE(b->SetAnime("sounds", 0xFFFFFFFFu, 0.75));
  EXPECT_EQ(b->GetAnimeIndex(), 3);
  EXPECT_EQ(Joined(), "");
  EXPECT_EQ(BBControl_Body::Instance()->SoundCache().GetEntries().size(), 0u);
  // SetAnimeTime fires the markers but plays no sound.
  ASSERT_TRUE(b->SetAnimeTime(0.75));
  EXPECT_EQ(Joined(), "hook:marker0:sounds marker0 hook:marker1:sounds marker1");
  EXPECT_EQ(BBControl_Body::Instance()->SoundCache().GetEntries().size(), 0u);
  // The same label, flags and start: nothing happens.
  g_Events.clear();
  ASSERT_TRUE(b->SetAnime("SOUNDS", 0xFFFFFFFFu, b->GetAnimeTime()));
  EXPECT_EQ(Joined(), "");
  EXPECT_EQ(b->GetAnimeIndex(), 3);
  // Played normally the sound event reaches the manager's sound cache (the file is no sound,
  // so its slot stays empty).
  ASSERT_TRUE(b->SetAnime("sounds", 0xFFFFFFFFu, 0));
  b->SetFlag7(true);
  Step(0.45);
  EXPECT_EQ(BBControl_Body::Instance()->SoundCache().GetEntries().size(), 1u);
  b->Delete();
}

TEST_F(PlaybackTest, MarkerHookDuringSetAnimeSeesThePreviousLabel) {
  RecordingBillboard* b = Make();
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0));
  WriteSpriteFile("first.qjx", Pages4("QJX3", {Anime("a", "PA0 1")}));
  RecordingBillboard* c = Make("first");
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->SetAnime("a", 0xFFFFFFFFu, 0));
  EXPECT_EQ(Joined(), "hook:marker0: marker0");  // no label before the first
  b->Delete();
  c->Delete();
}

TEST_F(PlaybackTest, MovesAddTheirWholeDisplacementAtTheBillboardsScale) {
  RecordingBillboard* b = Make("hero", 0x03);
  b->SetRenderPosition(D3DXVECTOR3(1, 2, 3));
  b->SetScale(2);
  ASSERT_TRUE(b->SetAnime("move", 0xFFFFFFFFu, 0));
  ASSERT_NE(b->GetCore()->GetMove(), nullptr);
  D3DXVECTOR3 p;
  Step(0.125);
  b->GetRenderPosition(&p);
  EXPECT_EQ(p.x, 1 + 24.0f);  // a quarter of 48, times 2
  Step(0.25);
  b->GetRenderPosition(&p);
  EXPECT_EQ(p.x, 1 + 72.0f);
  Step(0.5);  // past the end: the rest at once
  b->GetRenderPosition(&p);
  EXPECT_EQ(p.x, 1 + 96.0f);
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_EQ(b->GetCore()->GetMove(), nullptr);
  b->Delete();

  // A 2-D billboard mirrored in x moves the other way, in client space.
  RecordingBillboard* f = Make("flat", 0x07);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->Is3D());
  f->SetClientPosition(D3DXVECTOR3(100, 50, 0));
  f->SetScale(2);
  ASSERT_TRUE(f->SetAnime("move", 0xFFFFFFFFu, 0));
  Step(1.0);
  f->GetClientPosition(&p);
  EXPECT_EQ(p.x, 100 - 96.0f);
  EXPECT_EQ(p.y, 50.0f);
  f->Delete();
}

TEST_F(PlaybackTest, SpeedOfAMoveHoldsThroughLaterLists) {
  RecordingBillboard* b = Make("hero", 0x83);
  ASSERT_TRUE(b->SetAnime("glide", 0xFFFFFFFFu, 0));
  Step(2.0);
  D3DXVECTOR3 p;
  b->GetRenderPosition(&p);
  EXPECT_EQ(p.x, 96.0f);  // 48 per 0.5 s over the 1.0 s of both lists
  b->Delete();
}

TEST_F(PlaybackTest, ZeroLengthLoopsHoldOnTheirLastFrame) {
  RecordingBillboard* b = Make();
  ASSERT_TRUE(b->SetAnime("zero", 0xFFFFFFFFu, 0));
  EXPECT_EQ(b->GetAnimeLength(), 0.0);
  Step(0.1);
  Step(0.1);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_TRUE(b->SetAnimeTime(5.0));
  b->Delete();
}

// The hold is for loops only: without the loop bit an animation of no length ends at once, as
// any other does (animate bit cleared, last frame, the end hook, then the end callback).
TEST_F(PlaybackTest, ZeroLengthAnimationsWithoutLoopingEnd) {
  RecordingBillboard* b = Make("hero", 0x03);
  ASSERT_TRUE(b->SetAnime("zero", 0xFFFFFFFFu, 0));
  EXPECT_FALSE(b->IsAnimating());
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_EQ(b->GetAnimeTime(), 0.0);
  EXPECT_EQ(Joined(), "hook:end:0.000000 end:0.000000");
  b->Delete();
}

// An end hook that restarts an animation of no length would end it again for ever: it holds.
TEST_F(PlaybackTest, AZeroLengthAnimationRestartedByItsEndHookHolds) {
  struct Restarting : RecordingBillboard {
    int ends = 0;
    void OnAnimeEnd(double) override {
      ++ends;
      SetAnimating(true);
    }
  };
  Restarting* b = new Restarting();
  ASSERT_TRUE(b->Load("hero", 0x03));
  ASSERT_TRUE(b->SetAnime("zero", 0xFFFFFFFFu, 0));
  EXPECT_EQ(b->ends, 1);
  EXPECT_TRUE(b->IsAnimating());
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  b->Delete();
}

// Past the end of a loop a seek plays loop after loop, firing every loop's markers; an exact
// multiple of the length ends on the last frame at the length; the catch-up bit the seek found
// is the one left after it.
TEST_F(PlaybackTest, SeeksPastTheEndOfALoopPlayEveryLoop) {
  RecordingBillboard* b = Make("hero", 0x43);  // looping, no catch-up
  ASSERT_TRUE(b->SetAnime("mark", 0xFFFFFFFFu, 0));
  g_Events.clear();
  // "mark" is 0.8 s: 2.0 s is two whole loops (markers A, B, C each) and 0.4 s into the third,
  // which enters the second frame (marker A).
  ASSERT_TRUE(b->SetAnimeTime(2.0));
  std::string expected;
  for (int m : {0, 1, 2, 0, 1, 2, 0})
    expected += (expected.empty() ? "" : " ") + ("hook:marker" + std::to_string(m) + ":mark marker" + std::to_string(m));
  EXPECT_EQ(Joined(), expected);
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_NEAR(b->GetAnimeTime(), 0.4, 1e-9);
  EXPECT_EQ(*b->GetFlags() & BB_FLAG_CATCH_UP, 0u) << "catch-up left on by the seek";
  EXPECT_FALSE(b->GetState() & (BB_STATE_QUIET | BB_STATE_SILENT));
  // Without catch-up an advance over two frames enters only the next one.
  Step(0.35);
  EXPECT_EQ(b->GetAnimeIndex(), 2);
  EXPECT_NEAR(b->GetAnimeTime(), 0.6, 1e-9);

  // The 1.0 s loop seeked to 3.0 (and quietly to 2.0) ends on its last frame at 1.0, not at 0.
  ASSERT_TRUE(b->SetAnime("loop", 0xFFFFFFFFu, 0));
  for (double t : {3.0, 2.0}) {
    if (t == 3.0) {
      ASSERT_TRUE(b->SetAnimeTime(t));
    } else {
      ASSERT_TRUE(b->SetAnime("loop", 0xFFFFFFFFu, t));
    }
    EXPECT_EQ(b->GetAnimeIndex(), 3) << t;
    EXPECT_EQ(b->GetAnimeTime(), 1.0) << t;
  }
  // With catch-up on it stays on.
  b->SetFlag7(true);
  ASSERT_TRUE(b->SetAnimeTime(2.5));
  EXPECT_NE(*b->GetFlags() & BB_FLAG_CATCH_UP, 0u);
  b->SetFlag7(false);

  // Far beyond a thousand loops the whole loops are skipped: 1e6 + 0.5 s plays the first loop
  // (its markers) and then lands 0.5 s into one, in the third frame (markers A and B).
  ASSERT_TRUE(b->SetAnime("mark", 0xFFFFFFFFu, 0));
  g_Events.clear();
  ASSERT_TRUE(b->SetAnimeTime(1e6 + 0.5));
  expected.clear();
  for (int m : {0, 1, 2, 0, 1})
    expected += (expected.empty() ? "" : " ") + ("hook:marker" + std::to_string(m) + ":mark marker" + std::to_string(m));
  EXPECT_EQ(Joined(), expected);
  EXPECT_EQ(b->GetAnimeIndex(), 2);
  EXPECT_EQ(*b->GetFlags() & BB_FLAG_CATCH_UP, 0u);
  b->Delete();
}

// A marker hook that seeks its own billboard while a seek runs: the inner seek finds the
// catch-up bit set by the outer one, and the bit the billboard ends with is the one it had
// before the outer seek, on or off.
class SeekingBillboard : public RecordingBillboard {
 public:
  void OnMarker(int32_t marker) override {
    RecordingBillboard::OnMarker(marker);
    if (marker != 1 || seeks_ == 0) return;
    --seeks_;
    innerCatchUp_ = (*GetFlags() & BB_FLAG_CATCH_UP) != 0;
    EXPECT_TRUE(SetAnimeTime(0.3));  // the marker of the second frame (0.2 to 0.4 s)
  }
  int seeks_ = 0;
  bool innerCatchUp_ = false;
};

TEST_F(PlaybackTest, ASeekStartedByAHookInsideASeekKeepsTheOuterCatchUpBit) {
  for (bool catchUp : {false, true}) {
    SCOPED_TRACE(catchUp);
    SeekingBillboard* b = new SeekingBillboard();
    ASSERT_TRUE(b->Load("hero", 0x43));  // looping, no catch-up
    b->SetPairC(RecordMarker, 0);
    ASSERT_TRUE(b->SetAnime("mark", 0xFFFFFFFFu, 0));
    b->SetFlag7(catchUp);
    g_Events.clear();
    b->seeks_ = 1;
    // Marker B (entering the third frame) fires in the outer seek; its hook seeks to 0.3 s,
    // which enters the second frame (marker A) again; then B's callback.
    ASSERT_TRUE(b->SetAnimeTime(0.5));
    EXPECT_TRUE(b->innerCatchUp_) << "the seek had set it";
    EXPECT_EQ(b->seeks_, 0);
    EXPECT_EQ(Joined(), "hook:marker0:mark marker0 hook:marker1:mark hook:marker0:mark marker0 marker1");
    EXPECT_EQ((*b->GetFlags() & BB_FLAG_CATCH_UP) != 0, catchUp);
    EXPECT_FALSE(b->GetState() & (BB_STATE_QUIET | BB_STATE_SILENT));
    b->Delete();
  }
}

TEST_F(PlaybackTest, CallbacksThatDeleteBillboardsLeaveNothingDangling) {
  // A marker callback deletes its own billboard, an advance callback deletes another one, an
  // end callback deletes its own: AddressSanitizer watches every later touch.
  RecordingBillboard* self = Make();
  self->SetPairC([](Billboard* b, int32_t, uintptr_t) -> int32_t {
    b->Delete();
    return 1;
  }, 0);
  ASSERT_TRUE(self->SetAnime("mark", 0xFFFFFFFFu, 0));
  RecordingBillboard* victim = Make();
  ASSERT_TRUE(victim->SetAnime("walk", 0xFFFFFFFFu, 0));
  RecordingBillboard* killer = Make();
  killer->SetPairA([](Billboard*, double, uintptr_t user) -> int32_t {
    Billboard*& v = *reinterpret_cast<Billboard**>(user);
    if (v) v->Delete();
    v = nullptr;
    return 1;
  }, reinterpret_cast<uintptr_t>(&victim));
  ASSERT_TRUE(killer->SetAnime("walk", 0xFFFFFFFFu, 0));
  RecordingBillboard* ender = Make("hero", 0x03);
  ender->SetPairB([](Billboard* b, double, uintptr_t) -> int32_t {
    b->Delete();
    return 1;
  }, 0);
  ASSERT_TRUE(ender->SetAnime("short", 0xFFFFFFFFu, 0));
  BBControl_Body* m = BBControl_Body::Instance();
  EXPECT_EQ(m->GetBillboards().size(), 4u);
  Step(0.3);
  Step(0.3);
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(m->GetBillboards().size(), 1u);  // only the killer is left
  EXPECT_EQ(m->GetBillboards().front(), killer);
  killer->Delete();
}

TEST_F(PlaybackTest, ExtraSharesDrawInTheirClothOrder) {
  WriteSpriteFile("front.qjx", Pages4("QJX4", {Anime("@CLOTH", "[ORDER,1,5]")}));
  WriteSpriteFile("back.qjx", Pages4("QJX4", {Anime("@CLOTH", "[ORDER,1,-1]")}));
  RecordingBillboard* b = Make();
  BillboardShare* front = b->RegistExtraFromAnime("front");
  BillboardShare* back = b->RegistExtraFromAnime("back");
  ASSERT_TRUE(front && back);
  EXPECT_EQ(b->RegistExtraFromAnime("front"), front);
  EXPECT_EQ(b->GetCore()->GetSets().size(), 3u);  // registered twice, one set
  EXPECT_FALSE(b->GetCore()->RegistExtraShare(b->GetShare()));
  EXPECT_TRUE(b->GetCore()->IsExtraShare(back));
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0.3));  // page 1
  BBDrawBatch& batch = BBControl_Body::Instance()->DrawBatch();
  batch.entries.clear();
  b->SetFlag10(true);  // with a glow copy after the plain images
  ASSERT_TRUE(b->GetCore()->AppendDraw(&batch));
  ASSERT_EQ(batch.entries.size(), 6u);
  const BillboardShare* order[6] = {back, b->GetShare(), front, back, b->GetShare(), front};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(batch.entries[(size_t)i].share, order[i]) << i;
    EXPECT_EQ(batch.entries[(size_t)i].plain, i < 3 ? 1 : 0) << i;
  }
  batch.entries.clear();
  EXPECT_TRUE(b->UnregistExtraShare(back));
  EXPECT_FALSE(b->UnregistExtraShare(back));
  EXPECT_TRUE(b->UnregistAllExtraShares());
  EXPECT_EQ(b->GetCore()->GetSets().size(), 1u);
  NewLog();
  EXPECT_EQ(b->RegistExtraFromAnime("nothing"), nullptr);
  std::string log = NewLog();
  EXPECT_NE(log.find("BBControl_Body::RegistExtraFromAnime Error. not found share. (nothing)"), std::string::npos);
  EXPECT_NE(log.find("can't load extra billboard from animation. (nothing)"), std::string::npos);
  b->Delete();
}

TEST_F(PlaybackTest, UnknownLabelsKeepTheCurrentAnimation) {
  RecordingBillboard* b = Make();
  ASSERT_TRUE(b->SetAnime("walk", 0xFFFFFFFFu, 0.25));
  NewLog();
  EXPECT_FALSE(b->SetAnime("fly", 0xFFFFFFFFu, 0));
  EXPECT_NE(NewLog().find("Billboard::SetAnime(hero.qjx): error. unknown label (fly)"), std::string::npos);
  EXPECT_STREQ(b->GetAnimeLabel(), "walk");
  EXPECT_EQ(b->GetAnimeIndex(), 1);
  EXPECT_FALSE(b->SetAnime(nullptr, 0xFFFFFFFFu, 0));
  EXPECT_TRUE(b->IsExistAnime("LOOP"));
  EXPECT_FALSE(b->IsExistAnime("fly"));
  EXPECT_EQ(b->GetStoreAnimeCount(), 8);
  EXPECT_STREQ(b->GetStoreAnime(2), "loop");
  EXPECT_EQ(b->GetStoreAnime(8), nullptr);
  b->Delete();
}
