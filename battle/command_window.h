// COMMANDWINDOW: the base of the battle's command windows, the lists the player chooses from
// while the input phase (INPUTPHASE) prepares a battle command. A window fills rows of up to
// four cells (text and icon), lays them out in columns, shows them in two menu windows (a
// title above, the list below) inside a frame, draws the cells itself with its own font, and
// turns the list window's events into a result code that the input phase reads once the
// window is finished. Keys, mouse, wheel, scrolling, the highlight and balloon help are the
// menu window's own work; each kind of window (command_window_kinds.h) fills the rows and
// reacts to a choice.
//
// A window is opened (built and shown), polled by the input phase until finished, closed (its
// menu windows destroyed) and kept so that a back step can open it again, which rebuilds its
// rows from the present state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "battle/frect.h"
#include "sprite/menu_window.h"

class BATTLEMAIN;
class BTLCMD;
class D3DFont;
class FRAMERECT;
class ICON;
class INPUTPHASE;
class UNIT_STATUS;

// Window kinds.
enum : int32_t {
  CMDWINDOW_UNITLIST = 1,
  CMDWINDOW_ACTIONMENU = 2,
  CMDWINDOW_TARGET = 3,
  CMDWINDOW_MAGICLIST = 4,
  CMDWINDOW_TECHNIQUELIST = 5,
};

// Result codes: what the input phase does with a finished window.
enum : int32_t {
  CMDRESULT_BACK = 0,
  CMDRESULT_ACTIONMENU = 2,
  CMDRESULT_TARGET = 3,
  CMDRESULT_MAGICLIST = 4,
  CMDRESULT_TECHNIQUELIST = 5,
  CMDRESULT_NOLIST = 6,
  CMDRESULT_COMPLETE = 8,
  CMDRESULT_ENDINPUT = 9,
};

// A minimum width of none.
constexpr int32_t kCmdWindowNoMinimum = INT32_MIN;
// The row flag of a row that cannot be chosen.
constexpr uint32_t kCmdRowRefused = 0x1;
// Row colours.
constexpr uint32_t kCmdColourWhite = 0xFFFFFFFFu;
constexpr uint32_t kCmdColourOrange = 0xFFFF8000u;
constexpr uint32_t kCmdColourGrey = 0xFF808080u;
constexpr uint32_t kCmdColourTitle = 0xFF80FF80u;
constexpr uint32_t kCmdColourPaleYellow = 0xFFFFFF80u;
// Layout of the windows on the 800x600 screen.
constexpr int32_t kCmdWindowX = 480;
constexpr int32_t kCmdTitleY = 20;
constexpr int32_t kCmdListY = 72;
constexpr int32_t kCmdTitleItemHeight = 18;
constexpr int32_t kCmdLineHeight = 20;
constexpr int32_t kCmdMaxLines = 16;
constexpr int32_t kCmdMinContentWidth = 51;
constexpr int32_t kCmdFontHeight = 16;
constexpr int32_t kCmdCellCount = 4;

// One cell: a text and an icon (one reference held).
class COMMANDWINDOWCELL {
 public:
  COMMANDWINDOWCELL() = default;
  virtual ~COMMANDWINDOWCELL();
  COMMANDWINDOWCELL(const COMMANDWINDOWCELL& other);
  COMMANDWINDOWCELL& operator=(const COMMANDWINDOWCELL& other);

  // A non-empty text raises the text flag.
  void SetText(const std::string& text);
  void AppendText(const std::string& text);
  // Holds a reference to the new icon and releases the old one; raises the icon flag.
  void SetIcon(ICON* icon);

  const std::string& GetText() const { return text_; }
  ICON* GetIcon() const { return icon_; }
  bool IsTextChanged() const { return textChanged_; }
  bool IsIconChanged() const { return iconChanged_; }

 private:
  bool textChanged_ = false;
  bool iconChanged_ = false;
  std::string text_;
  ICON* icon_ = nullptr;
};

