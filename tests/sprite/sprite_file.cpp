// The sprite file reader and writer: all eight magics round-trip the same records, version 3
// in any section order; the version-1 empty point slots; every rejection of an inconsistent
// file; and the reader cut at every length and flipped at every byte never reads outside.
#include "sprite/sprite_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/sprite_builder.h"

using namespace spritetest;

namespace {

// Writes v little-endian into two bytes that must already exist at `at`; like Set32 and Get32
// below, it checks no bounds.
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
// Reads the four bytes at `at` as a little-endian unsigned value; the tests use it on section
// table entries, so Get32(b, 16) is the texture section's offset.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}

// Reads with extras by default, so every test checks the extra records unless it passes 0 as the
// flags, as ExtrasAreNotCheckedWhenNotRead does.
bool Read(const std::vector<uint8_t>& b, SpriteFileData* d, uint32_t flags = SPRITE_READ_EXTRAS) {
  return SpriteFile_Read(b.data(), b.size(), flags, d);
}

// The ASSERTs return only from this helper, not from the test; points and extras are not compared
// here and are left to the callers.
void ExpectSameRecords(const SpriteFileData& a, const SpriteFileData& b) {
  ASSERT_EQ(a.pageCount, b.pageCount);
  ASSERT_EQ(a.textures.size(), b.textures.size());
  for (size_t i = 0; i < a.textures.size(); ++i) {
    EXPECT_EQ(a.textures[i].name, b.textures[i].name);
    EXPECT_EQ(a.textures[i].blendLevel, b.textures[i].blendLevel);
  }
  ASSERT_EQ(a.parts.size(), b.parts.size());
  // Parts are compared byte for byte over the whole struct, not field by field.
  for (size_t i = 0; i < a.parts.size(); ++i) EXPECT_EQ(0, std::memcmp(&a.parts[i], &b.parts[i], sizeof a.parts[i])) << i;
  ASSERT_EQ(a.animes.size(), b.animes.size());
  for (size_t i = 0; i < a.animes.size(); ++i) {
    EXPECT_EQ(a.animes[i].label, b.animes[i].label);
    EXPECT_EQ(a.animes[i].script, b.animes[i].script);
  }
}

}  // namespace

TEST(SpriteFile, EveryMagicRoundTripsTheSameRecords) {
  SpriteFileData first;
  // `first` keeps the read of the first magic, and each later read is compared with it, so every
  // magic in kAllMagics must carry identical textures, parts and animations.
  for (const char* magic : kAllMagics) {
    SCOPED_TRACE(magic);
    SpriteFileData in = SampleSprite(magic);
    std::vector<uint8_t> bytes = WriteSprite(in);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(0, std::memcmp(bytes.data(), magic, 4));
    SpriteFileData out;
    ASSERT_TRUE(Read(bytes, &out));
    EXPECT_EQ(out.version, in.version);
    // The third letter of the magic decides the family: 'X' reads as 3-D.
    EXPECT_EQ(out.is3D, magic[2] == 'X');
    ExpectSameRecords(in, out);
    // A pointer comparison is enough because `magic` runs over the elements of kAllMagics itself.
    if (magic == kAllMagics[0]) first = out;
    ExpectSameRecords(first, out);
    // Version 0 carries no page points; every later version reads three pages, the middle one
    // empty.
    if (in.version == 0) {
      EXPECT_TRUE(out.points.empty());
    } else {
      ASSERT_EQ(out.points.size(), 3u);
      EXPECT_EQ(out.points[0], (std::vector<uint32_t>{Pt(3, -40), Pt(-5, 7)}));
      EXPECT_TRUE(out.points[1].empty());
      EXPECT_EQ(out.points[2], (std::vector<uint32_t>{Pt(16, -1)}));
    }
    if (in.version == 3) {
      ASSERT_EQ(out.extras.size(), 1u);
      EXPECT_EQ(out.extras[0].page, 2);
      EXPECT_EQ(out.extras[0].part, 1);
      EXPECT_EQ(out.extras[0].rotation[2], 0.5f);
      EXPECT_EQ(out.extras[0].scale[1], 1.0f);
    }
  }
}

TEST(SpriteFile, VersionThreeReadsTheSameInReverseSectionOrder) {
  for (const char* magic : {"QJA5", "QJX5"}) {
    SpriteFileData in = SampleSprite(magic);
    std::vector<uint8_t> tableOrder = WriteSprite(in), reverse = WriteSprite(in, ReverseLayout());
    ASSERT_FALSE(reverse.empty());
    // The animation records really come first and the textures last.
    EXPECT_LT(Get32(reverse, 32), Get32(reverse, 16));
    EXPECT_GT(Get32(tableOrder, 32), Get32(tableOrder, 16));
    SpriteFileData a, b;
    ASSERT_TRUE(Read(tableOrder, &a));
    ASSERT_TRUE(Read(reverse, &b));
    ExpectSameRecords(a, b);
    EXPECT_EQ(a.points, b.points);
    ASSERT_EQ(b.extras.size(), 1u);
    // Extras are compared as raw bytes, floats included.
    EXPECT_EQ(0, std::memcmp(&a.extras[0], &b.extras[0], sizeof a.extras[0]));
  }
}

