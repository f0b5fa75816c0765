// The status screen on the headless device with the demo's pictures and party: the members it
// shows and the portrait buttons wrapping, the starts it refuses, the equipment list's preview
// colouring the stats while leaving the unit as it was, the vitals' texts inside their frame in
// every state, gems set through the socket list and the notice without gems, balloon help
// after its delay, and the members' looks.
#include "script/status_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "device/cursor.h"
#include "rules/bt_table.h"
#include "rules/equipment.h"
#include "rules/party_functions.h"
#include "rules/player_unit.h"
#include "screen_fixture.h"
#include "sprite/baloon_window.h"

namespace {

using screentest::ScreenEnv;

StatusScreenState& S = g_StatusScreen;

class StatusScreen : public ScreenEnv {
 protected:
  // The hotspots of a panel window (null: the buttons), in list order.
  std::vector<STATUS_HOTSPOT*> Hotspots(const MenuWindow* owner) const {
    std::vector<STATUS_HOTSPOT*> out;
    for (STATUS_HOTSPOT* h : S.hotspots)
      if (h->owner == owner) out.push_back(h);
    return out;
  }
  // The menu window whose inner rectangle starts at the point (the panels by their place).
  static MenuWindow* PanelAt(int x, int y) {
    for (MenuWindow* w : g_MenuWindowList)
      if (w->m_X == x && w->m_Y == y) return w;
    return nullptr;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Points at the hotspot for a frame, then presses the left button on it.
  void ClickHotspot(const STATUS_HOTSPOT* h) {
    const POINT c = Centre(h->rect);
    // A second frame: a panel that saw the unit change forgets the hotspot under the pointer.
    Frame(c.x, c.y);
    Frame(c.x, c.y);
    ASSERT_EQ(S.current, h);
    EXPECT_EQ(Press(true), 0);
  }
};

TEST_F(StatusScreen, EveryMemberWithButtonsThatWrapAround) {
  for (int32_t id : {2, 4, 6}) SetPartyMember(id, 0);
  ASSERT_TRUE(Status_Start(0));
  EXPECT_EQ(GameMode, 7);
  EXPECT_EQ(S.savedMode, 1);
  ASSERT_EQ(S.portraits.size(), 3u);
  EXPECT_EQ(S.portraits[0].unitId, 1);
  EXPECT_EQ(S.portraits[1].unitId, 3);
  EXPECT_EQ(S.portraits[2].unitId, 5);
  for (const STATUS_PORTRAIT& p : S.portraits) EXPECT_NE(p.texture, nullptr);
  EXPECT_EQ(Status_CurrentUnit(), 1);
  ASSERT_NE(S.leftButton, nullptr);
  ASSERT_NE(S.rightButton, nullptr);
  // The buttons' hotspots are where the sprites were drawn: 24 x 24 around (308, 128) and
  // (388, 128).
  const std::vector<STATUS_HOTSPOT*> buttons = Hotspots(nullptr);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->value, (uintptr_t)S.leftButton);
  EXPECT_EQ(buttons[0]->rect.left, 296);
  EXPECT_EQ(buttons[0]->rect.top, 116);
  EXPECT_EQ(buttons[0]->rect.right, 320);
  EXPECT_EQ(buttons[1]->value, (uintptr_t)S.rightButton);
  EXPECT_EQ(buttons[1]->rect.left, 376);
  Frame(600, 300);

  // Left on the first portrait wraps to the last; right on the last wraps to the first.
  ClickHotspot(buttons[0]);
  EXPECT_EQ(Status_CurrentUnit(), 5);
  EXPECT_STREQ(S.leftButton->m_AnimeName, "LBTN1") << "the hovered button";
  ClickHotspot(buttons[1]);
  EXPECT_EQ(Status_CurrentUnit(), 1);
  ClickHotspot(buttons[1]);
  EXPECT_EQ(Status_CurrentUnit(), 3);
  EXPECT_STREQ(S.sprites[0]->m_AnimeName, "stand03");
  Frame(200, 300);  // over the portrait, where nothing answers
  EXPECT_STREQ(S.leftButton->m_AnimeName, "LBTN0") << "the pointer has left the buttons";
  EXPECT_STREQ(S.rightButton->m_AnimeName, "RBTN0");

