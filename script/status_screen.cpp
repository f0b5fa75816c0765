/*
 * Runs the party status screen. Status_Start loads the textures, portraits, unit sprite, optional
 * cycling buttons and font, then opens six MenuWindow panels whose AFTERDRAW callbacks draw the
 * current unit's values and register hotspots. All of this lives in g_StatusScreen. Each frame
 * draws the fixed picture parts and hit-tests the mouse against the hotspots to swap button
 * animations, the cursor shape and help balloons. A left click cycles units through the buttons or
 * sends DECIDE to a hotspot's panel, and the equipment panel then opens article or gem lists whose
 * choices change the unit. A right click ends the screen; while S.screen is the formation screen,
 * frames and messages go there instead.
 */
#include "script/status_screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/font.h"
#include "device/sound.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/settings.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "rules/bt_table.h"
#include "rules/equipment.h"
#include "rules/party_functions.h"
#include "rules/player_unit.h"
#include "script/party_panel_hooks.h"
#include "script/formation_screen.h"
#include "script/story.h"
#include "script/system_commands.h"
#include "sprite/baloon_window.h"
#include "sprite/isprite.h"
#include "sprite/menu_window.h"

// The screen's whole state. Status_Start overwrites it with a default-constructed
// StatusScreenState before building anything.
StatusScreenState g_StatusScreen;

