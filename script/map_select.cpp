/*
 * Runs the map selection screen, game mode 8. Places are kept in a map by id, each with a mark
 * sprite, a copied name and a count of members. Member figures are kept in a list and carry their
 * place id in m_UserWord. Add places, then their members, before MapSelect_Start, which lays the
 * figures out. Each frame finds the mark under the pointer and shows its name in a balloon. A
 * click on a mark or a choice in the menu list stores a value in STORY_VAR_ITEM_DATA and sets
 * done, and the next frame destroys the windows and restores the saved mode. MapSelect_End frees
 * the sprites, names and background.
 */
#include "script/map_select.h"

#include <cstdio>
#include <cstring>

#include "device/cursor.h"
#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "engine/log.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"
#include "script/script_machine.h"
#include "script/story.h"
#include "script/story_state.h"
#include "script/title_flags.h"
#include "sprite/baloon_window.h"
#include "sprite/isprite.h"
#include "sprite/menu_window.h"

MapSelectState g_MapSelect;

namespace {

constexpr int kMapSelectMode = 8;
constexpr const char* kMarkSprite = "mark.qja";
constexpr uint32_t kAnimeFlags = 25;  // visible, looping as the marks' animations ask
constexpr int kItemHeight = 24;
constexpr int kListX = 696, kListY = 20;
constexpr int kSpareX = 800, kSpareY = 600;
constexpr int kMemberFirstX = 32, kMemberStepX = 40, kMemberRowY = 18;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void DestroyBalloon() {
  delete g_MapSelect.balloon;
  g_MapSelect.balloon = nullptr;
}

void StartAnime(ISprite* sprite, const char* format, int32_t number) {
  char name[32];
  snprintf(name, sizeof name, format, number);
  sprite->SetAnime(name, kAnimeFlags, 0);
}

// A figure's idle animation ends: one time in eight it plays its "b" variant.
int32_t MapSelect_MemberAnimEnd(ISprite* sprite, uint32_t, uintptr_t number) {
  StartAnime(sprite, Random(8) != 0 ? "%02da" : "%02db", (int32_t)number);
  return 0;
}

void DeleteSprite(ISprite* sprite) {
  if (sprite) DeleteSpriteInstance(sprite);
}

}  // namespace

bool MapSelect_Start(int32_t afternoon) {
  MapSelectState& m = g_MapSelect;
  // A background left from an earlier start is released before loading the morning or afternoon
  // picture.
  if (m.background) m.background->Release();
  m.background = nullptr;
  const char* path = MakePath(PATH_BMP, afternoon ? "sc_pm" : "sc_am");
  HRESULT hr = (path && *path) ? D3D_CreateTextureFromFile(path, &m.background, 0, 0, D3DFMT_UNKNOWN,
                                                           D3DPOOL_MANAGED, D3DX_FILTER_NONE)
                               : E_FAIL;
  if (FAILED(hr) || !m.background) {
    // A failed load can leave its half-made texture in the pointer.
    if (m.background) m.background->Release();
    m.background = nullptr;
    MapSelect_End();
    return false;
  }
  // Places the figures added so far beside their marks.
  MapSelect_Layout();
  m.savedMode = GameMode;
  GameMode = kMapSelectMode;
  m.done = 0;
  return true;
}

void MapSelect_AddPlace(int32_t id, int32_t x, int32_t y, int32_t free, const char* name) {
  // If the mark cannot be made, nothing is added and no name is copied.
  ISprite* mark = ISprite_Create(kMarkSprite);
  if (!mark) return;
  MapPlace place;
  place.mark = mark;
  if (name) {
    const size_t length = strlen(name);
    place.name = new char[length + 1];
    memcpy(place.name, name, length + 1);
  }
  mark->SetPos(x, y);
  mark->SetAnime(free ? "FREE" : "OCCUPIED", kAnimeFlags, 0);
  // A second place of the same id replaces the first (its mark and name go with it).
  auto it = g_MapSelect.places.find(id);
  if (it != g_MapSelect.places.end()) {
    // The replacement keeps the member count, since the figures still refer to this id.
    place.memberCount = it->second.memberCount;
    DeleteSprite(it->second.mark);
    delete[] it->second.name;
    it->second = place;
  } else {
    g_MapSelect.places.emplace(id, place);
  }
}

// The count rises only if the place already exists. Layout skips places with no count, so add the
// place before its members.
void MapSelect_AddMember(int32_t number, int32_t place) {
  ISprite* figure = ISprite_Create(kMarkSprite);
  if (!figure) return;
  StartAnime(figure, "%02dA", number);
  figure->SetEndProc(MapSelect_MemberAnimEnd, (uintptr_t)(uint32_t)number);
  figure->m_UserWord = (uint32_t)place;
  g_MapSelect.members.push_back(figure);
  auto it = g_MapSelect.places.find(place);
  if (it != g_MapSelect.places.end()) ++it->second.memberCount;
}

void MapSelect_Layout() {
  for (auto& [id, place] : g_MapSelect.places) {
    if (place.memberCount <= 0 || !place.mark) continue;
    int32_t k = 0;
    for (ISprite* figure : g_MapSelect.members) {
      if ((int32_t)figure->m_UserWord != id) continue;
      int x = 0, y = 0;
      place.mark->GetPos(&x, &y);
      // Columns 32 and 72 px right of the mark for k 0 and 1, again for k 2 and 3, then 112 and
      // 152 for k 4 and 5.
      x += kMemberStepX * (k >= 2 ? k - 2 : k) + kMemberFirstX;
      // With more than two members, k 0 and 1 sit 18 px higher, k 2 and 3 sit 18 px lower, and
      // later ones stay level. With two or fewer, all stay level with the mark.
      if (place.memberCount > 2) y += k < 2 ? -kMemberRowY : k < 4 ? kMemberRowY : 0;
      figure->SetPos(x, y);
      ++k;
    }
  }
}