  // A right click closes it and gives back the mode it came from.
  EXPECT_EQ(Press(false), 0);
  EXPECT_EQ(GameMode, 1);
  EXPECT_TRUE(S.hotspots.empty());
  EXPECT_TRUE(S.portraits.empty());
  EXPECT_EQ(MenuWindow_Count(0), 0);
}

TEST_F(StatusScreen, OneMemberShowsNoButtons) {
  ASSERT_TRUE(Status_Start(3));
  ASSERT_EQ(S.portraits.size(), 1u);
  EXPECT_EQ(Status_CurrentUnit(), 3);
  EXPECT_EQ(S.leftButton, nullptr);
  EXPECT_EQ(S.rightButton, nullptr);
  EXPECT_TRUE(Hotspots(nullptr).empty());
  EXPECT_EQ(MenuWindow_Count(0), 6) << "the six panels";
}

TEST_F(StatusScreen, StartsThatCannotShowAnythingAreRefusedAndLeaveNothing) {
  const std::string root = env_->Root();
  const int sprites = ISprite_GetCount();
  struct Case {
    const char* name;
    int32_t unit;
    const char* removed;  // a file taken away first
  };
  const Case cases[] = {
      {"a unit outside the party", 2, nullptr},
      {"a unit id that names nobody", 9, nullptr},
      {"the name plates missing", 0, "bmp/name.png"},
      {"the gem pictures missing", 0, "bmp/btltex08.png"},
      {"the sprite file missing", 0, "sprite/status.qja"},
  };
  SetPartyMember(2, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string moved = root + "/moved";
    if (c.removed) std::filesystem::rename(root + "/" + c.removed, moved);
    GameMode = 1;
    EXPECT_FALSE(Status_Start(c.unit));
    EXPECT_EQ(GameMode, 1);
    for (D3DTexture* t : S.textures) EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(S.portraits.empty());
    EXPECT_EQ(S.font, nullptr);
    EXPECT_EQ(ISprite_GetCount(), sprites);
    EXPECT_EQ(MenuWindow_Count(0), 0);
    if (c.removed) std::filesystem::rename(moved, root + "/" + c.removed);
  }
  // Nobody in the party at all.
  for (int32_t id = 1; id <= 6; ++id) SetPartyMember(id, 0);
  EXPECT_FALSE(Status_Start(0));
}

// Ren wears the Sword (strength +5, accuracy +2); the Long Sword in stock gives strength +9 and
// no accuracy. With the Long Sword under the pointer in the equipment list, strength shows 22
// in green and accuracy 12 in red; the other stats stay white. Ren keeps his Sword with the gem
// set in it, and the stocks are as they were.
TEST_F(StatusScreen, AnArticleUnderThePointerColoursTheStatsAndChangesNothing) {
  SetItemCount(507, 1, 0);
  AddGemCount(3, 0, 1);
  ASSERT_TRUE(SetSocketGem(1, 0, SOCKET_GROUP_ALL, 0, GEM_SOCKET(3, 0), nullptr));
  UNIT_INFO before;
  ASSERT_TRUE(GetUnitInfo(1, &before));
  ASSERT_EQ((int)before.stats[0], 18);
  ASSERT_EQ((int)before.stats[3], 14);

  ASSERT_TRUE(Status_Start(1));
  Frame(700, 580);
  MenuWindow* equip = PanelAt(312, 212);
  MenuWindow* stats = PanelAt(582, 388);
  ASSERT_TRUE(equip && stats);
  const std::vector<STATUS_HOTSPOT*> spots = Hotspots(equip);
  ASSERT_FALSE(spots.empty());
  ASSERT_EQ(spots[0]->value, 0u) << "the weapon's name comes first";
  ClickHotspot(spots[0]);
  EXPECT_FALSE(S.hotspotsEnabled);
  MenuWindow* list = MenuWindow_GetFocus();
  ASSERT_NE(list, equip);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 2) << "the Sword and the Long Sword";
  EXPECT_EQ(list->GetItem(0)->user, 501u);
  EXPECT_EQ(list->GetItem(0)->color, 0xFF00C0FFu) << "the article worn";
  EXPECT_EQ(list->GetSelection(), 0);
  EXPECT_EQ(list->GetItem(1)->user, 507u);