namespace {

// A short alias used throughout this file; it refers to the same object as g_StatusScreen.
StatusScreenState& S = g_StatusScreen;

constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr D3DCOLOR kLower = 0xFFFF0000u;   // a preview value below the present one
constexpr D3DCOLOR kHigher = 0xFF00FF00u;  // a preview value above it
constexpr D3DCOLOR kEquippedColour = 0xFF00C0FFu;
constexpr DWORD kPlayOnceFlags = 0xC0;
// The row height of every panel and list. With the 20-pixel font, a list row's text starts (24 -
// 20) / 2 = 2 pixels below the row's top.
constexpr int kItemHeight = 24;
constexpr int kFontHeight = 20;
constexpr int kFontCache = 256;
// DrawShadowText formats into a buffer of this size, so longer text is cut to 1023 bytes plus the
// terminator.
constexpr size_t kTextBytes = 1024;
// Hotspot widths of texts: 10 pixels a byte.
constexpr int kCharWidth = 10;

// Each name is loaded into S.textures at its own index, so this order must match the STATUS_TEX_
// indices that DrawPart and DrawGemIcon read.
const char* const kTextureNames[STATUS_TEX_COUNT] = {"bg16d", "name", "st_winm", "st_property", "btltex08"};
constexpr char kStatusSpriteFile[] = "status.qja";

// The status sprite and the two buttons.
constexpr int kSpriteX = 352, kSpriteY = 148;
// The buttons' places and their idle and hover animations. Buttons exist only when the screen
// shows the whole party.
constexpr int kLeftButtonX = 308, kRightButtonX = 388, kButtonY = 128;
constexpr char kLeftIdle[] = "LBTN0", kLeftHover[] = "LBTN1";
constexpr char kRightIdle[] = "RBTN0", kRightHover[] = "RBTN1";

// The picture's fixed parts.
constexpr int kNamePlateCentreX = 152, kNamePlateY = 384;
// Indexed by unit id. Only units 1 to 6 get a plate, so entry 0 is never read.
constexpr RECT kNamePlates[7] = {{0, 0, 0, 0},      {0, 18, 64, 74},    {0, 96, 64, 152},  {80, 18, 228, 74},
                                 {0, 178, 104, 234}, {80, 96, 228, 152}, {128, 178, 232, 234}};
constexpr RECT kTitleCaption = {0, 0, 68, 40};
constexpr int kTitleCaptionX = 290, kTitleCaptionY = 32;
// The element icon for element e sits in column e % 4 and row e / 4. For example, element 5 uses
// the source rectangle {64, 64, 128, 128}.
constexpr int kElementCell = 64, kElementColumns = 4;
constexpr int kElementIconX = 358, kElementIconY = 18;

// The panels: place, size and caption (source rectangle and its place from the inner corner).
struct PanelLayout {
  // The window's place and size, passed straight to MenuWindow::Create.
  int x, y, width, height;
  // The caption's source rectangle and its offset from the inner rectangle's top-left corner. A
  // negative offset puts it above the inner area, on the frame.
  RECT caption;
  int captionX, captionY;
};
constexpr PanelLayout kVitalsPanel = {450, 36, 332, 110, {0, 40, 180, 84}, 80, -36};
constexpr PanelLayout kGemPanel = {0, 464, 520, 118, {98, 88, 194, 136}, 218, -38};
constexpr PanelLayout kStatsPanel = {582, 388, 200, 194, {0, 198, 158, 238}, 26, -34};
constexpr PanelLayout kAttackPanel = {582, 212, 76, 126, {0, 144, 96, 192}, -10, -40};
constexpr PanelLayout kResistPanel = {706, 212, 76, 126, {104, 144, 200, 192}, -10, -40};
constexpr PanelLayout kEquipPanel = {312, 212, 224, 198, {0, 90, 80, 138}, 64, -34};

// Gem pictures on "btltex08": 24-pixel cells, eight to a row; sockets and the level gauge.
constexpr int kGemCell = 24, kGemsPerRow = 8, kGemRowPair = 48, kGemUpperTop = 96;
// Gems from 16 up use a separate block of cells starting at y 96, the same for either list. Gems
// below 16 have a pair of rows, one for each list.
constexpr int kGemUpperFirst = 16;

constexpr int kGemCount = 15;     // the gem levels the panel shows
constexpr int kGemListEnd = 23;   // the last gem of list 1
constexpr int kEquipListWidth = 260;
constexpr int kGemListWidth = 160, kGemListHeight = 144;
constexpr int kSocketPitch = 40, kSocketSize = 32;
// PreviewInfo saves and restores this many socket entries of the slot it changes.
constexpr int kSocketsMax = 8;  // the socket entries a preview saves
// Hotspot values and list item values pack two numbers as low + 65536 × high. For a socket, that
// is slot + 65536 × (index + 1); for example, slot 2 socket 0 gives 65538. For a gem list item, it
// is gem + 65536 × list.
constexpr uintptr_t kSocketStride = 65536;

// ---- Texts (Shift-JIS; these are plain ASCII) -----------------------------------------

const char* const kVitalsLabels[5] = {"Lv", "HP", "MP", "EXP", "State"};
// Shows the experience still needed, which is the next level's experience minus the present
// experience.
constexpr char kNextFormat[] = "Next %d";
// The state name stands at the vitals panel's right edge: four single-byte characters (two
// double-byte ones) fill the room the panel leaves it, so no name is longer.
const char* const kStateNames[8] = {"Fine", "Hurt", "Down", "Sick", "Weak", "Mute", "Stun", "Rage"};
// The panels read entries 1 to 5 only; entry 0 belongs to no element.
const char* const kElementNames[6] = {"--", "Fi", "Wa", "Wi", "Ea", "Li"};
const char* const kStatNames[7] = {"Strength", "Spirit", "Speed", "Accuracy", "Evasion", "Defence", "M.Defence"};
// The order follows the HELP_ values. The four row hotspots take entries 0 to 3, in the same order
// as the labels Lv, HP, MP and EXP.
const char* const kVitalsHelp[6] = {
    "The unit's level.",
    "Hit points: at 0 the unit is down.",
    "Magic points: spent on magic.",
    "Experience gathered so far.",
    "Experience still needed for the next level.",
    "The unit's condition.",
};
const char* const kStatHelp[7] = {
    "Strength: the force of attacks.",       "Spirit: the force of magic.",
    "Speed: how soon the unit acts.",        "Accuracy: how often attacks hit.",
    "Evasion: how often attacks miss it.",   "Defence: lessens the damage of attacks.",
    "Magic defence: lessens the damage of magic.",
};
const char* const kElementHelp[6] = {"", "Fi: fire, in percent.", "Wa: water, in percent.", "Wi: wind, in percent.",
                                     "Ea: earth, in percent.", "Li: light, in percent."};
constexpr char kFixedSocketHelp[] = "A fixed socket: its gem gives its ability.";
constexpr char kFreeSocketHelp[] = "A free socket: its gem can be used as magic.";
constexpr char kRemoveGemHelp[] = "Takes the gem out of the socket.";
constexpr char kNoGemNotice[] = "There is no gem to set.";
constexpr char kRemoveGemText[] = "(Remove)";

enum { HELP_LEVEL = 0, HELP_HP, HELP_MP, HELP_EXPERIENCE, HELP_NEXT, HELP_STATE };

// ---- Helpers ----------------------------------------------------------------------------

void SetAlphaBlend() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Draws a rectangle of one loaded screen texture untinted at x, y. If that texture failed to load,
// nothing is drawn.
void DrawPart(int32_t texture, int x, int y, const RECT& source) {
  if (D3DTexture* t = S.textures[texture]) t->Draw(x, y, &source, kWhite);
}

// The caption is placed relative to the panel's inner rectangle, so moving a panel's layout moves
// its caption with it.
void DrawCaption(MenuWindow* w, const PanelLayout& p) {
  RECT inner;
  w->GetInnerRect(&inner);
  SetAlphaBlend();
  DrawPart(STATUS_TEX_CAPTIONS, inner.left + p.captionX, inner.top + p.captionY, p.caption);
}

// Loads a bitmap into the managed pool without filtering. It returns null, never a half-made
// texture, when the path is empty or the load fails.
D3DTexture* LoadPicture(const char* name) {
  const char* path = MakePath(PATH_BMP, name);
  D3DTexture* t = nullptr;
  HRESULT hr = (path && *path) ? D3D_CreateTextureFromFile(path, &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                           D3DX_FILTER_NONE)
                               : E_FAIL;
  if (FAILED(hr) && t) {
    // A failed load can leave its half-made texture in the pointer.
    t->Release();
    t = nullptr;
  }
  return t;
}

// Clears the pointer after releasing, so calling it again on the same pointer does nothing.
void ReleaseTexture(D3DTexture*& t) {
  if (t) t->Release();
  t = nullptr;
}

void ReleaseSprite(ISprite*& s) {
  if (s) DeleteSpriteInstance(s);
  s = nullptr;
}

// All panels show the unit chosen by the portrait cursor.
bool GetInfo(UNIT_INFO* info) { return GetUnitInfo(Status_CurrentUnit(), info); }

// v == v is false only for NaN, which gives 0. Other values are clamped to the range before the
// cast; 2147483520 is the largest float below 2^31, so the cast cannot overflow. The cast
// truncates toward zero: 12.9 gives 12 and -3.7 gives -3.
int32_t Trunc(float v) { return v == v ? (int32_t)std::max(-2147483648.0f, std::min(v, 2147483520.0f)) : 0; }

// Button hotspots are the ones Status_Start registers with no owner window; every panel hotspot
// names its panel.
bool IsButton(const STATUS_HOTSPOT* h) { return h && !h->owner; }

void SetButton(ISprite* button, int x, const char* anime) {
  if (!button) return;
  button->SetPos(x, kButtonY);
  button->SetAnime(anime, kStatusAnimeFlags, 0);
}

MenuWindow* CreatePanel(const PanelLayout& p, MENUWINDOW_CALLBACK callback) {
  return MenuWindow::Create(p.x, p.y, p.width, p.height, kItemHeight, callback, 0, 0);
}

// The unit's values with an article put on for a moment: the article's slot gives up its
// article and socketed gems, then gets both back, so the unit ends as it began.
bool PreviewInfo(int32_t unitId, const BtEquip* article, UNIT_INFO* out) {
  // Anything that is not an equipment slot is not put on; the unit's present values are returned
  // instead.
  const int32_t slot = article->slotKind;
  if (!IsEquipSlot(slot)) return GetUnitInfo(unitId, out);
  GEM_SOCKET saved[kSocketsMax];
  for (int32_t i = 0; i < kSocketsMax; ++i) saved[i] = GetSocketInfo(unitId, slot, SOCKET_GROUP_ALL, i);
  int32_t previous = 0;
  int32_t at = -1;
  // If equipping fails, nothing changed, so the present values are returned.
  if (!EquipUnitById(unitId, article->head.id, &at, &previous)) return GetUnitInfo(unitId, out);
  const bool ok = GetUnitInfo(unitId, out);
  // Putting on the article that was already worn changes nothing, so nothing needs to be restored.
  if (previous != article->head.id) {
    if (previous != 0) {
      EquipUnitById(unitId, previous, nullptr, nullptr);
    } else if (PLAYER_UNIT* unit = FindPartyMember(unitId)) {
      // The slot was empty: it becomes empty again.
      unit->UnequipSlot(slot);
    }
    // Only sockets that held a gem are filled again.
    for (int32_t i = 0; i < kSocketsMax; ++i)
      if (!saved[i].IsEmpty()) SetSocketGem(unitId, slot, SOCKET_GROUP_ALL, i, saved[i], nullptr);
  }
  return ok;
}

// ---- Panels -------------------------------------------------------------------------------

intptr_t VitalsPanel_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) {
  // All panels follow this pattern: DESTROY clears the panel's registered flag and drops its
  // hotspots, and AFTERDRAW draws and, on its first run, registers hotspots. The flag keeps
  // hotspots from being added again every frame.
  if (event == MENUWINDOW_EV_DESTROY) {
    S.registered[STATUS_PANEL_VITALS] = false;
    Status_RemoveHotspots(w);
  }
  if (event != MENUWINDOW_EV_AFTERDRAW) return 0;
  DrawCaption(w, kVitalsPanel);
  UNIT_INFO info;
  if (!GetInfo(&info)) return 0;
  RECT inner;
  w->GetInnerRect(&inner);
  const int x = inner.left + 4, y = inner.top + 12;
  // Clamping keeps odd state values inside the eight state names.
  const int state = std::clamp(info.stateIcon, 0, 7);
  DrawShadowText(x, y, kWhite, "%s", kVitalsLabels[0]);
  // The level is right-aligned in eleven columns, the same width as the experience below it.
  DrawShadowText(x + 64, y, kWhite, "%11d", info.level);
  DrawShadowText(x + 208, y, kWhite, "%s", kVitalsLabels[4]);
  DrawShadowText(x + 280, y, kWhite, "%s", kStateNames[state]);
  for (int v = 0; v < 2; ++v) {
    DrawShadowText(x, y + 24 * (v + 1), kWhite, "%s", kVitalsLabels[1 + v]);
    // vitals[0] is HP and vitals[1] is MP, on the second and third rows.
    DrawShadowText(x + 64, y + 24 * (v + 1), kWhite, "%4d / %4d", Trunc(info.vitals[v]), Trunc(info.maxVitals[v]));
  }
  DrawShadowText(x, y + 72, kWhite, "%s", kVitalsLabels[3]);
  DrawShadowText(x + 64, y + 72, kWhite, "%11d", info.experience);
  DrawShadowText(x + 208, y + 72, kWhite, kNextFormat, info.nextExperience - info.experience);
  if (!S.registered[STATUS_PANEL_VITALS]) {
    S.registered[STATUS_PANEL_VITALS] = true;
    // Rows 0 to 3 (level, HP, MP, experience) each get a 180 × 24 hotspot over the label and
    // value.
    for (int row = 0; row < 4; ++row) Status_AddHotspot(w, x, y + 24 * row, 180, 24, 0, kVitalsHelp[row]);
    Status_AddHotspot(w, x + 208, y, 120, 24, 0, kVitalsHelp[HELP_STATE]);
    Status_AddHotspot(w, x + 208, y + 72, 120, 24, 0, kVitalsHelp[HELP_NEXT]);
  }
  return 0;
}

