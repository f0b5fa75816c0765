#include "script/message_layout.h"

#include <cstring>

#include "platform/win32/mbcs.h"

const char kIdeographicSpace[3] = "\x81\x40";

// ’”′″、。々〉》」』】〕ぁぃぅぇぉっゃゅょゎ゛゜ゝゞァィゥェォッャュョヮヵヶ・ーヽヾ！％），．：；？］｝‥
const char KinsokuNoStart[] =
    "\x81\x66\x81\x68\x81\x8C\x81\x8D\x81\x41\x81\x42\x81\x58\x81\x72\x81\x74\x81\x76\x81\x78"
    "\x81\x7A\x81\x6C\x82\x9F\x82\xA1\x82\xA3\x82\xA5\x82\xA7\x82\xC1\x82\xE1\x82\xE3\x82\xE5"
    "\x82\xEC\x81\x4A\x81\x4B\x81\x54\x81\x55\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48\x83\x62"
    "\x83\x83\x83\x85\x83\x87\x83\x8E\x83\x95\x83\x96\x81\x45\x81\x5B\x81\x52\x81\x53\x81\x49"
    "\x81\x93\x81\x6A\x81\x43\x81\x44\x81\x46\x81\x47\x81\x48\x81\x6E\x81\x70\x81\x64";

// The ideographic space and ‘“〈《「『【〔（［｛
const char KinsokuNoIndent[] =
    "\x81\x40\x81\x65\x81\x67\x81\x71\x81\x73\x81\x75\x81\x77\x81\x79\x81\x6B\x81\x69\x81\x6D"
    "\x81\x6F";

int MsgCharLength(const char* p) {
  if (!p || !*p) return 0;
  return (int)(CharNextA(p) - p);
}

bool MsgCharInList(const char* p, const char* list) {
  const int length = MsgCharLength(p);
  if (!length || !list) return false;
  for (const char* q = list; *q;) {
    const int n = MsgCharLength(q);
    if (n == length && std::memcmp(p, q, (size_t)n) == 0) return true;
    q += n;
  }
  return false;
}

namespace {

// The first `mark` (a single-byte character) at or after p, stepping by characters; null when
// the text ends first.
const char* FindMark(const char* p, char mark) {
  while (*p) {
    if (*p == mark) return p;
    p += MsgCharLength(p);
  }
  return nullptr;
}

// Appends up to n bytes of s, never more than the line can hold and never half a character.
void Append(MSG_LINE_LAYOUT* out, const char* s, int n) {
  int at = 0;
  while (at < n) {
    int step = MsgCharLength(s + at);
    if (step == 0 || at + step > n) break;
    if (out->length + step >= kMsgLineBytes) break;
    std::memcpy(out->text + out->length, s + at, (size_t)step);
    out->length += step;
    at += step;
  }
  out->text[out->length] = 0;
}

}  // namespace

