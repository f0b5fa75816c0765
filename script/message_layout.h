// The line layout of the message window: how one line of Shift-JIS message text is cut from
// the text and where its characters land in the window's text picture. Pure: it draws nothing
// and needs no device, so the drawing code and the tests share it.
//
// A line holds 27 double-byte characters (54 bytes), 19 beside a face picture. Every text line
// begins with the ideographic space unless its own first character is an opening bracket or a
// space; a line breaks before a character that would pass two bytes short of the limit, except
// that one character that may not begin a line hangs past it. Ruby groups "{base/reading}" and
// inserted words ("#" and a digit) are never split: the reading is drawn in small letters
// above the base, centred when it is wider than the base and spread over it otherwise.
#pragma once
#include <cstddef>
#include <cstdint>

// Layout constants (pixels of the 1024x1024 text picture, bytes of Shift-JIS text).
constexpr int kMsgCharsPerLine = 27;
constexpr int kMsgCharsPerLineWithFace = 19;
constexpr int kMsgFirstX = 26;
constexpr int kMsgFaceIndentX = 208;
constexpr int kMsgSpeakerIndentX = 13;
constexpr int kMsgLineTop = 13;
constexpr int kMsgLineStep = 38;
constexpr int kMsgGlyphWidth = 26;   // per double-byte character; half per byte
constexpr int kMsgRubyWidth = 10;    // per double-byte reading character
constexpr int kMsgRubyRise = 11;     // the reading's line above the text line
constexpr int kMsgRubyShiftX = 5;
constexpr uint32_t kMsgSpeakerColor = 0xFF7FF4FFu;
constexpr uint32_t kMsgSpeakerColorBrowsing = 0xFF60C0C0u;
constexpr uint32_t kMsgTextColor = 0xFFFFFFFFu;
constexpr uint32_t kMsgTextColorBrowsing = 0xFFC0C0C0u;
// Each laid-out byte adds this many milliseconds to the page's auto-mode display time; a new
// page starts at the auto interval plus kMsgPageBaseMs.
constexpr uint32_t kMsgMsPerByte = 50;
constexpr uint32_t kMsgPageBaseMs = 1000;

// The Shift-JIS ideographic space that indents a text line.
extern const char kIdeographicSpace[3];
// Characters that may not begin a line (closing marks, small kana, prolonged sound marks, ...).
extern const char KinsokuNoStart[];
// Characters that begin a line without an indent (the ideographic space and opening brackets).
extern const char KinsokuNoIndent[];

// The length in bytes of the character at p: 2 for a lead byte followed by a non-NUL byte,
// else 1; 0 at the terminating NUL.
int MsgCharLength(const char* p);
// True when the character at p (of length MsgCharLength (p)) is one of the list's characters.
// The list is stepped through character by character, so that a single-byte character never
// matches the trail byte of a double-byte one.
bool MsgCharInList(const char* p, const char* list);

// What the layout reads and moves besides the text.
struct MSG_LAYOUT_STATE {
  int32_t line = -1;        // MsgLine
  uint32_t autoWait = 0;    // MsgAutoWait
};

struct MSG_LAYOUT_OPTIONS {
  bool face = false;        // a face picture is shown: shorter lines, further right
  bool browsing = false;    // the backlog shows an old page: grey colours
  bool useRuby = true;      // "MsgUseRuby"
  uint32_t autoInterval = 500;  // "MsgAutoInterval"
  // The word that "#" and a digit insert (GetGlobalWord); null inserts nothing.
  const char* (*globalWord)(int number) = nullptr;
};

constexpr int kMsgLineBytes = 128;
constexpr int kMsgRubyGlyphs = 64;

// One reading character: where it is drawn (top-left) and its one or two bytes.
struct MSG_RUBY_GLYPH {
  int x = 0;
  int y = 0;
  char text[3] = {};
};

struct MSG_LINE_LAYOUT {
  bool clearPage = false;   // this call started a page: the text picture is cleared first
  bool drawn = false;       // a line was laid out; text, x, y and color hold it
  int x = 0;
  int y = 0;
  uint32_t color = 0;
  int length = 0;           // bytes of text
  char text[kMsgLineBytes] = {};
  int rubyCount = 0;        // reading characters, drawn before the line
  MSG_RUBY_GLYPH ruby[kMsgRubyGlyphs];
};

// Lays out one line. With a non-empty speaker (and no text) it lays out the speaker line of a
// new page; otherwise one line of text, which starts `consumed` bytes into the caller's text
// (text points there already) and moves `consumed` past the bytes the line used, the
// terminating NUL counting as one byte. `consumed` may be null. The state's line counter and
// auto wait move as the window's do.
void MsgLayoutLine(const char* speaker, const char* text, uint32_t* consumed, MSG_LAYOUT_STATE* state,
                   const MSG_LAYOUT_OPTIONS& options, MSG_LINE_LAYOUT* out);

// Writes text into out with every "#" and the decimal number after it replaced by the word of
// that number ("#" without a digit is word 0). The number ends at the first character that is
// double-byte or not a digit. out is always terminated; a text that does not fit is cut at a
// character boundary. Answers the bytes written before the NUL.
size_t MsgExpandWords(const char* text, char* out, size_t size, const char* (*globalWord)(int number));