intptr_t GemPanel_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) {
  if (event == MENUWINDOW_EV_DESTROY) {
    S.registered[STATUS_PANEL_GEMS] = false;
    Status_RemoveHotspots(w);
  }
  if (event != MENUWINDOW_EV_AFTERDRAW) return 0;
  DrawCaption(w, kGemPanel);
  const int32_t unit = Status_CurrentUnit();
  RECT inner;
  w->GetInnerRect(&inner);
  const bool registering = !S.registered[STATUS_PANEL_GEMS];
  S.registered[STATUS_PANEL_GEMS] = true;
  for (int32_t gem = 1; gem <= kGemCount; ++gem) {
    const BtGem* record = FindBtGem(gem);
    if (!record) continue;
    // The gems form three columns of five, 184 pixels apart. For example, gem 7 is in column 1,
    // row 1, at x + 184, y + 24.
    const int x = inner.left + 184 * ((gem - 1) / 5);
    const int y = inner.top + 24 * ((gem - 1) % 5);
    DrawGemIcon(x + 12, y + 8, gem, 1);
    const float level = GetUnitGemLevel(unit, gem);
    char text[32];
    // Uses the first two bytes of the short name, which is room for one double-byte character or
    // two single-byte ones.
    snprintf(text, sizeof text, "%c%c Lv.%d", record->shortName[0], record->shortName[1], Trunc(level));
    DrawShadowText(x + 44, y + 10, kWhite, "%s", text);
    if (registering)
      Status_AddHotspot(w, x + 44, y + 10, (int)std::strlen(text) * kCharWidth, 24, 0, record->description);
    // The gauge shows progress within the present level, and is full from level 3 on. For example,
    // a level of 1.25 gives a fraction of 0.25 and a fill of 10 pixels.
    const float fraction = level >= 3.0f ? 1.0f : level - (float)Trunc(level);
    const int fill = Trunc(40.0f * fraction);
    SetAlphaBlend();
    DrawPart(STATUS_TEX_GEMS, x + 128, y + 12, kGaugeFrame);
    if (fill > 0) {
      // The fill is cut at the gauge's own width, even when 40 × fraction is wider.
      const RECT source = {kGaugeFillLeft, kGaugeFillTop, kGaugeFillLeft + std::min(fill, kGaugeFillWidth),
                           kGaugeFillBottom};
      DrawPart(STATUS_TEX_GEMS, x + 131, y + 15, source);
    }
  }
  return 0;
}

