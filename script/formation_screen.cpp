/*
 * Runs the formation screen on the status screen's shared state S and its own state F.
 * Formation_Start loads the two pictures, makes the cursor sprite and one clone per unit slot, and
 * switches the game into the status mode. Formation_Frame rereads the deploy grid every frame,
 * slides the cells and members in, tracks the hovered cell and opens the instruction popup on the
 * frame the slide ends. Formation_WndProc acts only on F.hovered and F.selected as the frames
 * leave them. It writes swaps back with SetDeploy, and a right click with nothing picked ends the
 * screen and restores the saved game mode.
 */
#include "script/formation_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "device/d3d_application.h"
#include "device/texture.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "platform/d3dx9/image.h"
#include "platform/win32/message.h"
#include "rules/party_functions.h"
#include "script/party_panel_hooks.h"
#include "script/status_screen.h"
#include "script/story.h"
#include "script/system_commands.h"
#include "sprite/isprite.h"
#include "sprite/menu_window.h"

FormationState g_Formation;

namespace {

// Aliases of the shared globals. Status_Release, Status_End and the party panel calls act on the
// same state S.
StatusScreenState& S = g_StatusScreen;
FormationState& F = g_Formation;

constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr double kPi = 3.14159265358979323846;
constexpr char kSpriteFile[] = "status.qja";
constexpr char kCursorAnime[] = "CURSOR";
constexpr char kStepAnime[] = "step";
// The members drop in from 200 pixels above their cells while fading in over the first half
// of the slide.
constexpr double kDropHeight = 200.0;
constexpr int32_t kFadeMs = 450;
constexpr int kCursorLift = 64;
constexpr int kPopupX = 20, kPopupY = 24;

constexpr char kMemberText[] = "Choose the member to move.";
constexpr char kDestinationText[] = "Choose where to move the member.";

D3DTexture* Form() { return S.textures[STATUS_TEX_CAPTIONS]; }

// Returns null for an empty path or a failed load, and releases any texture the failed call left
// behind.
D3DTexture* LoadPicture(const char* name) {
  const char* path = MakePath(PATH_BMP, name);
  D3DTexture* t = nullptr;
  HRESULT hr = (path && *path) ? D3D_CreateTextureFromFile(path, &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                           D3DX_FILTER_NONE)
                               : E_FAIL;
  if (FAILED(hr) && t) {
    t->Release();
    t = nullptr;
  }
  return t;
}

// Cell 4 is grid[1][1] and cell 2 is grid[0][2].
int32_t CellUnit(int32_t cell) { return F.grid[cell / 3][cell % 3]; }

void SetPopupText(const char* text) {
  if (!MenuWindow_IsAlive(F.popup)) return;
  if (MenuItem* item = F.popup->GetItem(0)) item->SetText(text);
}

// Back to the first step: no pick, the popup asks for a member again and the cursor is hidden.
void DropSelection() {
  F.selected = -1;
  SetPopupText(kMemberText);
  if (S.cursorSprite) S.cursorSprite->Show(false);
}

void SetBlend(D3DBLEND source, D3DBLEND dest) {
  IDirect3DDevice9* device = D3D_GetDevice();
  if (!device) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, source);
  device->SetRenderState(D3DRS_DESTBLEND, dest);
}

}  // namespace

// With a 160 by 100 picture, cell 0 is (200, 288, 360, 340) and cell 2 (row 0, column 2) is moved
// to x 360, y 238.
bool Formation_GetCellRect(int32_t cell, RECT* out) {
  D3DTexture* form = Form();
  if (!form || !out || cell < 0 || cell >= 6) return false;
  const int w = (int)form->GetImageWidth(), h = (int)form->GetImageHeight();
  const int r = cell / 3, c = cell % 3;
  const int x = 400 - 5 * (w / 4) + (r + c) * (w / 2);
  const int y = 300 - (h / 2) / 4 + (r - c) * (h / 4);
  *out = RECT{x, y, x + w, y + h / 2 + 2};
  return true;
}