  // The pointer over the Long Sword's row (the list is laid out by its first draw): the list
  // selects it as it draws, the stats show it from the next frame on.
  Frame(700, 580);
  RECT row;
  ASSERT_TRUE(list->GetItemRect(&row, 1));
  const POINT p = Centre(row);
  Frame(p.x, p.y);
  Frame(p.x, p.y);
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(S.preview, FindBtEquip(507));
  ReadBack();
  RECT inner;
  stats->GetInnerRect(&inner);
  // Each stat's row is 24 pixels high from (8, 24) in; its value stands 120 pixels in.
  auto value = [&](int stat, uint32_t colour) {
    const int x = inner.left + 8 + 120, y = inner.top + 24 + 24 * stat;
    return Count(x, y, x + 50, y + 24, colour);
  };
  EXPECT_GT(value(0, 0x00FF00), 10) << "strength in green";
  EXPECT_EQ(value(0, 0xFF0000), 0);
  EXPECT_GT(value(3, 0xFF0000), 10) << "accuracy in red";
  for (int s : {1, 2, 4, 5, 6}) {
    EXPECT_EQ(value(s, 0x00FF00), 0) << s;
    EXPECT_EQ(value(s, 0xFF0000), 0) << s;
  }
  UNIT_INFO during;
  ASSERT_TRUE(GetUnitInfo(1, &during));
  EXPECT_EQ(during.stats[0], before.stats[0]) << "between frames the unit is as it was";

  // Cancelled: the list goes, the values are white again, and nothing has moved.
  EXPECT_EQ(list->Notify(MENUWINDOW_EV_CANCEL, 1), 1);
  EXPECT_FALSE(MenuWindow_IsAlive(list));
  EXPECT_TRUE(S.hotspotsEnabled);
  EXPECT_EQ(S.preview, nullptr);
  Frame(700, 580);
  ReadBack();
  EXPECT_EQ(value(0, 0x00FF00), 0);
  EXPECT_EQ(value(3, 0xFF0000), 0);
  EXPECT_EQ(GetUnitEquippedId(1, 0), 501);
  EXPECT_EQ(GetSocketInfo(1, 0, SOCKET_GROUP_ALL, 0), GEM_SOCKET(3, 0));
  EXPECT_EQ(GetItemCount(507, 0), 1);
  EXPECT_EQ(GetItemCount(501, 0), 0);
  EXPECT_EQ(GetGemCount(3, 0, 0), 0);
  UNIT_INFO after;
  ASSERT_TRUE(GetUnitInfo(1, &after));
  for (int s = 0; s < 7; ++s) EXPECT_EQ(after.stats[s], before.stats[s]) << s;

  // Chosen: Ren wears the Long Sword, the Sword goes back to the stock.
  ClickHotspot(Hotspots(equip).at(0));
  list = MenuWindow_GetFocus();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Notify(MENUWINDOW_EV_DECIDE, 1), 1);
  EXPECT_EQ(GetUnitEquippedId(1, 0), 507);
  EXPECT_EQ(GetItemCount(501, 0), 1);
  EXPECT_TRUE(S.hotspotsEnabled);
}