intptr_t StatsPanel_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) {
  if (event == MENUWINDOW_EV_DESTROY) {
    S.registered[STATUS_PANEL_STATS] = false;
    Status_RemoveHotspots(w);
  }
  if (event != MENUWINDOW_EV_AFTERDRAW) return 0;
  DrawCaption(w, kStatsPanel);
  const int32_t unit = Status_CurrentUnit();
  UNIT_INFO now;
  if (!GetUnitInfo(unit, &now)) return 0;
  UNIT_INFO shown = now;
  // While the equipment list has a selected row, the panel shows the unit's values with that
  // article on, coloured against the present ones.
  const bool preview = S.preview && PreviewInfo(unit, S.preview, &shown);
  RECT inner;
  w->GetInnerRect(&inner);
  const int x = inner.left + 8, y = inner.top + 24;
  for (int s = 0; s < 7; ++s) {
    const int32_t before = Trunc(now.stats[s]), after = Trunc(shown.stats[s]);
    // Truncated values are compared, so a change smaller than one point stays white.
    const D3DCOLOR colour = !preview || after == before ? kWhite : after < before ? kLower : kHigher;
    DrawShadowText(x, y + 24 * s, kWhite, "%s", kStatNames[s]);
    DrawShadowText(x + 120, y + 24 * s, colour, "%4d", after);
  }
  if (!S.registered[STATUS_PANEL_STATS]) {
    S.registered[STATUS_PANEL_STATS] = true;
    for (int s = 0; s < 7; ++s) Status_AddHotspot(w, x, y + 24 * s, 160, 24, 0, kStatHelp[s]);
  }
  return 0;
}

intptr_t ElementPanel(MenuWindow* w, int event, bool attack) {
  // The attack and resistance panels share this code and keep separate registered flags.
  const int32_t flag = attack ? STATUS_PANEL_ATTACK : STATUS_PANEL_RESIST;
  if (event == MENUWINDOW_EV_DESTROY) {
    S.registered[flag] = false;
    Status_RemoveHotspots(w);
  }
  if (event != MENUWINDOW_EV_AFTERDRAW) return 0;
  DrawCaption(w, attack ? kAttackPanel : kResistPanel);
  UNIT_INFO info;
  if (!GetInfo(&info)) return 0;
  RECT inner;
  w->GetInnerRect(&inner);
  const int x = inner.left, y = inner.top + 16;
  for (int e = 1; e <= 5; ++e) {
    const float v = attack ? info.elementAttack[e] : info.elementResist[e];
    // For example, a fire value of 50.0 prints as "Fi  50%".
    DrawShadowText(x, y + 24 * (e - 1), kWhite, "%s%4d%%", kElementNames[e], Trunc(v));
  }
  if (!S.registered[flag]) {
    S.registered[flag] = true;
    for (int e = 1; e <= 5; ++e) Status_AddHotspot(w, x, y + 24 * (e - 1), 80, 24, 0, kElementHelp[e]);
  }
  return 0;
}

intptr_t AttackPanel_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) { return ElementPanel(w, event, true); }
intptr_t ResistPanel_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) { return ElementPanel(w, event, false); }

// ---- The equipment panel and its lists ---------------------------------------------------

intptr_t StatusNotice_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) {
  // A notice turns hotspots off while it is open, and turns them on again when it is answered
  // either way. It deletes itself on that answer.
  switch (event) {
    case MENUWINDOW_EV_CREATE:
      S.hotspotsEnabled = false;
      return 0;
    case MENUWINDOW_EV_DECIDE:
    case MENUWINDOW_EV_CANCEL:
      S.hotspotsEnabled = true;
      delete w;
      return 1;
    default:
      return 0;
  }
}

intptr_t StatusEquipList_Callback(MenuWindow* w, int event, intptr_t param, uintptr_t) {
  switch (event) {
    // Before each draw, the preview is cleared and hotspots stay off for as long as the list is
    // open.
    case MENUWINDOW_EV_BEFOREDRAW:
      S.preview = nullptr;
      S.hotspotsEnabled = false;
      return 0;
    case MENUWINDOW_EV_ITEMDRAW: {
      const MenuItemDrawInfo* info = reinterpret_cast<const MenuItemDrawInfo*>(param);
      const BtEquip* record = info && info->item ? FindBtEquip((int32_t)info->item->user) : nullptr;
      if (!record) return 1;
      // Centres the 20-pixel text in the row.
      const int top = info->rect.top + (w->m_ItemHeight - kFontHeight) / 2;
      DrawShadowText(info->rect.left + 10, top, info->item->color, "%s", record->head.name);
      // Prints the article's fixed and free socket counts as "fixed:free", with negative counts
      // shown as 0.
      DrawShadowText(info->rect.left + 210, top, info->item->color, "%1d:%d", std::max(record->fixedSockets, 0),
                     std::max(record->freeSockets, 0));
      // Only the selected row's article becomes the preview that the stats panel compares against.
      if (info->index == w->GetSelection()) S.preview = record;
      return 1;
    }
    case MENUWINDOW_EV_DECIDE: {
      const MenuItem* item = w->GetItem((int)param);
      if (!item) return 1;
      const int32_t unit = Status_CurrentUnit();
      EquipUnitById(unit, (int32_t)item->user, nullptr, nullptr);
      Status_PlaySound("se001");
      delete w;
      // The article may change how the unit looks.
      SetUnitSpriteAnime(S.sprites[0], unit, 1);
      return 1;
    }
    case MENUWINDOW_EV_CANCEL:
      Status_PlaySound("se002");
      delete w;
      return 1;
    // Closing the list in any way gives the hotspots back and ends the preview.
    case MENUWINDOW_EV_DESTROY:
      S.hotspotsEnabled = true;
      S.preview = nullptr;
      return 1;
    default:
      return 0;
  }
}

intptr_t StatusGemList_Callback(MenuWindow* w, int event, intptr_t param, uintptr_t user) {
  switch (event) {
    case MENUWINDOW_EV_BEFOREDRAW:
      S.hotspotsEnabled = false;
      return 0;
    case MENUWINDOW_EV_ITEMDRAW: {
      const MenuItemDrawInfo* info = reinterpret_cast<const MenuItemDrawInfo*>(param);
      if (!info || !info->item) return 1;
      // Unpacks the item value: the low part is the gem, and the high part is the list. For
      // example, 65539 is gem 3 of list 1. The remove entry's 0 is gem 0, which draws the
      // "(Remove)" text.
      const int32_t gem = (int32_t)(info->item->user % kSocketStride);
      const int32_t list = (int32_t)(info->item->user / kSocketStride);
      const int left = info->rect.left, top = info->rect.top;
      DrawGemIcon(left, top, gem, list);
      if (gem == 0) {
        DrawShadowText(left + 40, top + 2, kWhite, "%s", kRemoveGemText);
      } else {
        DrawShadowText(left + 40, top + 2, kWhite, "%s", GetGemName(FindBtGem(gem), list));
        DrawShadowText(left + 120, top + 2, kWhite, "%2d", GetGemCount(gem, list, 0));
      }
      return 1;
    }
    case MENUWINDOW_EV_DECIDE: {
      const MenuItem* item = w->GetItem((int)param);
      if (!item) return 1;
      const uint32_t gem = (uint32_t)(item->user % kSocketStride);
      const uint32_t list = (uint32_t)(item->user / kSocketStride);
      // The window's own value is the socket hotspot's value, which OpenGemList passes on: the low
      // part is the slot, and the high part is the socket index plus one.
      const int32_t slot = (int32_t)(user % kSocketStride);
      const int32_t index = (int32_t)(user / kSocketStride) - 1;
      // Gem 0 empties the socket, and then the removal sound plays instead of the setting sound.
      SetSocketGem(Status_CurrentUnit(), slot, SOCKET_GROUP_ALL, index, GEM_SOCKET(gem, list), nullptr);
      Status_PlaySound(gem == 0 ? "se104" : "se103");
      delete w;
      return 1;
    }
    case MENUWINDOW_EV_CANCEL:
      Status_PlaySound("se002");
      delete w;
      return 1;
    case MENUWINDOW_EV_DESTROY:
      S.hotspotsEnabled = true;
      return 1;
    default:
      return 0;
  }
}

