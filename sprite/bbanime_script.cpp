/*
 * Compiles a page-animation script into a list of timed frames, lazily on the first call to
 * Converted or a block getter. Compilation runs three logged steps over m_Text: it cuts every
 * bracketed block out into m_Strings, reads the rest as commands ("S" frame time in ms, "P" a page
 * list with numbers, ranges, counts, markers A to H and sound names in parentheses, "M" a move
 * vector), then lays the frames end to end in seconds. Sound names are appended after the blocks,
 * so indexes below m_BlockCount are blocks.
 */
#include "sprite/bbanime_script.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "engine/log.h"

namespace {

enum CharClass : uint8_t {
  CC_OTHER,
  CC_PAGE,
  CC_SPEED,
  CC_MARKER,
  CC_SOUND,
  CC_MOVE,
  CC_NUMBER,
  CC_SEPARATOR,
  CC_RANGE,
  CC_COUNT,
  CC_BLOCK_OPEN,
  CC_BLOCK_CLOSE,
  CC_SOUND_CLOSE,
  CC_END,
};

struct ClassTable {
  CharClass c[256];
  ClassTable() {
    for (CharClass& x : c) x = CC_OTHER;
    auto at = [this](char ch) -> CharClass& { return c[(unsigned char)ch]; };
    at('P') = at('p') = CC_PAGE;
    at('S') = at('s') = CC_SPEED;
    // Letters A to H and a to h (32 apart in ASCII) are markers; case is folded where markers are
    // read, so 'c' gives marker 2.
    for (int i = 'A'; i <= 'H'; ++i) c[i] = c[i + 32] = CC_MARKER;
    at('(') = CC_SOUND;
    at('M') = at('m') = CC_MOVE;
    for (int i = '0'; i <= '9'; ++i) c[i] = CC_NUMBER;
    // '+' starts a number so ParseInt takes it as a sign, while '-' is the range operator, so a
    // page list cannot hold a negative page.
    at('+') = CC_NUMBER;
    at('\t') = at('\n') = at('\r') = at(' ') = at(',') = CC_SEPARATOR;
    at('-') = CC_RANGE;
    at('N') = at('n') = CC_COUNT;
    at('[') = CC_BLOCK_OPEN;
    at(']') = CC_BLOCK_CLOSE;
    at(')') = CC_SOUND_CLOSE;
    // NUL ends a page list and the command loop.
    c[0] = CC_END;
  }
};
const ClassTable kClasses;

CharClass ClassOf(char ch) { return kClasses.c[(unsigned char)ch]; }

// Runs one step of the compilation; an exception passing through it is logged with the step's
// code and passed on.
template <typename F>
void Step(const char* context, const char* code, F&& f) {
  try {
    f();
  } catch (...) {
    WriteLog("%s Error. exception. %s", context, code);
    throw;
  }
}

// A move waiting for its span: first is the first frame of the page list before the "M", time that
// list's total ms, vec the move.
struct PendingMove {
  int32_t first = -1;
  int64_t time = 0;  // ms of the list before the move
  float vec[3] = {0, 0, 0};
};

// Appends the move event of the pending move to its first frame: the move's speed kept over the
// frames from its first up to, not including, `end` (-1: through the last frame).
void FinishMove(PendingMove& pm, std::vector<BBAnimeFrame>& frames, int32_t end) {
  // A move needs a list with positive time; the sum stops early at a frame with no page.
  if (pm.first >= 0 && pm.time >= 1 && pm.first < (int32_t)frames.size()) {
    int32_t stop = end < 0 ? (int32_t)frames.size() : end;
    int64_t sum = 0;
    for (int32_t i = pm.first; i < stop && i < (int32_t)frames.size(); ++i) {
      if (frames[(size_t)i].page < 0) break;
      sum += frames[(size_t)i].duration;
    }
    BBAnimeEvent e;
    e.kind = BBANIME_EVENT_MOVE;
    // The vector is scaled by the span's time over the list's time: "P1-2 M10,0 P3-4" with 200 ms
    // frames has time 400 and, at the end, sum 800, so the move is (20, 0, 0) over 0.8 seconds.
    for (int k = 0; k < 3; ++k) e.move[k] = (float)((double)pm.vec[k] * (double)sum / (double)pm.time);
    e.seconds = (double)sum / 1000.0;
    frames[(size_t)pm.first].events.push_back(e);
  }
  pm = PendingMove();
}

}  // namespace

