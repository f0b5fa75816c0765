/*
 * Implements the cells, rows and base of the battle command windows. A cell holds a text and a
 * counted icon reference. A row holds four cells and a MenuItem whose user value points back at
 * the row. Open clears the window, lets the kind's Build fill the rows, and calls Show, which
 * measures the columns with the window's font and creates the title window, the list window and
 * the frame. The list window's callback passes events to OnEvent, which turns a decision or cancel
 * into Finish or a sound. It also draws the frame, the rows and the headers in two blend passes.
 */
#include "battle/command_window.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_main.h"
#include "battle/btl_cmd.h"
#include "battle/input_phase.h"
#include "battle/renderstate_scope.h"
#include "battleview/hud/draw_something.h"
#include "battleview/hud/screen_rect.h"
#include "device/font.h"
#include "engine/app_state.h"
#include "engine/file.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/message.h"
#include "platform/win32/sdl_window.h"

namespace {

// The scene's alpha blending mode.
constexpr int32_t kBlendModeAlpha = 1;
// The glyph cache of the windows' font.
constexpr int kFontCache = 256;
// The list window's flags: keeps the hover focus; with a frame of its own, neither arrows,
// frame nor background (the frame is drawn in the battle's draw events).
constexpr DWORD kListFlags = MENUWINDOW_MODAL;
// These flags are added to the list window in Show once its frame exists.
constexpr DWORD kListFramedFlags = MENUWINDOW_NOARROWS | MENUWINDOW_NOFRAME | MENUWINDOW_NOBACK;
// The title window: inactive, no arrows, no bar.
constexpr DWORD kTitleFlags = MENUWINDOW_INACTIVE | MENUWINDOW_NOARROWS | MENUWINDOW_NOBAR;
// Room of a column's icon.
constexpr int32_t kIconRoom = 24;
// The left margin of the first column, the nudge added to a column position set by a kind, and the
// right margin of the width.
constexpr int32_t kColumnMargin = 4;
// The frame stands 16 pixels around the list.
constexpr int32_t kFrameMargin = 16;
// The camera's easing factor while a window builds.
constexpr float kBuildEaseFactor = 0.4f;
// Element icons: part 7 + element.
constexpr int32_t kElementIconBase = 7;

// Clears the caller's pointer before deleting, so a destroy callback finds the field already null.
// It deletes only while MenuWindow_IsAlive reports the window alive.
void DestroyMenuWindow(MenuWindow*& window) {
  MenuWindow* w = window;
  window = nullptr;
  if (w && MenuWindow_IsAlive(w)) delete w;
}

// The mouse key flags of a mouse-move message from the present key states.
WPARAM MouseKeyFlags() {
  // A negative GetKeyState means the key is down.
  WPARAM flags = 0;
  if (GetKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
  return flags;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// COMMANDWINDOWCELL

COMMANDWINDOWCELL::~COMMANDWINDOWCELL() { SetIcon(nullptr); }

// Each copy takes its own reference to the shared icon, so each destructor releases exactly one.
COMMANDWINDOWCELL::COMMANDWINDOWCELL(const COMMANDWINDOWCELL& other)
    : textChanged_(other.textChanged_), iconChanged_(other.iconChanged_), text_(other.text_), icon_(other.icon_) {
  if (icon_) icon_->AddRef();
}

COMMANDWINDOWCELL& COMMANDWINDOWCELL::operator=(const COMMANDWINDOWCELL& other) {
  if (this == &other) return *this;
  // AddRef comes before Release, so two cells sharing one icon never drop its count to zero in
  // between.
  if (other.icon_) other.icon_->AddRef();
  if (icon_) icon_->Release();
  icon_ = other.icon_;
  text_ = other.text_;
  textChanged_ = other.textChanged_;
  iconChanged_ = other.iconChanged_;
  return *this;
}

void COMMANDWINDOWCELL::SetText(const std::string& text) {
  text_ = text;
  // An empty text still replaces the old one, but it does not raise the flag.
  if (!text.empty()) textChanged_ = true;
}

void COMMANDWINDOWCELL::AppendText(const std::string& text) { SetText(text_ + text); }

// SetIcon(nullptr) drops the held reference, which is how the destructor releases it.
void COMMANDWINDOWCELL::SetIcon(ICON* icon) {
  if (icon) icon->AddRef();
  if (icon_) icon_->Release();
  icon_ = icon;
  iconChanged_ = true;
}

// ---------------------------------------------------------------------------------------
// COMMANDWINDOWROW

COMMANDWINDOWROW::COMMANDWINDOWROW() {
  item_.flags = 0;
  item_.color = 0xFFFFFFFFu;  // -1 until set
  item_.user = 0;
}

void COMMANDWINDOWROW::SetText(int32_t cell, const std::string& text) {
  if (cell >= 0 && cell < kCmdCellCount) cells_[cell].SetText(text);
}

void COMMANDWINDOWROW::SetTextFormat(int32_t cell, const char* format, int32_t value) {
  char buffer[64];
  // snprintf truncates the result at 63 characters; a null format gives an empty text.
  std::snprintf(buffer, sizeof buffer, format ? format : "", value);
  SetText(cell, buffer);
}

void COMMANDWINDOWROW::AppendText(int32_t cell, const std::string& text) {
  if (cell >= 0 && cell < kCmdCellCount) cells_[cell].AppendText(text);
}

void COMMANDWINDOWROW::SetHelp(const char* text) { help_ = text ? text : ""; }

void COMMANDWINDOWROW::Mark(bool enabled, bool usable) {
  // For example, enabled but not usable gives the refused flag and orange; disabled gives the
  // refused flag and grey.
  item_.flags = enabled && usable ? 0u : kCmdRowRefused;
  item_.color = enabled && usable ? kCmdColourWhite : enabled ? kCmdColourOrange : kCmdColourGrey;
}

bool COMMANDWINDOWROW::HasIcon() const {
  for (const COMMANDWINDOWCELL& c : cells_)
    if (c.GetIcon()) return true;
  return false;
}

const MenuItem& COMMANDWINDOWROW::MakeItem() {
  // Both pointers point into this row's strings, so the item is valid only while the row lives and
  // those strings are unchanged.
  item_.text = cells_[0].GetText().c_str();
  item_.help = help_.empty() ? nullptr : help_.c_str();
  item_.user = reinterpret_cast<uintptr_t>(this);
  return item_;
}

// ---------------------------------------------------------------------------------------
// COMMANDWINDOW

COMMANDWINDOW::COMMANDWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase, int32_t kind, int32_t minimumWidth)
    : battle_(battle), phase_(phase), kind_(kind), minimumWidth_(minimumWidth) {}

COMMANDWINDOW::~COMMANDWINDOW() {
  // The windows go first, because their items point into the rows deleted next.
  DestroyWindows();
  ClearRows();
}

void COMMANDWINDOW::DestroyWindows() {
  DestroyMenuWindow(titleWindow_);
  DestroyMenuWindow(list_);
  delete frame_;
  frame_ = nullptr;
  delete font_;
  font_ = nullptr;
}

void COMMANDWINDOW::ClearRows() {
  for (COMMANDWINDOWROW* r : rows_) delete r;
  rows_.clear();
  // A kept index would refer to the old rows.
  selection_ = -1;
}

COMMANDWINDOWROW* COMMANDWINDOW::AddRow() {
  COMMANDWINDOWROW* row = new COMMANDWINDOWROW();
  rows_.push_back(row);
  return row;
}

BTLCMD* COMMANDWINDOW::GetCommand() const { return phase_ ? phase_->GetCommand() : nullptr; }

UNIT_STATUS* COMMANDWINDOW::GetActingUnit() const {
  BTLCMD* command = GetCommand();
  return command ? command->GetUser() : nullptr;
}

bool COMMANDWINDOW::Open() {
  DestroyWindows();
  ClearRows();
  // Assigning a fresh row releases the old title's icons through the cell assignment.
  title_ = COMMANDWINDOWROW();
  title_.SetColor(kCmdColourTitle);
  hasHeaders_ = false;
  if (phase_) phase_->SetCursorUnit(GetActingUnit(), true);
  // Clears the column settings, so Build sets positions, headers and icon columns afresh on every
  // open.
  for (int32_t i = 0; i < kCmdCellCount; ++i) {
    columns_[i] = 0;
    headerOffsets_[i] = 0;
    headers_[i].clear();
    iconColumns_[i] = 0;
  }
  // The camera moves more briskly while the windows build (each kind aims it somewhere).
  bool flag = false;
  bool built;
  if (battle_) {
    BTLCAMERASYSTEM& camera = battle_->GetCameraSystem();
    // The camera's own ease factor is restored once Build ends.
    const float ease = camera.GetEaseFactor();
    camera.SetEaseFactor(kBuildEaseFactor);
    built = Build(&flag);
    camera.SetEaseFactor(ease);
  } else {
    built = Build(&flag);
  }
  // On failure, the finished state and result of the previous opening remain.
  if (!built || !Show(flag)) return false;
  finished_ = false;
  result_ = CMDRESULT_BACK;
  // The hover state of the new list follows the mouse at once.
  if (g_hWnd) {
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(g_hWnd, &p);
    PostMessageA(g_hWnd, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(p.x, p.y));
  }
  return true;
}

void COMMANDWINDOW::Close() { DestroyWindows(); }

bool COMMANDWINDOW::Show(bool) {
  if (rows_.empty()) return false;
  // A copy of the menu font at height 16, used for both windows and for the window's own font.
  LOGFONTA font = *MenuWindow_GetFont();
  font.lfHeight = kCmdFontHeight;

  DestroyMenuWindow(titleWindow_);
  if (!title_.GetText().empty()) {
    titleWindow_ = MenuWindow::Create(kCmdWindowX, kCmdTitleY, MENUWINDOW_AUTO, MENUWINDOW_AUTO, kCmdTitleItemHeight,
                                      TitleCallback, reinterpret_cast<uintptr_t>(this), 0);
    if (titleWindow_) {
      titleWindow_->SetFont(&font);
      titleWindow_->AddItem(title_.MakeItem());
      titleWindow_->m_Flags = kTitleFlags;
    }
  }

  hasHeaders_ = false;
  for (const std::string& h : headers_)
    if (!h.empty()) hasHeaders_ = true;

  // The font draws the texts, so it measures them too.
  if (!font_ && FAILED(D3D_CreateFont(&font_, &font, kFontCache))) {
    delete font_;
    font_ = nullptr;
  }
  // Column widths: the widest header (when there are headers) and cell text of each column, as
  // the font draws it. 8.5 pixels a byte is the pitch of double-byte text in the 16-pixel bold
  // font, but its single-byte characters take 9: a window sized by bytes cut the end of a long
  // English header ("Target: all of the part"). Without a font, 8.5 pixels a byte.
  auto textWidth = [this](const std::string& text) {
    // Without a font, a 10-byte text measures 10 * 17 / 2 = 85 pixels.
    return font_ ? font_->GetTextWidth(text.c_str()) : (int32_t)text.size() * 17 / 2;
  };
  int32_t widths[kCmdCellCount] = {};
  bool icons[kCmdCellCount] = {};
  for (int32_t c = 0; c < kCmdCellCount; ++c) {
    if (hasHeaders_) widths[c] = textWidth(headers_[c]);
    icons[c] = iconColumns_[c] != 0;
    for (COMMANDWINDOWROW* r : rows_) {
      widths[c] = std::max(widths[c], textWidth(r->Cell(c).GetText()));
      if (r->Cell(c).GetIcon()) icons[c] = true;
    }
  }
  // Example: column 0 has an icon and width 60, column 1 width 40, columns 2 and 3 are empty, and
  // no positions are set. Column 0 is at 4 + 24 = 28, column 1 at 88, and columns 2 and 3 at 128.
  // The width is max(128, 51) + 4 = 132. A position set by a kind only moves 4 pixels further from
  // its edge and does not change x.
  int32_t x = kColumnMargin;
  for (int32_t c = 0; c < kCmdCellCount; ++c) {
    if (icons[c]) x += kIconRoom;
    if (columns_[c] == 0)
      columns_[c] = x;
    else
      columns_[c] += columns_[c] >= 0 ? kColumnMargin : -kColumnMargin;
    x += widths[c];
  }
  int32_t width = std::max(x, kCmdMinContentWidth) + kColumnMargin;
  // A minimum of 200 widens the 132 above to 200; kCmdWindowNoMinimum skips this.
  if (minimumWidth_ != kCmdWindowNoMinimum && width < minimumWidth_) width = minimumWidth_;
  // At most 16 lines, so 320 pixels. Rows beyond that are left to the list window's scrolling.
  const int32_t lines = std::min<int32_t>((int32_t)rows_.size() + (hasHeaders_ ? 1 : 0), kCmdMaxLines);
  const int32_t height = lines * kCmdLineHeight;
  width_ = width;
  height_ = height;

  DestroyMenuWindow(list_);
  // The header line sits between the list's y and the list window, which is moved down and
  // shortened by one line.
  const int32_t headerRoom = hasHeaders_ ? kCmdLineHeight : 0;
  list_ = MenuWindow::Create(kCmdWindowX, kCmdListY + headerRoom, width, height - headerRoom, kCmdLineHeight,
                             ListCallback, reinterpret_cast<uintptr_t>(this), 0);
  if (!list_) return false;
  list_->SetFont(&font);
  list_->m_Flags = kListFlags;
  for (COMMANDWINDOWROW* r : rows_) list_->AddItem(r->MakeItem());

  delete frame_;
  // For width 132 and height 100, the frame is at 464, 56 with size 164 x 132, around both the
  // header line and the list.
  frame_ = new FRAMERECT(FRECT::FromPointSize((float)(kCmdWindowX - kFrameMargin), (float)(kCmdListY - kFrameMargin),
                                              (float)(width + 2 * kFrameMargin), (float)(height + 2 * kFrameMargin)));
  list_->m_Flags |= kListFramedFlags;
  list_->SetFocus();
  return true;
}

// Only the destroy event matters: it clears the pointer so DestroyMenuWindow does not delete the
// window again.
intptr_t COMMANDWINDOW::TitleCallback(MenuWindow*, int event, intptr_t, uintptr_t user) {
  COMMANDWINDOW* self = reinterpret_cast<COMMANDWINDOW*>(user);
  if (event != MENUWINDOW_EV_DESTROY) return 0;
  if (self) self->titleWindow_ = nullptr;
  return 1;
}

intptr_t COMMANDWINDOW::ListCallback(MenuWindow* window, int event, intptr_t param, uintptr_t user) {
  COMMANDWINDOW* self = reinterpret_cast<COMMANDWINDOW*>(user);
  // Events from any window but the present list are ignored; a replaced list's destroy event finds
  // list_ already null.
  if (!self || window != self->list_) return 0;
  if (event == MENUWINDOW_EV_DESTROY) {
    self->list_ = nullptr;
    return 1;
  }
  return self->OnEvent(event, param) ? 1 : 0;
}

bool COMMANDWINDOW::OnSelectionChanged() { return false; }

bool COMMANDWINDOW::OnEvent(int event, intptr_t param) {
  // The row of an index of the list, or null.
  auto rowAt = [this](intptr_t index) -> COMMANDWINDOWROW* {
    if (index < 0 || index >= (intptr_t)rows_.size()) return nullptr;
    if (list_) {
      MenuItem* item = list_->GetItem((int)index);
      if (!item) return nullptr;
      COMMANDWINDOWROW* row = reinterpret_cast<COMMANDWINDOWROW*>(item->user);
      return std::find(rows_.begin(), rows_.end(), row) != rows_.end() ? row : nullptr;
    }
    return rows_[(size_t)index];
  };
  switch (event) {
    case MENUWINDOW_EV_DECIDE: {
      COMMANDWINDOWROW* row = rowAt(param);
      if (!row) return false;
      // A row the kind does not take plays the refusal sound.
      if (OnDecide(row, row->IsChoosable(), (int32_t)param)) return true;
      PlayRefuse();
      return false;
    }
    case MENUWINDOW_EV_CANCEL:
      return OnCancel();
    case MENUWINDOW_EV_SELCHANGE:
      return OnFocus(rowAt(param), (int32_t)param);
    case MENUWINDOW_EV_BEFOREDRAW:
      // Returns false so the list window goes on to draw its rows over the frame.
      return font_ ? DrawBackground() : false;
    case MENUWINDOW_EV_ITEMDRAW: {
      const MenuItemDrawInfo* info = reinterpret_cast<const MenuItemDrawInfo*>(param);
      if (!font_ || !info || !info->item || !list_) return false;
      COMMANDWINDOWROW* row = reinterpret_cast<COMMANDWINDOWROW*>(info->item->user);
      if (std::find(rows_.begin(), rows_.end(), row) == rows_.end()) return false;
      RECT inner;
      list_->GetInnerRect(&inner);
      RECT rect;
      rect.left = inner.left;
      rect.right = inner.right;
      // With item height 20, index 3, inner top 72 and scroll offset 40, the row's top is 60 + 72
      // - 40 = 92.
      rect.top = list_->m_ItemHeight * info->index + inner.top - list_->m_ScrollOffset;
      rect.bottom = rect.top + list_->m_ItemHeight;
      return DrawRow(row, rect);
    }
    case MENUWINDOW_EV_AFTERDRAW:
      return font_ ? DrawHeaders() : false;
    default:
      return false;
  }
}

bool COMMANDWINDOW::OnCancel() {
  Finish(CMDRESULT_BACK);
  PlayCancel();
  return true;
}

bool COMMANDWINDOW::OnFocus(COMMANDWINDOWROW*, int32_t index) {
  // An index outside the rows is stored as -1.
  selection_ = index >= 0 && index < (int32_t)rows_.size() ? index : -1;
  return OnSelectionChanged();
}

bool COMMANDWINDOW::DrawBackground() {
  if (frame_) {
    if (battle_) battle_->GetRenderState().SetBlendMode(kBlendModeAlpha, false);
    frame_->Draw();
  }
  return false;
}

int32_t COMMANDWINDOW::ColumnX(int32_t column, const RECT& rect) const {
  const int32_t p = columns_[column];
  // A negative position counts from the right edge: -40 puts the column 40 pixels left of
  // rect.right.
  return (p >= 0 ? (int32_t)rect.left : (int32_t)rect.right) + p;
}

// White drawn with ZERO/INVSRCCOLOR blending multiplies the scene by one minus the glyph's colour.
// This darkens the glyph area at the text's place and at (+1, +2) as a shadow. The additive
// ONE/ONE pass then adds the colour. Each RENDERSTATE_SCOPE lives only to the end of its block.
void COMMANDWINDOW::DrawTexts(const std::string* texts, const int32_t* xs, int32_t count, int32_t y, uint32_t colour) {
  RECT clip{0, 0, 0, 0};
  const RECT* clipRect = nullptr;
  if (list_) {
    list_->GetInnerRect(&clip);
    // Extending the clip one line upward keeps the headers, drawn above the list window, visible.
    clip.top -= kCmdLineHeight;  // the header line above the list
    clipRect = &clip;
  }
  {
    RENDERSTATE_SCOPE src({D3DRS_SRCBLEND, D3DBLEND_ZERO});
    RENDERSTATE_SCOPE dst({D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR});
    font_->SetColor(0xFFFFFFFFu);
    for (int32_t i = 0; i < count; ++i) {
      if (texts[i].empty()) continue;
      font_->Draw(xs[i], y, texts[i].c_str(), clipRect);
      font_->Draw(xs[i] + 1, y + 2, texts[i].c_str(), clipRect);
    }
  }
  RENDERSTATE_SCOPE src({D3DRS_SRCBLEND, D3DBLEND_ONE});
  RENDERSTATE_SCOPE dst({D3DRS_DESTBLEND, D3DBLEND_ONE});
  font_->SetColor(colour);
  for (int32_t i = 0; i < count; ++i)
    if (!texts[i].empty()) font_->Draw(xs[i], y, texts[i].c_str(), clipRect);
}

bool COMMANDWINDOW::DrawRow(COMMANDWINDOWROW* row, const RECT& rect) {
  if (!row) return false;
  int32_t xs[kCmdCellCount];
  for (int32_t c = 0; c < kCmdCellCount; ++c) xs[c] = ColumnX(c, rect);
  const int32_t itemHeight = (int32_t)(rect.bottom - rect.top);
  if (row->HasIcon()) {
    RENDERSTATE_SCOPE z({D3DRS_ZENABLE, FALSE});
    RENDERSTATE_SCOPE zw({D3DRS_ZWRITEENABLE, FALSE});
    RENDERSTATE_SCOPE blend({D3DRS_ALPHABLENDENABLE, TRUE});
    RENDERSTATE_SCOPE src({D3DRS_SRCBLEND, D3DBLEND_SRCALPHA});
    RENDERSTATE_SCOPE dst({D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA});
    for (int32_t c = 0; c < kCmdCellCount; ++c) {
      ICON* icon = row->Cell(c).GetIcon();
      if (!icon) continue;
      // Icons are centered in the 24 pixels left of the column's x, and on the row's middle.
      icon->SetPosition((float)(xs[c] - kIconRoom / 2), (float)rect.top + (float)itemHeight / 2.0f, 1.0f);
      icon->Render();
    }
  }
  std::string texts[kCmdCellCount];
  bool any = false;
  for (int32_t c = 0; c < kCmdCellCount; ++c) {
    texts[c] = row->Cell(c).GetText();
    any = any || !texts[c].empty();
  }
  // Nothing is drawn when every cell is empty; texts sit 2 pixels below the row's top.
  if (any) DrawTexts(texts, xs, kCmdCellCount, (int32_t)rect.top + 2, row->GetColor());
  return true;
}

bool COMMANDWINDOW::DrawHeaders() {
  if (!hasHeaders_ || !list_) return false;
  RECT inner;
  list_->GetInnerRect(&inner);
  int32_t xs[kCmdCellCount];
  for (int32_t c = 0; c < kCmdCellCount; ++c) xs[c] = ColumnX(c, inner) + headerOffsets_[c];
  // At inner.top - 22, the headers fall in the line that Show left above the list window.
  DrawTexts(headers_, xs, kCmdCellCount, (int32_t)inner.top - 22, kCmdColourTitle);
  return true;
}

bool COMMANDWINDOW::SetCellIcon(COMMANDWINDOWROW* row, int32_t cell, int32_t part) {
  // Fails without changing the cell when the cell index is out of range, there is no input phase,
  // or the phase has no icon for the part.
  if (!row || cell < 0 || cell >= kCmdCellCount) return false;
  if (part == 0) {
    row->Cell(cell).SetIcon(nullptr);
    return true;
  }
  ICON* icon = phase_ ? phase_->GetIcon(part) : nullptr;
  if (!icon) return false;
  row->Cell(cell).SetIcon(icon);
  icon->Release();  // the cell holds its own reference
  return true;
}

bool COMMANDWINDOW::SetElementIcon(COMMANDWINDOWROW* row, int32_t cell, int32_t element) {
  // Element 3 shows part 10. Element 0 or 7 gives part 0, which clears the icon.
  return SetCellIcon(row, cell, element >= 1 && element <= 6 ? kElementIconBase + element : 0);
}

void COMMANDWINDOW::PlayDecide() {
  // With no battle, no sound plays.
  if (battle_) battle_->GetSounds().Play(MakePath(PATH_SOUND, "se001"), nullptr);
}

void COMMANDWINDOW::PlayCancel() {
  if (battle_) battle_->GetSounds().Play(MakePath(PATH_SOUND, "se002"), nullptr);
}

void COMMANDWINDOW::PlayRefuse() {
  if (battle_) battle_->GetSounds().Play(MakePath(PATH_SOUND, "se003"), nullptr);
}
