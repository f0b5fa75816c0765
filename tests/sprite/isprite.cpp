// Screen sprites: the token compiler of the animation scripts, the millisecond playing of pages,
// moves, markers, sounds and the end with its callbacks, the global list's update and draw,
// shared data, MeasureAnime, and the drawing read back from the headless device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/d3d_application.h"
#include "device/direct_sound.h"
#include "device/sound.h"
#include "device/texture.h"
#include "engine/settings.h"
#include "platform/d3d9/d3d9_control.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/message.h"
#include "platform/win32/window.h"
#include "sprite/isprite.h"
#include "support/audio_fixtures.h"
#include "support/device_holder.h"
#include "support/frame_sheet.h"
#include "support/game_folder.h"
#include "support/image_builder.h"
#include "support/sprite_builder.h"

using namespace spritetest;

namespace {

using Tokens = std::vector<uint16_t>;
constexpr uint16_t END = ISPRITE_TOKEN_END, SPD = ISPRITE_TOKEN_SPEED, LST = ISPRITE_TOKEN_LIST,
                   MOV = ISPRITE_TOKEN_MOVE, SND = ISPRITE_TOKEN_SOUND, MRK = ISPRITE_TOKEN_MARKER,
                   LEND = ISPRITE_TOKEN_LIST_END;

Tokens Compile(const std::string& script, bool is3D = false) {
  ISpriteData d;
  d.is3D = is3D ? 1 : 0;
  Tokens t;
  ISprite::CompileTokens(&d, script.data(), (uint32_t)script.size(), &t);
  d.Clear();
  return t;
}

// The two words of a float as the 3-D move stores it.
std::pair<uint16_t, uint16_t> FloatWords(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return {(uint16_t)b, (uint16_t)(b >> 16)};
}

// A sprite bound to data compiled from scripts in memory: the timing needs no pictures. The
// data is the sprite's alone and goes with it.
ISprite* MemorySprite(const std::vector<std::pair<std::string, std::string>>& animes, bool is3D = false) {
  ISpriteData* d = new ISpriteData;
  d->is3D = is3D ? 1 : 0;
  d->refCount = 1;
  d->pageCount = 8;
  for (const auto& a : animes) EXPECT_TRUE(ISprite::CompileAnime(d, a.first.c_str(), a.second.data(), (uint32_t)a.second.size()));
  ISprite* s = new ISprite();
  s->m_pData = d;
  s->m_Color = 0xFFFFFFFFu;
  return s;
}

constexpr uint32_t kPlay = ISPRITE_VISIBLE | ISPRITE_ANIMATING;
constexpr uint32_t kLoop = kPlay | ISPRITE_LOOP;

// Records every callback as (kind, value) and answers what the test says.
struct Calls {
  std::vector<std::pair<char, uint32_t>> list;
  int32_t updateAnswer = 1, endAnswer = 1, markerAnswer = 1;
  static int32_t Update(ISprite*, uint32_t v, uintptr_t u) {
    Calls* c = reinterpret_cast<Calls*>(u);
    c->list.push_back({'u', v});
    return c->updateAnswer;
  }
  static int32_t End(ISprite*, uint32_t v, uintptr_t u) {
    Calls* c = reinterpret_cast<Calls*>(u);
    c->list.push_back({'e', v});
    return c->endAnswer;
  }
  static int32_t Marker(ISprite*, uint32_t v, uintptr_t u) {
    Calls* c = reinterpret_cast<Calls*>(u);
    c->list.push_back({'m', v});
    return c->markerAnswer;
  }
  void Attach(ISprite* s) {
    s->SetUpdateProc(Update, reinterpret_cast<uintptr_t>(this));
    s->SetEndProc(End, reinterpret_cast<uintptr_t>(this));
    s->SetMarkerProc(Marker, reinterpret_cast<uintptr_t>(this));
  }
  int Count(char kind) const {
    int n = 0;
    for (const auto& c : list) n += c.first == kind;
    return n;
  }
};

class ISpritePlay : public ::testing::Test {
 protected:
  void TearDown() override {
    ISprite_ReleaseAll();
    EXPECT_EQ(ISprite_GetCount(), 0);
  }
  // The page shown after each advance, starting with SetAnime's.
  static std::vector<int> Pages(ISprite* s, const char* label, uint32_t flags, const std::vector<uint32_t>& steps) {
    std::vector<int> pages;
    EXPECT_TRUE(s->SetAnime(label, flags, 0));
    pages.push_back(s->m_Page);
    for (uint32_t ms : steps) {
      s->Advance(ms);
      pages.push_back(s->m_Page);
    }
    return pages;
  }
};

}  // namespace