// One row: the kind's value (an index, a unit status, an action record or a code), the menu
// item handed to the list window, a help text and four cells.
class COMMANDWINDOWROW {
 public:
  COMMANDWINDOWROW();
  virtual ~COMMANDWINDOWROW() = default;

  void SetText(int32_t cell, const std::string& text);
  void SetTextFormat(int32_t cell, const char* format, int32_t value);
  void AppendText(int32_t cell, const std::string& text);
  // An empty or null text clears the help.
  void SetHelp(const char* text);
  void SetColor(uint32_t colour) { item_.color = colour; }
  void SetFlags(uint32_t flags) { item_.flags = flags; }
  // Flags 0 and white when both hold; else the row cannot be chosen, orange while enabled
  // (it could act but may not now), grey otherwise.
  void Mark(bool enabled, bool usable);

  intptr_t GetId() const { return id_; }
  void SetId(intptr_t id) { id_ = id; }
  uint32_t GetFlags() const { return item_.flags; }
  uint32_t GetColor() const { return item_.color; }
  bool IsChoosable() const { return (item_.flags & kCmdRowRefused) == 0; }
  const std::string& GetHelp() const { return help_; }
  COMMANDWINDOWCELL& Cell(int32_t i) { return cells_[i]; }
  const COMMANDWINDOWCELL& Cell(int32_t i) const { return cells_[i]; }
  const std::string& GetText(int32_t cell = 0) const { return cells_[cell].GetText(); }
  bool HasIcon() const;
  // The item for the list window: its text and help point into this row, its user value is
  // the row.
  const MenuItem& MakeItem();

 private:
  intptr_t id_ = 0;
  MenuItem item_;
  std::string help_;
  COMMANDWINDOWCELL cells_[kCmdCellCount];
};

class COMMANDWINDOW {
 public:
  COMMANDWINDOW(BATTLEMAIN* battle, INPUTPHASE* phase, int32_t kind, int32_t minimumWidth);
  // Destroys the menu windows, the frame and the font; releases the rows' icons.
  virtual ~COMMANDWINDOW();
  COMMANDWINDOW(const COMMANDWINDOW&) = delete;
  COMMANDWINDOW& operator=(const COMMANDWINDOW&) = delete;

  // ---- virtual operations, in order
  // Rebuilds and shows the window; finished and result cleared. False when the build or the
  // show fails.
  virtual bool Open();
  // Destroys the menu windows, the frame and the font.
  virtual void Close();
  // The kind's rows; false when the window cannot open.
  virtual bool Build(bool* flag) = 0;
  // Lays the rows out and creates the title and list windows; false without rows or when the
  // list window cannot be created.
  virtual bool Show(bool flag);
  // Told when the highlighted row changed; the base answers false.
  virtual bool OnSelectionChanged();
  // The list window's events (decide, cancel, highlight, the three drawing events).
  virtual bool OnEvent(int event, intptr_t param);
  // A choice of a row: true when taken (the window then usually finishes).
  virtual bool OnDecide(COMMANDWINDOWROW* row, bool choosable, int32_t index) = 0;
  // Finished with result 0 (back) and the back sound; true.
  virtual bool OnCancel();
  // Stores the selection (or -1) and calls OnSelectionChanged.
  virtual bool OnFocus(COMMANDWINDOWROW* row, int32_t index);
  // The frame, with alpha blending. False, so that the list window draws its rows on it.
  virtual bool DrawBackground();
  // The icons and the texts of the cells, a shadow pass first.
  virtual bool DrawRow(COMMANDWINDOWROW* row, const RECT& rect);
  // The column headers over the list, a shadow pass first.
  virtual bool DrawHeaders();

  // Nothing happens per frame in the window itself.
  void Update() {}

