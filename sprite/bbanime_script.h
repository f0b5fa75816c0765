// The animation scripts of billboards: the script text of one animation of a sprite file,
// compiled on first use into timed frames with move, marker and sound events, plus a table of
// strings (the bracketed blocks of the text, then the sound names).
//
// Script language: "P" opens a page list of page numbers ("1 2 3", ranges "1-4", repeat counts
// "N7", markers "A".."H" and sounds "(name)" that belong to the next page); "S" sets the frame
// time in milliseconds; "M x,y[,z]" moves the billboard by that vector over the time of the
// page list before it, and on at that speed until the next "M"; "[...]" blocks are cut out of
// the text and kept as strings. Separators are blanks, tabs, line ends and ",".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum BBAnimeEventKind : int32_t {
  BBANIME_EVENT_MOVE = 5,
  BBANIME_EVENT_MARKER = 7,
  BBANIME_EVENT_SOUND = 8,
};

struct BBAnimeEvent {
  int32_t kind = 0;
  float move[3] = {0, 0, 0};  // move: displacement in the script's units
  int32_t value = 0;          // marker: 0..7 for A..H; sound: string index, -1 for an empty name
  double seconds = 0;         // move: duration
};

struct BBAnimeFrame {
  int32_t page = -1;        // -1 while the frame is still open
  double end = 0;           // seconds; the frame covers start <= time < end
  double start = 0;         // seconds
  int32_t duration = 200;   // milliseconds, used while compiling
  std::vector<BBAnimeEvent> events;
};

// A script expands to at most this many frames; ranges and repeat counts beyond it are refused.
constexpr int32_t kBBAnimeMaxFrames = 32768;

class BBAnime_Script {
 public:
  explicit BBAnime_Script(const char* name = "(NoName)", const char* text = nullptr, size_t length = 0);
  virtual ~BBAnime_Script() = default;

  // The frame list, compiled on the first call only (also when compiling failed: what was
  // compiled up to the error stays). The context text begins every log line; the 3-D flag
  // changes nothing in the compilation.
  const std::vector<BBAnimeFrame>& Converted(bool is3D, const char* context);
  int32_t GetBlockCount(bool is3D, const char* context);
  // Bracket block `index`; null when the index is not below the block count.
  const char* GetBlock(int32_t index, bool is3D, const char* context);
  // A string of the table (blocks, then sound names); null outside the table.
  const char* GetString(int32_t index) const;

  const std::string& GetName() const { return m_Name; }
  bool IsConverted() const { return m_Converted; }
  double GetLength() const { return m_Length; }
  const std::vector<BBAnimeFrame>& GetFrames() const { return m_Frames; }
  const std::vector<std::string>& GetStrings() const { return m_Strings; }

 private:
  void Compile(const char* context);

  std::string m_Name;
  bool m_Converted = false;
  double m_Length = 0;
  int32_t m_BlockCount = 0;
  std::string m_Text;
  std::vector<std::string> m_Strings;
  std::vector<BBAnimeFrame> m_Frames;
};

// Field readers over a rule block such as "ORDER,3,5". Positions are byte offsets into the
// block text. GetField copies the characters from the position up to the next "," (or the end)
// and answers the position after that comma (the end when there is none), or 0 when the
// position is not inside the text. The number readers answer the same; the value is 0 when the
// field holds no number.
int BBAnime_GetField(std::string* out, const char* text, int position);
int BBAnime_GetIntField(int32_t* value, std::string* scratch, const char* text, int position);
int BBAnime_GetFloatField(float* value, std::string* scratch, const char* text, int position);

// Number parsers: optional "-" or "+", then at least one digit; no blanks are skipped. The
// integer parser skips a "." and the digits after it; values beyond the 32-bit range saturate.
// Answer the position after the number, or null when there is none (the value is then 0).
const char* BBAnime_ParseInt(const char* begin, int32_t* value, const char* end);
const char* BBAnime_ParseFloat(const char* begin, float* value, const char* end);