TEST(ISpriteCompile, ScriptsBecomeTokens) {
  const auto [ax, ay] = FloatWords(1.5f);
  const auto [bx, by] = FloatWords(-2.0f);
  const auto [cx, cy] = FloatWords(0.25f);
  struct Case {
    const char* script;
    bool is3D;
    Tokens tokens;
  } cases[] = {
      {"p1 2 3", false, {LST, 1, 2, 3, LEND}},
      {"P1,2", false, {LST, 1, 2, LEND}},
      {"p1-4", false, {LST, 1, 2, 3, 4, LEND}},
      {"p-3", false, {LST, 1, 2, 3, LEND}},
      // A range does not move the last page: the next range starts after the last number.
      {"p1-3-5", false, {LST, 1, 2, 3, 2, 3, 4, 5, LEND}},
      {"p5-3", false, {LST, 5, LEND}},
      {"s50p1 2m10,6", false, {SPD, 50, LST, 1, 2, LEND, MOV, 10, 6}},
      {"s50\r\n\tp0", false, {SPD, 50, LST, 0, LEND}},
      // Markers: any letter but s, p, m and n, in either case.
      {"P1A2x", false, {LST, 1, MRK, 0, 2, MRK, 23, LEND}},
      // A list ends at the first thing that is not one of its items.
      {"p1s40p2", false, {LST, 1, LEND, SPD, 40, LST, 2, LEND}},
      // Moves: truncated toward zero; commas and blanks between the numbers.
      {"m-3.7, 2", false, {MOV, (uint16_t)-3, 2}},
      // No blank may stand before a number: it reads as 0.
      {"m 5", false, {MOV, 0, 5}},
      {"m1.5,-2,0.25", true, {MOV, ax, ay, bx, by, cx, cy}},
      // A page number that would read as a token shows the highest page instead.
      {"p70000", false, {LST, kISpriteMaxPage, LEND}},
      // Without a sound device no sound can be made: the name leaves nothing behind.
      {"p1(step)2", false, {LST, 1, 2, LEND}},
      // Unknown commands abandon the whole animation.
      {"p1 2n", false, {}},
      {"n", false, {}},
      {"p1;", false, {}},
      {"m1,2,3", false, {}},  // the third number of a 2-D move is a stray digit
      {"p1 \x82\xa0", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Compile(c.script, c.is3D), c.tokens) << c.script;
}

TEST(ISpriteCompile, HugeRangesMakeTheFileTooLarge) {
  ISpriteData d;
  const std::string script = "p1-99999999";
  EXPECT_FALSE(ISprite::CompileAnime(&d, "big", script.data(), (uint32_t)script.size()));
  // A range that fits is kept whole.
  const std::string fits = "p0-30000";
  EXPECT_TRUE(ISprite::CompileAnime(&d, "fits", fits.data(), (uint32_t)fits.size()));
  EXPECT_EQ(d.animations.size(), 2u + 6u + 2u * (1 + 30001 + 1 + 1));
}

TEST_F(ISpritePlay, PagesFollowTheFrameTime) {
  ISprite* s = MemorySprite({{"walk", "p1 2 3"}, {"range", "p1-4"}, {"down", "p-3"}});
  // The label is found without regard to case; the first page shows at once.
  EXPECT_EQ(Pages(s, "WALK", kPlay, {20, 1, 19, 1}), (std::vector<int>{1, 1, 2, 2, 3}));
  EXPECT_EQ(Pages(s, "range", kPlay, {21, 20, 20, 20}), (std::vector<int>{1, 2, 3, 4, 4}));
  EXPECT_EQ(Pages(s, "down", kPlay, {21, 20}), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(s->SetAnime("run", kPlay, 0));
  EXPECT_FALSE(s->SetAnime(nullptr, kPlay, 0));

  // A speed command changes the frame time; a first step starts the animation into its time.
  ISprite* t = MemorySprite({{"a", "s50p1 2 s10p3 4"}});
  EXPECT_EQ(Pages(t, "a", kPlay, {50, 1, 50, 9, 1, 1}), (std::vector<int>{1, 1, 2, 3, 3, 4, 4}));
  EXPECT_TRUE(t->SetAnime("a", kPlay, 51));
  EXPECT_EQ(t->m_Page, 2);
  EXPECT_EQ(t->GetTime(), 51u);

  // Without the animating flag nothing plays, not even the first page; SetAnimating starts it.
  EXPECT_TRUE(s->SetAnime("walk", ISPRITE_VISIBLE, 0));
  EXPECT_EQ(s->m_Page, -1);
  s->Advance(100);
  EXPECT_EQ(s->m_Page, -1);
  s->SetAnimating(true);
  s->Advance(21);
  EXPECT_EQ(s->m_Page, 2);
}

TEST_F(ISpritePlay, EndsStopOrRepeat) {
  Calls calls;
  ISprite* s = MemorySprite({{"walk", "p1 2 3"}});
  calls.Attach(s);
  // Looping: one advance of 100 ms runs through the end (40 ms into the repeat) to page 2.
  ASSERT_TRUE(s->SetAnime("walk", kLoop, 0));
  EXPECT_EQ(s->Advance(100), 1);
  EXPECT_EQ(calls.list, (std::vector<std::pair<char, uint32_t>>{{'e', 40}, {'u', 40}}));
  EXPECT_EQ(s->m_Page, 2);
  EXPECT_EQ(s->GetTime(), 40u);

  // Not looping: the end callback once, then the last page stays and the sprite stands still.
  calls.list.clear();
  ASSERT_TRUE(s->SetAnime("walk", kPlay, 0));
  s->Advance(60);
  EXPECT_EQ(s->m_Page, 3);
  EXPECT_EQ(calls.Count('e'), 0);
  EXPECT_EQ(s->Advance(5), 1);
  EXPECT_EQ(calls.list.back(), (std::pair<char, uint32_t>{'e', 5}));
  EXPECT_EQ(s->m_Flags, (uint32_t)ISPRITE_VISIBLE);
  s->Advance(500);
  EXPECT_EQ(calls.Count('e'), 1);
  EXPECT_EQ(s->m_Page, 3);

  // An end callback answering 0 ends the advance: the repeat is not entered.
  calls.list.clear();
  calls.endAnswer = 0;
  ASSERT_TRUE(s->SetAnime("walk", kLoop, 0));
  EXPECT_EQ(s->Advance(100), 0);
  EXPECT_EQ(calls.list, (std::vector<std::pair<char, uint32_t>>{{'e', 40}}));
  EXPECT_EQ(s->m_Page, 3);

  // ISprite_ReleaseOnEnd deletes the sprite at its end.
  ISprite* once = MemorySprite({{"a", "p0"}});
  once->SetEndProc(ISprite_ReleaseOnEnd, 0);
  ASSERT_TRUE(once->SetAnime("a", kPlay, 0));
  const int before = ISprite_GetCount();
  EXPECT_EQ(once->Advance(21), 0);
  EXPECT_EQ(ISprite_GetCount(), before - 1);
}

TEST_F(ISpritePlay, CallbacksSeeUpdatesAndMarkers) {
  Calls calls;
  ISprite* s = MemorySprite({{"a", "p1a 2b 3"}});
  calls.Attach(s);
  ASSERT_TRUE(s->SetAnime("a", kPlay, 0));
  EXPECT_TRUE(calls.list.empty());  // an advance of 0 ms calls no update callback
  s->Advance(21);
  EXPECT_EQ(calls.list, (std::vector<std::pair<char, uint32_t>>{{'u', 21}, {'m', 0}}));
  EXPECT_EQ(s->m_Page, 2);

  // An update callback answering 0 holds the frames back.
  calls.list.clear();
  calls.updateAnswer = 0;
  EXPECT_EQ(s->Advance(20), 0);
  EXPECT_EQ(s->m_Page, 2);
  calls.updateAnswer = 1;
  s->Advance(1);
  EXPECT_EQ(s->m_Page, 3);
  EXPECT_EQ(calls.list.back(), (std::pair<char, uint32_t>{'m', 1}));

  // Markers still count when an advance passes the rest of a list at once.
  calls.list.clear();
  ASSERT_TRUE(s->SetAnime("a", kPlay, 0));
  s->Advance(100);
  EXPECT_EQ(calls.Count('m'), 2);
  EXPECT_EQ(calls.Count('e'), 1);

  // A marker callback answering 0 deletes the sprite.
  calls.markerAnswer = 0;
  ASSERT_TRUE(s->SetAnime("a", kPlay, 0));
  const int before = ISprite_GetCount();
  EXPECT_EQ(s->Advance(21), 0);
  EXPECT_EQ(ISprite_GetCount(), before - 1);
}

TEST_F(ISpritePlay, MovesSpreadOverTheListBefore) {
  struct Case {
    const char* script;
    uint32_t flags;
    std::vector<uint32_t> steps;
    std::vector<std::pair<float, float>> positions;  // after SetAnime and after each step
  } cases[] = {
      {"s50p1 2m10,6", kPlay, {51, 100}, {{5, 3}, {10, 6}, {10, 6}}},
      {"s50p1 2m10,6", kPlay | ISPRITE_MIRROR_X, {51}, {{-5, 3}, {-10, 6}}},
      {"s50p1 2m10,6", kPlay | ISPRITE_MIRROR_Y, {51}, {{5, -3}, {10, -6}}},
      // Each frame's step is truncated: 10 over three frames moves 9.
      {"p1 2 3m10,-10", kPlay, {21, 20, 100}, {{3, -3}, {6, -6}, {9, -9}, {9, -9}}},
      // The step stays in force for the lists after the move.
      {"p1 2m10,0p3 4", kPlay, {100}, {{5, 0}, {20, 0}}},
      // A loop moves again in its repeat.
      {"p1 2m10,0", kLoop, {41}, {{5, 0}, {15, 0}}},
      // A move without a list before it has no frames to spread over and moves nothing.
      {"m10,6p1 2", kPlay, {100}, {{0, 0}, {0, 0}}},
      {"s20m4,4", kLoop, {100}, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    ISprite* s = MemorySprite({{"a", c.script}});
    s->SetPos(0, 0);
    ASSERT_TRUE(s->SetAnime("a", c.flags, 0)) << c.script;
    std::vector<std::pair<float, float>> got = {{s->m_Pos[0], s->m_Pos[1]}};
    for (uint32_t ms : c.steps) {
      s->Advance(ms);
      got.push_back({s->m_Pos[0], s->m_Pos[1]});
    }
    EXPECT_EQ(got, c.positions) << c.script;
    s->Release();
  }

  // A 3-D file moves its 3-D position, without truncation or mirroring.
  ISprite* s = MemorySprite({{"a", "p1 2m1.5,3,-6"}}, true);
  ASSERT_TRUE(s->SetAnime("a", kPlay | ISPRITE_MIRROR_X, 0));
  s->Advance(21);
  EXPECT_FLOAT_EQ(s->m_Pos3[0], 1.5f);
  EXPECT_FLOAT_EQ(s->m_Pos3[1], 3.0f);
  EXPECT_FLOAT_EQ(s->m_Pos3[2], -6.0f);
  EXPECT_EQ(s->m_Pos[0], 0.0f);
}

TEST_F(ISpritePlay, AnimationsWithoutTimeDoNotRepeatWithoutEnd) {
  struct Case {
    const char* script;
    uint32_t flags;
    int page;
  } cases[] = {
      {"n", kLoop, -1},         // abandoned: only its end
      {"", kLoop, -1},
      {"s0p1 2", kLoop, 2},     // lists of 0 ms
      {"s20", kLoop, -1},
      {"m5,5", kLoop, -1},
      {"n", kPlay, -1},
  };
  for (const Case& c : cases) {
    Calls calls;
    ISprite* s = MemorySprite({{"a", c.script}});
    calls.Attach(s);
    ASSERT_TRUE(s->SetAnime("a", c.flags, 0)) << c.script;
    EXPECT_EQ(s->Advance(1000), 1) << c.script;
    EXPECT_EQ(s->Advance(1000), 1) << c.script;
    EXPECT_EQ(calls.Count('e'), 1) << c.script;
    EXPECT_FALSE(s->m_Flags & ISPRITE_ANIMATING) << c.script;
    EXPECT_EQ(s->m_Page, c.page) << c.script;
    s->Release();
  }
}

TEST_F(ISpritePlay, MeasureAnimePlaysASilentCopy) {
  ISprite* s = MemorySprite({{"walk", "p1 2 3"}, {"slow", "s50p1 2"}, {"none", "n"}});
  Calls calls;
  calls.Attach(s);
  ASSERT_TRUE(s->SetAnime("walk", kPlay, 0));
  s->Advance(25);
  g_Main.SoundVolume = 7000;
  const int count = ISprite_GetCount();
  EXPECT_EQ(s->MeasureAnime("walk", 1), 60u);
  EXPECT_EQ(s->MeasureAnime("SLOW", 0), 100u);
  // In steps of 7 ms the end is seen at 105 ms, one step after 98.
  EXPECT_EQ(s->MeasureAnime("slow", 7), 98u);
  EXPECT_EQ(s->MeasureAnime("none", 1), 0u);
  EXPECT_EQ(s->MeasureAnime("missing", 1), 0u);
  EXPECT_EQ(g_Main.SoundVolume, 7000u);
  g_Main.SoundVolume = 10000;
  EXPECT_EQ(ISprite_GetCount(), count);
  // The sprite itself plays on untouched, and its callbacks were not lent to the copies.
  EXPECT_EQ(s->m_Page, 2);
  EXPECT_EQ(s->GetTime(), 25u);
  EXPECT_EQ(calls.Count('e'), 0);
  EXPECT_EQ(calls.Count('m'), 0);
  EXPECT_EQ(calls.Count('u'), 1);
}

TEST_F(ISpritePlay, UpdateAllWalksASnapshotAndDrawAllDrawsOncePerAdvance) {
  // The first sprite's update callback deletes the second: the second is not advanced.
  ISprite* a = MemorySprite({{"a", "p1 2"}});
  ISprite* b = MemorySprite({{"a", "p1 2"}});
  ISprite* hidden = MemorySprite({{"a", "p1 2"}});
  Calls calls;
  calls.Attach(b);
  a->SetUpdateProc([](ISprite*, uint32_t, uintptr_t victim) -> int32_t {
    reinterpret_cast<ISprite*>(victim)->Release();
    return 1;
  }, reinterpret_cast<uintptr_t>(b));
  ASSERT_TRUE(a->SetAnime("a", kPlay, 0));
  ASSERT_TRUE(b->SetAnime("a", kPlay, 0));
  ASSERT_TRUE(hidden->SetAnime("a", ISPRITE_ANIMATING, 0));
  ISprite_UpdateAll(21);
  EXPECT_EQ(ISprite_GetCount(), 2);
  EXPECT_TRUE(calls.list.empty());
  EXPECT_EQ(a->m_Page, 2);
  EXPECT_EQ(hidden->m_Page, 2);
  a->SetUpdateProc(nullptr, 0);

  // Drawing: the visible sprites with data, once per advance; an update of 0 ms clears the
  // marks without advancing. A page without parts covers the empty rectangle.
  RECT r;
  ISprite_DrawAll(0);
  a->GetRect(&r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{9999, 9999, 0, 0}));
  EXPECT_TRUE(a->m_Drawn);
  EXPECT_FALSE(hidden->m_Drawn);
  a->m_DrawnRect = RECT{1, 2, 3, 4};
  ISprite_DrawAll(0);
  EXPECT_EQ(a->m_DrawnRect.left, 1);  // drawn already: not again
  ISprite_UpdateAll(0);
  EXPECT_EQ(a->m_Page, 2);
  ISprite_DrawAll(0);
  EXPECT_EQ(a->m_DrawnRect.left, 9999);

  ISprite bare;
  bare.GetRect(&r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, -1, -1}));
  EXPECT_EQ(bare.Advance(10), 0);
  EXPECT_FALSE(bare.SetAnime("a", kPlay, 0));
}