bool Formation_Start() {
  Status_Release();
  S = StatusScreenState();
  F = FormationState();
  // Both pictures are required. Status_End releases whatever was made before returning false.
  S.textures[STATUS_TEX_BACKGROUND] = LoadPicture("bg16d");
  S.textures[STATUS_TEX_CAPTIONS] = LoadPicture("form");
  if (!S.textures[STATUS_TEX_BACKGROUND] || !S.textures[STATUS_TEX_CAPTIONS]) {
    Status_End();
    return false;
  }
  S.cursorSprite = ISprite_Create(kSpriteFile);
  if (!S.cursorSprite) {
    Status_End();
    return false;
  }
  // The animation's flag word shows the sprite: it is hidden afterwards, until a pick.
  S.cursorSprite->SetAnime(kCursorAnime, kStatusAnimeFlags, 0);
  S.cursorSprite->Show(false);
  // Slot 0 holds the cursor sprite and slots 1 onward hold unit sprites, so a unit id is also its
  // sprite index.
  for (int32_t id = 1; id < kStatusSpriteSlots; ++id) {
    ISprite* clone = S.cursorSprite->Clone();
    S.sprites[id] = clone;
    if (!clone) continue;
    clone->SetBlendMode(1);
    SetUnitSpriteAnime(clone, id, 0);
    // The frame draws the members on their cells; nobody else is to draw them elsewhere.
    clone->Show(false);
  }
  S.cursor = 0;
  S.partyPanel = PartyPanel_Create();
  // Saved before the switch so that a right click can restore it.
  S.savedMode = GameMode;
  GameMode = kStatusMode;
  S.screen = STATUS_SCREEN_FORMATION;
  F.slideMs = kFormationSlideMs;
  F.hovered = F.selected = -1;
  return true;
}