const char* BBAnime_ParseInt(const char* begin, int32_t* value, const char* end) {
  if (value) *value = 0;
  if (!begin || begin >= end) return nullptr;
  const char* p = begin;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (p >= end || *p < '0' || *p > '9') return nullptr;
  int64_t v = 0;
  // Digits past INT32_MAX are read but no longer added, so the int64 cannot overflow before the
  // clamp: "-99999999999" gives INT32_MIN.
  for (; p < end && *p >= '0' && *p <= '9'; ++p)
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
  // A fraction is skipped, not rounded: "12.7" gives 12 with the pointer after the 7.
  if (p < end && *p == '.')
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
    }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  if (value) *value = (int32_t)v;
  return p;
}

const char* BBAnime_ParseFloat(const char* begin, float* value, const char* end) {
  if (value) *value = 0;
  if (!begin || begin >= end) return nullptr;
  const char* p = begin;
  if (*p == '-' || *p == '+') ++p;
  if (p >= end || *p < '0' || *p > '9') return nullptr;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  if (p < end && *p == '.')
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
    }
  // strtod reads a copy of the scanned span, so it never looks past end; there is no exponent, and
  // "-2.5x" gives -2.5 with the pointer at the x.
  if (value) *value = (float)std::strtod(std::string(begin, p).c_str(), nullptr);
  return p;
}

int BBAnime_GetField(std::string* out, const char* text, int position) {
  if (out) out->clear();
  if (!text || position < 0) return 0;
  int len = (int)std::strlen(text);
  if (position >= len) return 0;
  const char* start = text + position;
  const char* comma = std::strchr(start, ',');
  const char* stop = comma ? comma : text + len;
  if (out) out->assign(start, stop);
  // Returns the position after the comma, or the length for the last field: in "10,20", position 0
  // gives "10" and 3, position 3 gives "20" and 5, position 5 gives 0. A found field never returns
  // 0.
  return comma ? (int)(comma - text) + 1 : len;
}

int BBAnime_GetIntField(int32_t* value, std::string* scratch, const char* text, int position) {
  std::string local;
  std::string* s = scratch ? scratch : &local;
  int next = BBAnime_GetField(s, text, position);
  if (value) *value = 0;
  // The value stays 0 when the field is missing or does not start with a number.
  if (next) BBAnime_ParseInt(s->data(), value, s->data() + s->size());
  return next;
}

int BBAnime_GetFloatField(float* value, std::string* scratch, const char* text, int position) {
  std::string local;
  std::string* s = scratch ? scratch : &local;
  int next = BBAnime_GetField(s, text, position);
  if (value) *value = 0;
  if (next) BBAnime_ParseFloat(s->data(), value, s->data() + s->size());
  return next;
}

BBAnime_Script::BBAnime_Script(const char* name, const char* text, size_t length)
    : m_Name(name ? name : "") {
  if (text) m_Text.assign(text, length);
  // The text ends at its first NUL, as a C string would.
  size_t nul = m_Text.find('\0');
  if (nul != std::string::npos) m_Text.resize(nul);
}

const std::vector<BBAnimeFrame>& BBAnime_Script::Converted(bool, const char* context) {
  // Compiles only once; later calls return the same frames, including those made before a logged
  // stop. The bool argument is not read.
  if (!m_Converted) {
    m_Converted = true;
    m_Frames.clear();
    Compile(context ? context : "");
  }
  return m_Frames;
}

int32_t BBAnime_Script::GetBlockCount(bool is3D, const char* context) {
  Converted(is3D, context);
  return m_BlockCount;
}

const char* BBAnime_Script::GetBlock(int32_t index, bool is3D, const char* context) {
  Converted(is3D, context);
  // GetString, unlike this, does not compile, so sound names exist for it only after a compiling
  // call.
  if (index < 0 || index >= m_BlockCount) return nullptr;
  return m_Strings[(size_t)index].c_str();
}

const char* BBAnime_Script::GetString(int32_t index) const {
  if (index < 0 || index >= (int32_t)m_Strings.size()) return nullptr;
  return m_Strings[(size_t)index].c_str();
}