TEST(ISpriteSwitches, ExchangeAnswersTheOldValue) {
  EXPECT_EQ(ISprite_GetSwitch(0), 1);
  EXPECT_EQ(ISprite_GetSwitch(1), 0);
  EXPECT_EQ(ISprite_GetSwitch(2), 1);
  EXPECT_EQ(ISprite_ExchangeSwitch(1, 5), 0);
  EXPECT_EQ(ISprite_ExchangeSwitch(1, 0), 5);
  EXPECT_EQ(ISprite_ExchangeSwitch(3, 5), 0);
  EXPECT_EQ(ISprite_GetSwitch(-1), 0);
  // The two queries answer 0 whatever they are asked; the idle operation changes nothing.
  for (int32_t v : {0, 1, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(ISprite_QueryA(v, v, v), 0);
    EXPECT_EQ(ISprite_QueryB(v, 2, -v), 0);
  }
  ISprite_Idle();
  EXPECT_EQ(ISprite_GetSwitch(0), 1);
  EXPECT_EQ(ISprite_GetSwitch(1), 0);
  EXPECT_EQ(ISprite_GetSwitch(2), 1);
  EXPECT_EQ(ISprite_GetCount(), 0);
}

// ---- files, pictures and sounds on the headless devices ----------------------------------------

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGrey = 0xFF202020u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBackground = 0xFF404040u;

class ISpriteDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = new GameFolder();
    D3D9_ResetOverrides();
    D3D_SetTextureDivisor(1);
    ASSERT_TRUE(StartDeviceHolder(0x44));
    dev_ = g_D3DApplication->m_pDevice;
    // Pictures: 32x16, red on the left half and blue on the right; 8x8 grey; 8x8 white.
    std::vector<uint32_t> halves(32 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) halves[(size_t)y * 32 + x] = x < 16 ? kRed : kBlue;
    folder_->Write("sprite/halves.png", BuildPng(32, 16, halves, PngKind::kRgba));
    folder_->Write("sprite/grey.png", BuildPng(8, 8, std::vector<uint32_t>(64, kGrey), PngKind::kRgba));
    folder_->Write("sprite/white.png", BuildPng(8, 8, std::vector<uint32_t>(64, kWhite), PngKind::kRgba));
  }
  void TearDown() override {
    ISprite_ReleaseAll();
    EXPECT_EQ(ISprite_GetDataCount(), 0);
    if (dev_) dev_->SetTexture(0, nullptr);
    D3D_DestroyAll();
    g_D3DApplication = nullptr;
    delete folder_;
  }

  // Page 0: the halves picture with its origin at its bottom centre; page 1: grey (adding)
  // and white (darkening) squares; page 2: no parts.
  void WriteMarks(const char* name) {
    SpriteFileData d;
    d.version = SpriteFile_MagicVersion("QJA4", &d.is3D);
    d.pageCount = 3;
    d.textures = {{"halves.png", 0}, {"grey.png", 2}, {"white.png", 3}};
    d.points = {{Pt(3, -40), Pt(-5, 7)}, {}, {}};
    d.parts = {Part(0, 0, 0, 0, 32, 16, -16, -16), Part(1, 1, 0, 0, 8, 8, 0, 0), Part(2, 1, 0, 0, 8, 8, 10, 0)};
    d.animes = {Anime("stand", "p0"), Anime("glow", "p1"), Anime("empty", "p2")};
    std::vector<uint8_t> bytes = WriteSprite(d);
    ASSERT_FALSE(bytes.empty());
    folder_->Write(std::string("sprite/") + name, bytes);
  }

  std::vector<uint32_t> DrawAndRead(ISprite* s) { return DrawAndRead(std::vector<ISprite*>{s}); }
  std::vector<uint32_t> DrawAndRead(const std::vector<ISprite*>& sprites) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev_->BeginScene();
    for (ISprite* s : sprites) s->Draw();
    dev_->EndScene();
    UINT w = 0, h = 0;
    D3D9_ReadBackBuffer(dev_, nullptr, &w, &h);
    std::vector<uint32_t> px((size_t)w * h);
    D3D9_ReadBackBuffer(dev_, px.data(), &w, &h);
    width_ = w;
    return px;
  }
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) const { return px[(size_t)y * width_ + x] & 0xFFFFFFu; }

  GameFolder* folder_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  UINT width_ = 0;
};