void MsgLayoutLine(const char* speaker, const char* text, uint32_t* consumed, MSG_LAYOUT_STATE* state,
                   const MSG_LAYOUT_OPTIONS& options, MSG_LINE_LAYOUT* out) {
  out->clearPage = false;
  out->drawn = false;
  out->length = 0;
  out->text[0] = 0;
  out->rubyCount = 0;

  uint32_t local = 0;
  uint32_t* used = consumed ? consumed : &local;
  const uint32_t start = *used;
  const int limit = 2 * (options.face ? kMsgCharsPerLineWithFace : kMsgCharsPerLine);

  if (state->line < 0) state->line = 0;
  if (state->line == 0) {
    out->clearPage = true;
    state->autoWait = options.autoInterval + kMsgPageBaseMs;
  }
  int x = kMsgFirstX + (options.face ? kMsgFaceIndentX : 0);
  const int y = kMsgLineTop + kMsgLineStep * state->line;

  const char* p;
  uint32_t color;
  bool speakerLine = false;
  if (speaker) {
    // A speaker line only opens a page; one that comes later waits for the next page.
    if (!*speaker || state->line != 0) return;
    p = speaker;
    x += kMsgSpeakerIndentX;
    color = options.browsing ? kMsgSpeakerColorBrowsing : kMsgSpeakerColor;
    speakerLine = true;
  } else {
    if (!text) return;
    if (!*text) {
      *used += 1;  // an empty text uses its terminator and draws nothing
      return;
    }
    p = text;
    if (!MsgCharInList(p, KinsokuNoIndent)) Append(out, kIdeographicSpace, 2);
    color = options.browsing ? kMsgTextColorBrowsing : kMsgTextColor;
  }

  // Whether anything of the text stands on the line yet. A ruby group or an inserted word too
  // wide for an empty line is placed anyway: pushed on to the next line it would never fit
  // there either, and the message would never end.
  bool placed = false;
  for (;;) {
    if (*p && out->length >= limit) break;
    if (!*p) {
      *used += 1;
      break;
    }
    const char* c = p;
    const int cLength = MsgCharLength(c);
    p += cLength;

    if (cLength == 1 && *c == '{') {
      *used += 1;
      const char* slash = FindMark(p, '/');
      const char* close = slash ? FindMark(slash + 1, '}') : nullptr;
      if (!slash || !close) continue;  // the brace is dropped; the rest is ordinary text
      const int baseLength = (int)(slash - p);
      const int rubyLength = (int)(close - (slash + 1));
      const int before = out->length;
      if (before + baseLength > limit - 2 && placed) {
        *used -= 1;  // the group starts the next line
        break;
      }
      *used += (uint32_t)(baseLength + rubyLength + 2);
      if (options.useRuby && rubyLength > 0) {
        const int B = baseLength, R = rubyLength, L = before;
        const char* r = slash + 1;
        for (int n = 0; n < R;) {
          const int step = MsgCharLength(r + n);
          if (step == 0 || n + step > R) break;
          int xr;
          if (R * kMsgRubyWidth / 2 > B * kMsgGlyphWidth / 2) {
            xr = x + L * kMsgGlyphWidth / 2 + (B * kMsgGlyphWidth / 2) / 2 - (R * kMsgRubyWidth / 2) / 2 +
                 n * kMsgRubyWidth / 2 + kMsgRubyShiftX;
          } else {
            xr = x + L * kMsgGlyphWidth / 2 + (B * kMsgGlyphWidth / 2) * (n + 1) / R;
          }
          if (out->rubyCount < kMsgRubyGlyphs) {
            MSG_RUBY_GLYPH& g = out->ruby[out->rubyCount++];
            g.x = xr - kMsgRubyShiftX;
            g.y = y - kMsgRubyRise;
            std::memcpy(g.text, r + n, (size_t)step);
            g.text[step] = 0;
          }
          n += step;
        }
      }
      Append(out, p, baseLength);
      p = close + 1;
      placed = true;
      continue;
    }

    if (cLength == 1 && *c == '#') {
      *used += 1;
      const int dLength = MsgCharLength(p);
      const char* word = options.globalWord ? options.globalWord((int)(unsigned char)*p - '0') : nullptr;
      if (word && *word) {
        const int wordLength = (int)std::strlen(word);
        if (out->length + wordLength >= limit - 2 && placed) {
          *used -= 1;  // the word starts the next line
          break;
        }
        Append(out, word, wordLength);
        placed = true;
      }
      *used += (uint32_t)dLength;
      p += dLength;
      continue;
    }

    if (out->length >= limit - 2) {
      // Only a character that may not begin a line hangs past the limit, and only one.
      if (!MsgCharInList(c, KinsokuNoStart)) break;
      if (MsgCharInList(p, KinsokuNoStart)) break;
    }
    Append(out, c, cLength);
    *used += (uint32_t)cLength;
    placed = true;
  }

  out->drawn = true;
  out->x = x;
  out->y = y;
  out->color = color;
  if (speakerLine) *used = start;
  state->line += 1;
  state->autoWait += kMsgMsPerByte * (uint32_t)out->length;
}

size_t MsgExpandWords(const char* text, char* out, size_t size, const char* (*globalWord)(int number)) {
  if (!out || size == 0) return 0;
  size_t length = 0;
  bool full = false;
  // Copies one piece whole or stops the copy for good: a cut piece would split a character.
  auto put = [&](const char* s, size_t n) {
    if (full) return;
    if (length + n >= size) {
      // Whole characters of the piece that still fit.
      size_t at = 0;
      while (at < n) {
        const size_t step = (size_t)MsgCharLength(s + at);
        if (step == 0 || length + step >= size) break;
        std::memcpy(out + length, s + at, step);
        length += step;
        at += step;
      }
      full = true;
      return;
    }
    std::memcpy(out + length, s, n);
    length += n;
  };
  for (const char* p = text ? text : ""; *p && !full;) {
    const int n = MsgCharLength(p);
    if (n == 1 && *p == '#') {
      ++p;
      long number = 0;
      while (MsgCharLength(p) == 1 && *p >= '0' && *p <= '9') {
        if (number < 100000000) number = number * 10 + (*p - '0');
        ++p;
      }
      const char* word = globalWord ? globalWord((int)number) : nullptr;
      if (word) put(word, std::strlen(word));
      continue;
    }
    put(p, (size_t)n);
    p += n;
  }
  out[length] = 0;
  return length;
}