// The vitals panel's texts stay inside its frame in every state a member can be in, the
// longest state name too. Each state is drawn and compared with the panel drawn while Ren is
// no member (it then shows its caption alone): every pixel that differs, text and shadow, lies
// inside the panel's inner rectangle, and the state name's place at the row's end shows ink.
TEST_F(StatusScreen, TheVitalsTextsStayInsideTheirFrameInEveryState) {
  ASSERT_TRUE(Status_Start(1));
  MenuWindow* vitals = PanelAt(450, 36);
  ASSERT_NE(vitals, nullptr);
  PLAYER_UNIT* ren = FindPartyMember(1);
  ASSERT_NE(ren, nullptr);
  const float full = ren->GetHp().maximum;
  ASSERT_GT(full, 0.0f);

  ASSERT_TRUE(SetPartyMember(1, 0));
  Frame(200, 300);
  const std::vector<uint32_t> bare = ReadBack();
  ASSERT_TRUE(SetPartyMember(1, 1));
  RECT inner;
  vitals->GetInnerRect(&inner);
  ASSERT_EQ(inner.left, 450);
  ASSERT_EQ(inner.right, 782);
  // The state name: row 0 (12 pixels in), 4 + 280 pixels from the left.
  const RECT name = {inner.left + 284, inner.top + 12, inner.right, inner.top + 36};

  struct Case {
    int32_t icon;
    float hp;       // share of the maximum
    uint32_t bits;  // status bits
  };
  const Case cases[] = {{0, 1.0f, 0},    {1, 0.1f, 0},    {2, 0.0f, 0},    {3, 1.0f, 0x02},
                        {4, 1.0f, 0x04}, {5, 1.0f, 0x08}, {6, 1.0f, 0x10}, {7, 1.0f, 0x20}};
  for (const Case& c : cases) {
    ren->SetHp(full * c.hp, false);
    ren->SetStatusBits(c.bits);
    UNIT_INFO info;
    ASSERT_TRUE(GetUnitInfo(1, &info));
    ASSERT_EQ(info.stateIcon, c.icon);
    Frame(200, 300);
    ReadBack();
    int outside = 0, named = 0;
    // Around the panel, its frame and caption included, up to the screen's right edge.
    for (int y = inner.top - 36; y < inner.bottom + 24; ++y)
      for (int x = inner.left - 24; x < 800; ++x) {
        if (At(x, y) == bare[(size_t)y * width_ + x]) continue;
        const bool in = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
        if (!in) ++outside;
        if (x >= name.left && x < name.right && y >= name.top && y < name.bottom) ++named;
      }
    EXPECT_EQ(outside, 0) << "state " << c.icon << ": pixels of the text outside the frame's inside";
    EXPECT_GT(named, 20) << "state " << c.icon << ": the name is drawn";
  }
}