std::vector<LONG> Rect(const ISprite* s) {
  RECT r;
  s->GetRect(&r);
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

TEST_F(ISpriteDevice, DrawsTheCurrentPageAtThePosition) {
  WriteMarks("mark.qja");
  ISprite* s = ISprite_Create("mark");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_Color, kWhite);
  EXPECT_EQ(s->m_Flags, 0u);  // invisible and still until an animation starts
  ASSERT_TRUE(s->SetAnime("stand", kPlay, 0));
  s->SetPos(100, 50);
  std::vector<uint32_t> px = DrawAndRead(s);
  EXPECT_EQ(Rect(s), (std::vector<LONG>{84, 34, 116, 50}));
  EXPECT_EQ(At(px, 84, 34), kRed & 0xFFFFFF);
  EXPECT_EQ(At(px, 99, 49), kRed & 0xFFFFFF);
  EXPECT_EQ(At(px, 100, 40), kBlue & 0xFFFFFF);
  EXPECT_EQ(At(px, 115, 49), kBlue & 0xFFFFFF);
  EXPECT_EQ(At(px, 83, 40), kBackground & 0xFFFFFF);
  EXPECT_EQ(At(px, 100, 50), kBackground & 0xFFFFFF);

  // Mirrored in x the picture of the part turns, its place stays.
  s->SetAnime("stand", kPlay | ISPRITE_MIRROR_X, 0);
  px = DrawAndRead(s);
  EXPECT_EQ(At(px, 84, 34), kBlue & 0xFFFFFF);
  EXPECT_EQ(At(px, 115, 49), kRed & 0xFFFFFF);
  EXPECT_EQ(Rect(s), (std::vector<LONG>{84, 34, 116, 50}));

  // Level 2 adds, level 3 darkens by the picture's colour.
  s->SetAnime("glow", kPlay, 0);
  s->SetPos(10, 20);
  px = DrawAndRead(s);
  EXPECT_EQ(At(px, 12, 22), 0x606060u);
  EXPECT_EQ(At(px, 22, 22), 0x000000u);
  EXPECT_EQ(Rect(s), (std::vector<LONG>{10, 20, 28, 28}));

  // A page without parts covers the empty rectangle.
  s->SetAnime("empty", kPlay, 0);
  px = DrawAndRead(s);
  EXPECT_EQ(Rect(s), (std::vector<LONG>{9999, 9999, 0, 0}));
}