TEST(SpriteFile, VersionOneEmptySlots) {
  SpriteFileData d = SampleSprite("QJA3");
  std::vector<uint8_t> b = WriteSprite(d);
  // Page points follow the two texture records: 8 bytes per page.
  const size_t points = kSpriteHeaderSize + 2 * kSpriteTextureRecordSize;
  ASSERT_EQ(Get32(b, points), Pt(3, -40));
  Set32(b, points, kSpriteEmptyPoint);  // page 0: first slot empty, second real -> no point
  Set32(b, points + 16 + 4, kSpriteEmptyPoint);  // page 2: only the second slot empty -> one point
  SpriteFileData out;
  ASSERT_TRUE(Read(b, &out));
  EXPECT_TRUE(out.points[0].empty());
  EXPECT_TRUE(out.points[1].empty());
  EXPECT_EQ(out.points[2], std::vector<uint32_t>{Pt(16, -1)});
}

// The two families accept different digits: QJX0 is version 0 while QJA0 is refused, and QJX2 is
// refused while QJA2 is read as valid in the cases below; lower-case "qja5" is refused.
TEST(SpriteFile, MagicDecidesTheFamilyNotTheName) {
  bool is3D = true;
  EXPECT_EQ(SpriteFile_MagicVersion("QJA5", &is3D), 3);
  EXPECT_FALSE(is3D);
  EXPECT_EQ(SpriteFile_MagicVersion("QJX0", &is3D), 0);
  EXPECT_TRUE(is3D);
  EXPECT_EQ(SpriteFile_MagicVersion("QJA0", &is3D), -1);
  EXPECT_EQ(SpriteFile_MagicVersion("QJX2", &is3D), -1);
  EXPECT_EQ(SpriteFile_MagicVersion("qja5", &is3D), -1);
}