TEST_F(StatusScreen, SocketsTakeGemsFromTheStockOrTellThatThereAreNone) {
  ASSERT_TRUE(Status_Start(1));
  Frame(700, 580);
  MenuWindow* equip = PanelAt(312, 212);
  ASSERT_NE(equip, nullptr);
  // The Sword's first socket (fixed): slot 0, socket 1.
  auto socketSpot = [&]() -> STATUS_HOTSPOT* {
    for (STATUS_HOTSPOT* h : Hotspots(equip))
      if (h->value == 0u + 65536u * 1u) return h;
    return nullptr;
  };
  ASSERT_NE(socketSpot(), nullptr);
  EXPECT_EQ(socketSpot()->rect.right - socketSpot()->rect.left, 32);

  // No gem in stock and nothing in the socket: a notice; closing it lets the hotspots answer.
  ClickHotspot(socketSpot());
  MenuWindow* notice = MenuWindow_GetFocus();
  ASSERT_NE(notice, nullptr);
  ASSERT_EQ(notice->GetItemCount(), 1);
  EXPECT_TRUE(notice->m_Flags & MENUWINDOW_MODAL);
  EXPECT_FALSE(S.hotspotsEnabled);
  EXPECT_EQ(Press(false), 0);
  EXPECT_EQ(GameMode, 7) << "a right click while the notice is open does not close the screen";
  EXPECT_EQ(notice->Notify(MENUWINDOW_EV_DECIDE, 0), 1);
  EXPECT_TRUE(S.hotspotsEnabled);

  // A Power Gem in stock: the list offers it; choosing it sets it.
  AddGemCount(3, 0, 1);
  Frame(700, 580);
  ClickHotspot(socketSpot());
  MenuWindow* gems = MenuWindow_GetFocus();
  ASSERT_NE(gems, nullptr);
  ASSERT_EQ(gems->GetItemCount(), 1);
  EXPECT_EQ(gems->GetItem(0)->user, 3u);
  // Its short name, "Power", the longest of the demo's, ends before the stock's column (120
  // pixels in, " 1": its digit one character further): nothing light between them.
  Frame(700, 580);
  ReadBack();
  RECT row;
  ASSERT_TRUE(gems->GetItemRect(&row, 0));
  auto light = [&](int x0, int x1) {
    int n = 0;
    for (int y = row.top; y < row.bottom; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = At(x, y);
        if ((p >> 16 & 0xFF) > 160 && (p >> 8 & 0xFF) > 160 && (p & 0xFF) > 160) ++n;
      }
    return n;
  };
  EXPECT_GT(light(row.left + 40, row.left + 100), 20) << "the name";
  EXPECT_EQ(light(row.left + 100, row.left + 130), 0) << "the gap before the stock";
  EXPECT_GT(light(row.left + 130, row.left + 150), 5) << "the stock";
  EXPECT_EQ(gems->Notify(MENUWINDOW_EV_DECIDE, 0), 1);
  EXPECT_EQ(GetSocketInfo(1, 0, SOCKET_GROUP_ALL, 0), GEM_SOCKET(3, 0));
  EXPECT_EQ(GetGemCount(3, 0, 0), 0);

  // Now the list starts with taking it out.
  Frame(700, 580);
  ClickHotspot(socketSpot());
  gems = MenuWindow_GetFocus();
  ASSERT_NE(gems, nullptr);
  ASSERT_EQ(gems->GetItemCount(), 1);
  EXPECT_EQ(gems->GetItem(0)->user, 0u) << "the remove entry";
  EXPECT_EQ(gems->Notify(MENUWINDOW_EV_DECIDE, 0), 1);
  EXPECT_TRUE(GetSocketInfo(1, 0, SOCKET_GROUP_ALL, 0).IsEmpty());
  EXPECT_EQ(GetGemCount(3, 0, 0), 1);
}

TEST_F(StatusScreen, BalloonHelpAfterTheDelayAndNeverWhenSwitchedOff) {
  g_BaloonTime = 100;
  g_BaloonEnable = 1;
  ASSERT_TRUE(Status_Start(1));
  Frame(700, 580);
  MenuWindow* stats = PanelAt(582, 388);
  ASSERT_NE(stats, nullptr);
  const std::vector<STATUS_HOTSPOT*> rows = Hotspots(stats);
  ASSERT_EQ(rows.size(), 7u);
  const POINT c = Centre(rows[2]->rect);
  Frame(c.x, c.y, 40);  // the pointer arrives: the countdown starts
  EXPECT_EQ(S.current, rows[2]);
  EXPECT_EQ(GetCursorShape(), 2);
  Frame(c.x, c.y, 40);
  Frame(c.x, c.y, 40);
  EXPECT_EQ(Status_BalloonText(), nullptr) << "80 ms of 100";
  Frame(c.x, c.y, 40);
  ASSERT_NE(Status_BalloonText(), nullptr);
  EXPECT_EQ(std::string(Status_BalloonText()), rows[2]->help);
  // Another hotspot starts again.
  const POINT d = Centre(rows[3]->rect);
  Frame(d.x, d.y, 40);
  EXPECT_EQ(Status_BalloonText(), nullptr);
  Frame(700, 300, 40);
  EXPECT_EQ(S.current, nullptr);
  EXPECT_EQ(GetCursorShape(), 1);

  g_BaloonEnable = 0;
  for (int i = 0; i < 10; ++i) Frame(c.x, c.y, 40);
  EXPECT_EQ(Status_BalloonText(), nullptr);
  g_BaloonEnable = 1;
}