// The 15 frames of a 120 x 240 sheet, one page each, drawn by screen sprites at their size:
// each shows its frame's colour up to the frame's edges, none of a neighbour's.
TEST_F(ISpriteDevice, EveryFrameOfASheetWhoseSidesAreNotPowersOfTwoShowsItsOwnTexels) {
  const FrameSheet sheet;
  folder_->Write("sprite/sheet.png", sheet.Png());
  SpriteFileData d;
  d.version = SpriteFile_MagicVersion("QJA4", &d.is3D);
  d.pageCount = (int)sheet.Count();
  d.textures = {{"sheet.png", 0}};
  d.points.assign(sheet.Count(), {});
  for (uint32_t i = 0; i < sheet.Count(); ++i) {
    d.parts.push_back(Part(0, (int)i, sheet.Left(i), sheet.Top(i), 40, 48, 0, 0));
    d.animes.push_back(Anime("f" + std::to_string(i), "p" + std::to_string(i)));
  }
  std::vector<uint8_t> bytes = WriteSprite(d);
  ASSERT_FALSE(bytes.empty());
  folder_->Write("sprite/sheet.qja", bytes);
  // Five to a row, 10 pixels apart.
  std::vector<ISprite*> sprites;
  for (uint32_t i = 0; i < sheet.Count(); ++i) {
    ISprite* s = ISprite_Create("sheet");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->SetAnime(("f" + std::to_string(i)).c_str(), kPlay, 0));
    s->SetPos(10.0f + 50.0f * (float)(i % 5), 10.0f + 60.0f * (float)(i / 5));
    sprites.push_back(s);
  }
  const std::vector<uint32_t> px = DrawAndRead(sprites);
  for (uint32_t i = 0; i < sheet.Count(); ++i) {
    const int x = 10 + 50 * (int)(i % 5), y = 10 + 60 * (int)(i / 5);
    EXPECT_TRUE(ShowsOnlyFrame(sheet, px, (int)width_, x, y, x + 40, y + 48, i));
  }
}

