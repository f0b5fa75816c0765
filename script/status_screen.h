// The status screen (game mode 7, screen state 0): one party member at a time on a full-screen
// picture with its portrait, name plate, element and standing sprite, and six panels (menu
// windows) for the vitals, the gem levels, the seven stats, the element attack and resistance
// values and the three equipment slots with their gem sockets. The mouse changes equipment and
// socketed gems through choice lists; the row under the mouse in the equipment list previews
// the stats the article would give (red lower, green higher); every value has balloon help. A
// right click closes the screen and restores the game mode it came from.
//
// Game mode 7 is shared with the formation screen (formation_screen.h): the screen state says
// which of the two Status_Frame and Status_WndProc serve. This module also holds what both
// screens and the member menu share: the textures and sprites, the screen font, shadowed text,
// gem icons, the units' standing sprites, the hotspot list with its balloon help and the
// common end (Status_End).
#pragma once
#include <cstdint>
#include <list>
#include <vector>

#include "platform/d3d9/d3d9types.h"
#include "platform/win32/types.h"

class BaloonWindow;
class D3DFont;
class D3DTexture;
class ISprite;
class MenuWindow;
struct BtEquip;

constexpr int kStatusMode = 7;
enum : int32_t { STATUS_SCREEN_STATUS = 0, STATUS_SCREEN_FORMATION = 1 };

// The screen textures (path kind 4): the background, the name plates, the panel captions (the
// formation screen's "form" takes this slot), the element icons and the gem pictures.
enum : int32_t {
  STATUS_TEX_BACKGROUND = 0,  // "bg16d"
  STATUS_TEX_NAMES = 1,       // "name"
  STATUS_TEX_CAPTIONS = 2,    // "st_winm" / "form"
  STATUS_TEX_ELEMENTS = 3,    // "st_property"
  STATUS_TEX_GEMS = 4,        // "btltex08"
  STATUS_TEX_COUNT = 5,
};

// On "btltex08" beside the gem pictures: the 32 x 32 frame of a fixed socket (a free socket's
// stands right of it) and the gem level gauge's frame and fill.
constexpr RECT kFixedSocket = {0, 136, 32, 168};
constexpr int kFreeSocketShift = 32;
constexpr RECT kGaugeFrame = {0, 192, 46, 208};
constexpr int kGaugeFillLeft = 1, kGaugeFillTop = 217, kGaugeFillBottom = 227, kGaugeFillWidth = 40;

// Sprite slot 0 is the status sprite; slots 1 to 6 the formation screen's units.
constexpr int kStatusSpriteSlots = 7;
// The flag word of the screens' sprite animations: visible, animating, looping.
constexpr uint32_t kStatusAnimeFlags = 0x19;

// Panels whose hotspots are registered once per window.
enum : int32_t {
  STATUS_PANEL_STATS = 0,
  STATUS_PANEL_ATTACK = 1,
  STATUS_PANEL_RESIST = 2,
  STATUS_PANEL_VITALS = 3,
  STATUS_PANEL_GEMS = 4,
  STATUS_PANEL_FLAG_COUNT = 5,
};

// A place on the screen that answers the mouse: a panel's value (owner the panel window, value
// a slot code) or a button sprite (no owner, value the sprite).
struct STATUS_HOTSPOT {
  MenuWindow* owner = nullptr;
  RECT rect = {0, 0, 0, 0};
  uintptr_t value = 0;
  const char* help = nullptr;  // not copied: static text or a record's text
};

struct STATUS_PORTRAIT {
  int32_t unitId = 0;
  D3DTexture* texture = nullptr;  // null when the picture could not be loaded
};

// The module's state: one screen at a time.
struct StatusScreenState {
  int32_t screen = STATUS_SCREEN_STATUS;
  int32_t savedMode = 0;
  D3DTexture* textures[STATUS_TEX_COUNT] = {};
  std::vector<STATUS_PORTRAIT> portraits;  // ascending unit id
  size_t cursor = 0;                       // the current unit's portrait
  ISprite* sprites[kStatusSpriteSlots] = {};
  ISprite* leftButton = nullptr;
  ISprite* rightButton = nullptr;
  ISprite* cursorSprite = nullptr;  // the formation screen's cursor
  D3DFont* font = nullptr;
  std::list<STATUS_HOTSPOT*> hotspots;  // owned
  STATUS_HOTSPOT* current = nullptr;
  BaloonWindow* balloon = nullptr;
  int32_t balloonCountdown = 0;  // milliseconds
  bool hotspotsEnabled = true;
  // Equipment panel.
  int32_t equipUnit = 0;
  bool registerAgain = false;
  const BtEquip* preview = nullptr;
  bool registered[STATUS_PANEL_FLAG_COUNT] = {};
  // The party panel of the formation screen (a handle of the party-panel hooks).
  void* partyPanel = nullptr;
};

extern StatusScreenState g_StatusScreen;

// Opens the screen for one member (unit id 1 to 6) or for every member (0). False, with
// everything released, when a picture, the sprite file, the font or a panel cannot be made, or
// when no member is to be shown.
bool Status_Start(int32_t unitId);
// The current unit's id; 0 when no portrait is shown.
int32_t Status_CurrentUnit();

// ---- Shared by the status screen, the formation screen and the member menu
// Formats into 1024 bytes and draws the text in black one pixel right and two down, then in
// the colour; nothing without the screen font.
void DrawShadowText(int x, int y, D3DCOLOR colour, const char* format, ...);
// A 24x24 gem picture of "btltex08" with alpha blending (gems 1 to 15 in two rows per list,
// 16 and up below them); nothing without the texture or for gem 0.
void DrawGemIcon(int x, int y, int32_t gemId, int32_t list);
// "stand%02d" (stand) or "damage%02d" by the unit's look: 7 for unit 1 not wearing article 10
// in slot 0, 8 for unit 4 wearing article 71 or 73, else the unit id.
void SetUnitSpriteAnime(ISprite* sprite, int32_t unitId, int32_t stand);
// The number of the unit's look that SetUnitSpriteAnime formats.
int32_t Status_SpriteNumber(int32_t unitId);
// Creates the screen font (the menu windows' font at 20 pixels) when missing; false on failure.
bool Status_CreateFont();
// The menu-window callback of instruction texts: answers 0 to everything (the default one is
// PopupMessage_Callback of system_commands.h).
intptr_t PopupMessage_NoAction(MenuWindow* window, int event, intptr_t param, uintptr_t user);
void Status_AddHotspot(MenuWindow* owner, int x, int y, int width, int height, uintptr_t value, const char* help);
// Removes the hotspots of one window.
void Status_RemoveHotspots(const MenuWindow* owner);
// The first hotspot under the mouse (client pixels of the 800x600 layout), or null.
STATUS_HOTSPOT* Status_HitTest();
// The balloon countdown back to "BaloonTime"; the open balloon is deleted.
void Status_ResetBalloon();
// The mouse in client pixels (converted from the screen when windowed or without a device).
POINT Status_MousePosition();
// The device states both screens draw with: alpha blending, no alpha test, fog, lighting or
// depth test, and pictures modulated by their vertex colour.
void Status_SetFrameStates();
// Plays a sound of the sound folder once at the sound-effect volume.
void Status_PlaySound(const char* name);
// Releases everything of both screens; the game mode is left as it is.
void Status_End();
// Status_End without destroying the menu windows: what a new start clears first.
void Status_Release();

// The help text of a hotspot's value, for tests: the open balloon's text, or null.
const char* Status_BalloonText();