int Formation_Frame(double step) {
  // The step comes in seconds: a step of 0.016 gives 16 ms.
  const int32_t ms = (int32_t)(step * 1000.0);
  Status_SetFrameStates();
  if (S.textures[STATUS_TEX_BACKGROUND]) S.textures[STATUS_TEX_BACKGROUND]->Draw(0, 0, nullptr, kWhite);
  PartyPanel_Draw(S.partyPanel);
  Status_SetFrameStates();

  // left is the slide remaining after this frame. landing is true only on the frame that reaches
  // 0: with slideMs 10 and ms 16, left is 0 and landing is true, and on the next frame slideMs is
  // 0.
  const int32_t left = std::max(0, F.slideMs - ms);
  const bool landing = F.slideMs > 0 && F.slideMs <= ms;
  int32_t hoveredNow = -1;
  GetDeploy(F.grid);
  D3DTexture* form = Form();
  const int w = form ? (int)form->GetImageWidth() : 0, h = form ? (int)form->GetImageHeight() : 0;
  for (int32_t c : kFormationDrawOrder) {
    RECT r;
    // This is a break rather than a continue. Without the picture no cell has a rectangle, and
    // stopping here keeps form from being used while null.
    if (!Formation_GetCellRect(c, &r)) break;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const RECT lower = {0, h / 2 - 2, w, h};
    // Each cell sits one pixel lower per millisecond still to go, so the cells rise 900 pixels
    // into place.
    form->Draw(r.left, r.top + left, &lower, kWhite);
    if (F.slideMs == 0) {
      const POINT m = Status_MousePosition();
      // A diamond test, half as tall as wide. With w = 160, a point 30 right and 20 below the
      // centre gives 30 + 40 = 70 < 80, which is inside.
      if (std::abs(m.x - cx) + 2 * std::abs(m.y - cy) < w / 2) {
        if (F.hovered == c) {
          F.glow += step;
        } else {
          F.hovered = c;
          F.glow = 0.0;
        }
        // Alpha cycles every two seconds of hover: 255 at 0 s, about 127 at 0.5 s, 0 at 1 s and
        // 255 again at 2 s. The glow is added on top, then normal blending is set back.
        const uint32_t alpha = (uint32_t)((std::cos(F.glow * kPi) + 1.0) * 255.0 / 2.0);
        SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        const RECT upper = {0, 0, w, h / 2 - 2};
        form->Draw(r.left, r.top, &upper, alpha << 24 | 0xFFFFFFu);
        SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        hoveredNow = c;
      }
    }
    const int32_t u = CellUnit(c);
    if (!IsPartyMember(u) || u >= kStatusSpriteSlots) continue;
    ISprite* sprite = S.sprites[u];
    if (!sprite) continue;
    // The drop shrinks with the square root of the time left: 200 px at 900 ms, 100 at 225 ms and
    // 0 at the end, so the member speeds up as it lands.
    const int drop = (int)std::sqrt(kDropHeight * kDropHeight * (double)left / (double)kFormationSlideMs);
    sprite->SetPos(cx, cy - drop);
    // Alpha is 0 at 900 ms left, 127 at 675 ms and 255 from 450 ms on.
    const uint32_t alpha = (uint32_t)std::min<int32_t>(255, (kFormationSlideMs - left) * 255 / kFadeMs);
    sprite->SetColor(alpha << 24 | 0xFFFFFFu);
    // On the landing frame only, the member switches to its second animation and a dust clone
    // plays kStepAnime. Nothing here keeps the clone; its end proc is ISprite_ReleaseOnEnd.
    if (landing) {
      SetUnitSpriteAnime(sprite, u, 1);
      if (ISprite* dust = sprite->Clone()) {
        dust->SetAnime(kStepAnime, kStatusAnimeFlags, 0);
        dust->SetBlendMode(2);
        dust->SetEndProc(ISprite_ReleaseOnEnd, 0);
      }
    }
    sprite->Draw();
    if (c == F.selected && S.cursorSprite) {
      S.cursorSprite->SetPos(cx, cy - kCursorLift);
      S.cursorSprite->Draw();
    }
  }
  // Cleared when the mouse is over no cell. While the slide runs it stays -1, so clicks are
  // ignored.
  F.hovered = hoveredNow;
  // F.popup may later point at a window that is gone, so SetPopupText asks MenuWindow_IsAlive
  // first.
  if (landing) F.popup = ShowPopupMessage(kPopupX, kPopupY, kMemberText, 0, PopupMessage_NoAction);
  F.slideMs = left;
  return 1;
}

LRESULT Formation_WndProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_LBUTTONDOWN) {
    // Returns 0 for handled messages and 1 for others.
    if (F.hovered < 0) return 0;
    if (F.selected < 0) {
      // The first click only picks a cell that holds a party member; otherwise se003 plays.
      if (IsPartyMember(CellUnit(F.hovered))) {
        F.selected = F.hovered;
        SetPopupText(kDestinationText);
        Status_PlaySound("se001");
      } else {
        Status_PlaySound("se003");
      }
      return 0;
    }
    // Swapping with an empty cell moves the member, and picking the same cell twice changes
    // nothing. The grid is written back and the panel rebuilt so it shows the new order.
    std::swap(F.grid[F.selected / 3][F.selected % 3], F.grid[F.hovered / 3][F.hovered % 3]);
    SetDeploy(F.grid);
    PartyPanel_Delete(S.partyPanel);
    S.partyPanel = PartyPanel_Create();
    DropSelection();
    Status_PlaySound("se001");
    return 0;
  }
  if (message == WM_RBUTTONDOWN) {
    Status_PlaySound("se002");
    if (F.selected < 0) {
      // Copied out before Status_End, so the mode written back does not depend on what Status_End
      // leaves in S.
      const int32_t saved = S.savedMode;
      Status_End();
      GameMode = saved;
    } else {
      DropSelection();
    }
    return 0;
  }
  return 1;
}
