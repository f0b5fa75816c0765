// Formatting of data texts that carry conversions ("%s", "%d"), such as the interface texts of
// "BtText.dat". The text comes from a data file, so it is never handed to printf: the
// recognised conversions take the caller's arguments in order, one each, and a conversion is
// replaced only when the argument in its place is of its kind. Anything else is copied as it
// stands: a conversion whose argument is of the other kind (the argument is used up), a
// conversion beyond the last argument, and any form not recognised (no argument used).
//
// Recognised: "%%", and "%" [flags "-0 +"] [width] ["." precision] followed by "d", "i", "u"
// (integer argument) or "s" (text argument); width and precision are at most two digits.
// Double-byte Shift-JIS characters are copied whole and never start a conversion.
#pragma once
#include <cstddef>
#include <cstdint>

struct TEXT_ARG {
  enum KIND { INTEGER, TEXT } kind;
  int32_t integer;
  const char* text;

  TEXT_ARG(int32_t v) : kind(INTEGER), integer(v), text(nullptr) {}
  TEXT_ARG(const char* s) : kind(TEXT), integer(0), text(s ? s : "") {}
};

// Writes the formatted text into out (always NUL-terminated when outSize > 0; a double-byte
// character is never cut in half) and answers the number of bytes written before the NUL.
size_t FormatDataText(char* out, size_t outSize, const char* format, const TEXT_ARG* args,
                      int argCount);

template <size_t N>
size_t FormatDataText(char (&out)[N], const char* format, const TEXT_ARG* args, int argCount) {
  return FormatDataText(out, N, format, args, argCount);
}
