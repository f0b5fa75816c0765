/*
 * Shows a name and an optional icon centred in a dark band across the screen. Show puts a new line
 * at the front and ends the older lines. Each line fades in while it is active or its minimum time
 * remains, then fades out and is removed once its alpha drops below 0. The band follows the alpha
 * of the most visible line. showCount_ pairs Show calls with Hide calls, and the lines end only
 * when it falls below 1.
 */
#include "battleview/hud/name_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/battle_main.h"
#include "battle/board.h"
#include "battleview/hud/draw_something.h"
#include "battleview/objects/battle_part.h"
#include "device/font.h"

namespace {

constexpr int kPass2D = 3;
constexpr int32_t kBlendModeAlpha = 1;
// Each byte of the text counts half a character of the text height.
constexpr int32_t kBytesPerCharacter = 2;
// The icon's point: its right edge at the text's start, centred on the band's middle.
constexpr float kIconY = 32.0f;
constexpr float kIconZ = 1.0f;
constexpr int kFontGlyphTexture = 256;
// Fade-in and fade-out speeds, alpha a second.
constexpr double kFadeIn = 4.0;
// From full alpha, a fade-out takes 0.5 s. From 0, a fade-in takes 0.25 s.
constexpr double kFadeOut = 2.0;

// The band pieces: black, transparent at the screen edges and 0xA0 at the centre (corners
// top-left, top-right, bottom-left, bottom-right).
const FRECT kBandRects[2] = {FRECT{0.0f, kNameBandTop, 400.0f, kNameBandBottom},
                             FRECT{400.0f, kNameBandTop, 800.0f, kNameBandBottom}};
const uint32_t kBandColours[2][4] = {{0x00000000u, 0xA0000000u, 0x00000000u, 0xA0000000u},
                                     {0xA0000000u, 0x00000000u, 0xA0000000u, 0x00000000u}};

// For example, 0.5 gives 127, because 127.5 is truncated.
int32_t AlphaByte(float alpha) { return static_cast<int32_t>(std::trunc(alpha * 255.0f)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// NAMELINE

NAMELINE::~NAMELINE() {
  // The line owns one reference to its icon.
  if (icon) icon->Release();
}

bool NAMELINE::Setup(const char* newText, int32_t iconId, double minimumTime) {
  // Null text returns before any field is touched.
  if (!newText) return false;
  text = newText;
  remaining = minimumTime;
  active = true;
  dead = false;
  alpha = 0.0f;
  if (icon) {
    icon->Release();
    icon = nullptr;
  }
  if (iconId != 0) {
    // Ids 7 to 12 are moved by kNameIconPartOffset. Any other nonzero id is used as the part as it
    // stands.
    const int32_t part = iconId >= 7 && iconId <= 12 ? iconId + kNameIconPartOffset : iconId;
    icon = new ICON(part);
    // When the part lookup fails, the icon is dropped and the text is centred alone.
    if (!icon->GetPart()) {
      icon->Release();
      icon = nullptr;
    }
  }
  const BTLPART* part = icon ? icon->GetPart() : nullptr;
  const int32_t iconWidth = part ? static_cast<int32_t>(part->source.Width()) : 0;
  // For example, 10 bytes at a text height of 24 and a 32-wide icon give 152, so x is 324.
  const int32_t contentWidth = static_cast<int32_t>(text.size()) * kNameTextHeight / kBytesPerCharacter + iconWidth;
  x = static_cast<int32_t>(std::trunc((kHudScreenWidth - (float)contentWidth) / 2.0f));
  y = static_cast<int32_t>(std::trunc((kNameBandBottom - kNameBandTop - (float)kNameTextHeight) / 2.0f + kNameBandTop));
  if (icon) {
    // Adding iconWidth puts x at the icon's right edge, where the text then starts.
    x += iconWidth;
    icon->SetClampToScreen(false);
    icon->SetAlignX(2);
    icon->SetAlignY(1);
    icon->SetPosition((float)x, kIconY, kIconZ);
    // The alpha is 0 here, so the icon starts hidden and fades in with the line.
    icon->SetAlpha(AlphaByte(alpha));
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// NAMEPANEL

NAMEPANEL::NAMEPANEL(BATTLEMAIN* battle) : BTLBASESYSTEM(battle) {}

// OnStop nulls both pointers, so running the same cleanup here after it releases nothing twice.
NAMEPANEL::~NAMEPANEL() {
  ReleaseBands();
  delete font_;
  font_ = nullptr;
}

const char* NAMEPANEL::GetClassName() const { return "NAMEPANEL"; }

bool NAMEPANEL::OnStart() { return true; }

void NAMEPANEL::ReleaseBands() {
  for (PANEL*& piece : bands_) {
    if (!piece) continue;
    PANEL* p = piece;
    piece = nullptr;
    p->Release();
  }
}

void NAMEPANEL::OnStop(int) {
  ReleaseBands();
  delete font_;
  font_ = nullptr;
}

void NAMEPANEL::OnActivate() {
  GetBattle()->ConnectUpdate(this, 0);
  GetBattle()->Connect2D(this, kNamePanelPriority);
}

void NAMEPANEL::OnDeactivate() {
  GetBattle()->DisconnectUpdate(this);
  GetBattle()->Disconnect2D(this);
}

void NAMEPANEL::EndLines() {
  for (NAMELINE& line : lines_) line.active = false;
}

bool NAMEPANEL::Show(const char* text, int32_t iconId, double minimumTime) {
  if (!text) {
    // Null text counts as a hide and returns false.
    if (--showCount_ < 1) EndLines();
    return false;
  }
  // Clearing remaining makes the older lines fade out at once while the new line fades in.
  for (NAMELINE& line : lines_) {
    line.active = false;
    line.remaining = 0.0;
  }
  lines_.emplace_front();
  if (!lines_.front().Setup(text, iconId, minimumTime)) lines_.pop_front();
  ++showCount_;
  return true;
}

bool NAMEPANEL::Hide() {
  // For example, two Shows and then one Hide leave a count of 1, so this returns false and the
  // lines stay.
  if (--showCount_ > 0) return false;
  EndLines();
  return true;
}

bool NAMEPANEL::OnUpdate(const FRAMETIME& t) {
  for (NAMELINE& line : lines_) {
    if (line.remaining > 0.0) line.remaining = std::max(line.remaining - t.step, 0.0);
    // An inactive line with time remaining still fades in. Only an inactive line whose time is
    // used up fades out.
    if (!line.active && line.remaining == 0.0) {
      line.alpha -= static_cast<float>(kFadeOut * t.step);
      if (line.alpha < 0.0f) {
        line.alpha = 0.0f;
        line.dead = true;
      }
    } else {
      line.alpha = std::min(line.alpha + static_cast<float>(kFadeIn * t.step), 1.0f);
    }
  }
  // Dead lines are removed only after the loop, so no line is removed while the list is being
  // walked.
  lines_.remove_if([](const NAMELINE& line) { return line.dead; });
  return true;
}

bool NAMEPANEL::OnDraw(int pass, bool flag) {
  if (pass != kPass2D || flag || lines_.empty()) return true;
  BATTLEMAIN* battle = GetBattle();
  float a = 0.0f;
  for (const NAMELINE& line : lines_) a = std::max(a, line.alpha);
  bool recolour = false;
  // Corners are recoloured only when the band alpha changes or a band piece is new.
  if (a != bandAlpha_) {
    bandAlpha_ = a;
    recolour = true;
  }
  // At alpha 0 the band pieces are not drawn, but they stay allocated.
  if (a > 0.0f) {
    for (int32_t i = 0; i < 2; ++i) {
      if (!bands_[i]) {
        bands_[i] = new PANEL(battle, kBandRects[i], kBandColours[i]);
        recolour = true;
      }
      if (recolour)
        for (int32_t corner = 0; corner < 4; ++corner) {
          const uint32_t byte = kBandColours[i][corner] >> 24;
          // For example, a corner byte of 0xA0 (160) at an alpha of 0.5 becomes 80.
          bands_[i]->GetColorRect().SetCornerAlpha(corner, (uint32_t)std::trunc((float)byte * a));
        }
      bands_[i]->OnDraw(pass, flag);
    }
  }
  battle->GetRenderState().SetBlendMode(kBlendModeAlpha, false);
  for (NAMELINE& line : lines_) {
    if (line.icon) {
      line.icon->SetAlpha(AlphaByte(line.alpha));
      line.icon->Render();
    }
    if (!font_) {
      LOGFONTA lf = g_DefaultLogFont;
      lf.lfHeight = kNameTextHeight;
      // When creation fails, the font is deleted and creation is tried again for the next line or
      // the next draw.
      if (FAILED(D3D_CreateFont(&font_, &lf, kFontGlyphTexture))) {
        delete font_;
        font_ = nullptr;
      }
    }
    if (!font_) continue;
    font_->SetColor((D3DCOLOR)((uint32_t)AlphaByte(line.alpha) << 24 | 0xFFFFFFu));
    font_->Draw(line.x, line.y, line.text.c_str(), nullptr);
  }
  return true;
}
