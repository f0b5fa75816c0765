/*
 * Runs the party member menu as a chain of three menu windows: members, then the magics the chosen
 * member can use, then the member to cast on. g_MemberMenu holds every window of the chain, and
 * g_StatusScreen lends it the font, the party panel and the gem texture. Deciding on a level
 * creates the next window and marks the current one inactive. Each level's before-draw step finds
 * its child gone, makes the level active again and restores its instruction popup. Destroying a
 * level deletes everything above it.
 */
#include "script/member_menu.h"

#include <algorithm>

#include "device/font.h"
#include "device/texture.h"
#include "engine/file.h"
#include "platform/d3dx9/image.h"
#include "rules/bt_table.h"
#include "rules/party_functions.h"
#include "rules/player_unit.h"
#include "rules/use_item.h"
#include "script/party_panel_hooks.h"
#include "script/status_screen.h"
#include "script/system_commands.h"
#include "sprite/menu_window.h"

MemberMenuState g_MemberMenu;

namespace {

MemberMenuState& M = g_MemberMenu;
StatusScreenState& S = g_StatusScreen;

constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kChosen = 0xFF00C0FFu;
constexpr D3DCOLOR kPermanentColour = 0xFF00FFFFu;
constexpr int kItemHeight = 24;
constexpr int kFontHeight = 20;
constexpr int kMagicListWidth = 360;
constexpr int kPopupX = 20, kPopupY = 24;
// The contextMask bit tested before a magic is listed; a magic without it is left out of the magic
// list.
constexpr uint32_t kOutsideBattle = 0x2;
// The target list's user word packs the caster and the magic as unit + 65536 * magic id; unit 3
// with magic 12 gives 786435, which % and / split back into 3 and 12.
constexpr uintptr_t kMagicStride = 65536;
constexpr int32_t kFirstMember = 1, kLastMember = 6;

constexpr char kMemberText[] = "Who uses magic?";
constexpr char kMagicText[] = "Which magic?";
constexpr char kTargetText[] = "On whom?";
constexpr char kNoMagicText[] = "There is no magic this member can use.";
constexpr char kNobodyText[] = "Nobody needs it.";

// The liveness check is needed because a window may already have deleted itself on cancel or
// decide; the pointer is nulled either way.
void DeleteWindow(MenuWindow*& w) {
  if (MenuWindow_IsAlive(w)) delete w;
  w = nullptr;
}

// An instruction at the top left while a list waits; the list keeps the focus.
void EnsurePopup(MenuWindow* list, MenuWindow*& popup, const char* text) {
  // A live popup is kept, so the popup is created at most once while it stays open.
  if (MenuWindow_IsAlive(popup)) return;
  popup = ShowPopupMessage(kPopupX, kPopupY, text, 0, PopupMessage_NoAction);
  list->SetFocus();
}

// The list of the level above comes back when the one it opened has gone.
void Reactivate(MenuWindow* list, MenuWindow*& child) {
  // Does nothing while no child was opened (null) or while the child is still open (alive). Once
  // the child is gone, the item GetItem (-1) returns is painted white again and the list takes
  // input again.
  if (!child || MenuWindow_IsAlive(child)) return;
  child = nullptr;
  if (MenuItem* item = list->GetItem(-1)) item->color = kWhite;
  list->m_Flags &= ~MENUWINDOW_INACTIVE;
  list->SetFocus();
}

bool IsActive(const MenuWindow* list) { return !(list->m_Flags & MENUWINDOW_INACTIVE); }

void AddMembers(MenuWindow* list) {
  // Only party members whose unit info can be read are listed; each item's user word is the unit
  // id that the later levels receive.
  for (int32_t id = kFirstMember; id <= kLastMember; ++id) {
    UNIT_INFO info;
    if (!IsPartyMember(id) || !GetUnitInfo(id, &info)) continue;
    list->AddItem(MenuItem(info.name, (uintptr_t)id));
  }
}

// The item's rectangle on the screen (the selection's when the index names no row).
RECT ItemRect(MenuWindow* w, int index) {
  RECT r = {0, 0, 0, 0};
  // If neither the index nor the selection gives a rectangle, the zero rectangle comes back and
  // the next window opens near the screen's top left.
  if (!w->GetItemRect(&r, index)) w->GetItemRect(&r, w->GetSelection());
  return r;
}

void ReleaseGems() {
  if (S.textures[STATUS_TEX_GEMS]) S.textures[STATUS_TEX_GEMS]->Release();
  S.textures[STATUS_TEX_GEMS] = nullptr;
}

}  // namespace