  // ---- cells for the kinds
  // Part 0 clears the cell's icon; another part takes the input phase's icon of it.
  bool SetCellIcon(COMMANDWINDOWROW* row, int32_t cell, int32_t part);
  // Elements 1 to 6 show the parts 8 to 13; any other none.
  bool SetElementIcon(COMMANDWINDOWROW* row, int32_t cell, int32_t element);

  // ---- sounds of the battle windows
  void PlayDecide();
  void PlayCancel();
  void PlayRefuse();

  // ---- state
  int32_t GetKind() const { return kind_; }
  bool IsFinished() const { return finished_; }
  int32_t GetResult() const { return result_; }
  int32_t GetSelection() const { return selection_; }
  int32_t GetMinimumWidth() const { return minimumWidth_; }
  std::vector<COMMANDWINDOWROW*>& GetRows() { return rows_; }
  COMMANDWINDOWROW& GetTitleRow() { return title_; }
  MenuWindow* GetListWindow() const { return list_; }
  MenuWindow* GetTitleWindow() const { return titleWindow_; }
  FRAMERECT* GetFrame() const { return frame_; }
  D3DFont* GetFont() const { return font_; }
  bool HasHeaders() const { return hasHeaders_; }
  const std::string& GetHeader(int32_t column) const { return headers_[column]; }
  int32_t GetColumnPosition(int32_t column) const { return columns_[column]; }
  // The width and height the last Show gave the list (height including the header line).
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  // The x of a column within a row's rectangle.
  int32_t ColumnX(int32_t column, const RECT& rect) const;
  // Finds the event's row and answers OnDecide as a decision of the list window would.
  bool DecideRow(int32_t index) { return OnEvent(MENUWINDOW_EV_DECIDE, index); }

  BATTLEMAIN* GetBattle() const { return battle_; }
  INPUTPHASE* GetPhase() const { return phase_; }
  // The input phase's command in preparation and its acting unit (null without).
  BTLCMD* GetCommand() const;
  UNIT_STATUS* GetActingUnit() const;

 protected:
  void Finish(int32_t result) {
    finished_ = true;
    result_ = result;
  }
  // Adds a row (owned) and answers it.
  COMMANDWINDOWROW* AddRow();
  void ClearRows();
  void SetTitle(const std::string& text) { title_.SetText(0, text); }
  void AppendTitle(const std::string& text) { title_.AppendText(0, text); }
  void SetHeader(int32_t column, const std::string& text) { headers_[column] = text; }
  void SetColumnPosition(int32_t column, int32_t x) { columns_[column] = x; }
  void SetHeaderOffset(int32_t column, int32_t dx) { headerOffsets_[column] = dx; }
  void SetIconColumn(int32_t column, bool on) { iconColumns_[column] = on ? 1 : 0; }

 private:
  static intptr_t TitleCallback(MenuWindow* window, int event, intptr_t param, uintptr_t user);
  static intptr_t ListCallback(MenuWindow* window, int event, intptr_t param, uintptr_t user);
  void DestroyWindows();
  // Draws the texts of the cells at their columns: a shadow pass, then the row's colour.
  void DrawTexts(const std::string* texts, const int32_t* xs, int32_t count, int32_t y, uint32_t colour);

  // Fields, in order.
  BATTLEMAIN* battle_;
  INPUTPHASE* phase_;
  int32_t kind_;
  int32_t minimumWidth_;
  int32_t columns_[kCmdCellCount] = {};
  int32_t headerOffsets_[kCmdCellCount] = {};
  uint8_t iconColumns_[kCmdCellCount] = {};
  bool finished_ = false;
  int32_t result_ = 0;
  D3DFont* font_ = nullptr;
  MenuWindow* titleWindow_ = nullptr;
  MenuWindow* list_ = nullptr;
  COMMANDWINDOWROW title_;
  std::string headers_[kCmdCellCount];
  bool hasHeaders_ = false;
  std::vector<COMMANDWINDOWROW*> rows_;
  FRAMERECT* frame_ = nullptr;
  int32_t selection_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