// A part whose texture index is out of range is skipped; the other parts of its page draw.
TEST_F(ISpriteDevice, APartWithoutATextureIsSkipped) {
  SpriteFileData d;
  d.version = SpriteFile_MagicVersion("QJA4", &d.is3D);
  d.pageCount = 1;
  d.textures = {{"grey.png", 2}};
  d.points = {{}};
  d.parts = {Part(5, 0, 0, 0, 8, 8, 0, 0), Part(0, 0, 0, 0, 8, 8, 20, 0), Part(0, 4, 0, 0, 8, 8, 40, 0)};
  d.animes = {Anime("stand", "p0")};
  std::vector<uint8_t> bytes = WriteSprite(d);
  ASSERT_FALSE(bytes.empty());
  folder_->Write("sprite/odd.qja", bytes);
  ISprite* s = ISprite_Create("odd");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->SetAnime("stand", kPlay, 0));
  s->SetPos(100, 100);
  std::vector<uint32_t> px = DrawAndRead(s);
  EXPECT_EQ(Rect(s), (std::vector<LONG>{120, 100, 128, 108}));  // the second part only
  EXPECT_EQ(At(px, 102, 102), kBackground & 0xFFFFFF);
  EXPECT_EQ(At(px, 122, 102), 0x606060u);  // grey added to the background
}