TEST_F(StatusScreen, MembersStandInTheirOwnLooks) {
  // Ren's look without article 10 in his first slot is the seventh; the others their own.
  EXPECT_EQ(Status_SpriteNumber(1), 7);
  EXPECT_EQ(Status_SpriteNumber(2), 2);
  EXPECT_EQ(Status_SpriteNumber(4), 4);
  ISprite* sprite = ISprite_Create("status.qja");
  ASSERT_NE(sprite, nullptr);
  SetUnitSpriteAnime(sprite, 1, 1);
  EXPECT_STREQ(sprite->m_AnimeName, "stand07");
  EXPECT_EQ(sprite->m_Flags, kStatusAnimeFlags);
  SetUnitSpriteAnime(sprite, 4, 0);
  EXPECT_STREQ(sprite->m_AnimeName, "damage04");
  DeleteSpriteInstance(sprite);
}

// The looks that depend on what a member wears in the first slot: Ren (unit 1) keeps his own
// look only with article 10, Sora (unit 4) takes the eighth with article 71 or 73. The demo's
// articles are given three more for it (a table of the test's own, read in place of the demo's).
TEST_F(StatusScreen, TheFirstSlotsArticleChoosesRenAndSorasLooks) {
  const std::string data = env_->Root() + "/data";
  std::ifstream demo(KARVO_SOURCE_DIR "/tools/demo/tables/BtEquip.json");
  std::string json((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
  const size_t list = json.find("\"records\": [");
  ASSERT_NE(list, std::string::npos);
  std::string extra;
  for (int id : {10, 71, 73})
    extra += "{\"id\": " + std::to_string(id) + ", \"name\": \"Look " + std::to_string(id) +
             "\", \"slot kind\": 0, \"user mask\": \"0x12\"},";
  json.insert(list + std::strlen("\"records\": ["), extra);
  {
    std::ofstream out(data + "/looks.json");
    out << json;
  }
  const std::string build = "'" + screentest::Tool("tables") + "' build '" + data + "/looks.json' '" + data +
                            "/BtEquip.dat' >/dev/null";
  ASSERT_EQ(0, std::system(build.c_str()));
  // The units hold records of the table: they go first and come back on the new one.
  ClearPlayerData();
  ASSERT_TRUE(GetBtEquipTable().Load());
  ASSERT_TRUE(InitializePlayerData());
  ASSERT_NE(FindBtEquip(73), nullptr);

  const struct {
    int32_t unit, article, look;
  } cases[] = {
      {1, 0, 7},  {1, 10, 1}, {1, 71, 7}, {4, 0, 4},  {4, 71, 8},
      {4, 73, 8}, {4, 10, 4}, {2, 71, 2}, {4, 504, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + " wearing " + std::to_string(c.article));
    if (c.article) {
      AddItemCount(c.article, 1);
      // Only Ren and Sora may wear the three; Mio keeps her own article.
      const bool wearable = c.unit == 1 || c.unit == 4 || c.article > 500;
      EXPECT_EQ(EquipUnitById(c.unit, c.article, nullptr, nullptr), wearable);
      if (wearable) EXPECT_EQ(GetUnitEquippedId(c.unit, 0), c.article);
    }
    EXPECT_EQ(Status_SpriteNumber(c.unit), c.look);
  }

  // The demo's table again, for the tests after this one.
  ClearPlayerData();
  ASSERT_TRUE(BuildDemoTables(env_->Root()));
  ASSERT_TRUE(GetBtEquipTable().Load());
  ASSERT_TRUE(InitializePlayerData());
}

}  // namespace