// Sends CREATE to the panel so that it drops its hotspots and registers them again once the list
// has closed and hotspots are back on.
void OpenedList(MenuWindow* panel, MenuWindow* list) {
  S.hotspotsEnabled = false;
  Status_ResetBalloon();
  Status_PlaySound("se001");
  panel->Notify(MENUWINDOW_EV_CREATE, 0);
  list->SetFocus();
}

void OpenEquipList(MenuWindow* panel, const STATUS_HOTSPOT& h, int32_t slot) {
  const int32_t unit = Status_CurrentUnit();
  std::vector<int32_t> ids;
  GetEquippableList(unit, slot, &ids, true);
  // The list hangs below the clicked name, starting at its horizontal centre. Its value is the
  // panel, not a slot.
  MenuWindow* list = MenuWindow::Create((h.rect.left + h.rect.right) / 2, h.rect.bottom, kEquipListWidth,
                                        MENUWINDOW_AUTO, kItemHeight, StatusEquipList_Callback,
                                        reinterpret_cast<uintptr_t>(panel), 0);
  if (!list) return;
  const int32_t worn = GetUnitEquippedId(unit, slot);
  int selected = -1;
  for (size_t i = 0; i < ids.size(); ++i) {
    const BtEquip* record = FindBtEquip(ids[i]);
    // The worn article is marked in the equipped colour; each item's value is the article id.
    MenuItem item(0, nullptr, ids[i] == worn ? kEquippedColour : kWhite, (uintptr_t)(uint32_t)ids[i]);
    item.help = record ? record->description : nullptr;
    list->AddItem(item);
    if (ids[i] == worn) selected = (int)i;
  }
  if (selected > 0) list->MoveSelection(selected);
  OpenedList(panel, list);
}

void OpenGemList(MenuWindow* panel, const STATUS_HOTSPOT& h, uintptr_t value) {
  const int32_t unit = Status_CurrentUnit();
  // Unpacks the socket hotspot's value. For example, 65538 is slot 2, socket 0.
  const int32_t slot = (int32_t)(value % kSocketStride);
  const int32_t index = (int32_t)(value / kSocketStride) - 1;
  const GEM_SOCKET socket = GetSocketInfo(unit, slot, SOCKET_GROUP_ALL, index);
  MenuWindow* list = MenuWindow::Create(h.rect.right, h.rect.bottom, kGemListWidth, kGemListHeight, kItemHeight,
                                        StatusGemList_Callback, value, 0);
  if (!list) return;
  auto add = [list](int32_t gem, int32_t listNo) {
    const BtGem* record = FindBtGem(gem);
    MenuItem item(0, nullptr, kWhite, (uintptr_t)gem + kSocketStride * (uintptr_t)listNo);
    item.help = record ? record->description : nullptr;
    list->AddItem(item);
  };
  // A remove entry is offered only when the socket holds a gem.
  if (!socket.IsEmpty()) {
    MenuItem remove(0, nullptr, kWhite, 0);
    remove.help = kRemoveGemHelp;
    list->AddItem(remove);
  }
  // Gems with stock are listed in order: list 0 gems 1 to 15, then list 1 gems 1 to 15, then list
  // 1 gems 16 to 23.
  for (int32_t gem = 1; gem <= kGemCount; ++gem)
    if (GetGemCount(gem, 0, 0) > 0) add(gem, 0);
  for (int32_t gem = 1; gem <= kGemCount; ++gem)
    if (GetGemCount(gem, 1, 0) > 0) add(gem, 1);
  for (int32_t gem = kGemUpperFirst; gem <= kGemListEnd; ++gem)
    if (GetGemCount(gem, 1, 0) > 0) add(gem, 1);
  // With nothing to offer, the list is dropped and a notice is shown, which keeps hotspots off
  // until it is answered.
  if (list->GetItemCount() == 0) {
    Status_PlaySound("se003");
    delete list;
    ShowPopupMessage(MENUWINDOW_AUTO, MENUWINDOW_AUTO, kNoGemNotice, 1, StatusNotice_Callback);
    return;
  }
  OpenedList(panel, list);
}

