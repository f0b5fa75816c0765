#include "platform/win32/mbcs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/crt.h"

namespace {
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
int Cmp(const char* a, const char* b) {
  return Sign(_mbsicmp((const unsigned char*)a, (const unsigned char*)b));
}
}  // namespace

TEST(Win32Mbcs, ComparesLikeTheRuntimeUnderCodePage932) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"BtItem.dat", "btitem.DAT", 0},
      {"x.dat", "x.dat2", -1},
      {"map", "mapdata", -1},
      {"_a", "a", -1},              // capitals fold to small letters, which sort after '_'
      {"Z", "_", 1},
      {"\x82\x60", "\x82\x81", 0},  // full-width A equals full-width a
      {"\x82\x79", "\x82\x9a", 0},  // full-width Z equals full-width z
      {"\x82\x60", "A", 1},         // a double-byte character is one large value
      {"\x95\x5c", "\x95\x5c", 0},  // trail byte 0x5C is no separator
      {"\x95\x5c", "\x95\x5d", -1},
      {"\x88\x9f", "\xe0\x40", -1},
      {"a\x82\x60", "A\x82\x81", 0},
      {"", "", 0},
      {"", "a", -1},
      {"\xa0", "\x7f", 1},          // single-byte katakana above ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cmp(c.a, c.b), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(Cmp(c.b, c.a), -c.sign) << c.b << " / " << c.a;
  }
}

// The case-insensitive comparison of names (frames, meshes, animation sets): a double-byte
// character is one unit, so trail bytes that happen to be ASCII letters are not folded.
TEST(Win32Mbcs, NamesCompareByWholeCharacters) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Bone1", "BONE1", true},
      {"\x83\x41", "\x83\x61", false},          // two katakana whose trail bytes are 'A' and 'a'
      {"\x83\x41\x83\x43", "\x83\x41\x83\x43", true},
      {"\x8a\x4f\x91\x66", "\x8a\x6f\x91\x66", false},
      {"\x82\x60" "bc", "\x82\x81" "BC", true},        // full-width A and a, then ASCII
      {"a\x95\x5c", "A\x95\x5c", true},
      {nullptr, "", true},
      {nullptr, "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmpiA(c.a, c.b) == 0, c.equal) << (c.a ? c.a : "(null)") << " / " << c.b;
    EXPECT_EQ(lstrcmpiA(c.b, c.a) == 0, c.equal);
  }
  EXPECT_LT(lstrcmpiA("\x83\x41", "\x83\x61"), 0);
}

TEST(Win32Mbcs, StepsOverWholeCharacters) {
  const char text[] = "a\x95\x5c" "b\x82";  // a, a double-byte character, b, a lone lead
  EXPECT_EQ(CharNextA(text), text + 1);
  EXPECT_EQ(CharNextA(text + 1), text + 3);
  EXPECT_EQ(CharNextA(text + 3), text + 4);
  EXPECT_EQ(CharNextA(text + 4), text + 5);  // a lead byte before the NUL stands alone
  EXPECT_EQ(CharNextA(text + 5), text + 5);
  EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
  EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
  EXPECT_EQ(CharPrevA(text, text + 2), text + 1);
  EXPECT_EQ(CharPrevA(text, text), text);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_TRUE(IsDBCSLeadByte(0xFC));
  EXPECT_FALSE(IsDBCSLeadByte(0xA0));
  EXPECT_FALSE(IsDBCSLeadByte(0x80));
}

TEST(Win32Mbcs, ConvertsShiftJisAndUtf8) {
  std::string utf8;
  EXPECT_TRUE(Win32_Cp932ToUtf8("\x93\xfa\x96\x7b\x95\x5c", &utf8));
  EXPECT_EQ(utf8, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xa1\xa8");
  std::string back;
  EXPECT_TRUE(Win32_Utf8ToCp932(utf8, &back));
  EXPECT_EQ(back, "\x93\xfa\x96\x7b\x95\x5c");
  EXPECT_TRUE(Win32_Cp932ToUtf8("plain", &utf8));
  EXPECT_EQ(utf8, "plain");
  EXPECT_FALSE(Win32_Cp932ToUtf8("\x81", &utf8));  // a lone lead byte does not convert
  EXPECT_EQ(utf8, "\x81");
}

TEST(Win32Crt, RandFollowsTheRuntimeSequence) {
  crt_srand(1);
  const int want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int w : want) EXPECT_EQ(crt_rand(), w);
  crt_srand(12345);
  int a = crt_rand();
  crt_srand(12345);
  EXPECT_EQ(crt_rand(), a);
  for (int i = 0; i < 1000; ++i) {
    int v = crt_rand();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, CRT_RAND_MAX);
  }
}
