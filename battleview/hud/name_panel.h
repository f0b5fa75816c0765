// NAMEPANEL: the one-line banner across the top of the battle screen: the name of the action
// being performed (a technique, magic or item name) or a short battle message, centred on a
// dark band from y 16 to 48 that fades out toward both screen edges, with an optional icon
// before the text. A banner fades in over 0.25 s, stays while its owner keeps it shown and at
// least for its minimum time, and fades out over 0.5 s when a newer banner replaces it or its
// owner hides it; several lines can be fading at once, and the band follows the brightest.
// Show calls with a text are paired with Hide (or Show without a text) by a count: the lines
// fade out when it falls to zero. The battle scene owns one.
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "battle/btl_base_system.h"

class D3DFont;
class ICON;
class PANEL;

// The banner's 2D priority, band and text.
constexpr int32_t kNamePanelPriority = -7999;
constexpr float kNameBandTop = 16.0f;
constexpr float kNameBandBottom = 48.0f;
constexpr int32_t kNameTextHeight = 24;
// Banner icon ids 7 to 12 show battle parts 104 to 109.
constexpr int32_t kNameIconPartOffset = 97;

// One banner line.
class NAMELINE {
 public:
  NAMELINE() = default;
  // Releases the icon.
  ~NAMELINE();
  NAMELINE(const NAMELINE&) = delete;
  NAMELINE& operator=(const NAMELINE&) = delete;

  // The text (false without one), its icon (0: none) and its minimum time; laid out centred.
  bool Setup(const char* text, int32_t iconId, double minimumTime);

  // Fields, in order.
  std::string text;
  ICON* icon = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  bool active = false;
  bool dead = true;
  double remaining = 0.0;
  float alpha = 0.0f;
};

class NAMEPANEL : public BTLBASESYSTEM {
 public:
  explicit NAMEPANEL(BATTLEMAIN* battle);
  // As OnStop; then the lines.
  ~NAMEPANEL() override;

  const char* GetClassName() const override;
  bool OnStart() override;
  // Releases the band pieces and deletes the font.
  void OnStop(int reason) override;
  // "mainSystem" at 0 and "draw2DSystem" at -7999.
  void OnActivate() override;
  void OnDeactivate() override;
  // The lines fade in and out; dead ones are removed.
  bool OnUpdate(const FRAMETIME& t) override;
  // The band at the brightest line's alpha, then every line, newest first.
  bool OnDraw(int pass, bool flag) override;

  // With a text: older lines end, a new line fades in and the count rises. Without: the count
  // falls, and below 1 every line ends. Answers whether a text was given.
  bool Show(const char* text, int32_t iconId, double minimumTime);
  // The count falls; at 0 or less every line ends (true).
  bool Hide();

  int32_t GetShowCount() const { return showCount_; }
  float GetBandAlpha() const { return bandAlpha_; }
  // Newest first.
  const std::list<NAMELINE>& GetLines() const { return lines_; }
  PANEL* GetBandPiece(int32_t i) const { return bands_[i]; }
  D3DFont* GetFont() const { return font_; }

 private:
  void EndLines();
  void ReleaseBands();

  // Fields, in order.
  D3DFont* font_ = nullptr;
  PANEL* bands_[2] = {nullptr, nullptr};
  int32_t showCount_ = 0;
  float bandAlpha_ = -1.0f;
  std::list<NAMELINE> lines_;
};