intptr_t EquipPanel_Callback(MenuWindow* w, int event, intptr_t, uintptr_t) {
  switch (event) {
    // Also sent when a list opens and when the unit changes. The panel drops its hotspots, forgets
    // the hovered one and marks them to be registered again for the current unit.
    case MENUWINDOW_EV_CREATE:
      Status_RemoveHotspots(w);
      S.registerAgain = true;
      S.current = nullptr;
      S.equipUnit = Status_CurrentUnit();
      return 0;
    case MENUWINDOW_EV_BEFOREDRAW:
      // The buttons changed the unit, so the slot and socket hotspots must be rebuilt.
      if (S.equipUnit != Status_CurrentUnit()) w->Notify(MENUWINDOW_EV_CREATE, 0);
      return 0;
    case MENUWINDOW_EV_DECIDE: {
      // Only a click on one of the panel's own hotspots (keys reach the panel too).
      if (!S.current || S.current->owner != w) return 1;
      // A copy is taken because opening a list sends CREATE, which deletes this panel's hotspots,
      // including the one S.current points to.
      const STATUS_HOTSPOT h = *S.current;
      // Article hotspots carry the bare slot. Socket values carry index + 1 in the high part, so
      // they are always 65536 or more.
      if (h.value < (uintptr_t)EQUIP_SLOT_COUNT) {
        OpenEquipList(w, h, (int32_t)h.value);
      } else {
        OpenGemList(w, h, h.value);
      }
      return 1;
    }
    case MENUWINDOW_EV_DESTROY:
      Status_RemoveHotspots(w);
      return 0;
    case MENUWINDOW_EV_AFTERDRAW:
      break;
    default:
      return 0;
  }
  DrawCaption(w, kEquipPanel);
  const int32_t unit = Status_CurrentUnit();
  RECT inner;
  w->GetInnerRect(&inner);
  // Registration waits while a list or notice has hotspots off. It happens on the first draw after
  // hotspots come back on, and then the mark is cleared.
  const bool registering = S.hotspotsEnabled && S.registerAgain;
  for (int32_t slot = 0; slot < EQUIP_SLOT_COUNT; ++slot) {
    const int x = inner.left + 8;
    // Each slot takes 64 pixels: the article's name, and 24 pixels below it a row of sockets 40
    // pixels apart.
    const int top = inner.top + 16 + 64 * slot;
    const BtEquip* record = GetUnitEquipped(unit, slot);
    const char* name = record ? record->head.name : "";
    DrawShadowText(x, top, kWhite, "%s", name);
    if (registering)
      Status_AddHotspot(w, x, top, std::max((int)std::strlen(name), 1) * kCharWidth, 24, (uintptr_t)slot,
                        record ? record->description : nullptr);
    const int32_t fixed = GetSocketCount(unit, slot, SOCKET_GROUP_FIXED);
    const int32_t all = GetSocketCount(unit, slot, SOCKET_GROUP_ALL);
    for (int32_t i = 0; i < all; ++i) {
      const int sx = x + kSocketPitch * i, sy = top + 24;
      RECT frame = kFixedSocket;
      // Free sockets use the fixed socket's frame moved sideways on the gem texture.
      if (i >= fixed) {
        frame.left += kFreeSocketShift;
        frame.right += kFreeSocketShift;
      }
      SetAlphaBlend();
      DrawPart(STATUS_TEX_GEMS, sx, sy, frame);
      const GEM_SOCKET socket = GetSocketInfo(unit, slot, SOCKET_GROUP_ALL, i);
      DrawGemIcon(sx + 4, sy + 4, (int32_t)socket.gemId, (int32_t)socket.gemList);
      if (registering) {
        const BtGem* gem = socket.IsEmpty() ? nullptr : FindBtGem((int32_t)socket.gemId);
        const char* help = gem ? gem->description : i < fixed ? kFixedSocketHelp : kFreeSocketHelp;
        // For example, slot 1 socket 2 gives 1 + 65536 × 3 = 196609.
        Status_AddHotspot(w, sx, sy, kSocketSize, kSocketSize, (uintptr_t)slot + kSocketStride * (uintptr_t)(i + 1),
                          help);
      }
    }
  }
  if (S.hotspotsEnabled) S.registerAgain = false;
  return 0;
}

// ---- The frame ------------------------------------------------------------------------------

}  // namespace

void Status_SetFrameStates() {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  // Pictures are tinted and faded by their vertex colour, whatever the mode before left set.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Fog, lighting, specular and depth testing are also turned off, so the flat screen parts draw
  // unaffected by those states.
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
}

namespace {

void StatusScreen_Frame(double step) {
  Status_SetFrameStates();
  // The parts are drawn back to front: background, portrait, name plate, title caption, element
  // icon, buttons, then the unit sprite. The panels are MenuWindows and are not drawn here.
  if (S.textures[STATUS_TEX_BACKGROUND]) S.textures[STATUS_TEX_BACKGROUND]->Draw(0, 0, nullptr, kWhite);
  const int32_t unit = Status_CurrentUnit();
  // A portrait whose picture failed to load still counts as a member; only its picture is missing.
  if (S.cursor < S.portraits.size() && S.portraits[S.cursor].texture)
    S.portraits[S.cursor].texture->Draw(0, 0, nullptr, kWhite);
  if (unit >= 1 && unit <= 6) {
    const RECT& plate = kNamePlates[unit];
    // Centres the plate on x 152. For example, unit 3's plate is 148 pixels wide, so it is drawn
    // at x 78.
    DrawPart(STATUS_TEX_NAMES, kNamePlateCentreX - (plate.right - plate.left) / 2, kNamePlateY, plate);
  }
  DrawPart(STATUS_TEX_CAPTIONS, kTitleCaptionX, kTitleCaptionY, kTitleCaption);
  UNIT_INFO info;
  if (GetUnitInfo(unit, &info) && info.element >= 0) {
    const int e = info.element;
    const RECT cell = {kElementCell * (e % kElementColumns), kElementCell * (e / kElementColumns),
                       kElementCell * (e % kElementColumns + 1), kElementCell * (e / kElementColumns + 1)};
    DrawPart(STATUS_TEX_ELEMENTS, kElementIconX, kElementIconY, cell);
  }
  if (S.rightButton) S.rightButton->Draw();
  if (S.leftButton) S.leftButton->Draw();
  if (S.sprites[0]) S.sprites[0]->Draw();

  // While a list or notice has hotspots off, hovering does nothing.
  if (!S.hotspotsEnabled) return;
  STATUS_HOTSPOT* h = Status_HitTest();
  // Leaving every hotspot puts the buttons back to idle if a button was hovered, restores cursor
  // shape 1 and closes any balloon.
  if (!h) {
    if (IsButton(S.current)) {
      SetButton(S.leftButton, kLeftButtonX, kLeftIdle);
      SetButton(S.rightButton, kRightButtonX, kRightIdle);
    }
    SetCursorShape(1);
    S.current = nullptr;
    Status_ResetBalloon();
  } else if (h == S.current) {
    SetCursorShape(2);
    S.balloonCountdown = std::max(0, S.balloonCountdown - (int32_t)(step * 1000.0));
    if (g_BaloonEnable && !S.balloon && S.balloonCountdown == 0 && h->help && *h->help)
      S.balloon = BaloonWindow_Create((h->rect.left + h->rect.right) / 2, h->rect.top, nullptr, h->help, nullptr);
  } else {
    SetCursorShape(2);
    if (IsButton(h) && h->value == (uintptr_t)S.leftButton) SetButton(S.leftButton, kLeftButtonX, kLeftHover);
    if (IsButton(h) && h->value == (uintptr_t)S.rightButton) SetButton(S.rightButton, kRightButtonX, kRightHover);
    S.current = h;
    Status_ResetBalloon();
  }
}

LRESULT StatusScreen_WndProc(UINT message) {
  if (message == WM_LBUTTONDOWN) {
    if (!S.hotspotsEnabled || !S.current) return 0;
    STATUS_HOTSPOT* h = S.current;
    // The buttons step the portrait cursor and wrap around. For example, with three members, left
    // from 0 goes to 2 and right from 2 goes to 0. The unit sprite is then set to the new unit.
    if (IsButton(h)) {
      const size_t n = S.portraits.size();
      if (n == 0) return 0;
      if (h->value == (uintptr_t)S.leftButton) {
        S.cursor = S.cursor == 0 ? n - 1 : S.cursor - 1;
      } else {
        S.cursor = S.cursor + 1 >= n ? 0 : S.cursor + 1;
      }
      Status_PlaySound("se001");
      SetUnitSpriteAnime(S.sprites[0], Status_CurrentUnit(), 1);
    } else if (MenuWindow_IsAlive(h->owner)) {
      h->owner->Notify(MENUWINDOW_EV_DECIDE, 0);
    }
    return 0;
  }
  // A right click closes the screen and puts back the game mode saved when it opened; while
  // hotspots are off, the click is ignored.
  if (message == WM_RBUTTONDOWN) {
    if (!S.hotspotsEnabled) return 0;
    Status_PlaySound("se002");
    const int32_t saved = S.savedMode;
    Status_End();
    GameMode = saved;
    return 0;
  }
  // Other messages return 1; the handled clicks return 0.
  return 1;
}

}  // namespace