TEST_F(ISpriteDevice, FilesAreSharedByNameAndPointsRead) {
  WriteMarks("mark.qja");
  ISprite* a = ISprite_Create("mark");
  ISprite* b = ISprite_Create("MARK");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->m_pData, b->m_pData);
  EXPECT_EQ(a->m_pData->refCount, 2);
  EXPECT_EQ(ISprite_GetDataCount(), 1);
  EXPECT_EQ(ISprite_Create("missing"), nullptr);
  EXPECT_EQ(ISprite_GetCount(), 2);

  // A clone copies the state and shares the data.
  a->SetPos(7, -3);
  ASSERT_TRUE(a->SetAnime("stand", kPlay, 0));
  ISprite* c = a->Clone();
  EXPECT_EQ(a->m_pData->refCount, 3);
  int x = 0, y = 0;
  c->GetPos(&x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -3);
  EXPECT_EQ(c->m_Page, 0);
  EXPECT_EQ(c->m_Flags, kPlay);

  // Points of the current page (-1) or any page; x in the low half, y in the high half.
  EXPECT_EQ(a->GetPointCount(), 2);
  EXPECT_EQ(a->GetPointCount(1), 0);
  EXPECT_EQ(a->GetPointCount(3), 0);
  EXPECT_EQ(a->GetPoint(&x, &y, 1, -1), 1);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(a->GetPoint(&x, &y, 0, 0), 1);
  EXPECT_EQ(y, -40);
  EXPECT_EQ(a->GetPoint(&x, &y, 2, 0), 0);
  EXPECT_EQ(a->GetPoint(&x, &y, 0, 1), 0);

  a->Release();
  c->Release();
  EXPECT_EQ(ISprite_GetDataCount(), 1);
  b->Release();
  EXPECT_EQ(ISprite_GetDataCount(), 0);
  // A file loaded again after its data went is read anew.
  ISprite* d = ISprite_Create("mark.qja");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_pData->refCount, 1);
}