intptr_t MapSelect_MenuCallback(MenuWindow* window, int event, intptr_t index, uintptr_t) {
  switch (event) {
    case MENUWINDOW_EV_DECIDE: {
      // A decide with no item index does nothing.
      if (index < 0) return 0;
      const MenuItem* item = window->GetItem((int)index);
      // The item's user value is the value given to MapSelect_AddMenuItem. A click on a mark
      // stores the place id in the same variable instead.
      SetVar(STORY_VAR_ITEM_DATA, item ? (uint32_t)item->user : 0u);
      Title_PlaySound("se001");
      g_MapSelect.done = 1;
      return 1;
    }
    case MENUWINDOW_EV_PAGEUP:
    case MENUWINDOW_EV_PAGEDOWN:
    case MENUWINDOW_EV_UP:
    case MENUWINDOW_EV_DOWN:
      return 1;
    case MENUWINDOW_EV_DESTROY:
      if (window == g_MapSelect.list) g_MapSelect.list = nullptr;
      // The spare window goes with the list; its pointer must not outlive it either.
      if (window == g_MapSelect.spare) g_MapSelect.spare = nullptr;
      return 0;
    default:
      return 0;
  }
}

void MapSelect_AddMenuItem(const char* text, int32_t value, const char* help) {
  MapSelectState& m = g_MapSelect;
  // Both windows are made with the first item and share the callback.
  if (!m.list) {
    m.list = MenuWindow::Create(kListX, kListY, MENUWINDOW_AUTO, MENUWINDOW_AUTO, kItemHeight, MapSelect_MenuCallback,
                                0, 0);
    m.spare = MenuWindow::Create(kSpareX, kSpareY, MENUWINDOW_AUTO, MENUWINDOW_AUTO, kItemHeight,
                                 MapSelect_MenuCallback, 0, 0);
    // The spare window sits at 800,600 and stays hidden. Frame gives it focus whenever the pointer
    // is outside the list.
    if (m.spare) m.spare->m_Flags |= MENUWINDOW_HIDDEN;
  }
  if (!m.list) return;
  MenuItem item(text, (uintptr_t)(uint32_t)value);
  item.help = help;
  m.list->AddItem(item);
}

void MapSelect_End() {
  MapSelectState& m = g_MapSelect;
  MenuWindow_DestroyAll();
  // MapSelect_MenuCallback also clears these on destroy. Clearing them here as well covers windows
  // that were never made.
  m.list = m.spare = nullptr;
  DestroyBalloon();
  for (ISprite* figure : m.members) DeleteSprite(figure);
  m.members.clear();
  for (auto& [id, place] : m.places) {
    DeleteSprite(place.mark);
    delete[] place.name;
  }
  m.places.clear();
  if (m.background) m.background->Release();
  m.background = nullptr;
  m.hovered = -1;
}

void MapSelect_DrawSprites() {
  for (auto& [id, place] : g_MapSelect.places)
    if (place.mark) place.mark->Draw();
  for (ISprite* figure : g_MapSelect.members) figure->Draw();
}

int MapSelect_Frame(double) {
  MapSelectState& m = g_MapSelect;
  if (IDirect3DDevice9* device = D3D_GetDevice()) {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  if (m.background) m.background->Draw(0, 0, nullptr, kWhite);
  // The choice made last frame closes the windows and hands back the saved mode. The sprites and
  // places stay until MapSelect_End.
  if (m.done) {
    MenuWindow_DestroyAll();
    DestroyBalloon();
    GameMode = m.savedMode;
    return 1;
  }
  POINT p{0, 0};
  GetCursorPos(&p);
  ScreenToClient(g_hWnd, &p);
  if (m.list) {
    if (Contains(m.list->m_OuterRect, p))
      m.list->SetFocus();
    else if (m.spare)
      m.spare->SetFocus();
  }
  const int32_t previous = m.hovered;
  m.hovered = -1;
  // Places are visited in ascending id, so with overlapping marks the highest id ends up hovered.
  for (auto& [id, place] : m.places) {
    if (!place.mark) continue;
    RECT r;
    place.mark->GetRect(&r);
    if (!Contains(r, p)) continue;
    // The balloon is made again only when the hovered place changes, centred over the top edge of
    // the mark.
    if (id != previous) {
      DestroyBalloon();
      m.balloon = BaloonWindow_Create((r.left + r.right) / 2, r.top, nullptr, place.name, nullptr);
    }
    m.hovered = id;
  }
  SetCursorShape(m.hovered >= 0 ? 2 : 1);
  // The balloon goes as soon as the pointer leaves every mark.
  if (m.hovered < 0 && m.balloon) DestroyBalloon();
  return 1;
}

LRESULT MapSelect_WndProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message != WM_LBUTTONDOWN) return 1;
  MapSelectState& m = g_MapSelect;
  if (m.hovered < 0) return 0;
  // Only a click while a mark is hovered counts. The place id becomes the chosen value, and the
  // screen closes on the next frame.
  SetVar(STORY_VAR_ITEM_DATA, (uint32_t)m.hovered);
  Title_PlaySound("se001");
  m.done = 1;
  return 0;
}
