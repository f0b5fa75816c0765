// The map selection screen (game mode 8): over a morning or afternoon map, places stand as
// animated marks (free or occupied) with the party's members as small figures beside them,
// and a list window offers further choices. A click on a mark or a list choice puts the place
// id (or the entry's value) into variable 10 and returns to the mode the screen came from.
// The marks and figures stay until the screen is ended.
#pragma once
#include <cstdint>
#include <list>
#include <map>

#include "platform/win32/types.h"

class ISprite;
class MenuWindow;
class BaloonWindow;
class D3DTexture;

struct MapPlace {
  ISprite* mark = nullptr;
  int32_t memberCount = 0;
  char* name = nullptr;  // shown in the balloon; null when none was given
};

// Module state.
struct MapSelectState {
  D3DTexture* background = nullptr;
  int32_t savedMode = 0;
  uint8_t done = 0;
  int32_t hovered = -1;
  std::map<int32_t, MapPlace> places;  // PlaceMap, ascending id
  std::list<ISprite*> members;         // MemberList; each sprite's user word holds its place id
  MenuWindow* list = nullptr;
  MenuWindow* spare = nullptr;
  BaloonWindow* balloon = nullptr;
};

extern MapSelectState g_MapSelect;

bool MapSelect_Start(int32_t afternoon);
void MapSelect_AddPlace(int32_t id, int32_t x, int32_t y, int32_t free, const char* name);
void MapSelect_AddMember(int32_t number, int32_t place);
void MapSelect_AddMenuItem(const char* text, int32_t value, const char* help);
void MapSelect_Layout();
void MapSelect_End();
// Draws every mark (in id order), then every figure (the story scene calls it last).
void MapSelect_DrawSprites();
intptr_t MapSelect_MenuCallback(MenuWindow* window, int event, intptr_t index, uintptr_t user);