// Each case spoils one field of a valid version-3 (or the named) file.
TEST(SpriteFile, InconsistentFilesAreRefused) {
  struct Case {
    const char* what;
    const char* magic;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // Entry n of the section table sits at 16 + 4 * n; the cases use 0 for textures, 2 for parts, 3
  // for extras and 4 for animations.
  auto at = [](const std::vector<uint8_t>& b, int section) { return (size_t)Get32(b, 16 + 4 * section); };
  // The header counts are 16-bit fields at 4 (textures), 6 (parts), 8 (pages) and 10 (animations),
  // so 0xFFFF, 0x8000 and 0xFFFE read as negative; a cut to 30 bytes leaves table entries 3 and 4
  // incomplete.
  const Case cases[] = {
      {"unknown magic", "QJX5", [](auto& b) { b[3] = '6'; }},
      {"shorter than the header", "QJA2", [](auto& b) { b.resize(11); }},
      {"negative texture count", "QJA2", [](auto& b) { Set16(b, 4, 0xFFFF); }},
      {"negative part count", "QJA4", [](auto& b) { Set16(b, 6, 0x8000); }},
      {"negative page count", "QJX5", [](auto& b) { Set16(b, 8, 0xFFFE); }},
      {"negative animation count", "QJX3", [](auto& b) { Set16(b, 10, 0xFFFF); }},
      {"section table outside", "QJX5", [](auto& b) { b.resize(30); }},
      {"texture section beyond the end", "QJX5", [&](auto& b) { Set32(b, 16, (uint32_t)b.size() + 1); }},
      {"texture section cut by the end", "QJX5", [&](auto& b) { Set32(b, 16, (uint32_t)b.size() - 300); }},
      {"texture name without NUL", "QJX5", [&](auto& b) { std::memset(&b[at(b, 0)], 'a', kSpriteTextureNameSize); }},
      {"page point count beyond the file", "QJA4",
       [](auto& b) { Set32(b, kSpriteHeaderSize + 2 * kSpriteTextureRecordSize, 0xFFFFFFFFu); }},
      {"version-1 points cut", "QJX3", [](auto& b) { Set16(b, 8, 0x7000); }},
      {"part page index equal to the page count", "QJX5", [&](auto& b) { Set16(b, at(b, 2) + 2, 3); }},
      {"part texture index equal to the texture count", "QJA5", [&](auto& b) { Set16(b, at(b, 2) + 16, 2); }},
      {"part count beyond the file", "QJA2", [](auto& b) { Set16(b, 6, 0x7FFF); }},
      {"extra count beyond the file", "QJX5", [&](auto& b) { Set32(b, at(b, 3), 0x40000000u); }},
      {"extra page index out of range", "QJX5", [&](auto& b) { Set16(b, at(b, 3) + 4, 3); }},
      {"extra part index beyond its page", "QJX5", [&](auto& b) { Set16(b, at(b, 3) + 4 + 2, 2); }},
      {"label without NUL", "QJX5", [&](auto& b) { std::memset(&b[at(b, 4) + 36], 'x', kSpriteLabelSize); }},
      {"script text past the end", "QJA5",
       [&](auto& b) {
         Set16(b, at(b, 4) + 32, (uint16_t)(b.size() - 1));
         Set16(b, at(b, 4) + 34, 2);
       }},
      {"animation records beyond the file", "QJA2", [](auto& b) { Set16(b, 10, 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = WriteSprite(SampleSprite(c.magic));
    SpriteFileData out;
    // The unspoiled file must read first, so each refusal below comes from its one spoiled field
    // alone.
    ASSERT_TRUE(Read(b, &out));
    c.spoil(b);
    EXPECT_FALSE(Read(b, &out));
  }
}

TEST(SpriteFile, ExtrasAreNotCheckedWhenNotRead) {
  std::vector<uint8_t> b = WriteSprite(SampleSprite("QJX5"));
  // Table entry 3 at offset 28 points at the extras, whose first 32-bit word is their count;
  // 0x7FFFFFFF is far more than the file holds.
  Set32(b, Get32(b, 28), 0x7FFFFFFFu);
  SpriteFileData out;
  EXPECT_FALSE(Read(b, &out, SPRITE_READ_EXTRAS));
  // With flags 0 the extras section is skipped unchecked, while the parts, five in the sample,
  // still read.
  ASSERT_TRUE(Read(b, &out, 0));
  EXPECT_TRUE(out.extras.empty());
  EXPECT_EQ(out.parts.size(), 5u);
}

// Each case starts from a fresh sample, so only one thing breaks the format at a time.
TEST(SpriteFile, WriterRefusesWhatTheFormatCannotHold) {
  SpriteFileData d = SampleSprite("QJA3");
  std::vector<uint8_t> out;
  std::string why;
  // A third point on page 0 does not fit the two slots a version-1 page has.
  d.points[0].push_back(Pt(1, 1));
  EXPECT_FALSE(SpriteFile_Write(d, SpriteFileLayout(), &out, &why));
  d = SampleSprite("QJX4");
  d.animes[0].label = std::string(32, 'a');
  EXPECT_FALSE(SpriteFile_Write(d, SpriteFileLayout(), &out, &why));
  d = SampleSprite("QJX4");
  d.textures[0].name = std::string(252, 'a');
  EXPECT_FALSE(SpriteFile_Write(d, SpriteFileLayout(), &out, &why));
  d = SampleSprite("QJX4");
  // A QJX4 sprite given one extra record is refused, unlike the QJX5 sprites that carry one.
  d.extras.push_back(Extra(0, 0, 0, 0, 0));
  EXPECT_FALSE(SpriteFile_Write(d, SpriteFileLayout(), &out, &why));
  // A script text that starts beyond the reach of its 16-bit offset.
  d = SampleSprite("QJA2");
  d.animes[0].script = std::string(70000, ' ');
  EXPECT_FALSE(SpriteFile_Write(d, SpriteFileLayout(), &out, &why));
}

// Cut at every length and with every byte flipped the reader answers without reading outside
// the bytes (AddressSanitizer watches a buffer of exactly the cut size).
TEST(SpriteFile, CutAndFlippedFilesNeverReadOutside) {
  for (const char* magic : kAllMagics) {
    std::vector<uint8_t> full = WriteSprite(SampleSprite(magic));
    SpriteFileData out;
    // Every length from 0 up to one byte short of the full file is tried.
    for (size_t n = 0; n < full.size(); ++n) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + (ptrdiff_t)n);
      // The sections or the script texts end the file, so no shorter length reads whole.
      EXPECT_FALSE(SpriteFile_Read(cut.data(), cut.size(), SPRITE_READ_EXTRAS, &out)) << magic << " " << n;
    }
    for (size_t i = 0; i < full.size(); ++i) {
      std::vector<uint8_t> flipped = full;
      flipped[i] ^= 0xFF;
      // The result is ignored: only a read outside the buffer fails this test.
      SpriteFile_Read(flipped.data(), flipped.size(), SPRITE_READ_EXTRAS, &out);
      // XOR with 0x80 ^ 0xFF undoes the first flip and makes another, leaving the original byte
      // XOR 0x80, which is then read without extras; e.g. 0x41 became 0xBE and now becomes 0xC1.
      flipped[i] ^= 0x80 ^ 0xFF;
      SpriteFile_Read(flipped.data(), flipped.size(), 0, &out);
    }
  }
}