TEST_F(ISpriteDevice, ScriptSoundsPlayOnTheirFrameAtTheSoundVolume) {
  DSound_SetOfflineMixing(true);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ISpriteSoundOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "ISpriteSoundOwner", "owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(S_OK, DS_CreateDirectSound(owner, nullptr));
  folder_->Write("sound/step.wav", fixtures::MakeWav(fixtures::MakePattern16(22050, 1, 3), 1, 22050, 16));

  SpriteFileData d = SampleSprite("QJA4");
  std::string many = "p0";
  for (int i = 0; i < 70; ++i) many += "(step)";
  d.animes = {Anime("walk", "p0(step)1(nothere)2(STEP)"), Anime("many", many)};
  folder_->Write("sprite/body.png", BuildPng(64, 32, PatternPixels(64, 32, true), PngKind::kRgba));
  folder_->Write("sprite/glow.png", BuildPng(32, 32, PatternPixels(32, 32, false), PngKind::kRgb));
  folder_->Write("sprite/steps.qja", WriteSprite(d));
  ISprite* s = ISprite_Create("steps");
  ASSERT_NE(s, nullptr);
  // One sound per name in the scripts, up to 64; a missing file writes nothing.
  ISpriteData* data = s->m_pData;
  EXPECT_EQ(data->soundCount, 64);
  const std::vector<uint8_t>& b = data->animations;
  const size_t at = 2 + 6;  // length and "walk" with its NUL and pad
  std::vector<uint16_t> walk;
  for (size_t i = at; i + 1 < b.size(); i += 2) {
    walk.push_back((uint16_t)(b[i] | b[i + 1] << 8));
    if (walk.back() == END) break;
  }
  EXPECT_EQ(walk, (Tokens{LST, 0, SND, 0, 1, 2, SND, 1, LEND, END}));

  g_Main.SoundVolume = 6000;
  ASSERT_TRUE(s->SetAnime("walk", kPlay, 0));
  EXPECT_EQ(DSSound_GetStatus(data->sounds[0]) & DSBSTATUS_PLAYING, 0u);
  s->Advance(21);
  EXPECT_EQ(s->m_Page, 1);
  EXPECT_NE(DSSound_GetStatus(data->sounds[0]) & DSBSTATUS_PLAYING, 0u);
  LONG volume = 0;
  data->sounds[0]->GetVolume(&volume);
  EXPECT_EQ(volume, -4000);
  // Sounds in the part of a list that an advance passes at once are skipped.
  ASSERT_TRUE(s->SetAnime("walk", kPlay, 0));
  s->Advance(100);
  EXPECT_EQ(DSSound_GetStatus(data->sounds[1]) & DSBSTATUS_PLAYING, 0u);
  g_Main.SoundVolume = 10000;

  ISprite_ReleaseAll();
  delete g_DirectSound;
  g_DirectSound = nullptr;
  DestroyWindow(owner);
  UnregisterClassA("ISpriteSoundOwner", nullptr);
}