void BBAnime_Script::Compile(const char* ctx) {
  if (m_Text.empty()) {
    WriteLog("%s nil script", ctx);
    return;
  }
  Step(ctx, "00000001", [&] {
    size_t from = 0;
    for (;;) {
      size_t open = m_Text.find('[', from);
      if (open == std::string::npos) break;
      size_t close = m_Text.find(']', open + 1);
      if (close == std::string::npos) {
        // An unclosed block runs to the end of the text, silently.
        m_Strings.push_back(m_Text.substr(open + 1));
        m_Text.resize(open);
        break;
      }
      if (close > open + 1) m_Strings.push_back(m_Text.substr(open + 1, close - open - 1));
      // Erasing shifts the text left, so the search resumes at the open position: "P1[ab]P2[]"
      // leaves "P1P2" with the one string "ab", as an empty block stores nothing.
      m_Text.erase(open, close - open + 1);
      from = open;
    }
    m_BlockCount = (int32_t)m_Strings.size();
  });

  // Frames last 200 ms until an "S" changes it; accumulated holds the current list's ms, and
  // listStart is its first frame, -1 once an "M" has taken it.
  int32_t frameTime = 200;
  int64_t accumulated = 0;
  int32_t listStart = -1;
  PendingMove pending;
  const char* p = m_Text.c_str();
  const char* end = p + m_Text.size();

  auto newFrame = [&] { m_Frames.emplace_back(); };
  // Each list keeps an open frame at its end waiting for a page; it is dropped when the list ends
  // without one.
  auto closeList = [&] {
    if (!m_Frames.empty() && m_Frames.back().page < 0) m_Frames.pop_back();
  };
  auto tooMany = [&](int64_t frames) {
    if (frames <= kBBAnimeMaxFrames) return false;
    WriteLog("%s too many frames", ctx);
    return true;
  };
  // One page list, from the character after "P"; false when the compilation stops.
  auto pageList = [&]() -> bool {
    bool range = false;
    accumulated = 0;
    listStart = (int32_t)m_Frames.size();
    // Events are attached to the open frame, so they belong to the next page number: "PA1" puts
    // marker A on page 1's frame.
    newFrame();
    auto closedInList = [&] { return (int32_t)m_Frames.size() - 1 - listStart; };
    for (;;) {
      switch (ClassOf(*p)) {
        case CC_PAGE:
        case CC_SPEED:
        case CC_MOVE:
        case CC_END:
          closeList();
          return true;
        case CC_MARKER: {
          BBAnimeEvent e;
          e.kind = BBANIME_EVENT_MARKER;
          e.value = (*p & ~0x20) - 'A';
          m_Frames.back().events.push_back(e);
          range = false;
          ++p;
          break;
        }
        case CC_SOUND: {
          const char* close = std::strchr(p + 1, ')');
          if (!close) {
            WriteLog("%s not close sound name", ctx);
            closeList();
            return false;
          }
          BBAnimeEvent e;
          e.kind = BBANIME_EVENT_SOUND;
          e.value = -1;
          // Empty parentheses give a sound event with value -1; otherwise value is the name's
          // index in m_Strings.
          if (close > p + 1) {
            e.value = (int32_t)m_Strings.size();
            m_Strings.emplace_back(p + 1, close);
          }
          m_Frames.back().events.push_back(e);
          p = close + 1;
          break;
        }
        case CC_NUMBER: {
          int32_t n = 0;
          const char* next = BBAnime_ParseInt(p, &n, end);
          if (!next) {
            WriteLog("%s can't get page param", ctx);
            closeList();
            return false;
          }
          p = next;
          // In a range the last filled frame's page is the lower end: "3-6" adds pages 4 to 6
          // after 3, while "6-3" adds nothing because from is then 7.
          int64_t from = range ? (int64_t)m_Frames[m_Frames.size() - 2].page + 1 : n;
          // The count is checked before the loop so a huge range is refused instead of being
          // built.
          if (from <= n && tooMany((int64_t)m_Frames.size() + (n - from))) {
            closeList();
            return false;
          }
          for (int64_t page = from; page <= n; ++page) {
            m_Frames.back().page = (int32_t)page;
            m_Frames.back().duration = frameTime;
            newFrame();
            accumulated += frameTime;
          }
          range = false;
          break;
        }
        case CC_SEPARATOR:
          range = false;
          ++p;
          break;
        case CC_RANGE:
          // A "-" needs a page already filled in this list to start from.
          if (closedInList() <= 0) {
            WriteLog("%s not begin page for '-'", ctx);
            closeList();
            return false;
          }
          range = true;
          ++p;
          break;
        case CC_COUNT: {
          int32_t n = 0;
          const char* next = BBAnime_ParseInt(p + 1, &n, end);
          if (!next || n < 0) {
            WriteLog("%s can't get number param", ctx);
            closeList();
            return false;
          }
          p = next;
          int32_t c = closedInList();
          // "N" repeats or cuts the list to n frames: "P1-3 N5" gives pages 1, 2, 3, 1, 2 and
          // "P1-3 N2" gives 1, 2; before any page, or when n already matches, nothing changes.
          if (c != 0 && c != n) {
            if (tooMany((int64_t)listStart + n)) {
              closeList();
              return false;
            }
            // The open frame is removed first so the copies follow the filled frames directly; a
            // new one is opened after.
            m_Frames.pop_back();  // the open frame
            if (c < n) {
              for (int32_t i = c; i < n; ++i) {
                BBAnimeFrame copy = m_Frames[(size_t)(listStart + i % c)];
                m_Frames.push_back(std::move(copy));
              }
            } else {
              m_Frames.resize((size_t)(listStart + n));
            }
            newFrame();
            accumulated = (int64_t)n * frameTime;
          }
          range = false;
          break;
        }
        default:
          WriteLog("%s unknown command error", ctx);
          closeList();
          return false;
      }
    }
  };

  Step(ctx, "00000100", [&] {
    while (p < end && *p) {
      switch (ClassOf(*p)) {
        case CC_SEPARATOR:
          ++p;
          continue;
        case CC_SPEED: {
          int32_t ms = 0;
          const char* next = BBAnime_ParseInt(p + 1, &ms, end);
          if (!next) {
            WriteLog("%s can't get speed param", ctx);
            return;
          }
          // A negative frame time would run the playback backwards.
          if (ms < 0) {
            WriteLog("%s invalid speed param", ctx);
            return;
          }
          frameTime = ms;
          p = next;
          continue;
        }
        case CC_MOVE: {
          // The earlier move ends where the latest list starts, before this "M" replaces it, so
          // "P1 M10,0 P2 M0,0" moves during page 1 only.
          FinishMove(pending, m_Frames, listStart);
          float v[3] = {0, 0, 0};
          const char* q = BBAnime_ParseFloat(p + 1, &v[0], end);
          if (!q) {
            WriteLog("%s can't get move param x", ctx);
            return;
          }
          // x and y must be joined by a comma; z is optional.
          if (*q != ',') {
            WriteLog("%s invalid param x to y", ctx);
            return;
          }
          q = BBAnime_ParseFloat(q + 1, &v[1], end);
          if (!q) {
            WriteLog("%s can't get move param y", ctx);
            return;
          }
          if (*q == ',') {
            q = BBAnime_ParseFloat(q + 1, &v[2], end);
            if (!q) {
              WriteLog("%s can't get move param z", ctx);
              return;
            }
          }
          p = q;
          // Only a list not yet claimed by a move takes the vector, and a zero vector or zero-time
          // list sets no move.
          if (listStart != -1) {
            if (accumulated > 0 && (v[0] != 0 || v[1] != 0 || v[2] != 0)) {
              pending.first = listStart;
              pending.time = accumulated;
              std::memcpy(pending.vec, v, sizeof v);
            }
            accumulated = 0;
            listStart = -1;
          }
          continue;
        }
        case CC_PAGE:
          ++p;
          // pageList returns at "P", "S", "M" or NUL without consuming it, so this loop reads that
          // character next.
          if (!pageList()) return;
          continue;
        default:
          WriteLog("%s unknown command error", ctx);
          return;
      }
    }
  });

  Step(ctx, "00001000", [&] {
    closeList();
    // A move still pending runs through the last frame.
    FinishMove(pending, m_Frames, -1);
    int64_t sum = 0;
    for (BBAnimeFrame& f : m_Frames) {
      // Frames follow each other in seconds: two 200 ms frames span 0 to 0.2 and 0.2 to 0.4, with
      // length 0.4.
      f.start = (double)sum / 1000.0;
      sum += f.duration;
      f.end = (double)sum / 1000.0;
    }
    m_Length = (double)sum / 1000.0;
    if (!m_Frames.empty() && sum == 0) WriteLog("%s zero length animation", ctx);
  });
}
