// Argument-checked formatting of data texts.
#include "rules/text_format.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A bounded writer that never splits a double-byte character.
struct OUTPUT {
  char* out;
  size_t size;
  size_t used = 0;
  bool full = false;

  void Put(const char* bytes, size_t n) {
    if (full) return;
    if (size == 0 || used + n > size - 1) {
      full = true;
      return;
    }
    std::memcpy(out + used, bytes, n);
    used += n;
  }
  // Copies a text, character by character, so that a cut falls between characters.
  void PutText(const char* s, size_t maxBytes) {
    size_t i = 0;
    while (s[i] && i < maxBytes && !full) {
      size_t n = (IsLeadByte(static_cast<unsigned char>(s[i])) && s[i + 1]) ? 2 : 1;
      if (i + n > maxBytes) break;
      Put(s + i, n);
      i += n;
    }
  }
  void Pad(size_t n, char c) {
    for (size_t i = 0; i < n && !full; ++i) Put(&c, 1);
  }
};

size_t TextWidth(const char* s, size_t maxBytes) {
  size_t i = 0;
  while (s[i] && i < maxBytes) {
    size_t n = (IsLeadByte(static_cast<unsigned char>(s[i])) && s[i + 1]) ? 2 : 1;
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

// Parses one conversion at p (just after '%'). Answers its length (up to and including the
// conversion letter) or 0 when it is not one of the recognised forms.
size_t ParseConversion(const char* p, char* flagsOut, int* width, int* precision, char* letter) {
  size_t i = 0;
  size_t nflags = 0;
  while (p[i] == '-' || p[i] == '0' || p[i] == ' ' || p[i] == '+') {
    if (nflags < 4) flagsOut[nflags++] = p[i];
    ++i;
  }
  flagsOut[nflags] = 0;
  *width = -1;
  *precision = -1;
  int digits = 0;
  while (p[i] >= '0' && p[i] <= '9') {
    if (++digits > 2) return 0;
    *width = (*width < 0 ? 0 : *width * 10) + (p[i] - '0');
    ++i;
  }
  if (p[i] == '.') {
    ++i;
    digits = 0;
    *precision = 0;
    while (p[i] >= '0' && p[i] <= '9') {
      if (++digits > 2) return 0;
      *precision = *precision * 10 + (p[i] - '0');
      ++i;
    }
  }
  char c = p[i];
  if (c != 'd' && c != 'i' && c != 'u' && c != 's') return 0;
  *letter = c;
  return i + 1;
}

}  // namespace

size_t FormatDataText(char* out, size_t outSize, const char* format, const TEXT_ARG* args,
                      int argCount) {
  OUTPUT o{out, outSize};
  if (!format) format = "";
  int next = 0;
  const char* p = format;
  while (*p && !o.full) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (IsLeadByte(c) && p[1]) {
      o.Put(p, 2);
      p += 2;
      continue;
    }
    if (c != '%') {
      o.Put(p, 1);
      ++p;
      continue;
    }
    if (p[1] == '%') {
      o.Put("%", 1);
      p += 2;
      continue;
    }
    char flags[5];
    int width, precision;
    char letter = 0;
    size_t len = ParseConversion(p + 1, flags, &width, &precision, &letter);
    bool wantsText = letter == 's';
    if (len == 0 || next >= argCount || !args) {
      // Not ours to fill: the text keeps it as written.
      o.Put(p, 1);
      ++p;
      continue;
    }
    if ((args[next].kind == TEXT_ARG::TEXT) != wantsText) {
      // The argument in this place is of another kind: keep the conversion as written.
      ++next;
      o.Put(p, 1 + len);
      p += 1 + len;
      continue;
    }
    const TEXT_ARG& arg = args[next++];
    bool left = std::strchr(flags, '-') != nullptr;
    if (wantsText) {
      size_t maxBytes = precision >= 0 ? static_cast<size_t>(precision) : static_cast<size_t>(-1);
      size_t n = TextWidth(arg.text, maxBytes);
      size_t pad = (width > 0 && static_cast<size_t>(width) > n) ? width - n : 0;
      if (!left) o.Pad(pad, ' ');
      o.PutText(arg.text, n);
      if (left) o.Pad(pad, ' ');
    } else {
      // Integers go through snprintf with a format built here from the parsed pieces only.
      char conversion[16];
      char number[48];
      if (width >= 0 && precision >= 0)
        std::snprintf(conversion, sizeof conversion, "%%%s%d.%d%c", flags, width, precision, letter);
      else if (width >= 0)
        std::snprintf(conversion, sizeof conversion, "%%%s%d%c", flags, width, letter);
      else if (precision >= 0)
        std::snprintf(conversion, sizeof conversion, "%%%s.%d%c", flags, precision, letter);
      else
        std::snprintf(conversion, sizeof conversion, "%%%s%c", flags, letter);
      int n;
      if (letter == 'u')
        n = std::snprintf(number, sizeof number, conversion, static_cast<unsigned>(arg.integer));
      else
        n = std::snprintf(number, sizeof number, conversion, static_cast<int>(arg.integer));
      if (n > 0) o.Put(number, static_cast<size_t>(n) < sizeof number ? n : sizeof number - 1);
    }
    p += 1 + len;
  }
  if (outSize > 0) out[o.used] = 0;
  return o.used;
}