// ---- Shared functions --------------------------------------------------------------------

int32_t Status_CurrentUnit() { return S.cursor < S.portraits.size() ? S.portraits[S.cursor].unitId : 0; }

// The text is drawn twice: a black copy offset by (1, 2) first, as a shadow, then the coloured
// text on top. Without a font, nothing is drawn.
void DrawShadowText(int x, int y, D3DCOLOR colour, const char* format, ...) {
  char text[kTextBytes];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (!S.font) return;
  S.font->SetColor(kBlack);
  S.font->Draw(x + 1, y + 2, text, nullptr);
  S.font->SetColor(colour);
  S.font->Draw(x, y, text, nullptr);
}

// Gems 1 to 15 sit in pairs of 48-pixel rows, with list 1 one cell lower. For example, gem 10 of
// list 1 is in column 1 at top 48 + 24 = 72. Gems from 16 start at top 96, so gem 17 is in column
// 1 at top 96. Gem 0 and negative ids draw nothing.
void DrawGemIcon(int x, int y, int32_t gemId, int32_t list) {
  D3DTexture* t = S.textures[STATUS_TEX_GEMS];
  if (!t || gemId == 0) return;
  int column, top;
  if (gemId >= 1 && gemId < kGemUpperFirst) {
    column = (gemId - 1) % kGemsPerRow;
    top = (gemId - 1) / kGemsPerRow * kGemRowPair + (list == 1 ? kGemCell : 0);
  } else if (gemId >= kGemUpperFirst) {
    column = (gemId - kGemUpperFirst) % kGemsPerRow;
    top = (gemId - kGemUpperFirst) / kGemsPerRow * kGemRowPair + kGemUpperTop;
  } else {
    return;
  }
  SetAlphaBlend();
  const RECT source = {column * kGemCell, top, column * kGemCell + kGemCell, top + kGemCell};
  t->Draw(x, y, &source, kWhite);
}

int32_t Status_SpriteNumber(int32_t unitId) {
  // Unit 1 uses sprite 7 unless article 10 is in its slot 0; unit 4 uses sprite 8 when it wears
  // article 71 or 73. Every other unit uses its own id.
  if (unitId == 1 && GetUnitEquippedId(1, 0) != 10) return 7;
  if (unitId == 4) {
    const int32_t worn = GetUnitEquippedId(4, 0);
    if (worn == 71 || worn == 73) return 8;
  }
  return unitId;
}

void SetUnitSpriteAnime(ISprite* sprite, int32_t unitId, int32_t stand) {
  if (!sprite) return;
  char name[32];
  // For example, unit 4 wearing article 71 standing gives "stand08"; otherwise the name is
  // "damage" with the same number.
  snprintf(name, sizeof name, stand ? "stand%02d" : "damage%02d", Status_SpriteNumber(unitId));
  sprite->SetAnime(name, kStatusAnimeFlags, 0);
}

bool Status_CreateFont() {
  // The font is built once, as a copy of the menu font at 20 pixels high; if it fails, any partly
  // made font is deleted.
  if (S.font) return true;
  LOGFONTA font = *MenuWindow_GetFont();
  font.lfHeight = kFontHeight;
  D3DFont* made = nullptr;
  if (FAILED(D3D_CreateFont(&made, &font, kFontCache))) {
    delete made;
    return false;
  }
  S.font = made;
  return true;
}

intptr_t PopupMessage_NoAction(MenuWindow*, int, intptr_t, uintptr_t) { return 0; }

// Hotspots are allocated here and owned by S.hotspots until Status_RemoveHotspots or
// Status_Release frees them. A null owner marks a button.
void Status_AddHotspot(MenuWindow* owner, int x, int y, int width, int height, uintptr_t value, const char* help) {
  STATUS_HOTSPOT* h = new STATUS_HOTSPOT;
  h->owner = owner;
  h->rect = RECT{x, y, x + width, y + height};
  h->value = value;
  h->help = help;
  S.hotspots.push_back(h);
}

void Status_RemoveHotspots(const MenuWindow* owner) {
  for (auto it = S.hotspots.begin(); it != S.hotspots.end();) {
    // A null owner matches nothing, so button hotspots survive panel clean-ups and go only in
    // Status_Release.
    if ((*it)->owner != owner || !owner) {
      ++it;
      continue;
    }
    // The hover pointer is cleared before its hotspot is freed, so the frame never compares
    // against a deleted hotspot.
    if (S.current == *it) S.current = nullptr;
    delete *it;
    it = S.hotspots.erase(it);
  }
}