bool MemberMenu_Open() {
  // Starts from an empty state, so pointers left over from an earlier menu are never deleted.
  M = MemberMenuState();
  MenuWindow* list = MenuWindow::Create(MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, MENUWINDOW_AUTO, kItemHeight,
                                        MemberMenu_Callback, 0, 0);
  if (list) {
    M.members = list;
    AddMembers(list);
    list->SetFocus();
  }
  // On either failure every menu window is destroyed and the font is deleted, so no half-opened
  // menu stays on the screen.
  if (!list || !Status_CreateFont()) {
    MenuWindow_DestroyAll();
    delete S.font;
    S.font = nullptr;
    return false;
  }
  return true;
}

intptr_t MemberMenu_Callback(MenuWindow* w, int event, intptr_t param, uintptr_t) {
  switch (event) {
    case MENUWINDOW_EV_CREATE:
      PartyPanel_Delete(S.partyPanel);
      S.partyPanel = PartyPanel_Create();
      return 0;
    case MENUWINDOW_EV_BEFOREDRAW:
      PartyPanel_Draw(S.partyPanel);
      // Runs before the activity check, so the frame that sees the child close already shows this
      // level's instruction again.
      Reactivate(w, M.magic);
      if (IsActive(w)) EnsurePopup(w, M.membersPopup, kMemberText);
      return 0;
    case MENUWINDOW_EV_DECIDE: {
      const MenuItem* chosen = w->GetItem((int)param);
      if (!chosen) return 1;
      const int32_t unit = (int32_t)chosen->user;
      const RECT r = ItemRect(w, (int)param);
      // Opens just below the chosen row; its user word is the caster, which every event of the
      // magic list reads.
      MenuWindow* magic = MenuWindow::Create(r.left + 20, r.bottom + 24, kMagicListWidth, kItemHeight, kItemHeight,
                                             MemberMenu_MagicCallback, (uintptr_t)unit, 0);
      if (!magic) return 1;
      for (int32_t id = kMemberMenuFirstMagic; id <= kMemberMenuLastMagic; ++id) {
        const BtMagic* record = FindBtMagic(id);
        if (!record || !(record->contextMask & kOutsideBattle) || !CanUnitUseMagic(unit, id)) continue;
        MenuItem item(nullptr, (uintptr_t)id);
        item.help = record->description;
        magic->AddItem(item);
      }
      // Also set when the list is empty: the notice is stored in M.magic, so Reactivate wakes the
      // member list once the notice is closed.
      w->m_Flags |= MENUWINDOW_INACTIVE;
      if (magic->GetItemCount() == 0) {
        delete magic;
        Status_PlaySound("se003");
        M.magic = ShowPopupMessage(MENUWINDOW_AUTO, MENUWINDOW_AUTO, kNoMagicText, 1, nullptr);
        return 1;
      }
      M.magic = magic;
      // Removed while the next level is open; EnsurePopup brings it back after Reactivate.
      DeleteWindow(M.membersPopup);
      Status_PlaySound("se001");
      if (MenuItem* item = w->GetItem((int)param)) item->color = kChosen;
      magic->SetFocus();
      return 1;
    }
    case MENUWINDOW_EV_CANCEL:
      Status_PlaySound("se002");
      // Deleting the list triggers its destroy event, which closes the magic list or notice, the
      // popup, the panel and the font.
      delete w;
      return 1;
    case MENUWINDOW_EV_DESTROY:
      PartyPanel_Delete(S.partyPanel);
      S.partyPanel = nullptr;
      DeleteWindow(M.magic);
      DeleteWindow(M.membersPopup);
      delete S.font;
      S.font = nullptr;
      M.members = nullptr;
      return 0;
    default:
      return 0;
  }
}

