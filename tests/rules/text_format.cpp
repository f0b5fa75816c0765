// Formatting of data texts: only the expected arguments are substituted.
#include "rules/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Format(const char* format, std::vector<TEXT_ARG> args, size_t size = 256) {
  std::vector<char> out(size + 1, '#');
  size_t n = FormatDataText(out.data(), size, format, args.data(), static_cast<int>(args.size()));
  std::string s(out.data());
  EXPECT_EQ(n, s.size());
  EXPECT_EQ(out[size], '#');  // nothing written past the given size
  return s;
}

}  // namespace

TEST(TextFormat, SubstitutesOnlyTheExpectedArguments) {
  struct Case {
    const char* format;
    std::vector<TEXT_ARG> args;
    const char* expected;
  };
  const Case cases[] = {
      {"Obtained %s x%d.", {"Potion", 3}, "Obtained Potion x3."},
      {"%s healed %s.", {"Ren", "Mio"}, "Ren healed Mio."},
      {"%d%% done", {50}, "50% done"},
      {"%4s|%-4s|%3d|%-3d|%03d", {"ab", "cd", 7, 7, 7}, "  ab|cd  |  7|7  |007"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%u", {-1}, "4294967295"},
      {"no conversions", {"unused"}, "no conversions"},
      // More conversions than arguments, or kinds that do not fit: printed as written.
      {"%s and %s", {"Ren"}, "Ren and %s"},
      {"%d gold", {"Ren"}, "%d gold"},
      {"%s gains %d", {5, "x"}, "%s gains %d"},
      {"%s", {}, "%s"},
      // Conversions that are not ours: never read an argument.
      {"%n%p%x%f%c %s", {"Ren"}, "%n%p%x%f%c Ren"},
      {"%999d %d", {4}, "%999d 4"},
      {"%*d", {4}, "%*d"},
      {"100%", {}, "100%"},
      {"%", {1}, "%"},
      {"%l", {1}, "%l"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(TextFormat, KeepsDoubleByteCharactersWhole) {
  // "\x82\xa0" is one Shift-JIS character; "\x81\x73" one whose second byte is 's'.
  EXPECT_EQ(Format("\x82\xa0%s\x81\x73", {"x"}), "\x82\xa0x\x81\x73");
  EXPECT_EQ(Format("%.1s|", {"\x82\xa0"}), "|");  // a precision never cuts a character
  EXPECT_EQ(Format("%.2s|", {"\x82\xa0\x82\xa1"}), "\x82\xa0|");
  // A small buffer ends before a character that does not fit whole.
  EXPECT_EQ(Format("a\x82\xa0", {}, 3), "a");
  EXPECT_EQ(Format("%s", {"\x82\xa0\x82\xa1"}, 4), "\x82\xa0");
  EXPECT_EQ(Format("%d", {123456}, 4), "");
  EXPECT_EQ(Format("abc", {}, 1), "");
}

TEST(TextFormat, NullTextsAreEmpty) {
  EXPECT_EQ(Format(nullptr, {1}), "");
  EXPECT_EQ(Format("[%s]", {static_cast<const char*>(nullptr)}), "[]");
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(FormatDataText(out, 0, "abc", nullptr, 0), 0u);
  EXPECT_EQ(out[0], '#');
}