POINT Status_MousePosition() {
  POINT p{0, 0};
  GetCursorPos(&p);
  // The cursor is converted to client coordinates when windowed or when there is no device; a
  // full-screen device keeps screen coordinates.
  if (!g_D3DApplication || !g_D3DApplication->m_pDevice || g_D3DApplication->m_PresentParams.Windowed)
    ScreenToClient(g_hWnd, &p);
  return p;
}

STATUS_HOTSPOT* Status_HitTest() {
  const POINT p = Status_MousePosition();
  // Hotspots are searched in registration order, so where two overlap the earlier one wins.
  for (STATUS_HOTSPOT* h : S.hotspots)
    if (p.x >= h->rect.left && p.x < h->rect.right && p.y >= h->rect.top && p.y < h->rect.bottom) return h;
  return nullptr;
}

void Status_ResetBalloon() {
  // Restarts the help delay and closes any open balloon.
  S.balloonCountdown = (int32_t)g_BaloonTime;
  delete S.balloon;
  S.balloon = nullptr;
}

const char* Status_BalloonText() { return S.balloon ? S.balloon->m_Text.c_str() : nullptr; }

void Status_PlaySound(const char* name) {
  const char* path = MakePath(PATH_SOUND, name);
  // The sound volume setting becomes an attenuation below full. For example, a setting of 10000
  // plays at 0, full volume. An empty path plays nothing.
  if (path && *path) PlaySoundFile(path, (LONG)g_Main.SoundVolume - 10000, nullptr, kPlayOnceFlags);
}

// ---- The screen ------------------------------------------------------------------------------

bool Status_Start(int32_t unitId) {
  // Anything left from an earlier screen is freed before the state is reset. Every failure below
  // goes through Status_End, so a refused start leaves nothing open.
  Status_Release();
  S = StatusScreenState();
  for (int32_t t = 0; t < STATUS_TEX_COUNT; ++t) {
    S.textures[t] = LoadPicture(kTextureNames[t]);
    if (!S.textures[t]) {
      Status_End();
      return false;
    }
  }
  // Unit 0 shows every party member from 1 to 6, with buttons to cycle; any other id shows that
  // unit alone, with no buttons.
  const int32_t first = unitId == 0 ? 1 : unitId;
  const int32_t last = unitId == 0 ? 6 : unitId;
  for (int32_t id = first; id <= last; ++id) {
    if (!IsPartyMember(id)) continue;
    char name[16];
    snprintf(name, sizeof name, "c%02d", id);
    STATUS_PORTRAIT portrait;
    portrait.unitId = id;
    portrait.texture = LoadPicture(name);
    S.portraits.push_back(portrait);
  }
  // The screen shows one member at least: nobody to show refuses it.
  if (S.portraits.empty()) {
    Status_End();
    return false;
  }
  S.cursor = 0;
  for (ISprite*& s : S.sprites) ReleaseSprite(s);
  S.sprites[0] = ISprite_Create(kStatusSpriteFile);
  if (!S.sprites[0]) {
    Status_End();
    return false;
  }
  S.sprites[0]->SetPos(kSpriteX, kSpriteY);
  SetUnitSpriteAnime(S.sprites[0], Status_CurrentUnit(), 1);
  if (unitId == 0) {
    // The buttons are clones of the unit sprite. Each is drawn once so that GetRect yields its
    // bounds for the hotspot.
    S.leftButton = S.sprites[0]->Clone();
    S.rightButton = S.sprites[0]->Clone();
    for (ISprite* b : {S.leftButton, S.rightButton}) {
      if (!b) continue;
      const bool left = b == S.leftButton;
      SetButton(b, left ? kLeftButtonX : kRightButtonX, left ? kLeftIdle : kRightIdle);
      b->Draw();
      RECT r;
      b->GetRect(&r);
      // The button's own pointer is its hotspot value, which the frame and click code compare
      // against.
      Status_AddHotspot(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, (uintptr_t)b, nullptr);
    }
  }
  if (!Status_CreateFont()) {
    Status_End();
    return false;
  }
  // Any open menus are closed before the six panels are created.
  MenuWindow_DestroyAll();
  const struct {
    const PanelLayout* layout;
    MENUWINDOW_CALLBACK callback;
  } panels[] = {
      {&kVitalsPanel, VitalsPanel_Callback}, {&kGemPanel, GemPanel_Callback},
      {&kStatsPanel, StatsPanel_Callback},   {&kAttackPanel, AttackPanel_Callback},
      {&kResistPanel, ResistPanel_Callback}, {&kEquipPanel, EquipPanel_Callback},
  };
  for (const auto& p : panels) {
    if (!CreatePanel(*p.layout, p.callback)) {
      Status_End();
      return false;
    }
  }
  // The mode is switched only once everything exists, so a failed start never leaves the status
  // mode set.
  S.savedMode = GameMode;
  GameMode = kStatusMode;
  S.screen = STATUS_SCREEN_STATUS;
  return true;
}

void Status_End() {
  // Every menu window is closed first, then the screen's resources are freed.
  MenuWindow_DestroyAll();
  Status_Release();
}

// Returns the state to its defaults, but leaves savedMode and screen as they are.
void Status_Release() {
  for (D3DTexture*& t : S.textures) ReleaseTexture(t);
  delete S.font;
  S.font = nullptr;
  for (STATUS_PORTRAIT& p : S.portraits) ReleaseTexture(p.texture);
  S.portraits.clear();
  S.cursor = 0;
  for (STATUS_HOTSPOT* h : S.hotspots) delete h;
  S.hotspots.clear();
  S.current = nullptr;
  Status_ResetBalloon();
  for (ISprite*& s : S.sprites) ReleaseSprite(s);
  ReleaseSprite(S.leftButton);
  ReleaseSprite(S.rightButton);
  ReleaseSprite(S.cursorSprite);
  PartyPanel_Delete(S.partyPanel);
  S.partyPanel = nullptr;
  S.hotspotsEnabled = true;
  S.preview = nullptr;
  S.registerAgain = false;
  for (bool& r : S.registered) r = false;
}

int Status_Frame(double step) {
  // While the formation screen is up, frames go to it instead of the status screen.
  if (S.screen == STATUS_SCREEN_FORMATION) return Formation_Frame(step);
  StatusScreen_Frame(step);
  return 1;
}

LRESULT Status_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages follow the same switch as frames.
  if (S.screen == STATUS_SCREEN_FORMATION) return Formation_WndProc(window, message, wParam, lParam);
  return StatusScreen_WndProc(message);
}