intptr_t MemberMenu_MagicCallback(MenuWindow* w, int event, intptr_t param, uintptr_t user) {
  const int32_t unit = (int32_t)user;
  switch (event) {
    case MENUWINDOW_EV_CREATE: {
      // The gem texture is loaded only once; later magic lists reuse it until ReleaseGems on
      // destroy.
      if (S.textures[STATUS_TEX_GEMS]) return 0;
      const char* path = MakePath(PATH_BMP, "btltex08");
      D3DTexture* t = nullptr;
      const HRESULT hr = (path && *path) ? D3D_CreateTextureFromFile(path, &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                                     D3DX_FILTER_NONE)
                                         : E_FAIL;
      if (FAILED(hr)) {
        if (t) t->Release();
        return 1;
      }
      S.textures[STATUS_TEX_GEMS] = t;
      return 0;
    }
    case MENUWINDOW_EV_BEFOREDRAW:
      Reactivate(w, M.targets);
      if (IsActive(w)) EnsurePopup(w, M.magicPopup, kMagicText);
      return 0;
    case MENUWINDOW_EV_ITEMDRAW: {
      MenuItemDrawInfo* info = reinterpret_cast<MenuItemDrawInfo*>(param);
      if (!info || !info->item) return 1;
      MenuItem* item = info->item;
      const int32_t id = (int32_t)item->user;
      const BtMagic* magic = FindBtMagic(id);
      if (!magic) return 1;
      const int32_t gem = (int32_t)magic->gemId;
      // Form 1 marks a gem found by FindSocketedGem; its stock column then shows " - " instead of
      // a count.
      const int32_t form = FindSocketedGem(unit, -1, SOCKET_GROUP_ALL, gem) == 1 ? 1 : 0;
      float vitals[2] = {0.0f, 0.0f};
      GetUnitVitals(unit, vitals);
      // Usability is recomputed on every draw, because casting changes vitals[1]. The unusable
      // flag set here is what the decide event checks.
      if (vitals[1] < magic->mpCost || !CanUnitUseMagic(unit, id)) {
        item->color = kRed;
        item->flags |= kMemberMenuUnusable;
      } else {
        // Only red is undone, so a row marked kChosen keeps its colour.
        if (item->color == kRed) item->color = kWhite;
        item->flags &= ~kMemberMenuUnusable;
      }
      const int x = info->rect.left + 10;
      // Centres the 20-pixel font in the row: with 24-pixel items the text sits 2 pixels down.
      const int y = info->rect.top + (w->m_ItemHeight - kFontHeight) / 2;
      DrawShadowText(x, y, item->color, "%s", magic->head.name);
      DrawGemIcon(x + 170, info->rect.top, gem, form);
      DrawShadowText(x + 200, y, kWhite, "%s", GetGemName(FindBtGem(gem), form));
      if (form == 1) {
        DrawShadowText(x + 260, y, kPermanentColour, " - ");
      } else {
        DrawShadowText(x + 260, y, kWhite, "%3d", GetGemCount(gem, 0, 1));
      }
      DrawShadowText(x + 300, y, kWhite, "%3d", (int)GetUnitMagicCost(unit, id));
      return 1;
    }
    case MENUWINDOW_EV_DECIDE: {
      MenuItem* chosen = w->GetItem((int)param);
      if (!chosen) return 1;
      if (chosen->flags & kMemberMenuUnusable) {
        Status_PlaySound("se003");
        return 1;
      }
      const RECT r = ItemRect(w, (int)param);
      const uintptr_t value = (uintptr_t)unit + kMagicStride * chosen->user;
      MenuWindow* targets = MenuWindow::Create(r.left + 200, r.bottom + 24, MENUWINDOW_AUTO, MENUWINDOW_AUTO,
                                               kItemHeight, MemberMenu_TargetCallback, value, 0);
      if (!targets) return 1;
      AddMembers(targets);
      // Same order as the member list: inactive first, so a "nobody" notice in M.targets also
      // brings this list back when it closes.
      w->m_Flags |= MENUWINDOW_INACTIVE;
      if (targets->GetItemCount() == 0) {
        delete targets;
        Status_PlaySound("se003");
        M.targets = ShowPopupMessage(MENUWINDOW_AUTO, MENUWINDOW_AUTO, kNobodyText, 1, nullptr);
        return 1;
      }
      M.targets = targets;
      DeleteWindow(M.magicPopup);
      Status_PlaySound("se001");
      chosen->color = kChosen;
      targets->SetFocus();
      return 1;
    }
    case MENUWINDOW_EV_CANCEL:
      Status_PlaySound("se002");
      delete w;
      return 1;
    case MENUWINDOW_EV_DESTROY:
      ReleaseGems();
      DeleteWindow(M.targets);
      DeleteWindow(M.magicPopup);
      return 0;
    default:
      return 0;
  }
}

// Has no create step and no child, so the instruction popup is simply kept present on every draw.
intptr_t MemberMenu_TargetCallback(MenuWindow* w, int event, intptr_t param, uintptr_t user) {
  switch (event) {
    case MENUWINDOW_EV_BEFOREDRAW:
      EnsurePopup(w, M.targetsPopup, kTargetText);
      return 0;
    case MENUWINDOW_EV_DECIDE: {
      const MenuItem* chosen = w->GetItem((int)param);
      if (!chosen) return 1;
      const int32_t unit = (int32_t)(user % kMagicStride);
      const int32_t magic = (int32_t)(user / kMagicStride);
      // The target's unit id comes from the chosen item's user word. Sound and panel refresh
      // happen only when the magic was used, but the target list closes either way. The magic list
      // then reactivates and repaints its rows red or white from the new MP.
      if (UsePlayerMagic(unit, magic, (int32_t)chosen->user)) {
        Status_PlaySound("ef108");
        // The panel shows the HP and MP the magic has just changed.
        PartyPanel_Delete(S.partyPanel);
        S.partyPanel = PartyPanel_Create();
      }
      delete w;
      return 1;
    }
    case MENUWINDOW_EV_CANCEL:
      Status_PlaySound("se002");
      delete w;
      return 1;
    case MENUWINDOW_EV_DESTROY:
      // Only the popup needs closing here; the magic list notices the deletion through Reactivate.
      DeleteWindow(M.targetsPopup);
      return 0;
    default:
      return 0;
  }
}
