#include "engine/chunk_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/scripted_random.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A hand-built archive: header words, then entries {size, id, bytes}.
std::vector<uint8_t> Build(uint32_t total, uint32_t count, uint32_t version,
                           std::initializer_list<std::pair<uint32_t, std::vector<uint8_t>>> entries,
                           int32_t claimExtra = 0) {
  std::vector<uint8_t> b(16);
  auto put = [&](uint32_t v) {
    uint8_t w[4];
    std::memcpy(w, &v, 4);
    b.insert(b.end(), w, w + 4);
  };
  size_t i = 0;
  for (const auto& [id, bytes] : entries) {
    const bool last = ++i == entries.size();
    put((uint32_t)bytes.size() + (last ? (uint32_t)claimExtra : 0));
    put(id);
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  if (total == 0) total = (uint32_t)b.size();
  std::memcpy(b.data(), &total, 4);
  std::memcpy(b.data() + 4, &count, 4);
  std::memcpy(b.data() + 8, &version, 4);
  return b;
}

}  // namespace

TEST(ChunkArchive, EmptyArchiveIsSixteenBytes) {
  CHUNK_ARCHIVE a;
  std::vector<uint8_t> out = {0xAA};
  ScriptedRandom s({ScriptedRandom::WordForInt(0x7FFFFFFF, 1234)});
  ASSERT_TRUE(a.Serialize(out));
  ASSERT_EQ(out.size(), 17u);  // appended after what was there
  EXPECT_EQ(U32(out, 1), 16u);
  EXPECT_EQ(U32(out, 5), 0u);
  EXPECT_EQ(U32(out, 9), 0x100u);
  EXPECT_EQ(U32(out, 13), 1234u);
}

TEST(ChunkArchive, RoundTripInRandomOrderWithNesting) {
  CHUNK_ARCHIVE inner;
  const uint32_t level = 42;
  inner.Add(1, &level, 4);
  std::vector<uint8_t> nested;
  ASSERT_TRUE(inner.Serialize(nested));

  const char first[] = "first", second[] = "second!";
  CHUNK_ARCHIVE a;
  a.Add(7, first, sizeof first);
  a.Add(7, second, sizeof second);  // replaces the first
  a.Add(0xFFFFFFF0u, nullptr, 99);  // empty entry
  a.Add(0x05010001u, nested.data(), (uint32_t)nested.size());
  EXPECT_EQ(a.Count(), 3u);
  ASSERT_NE(a.Find(7), nullptr);
  EXPECT_EQ(a.Find(7)->Size(), sizeof second);

  init_genrand(99);
  std::vector<uint8_t> one, two;
  ASSERT_TRUE(a.Serialize(one));
  ASSERT_TRUE(a.Serialize(two));
  EXPECT_EQ(U32(one, 4), 3u);
  for (const auto* buf : {&one, &two}) {
    CHUNK_READER r(buf->data(), buf->size());
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.End(), buf->data() + buf->size());
    uint32_t size = 0;
    const void* p = r.Find(7, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, sizeof second);
    EXPECT_STREQ(static_cast<const char*>(p), "second!");
    EXPECT_NE(r.Find(0xFFFFFFF0u, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Missing ids between, below and above the present ones.
    for (uint32_t id : {0u, 8u, 0xFFFFFFFFu}) {
      size = 5;
      EXPECT_EQ(r.Find(id, &size), nullptr);
      EXPECT_EQ(size, 0u);
    }
    const void* n = r.Find(0x05010001u, &size);
    ASSERT_NE(n, nullptr);
    CHUNK_READER nr(n, size);
    uint32_t lsize = 0;
    const void* lv = nr.Find(1, &lsize);
    ASSERT_EQ(lsize, 4u);
    EXPECT_EQ(*static_cast<const uint32_t*>(lv), 42u);
  }

  // The shuffle puts entry i at a random index of [0, i]: scripted to reverse three entries.
  ScriptedRandom s({ScriptedRandom::WordForInt(2, 0), ScriptedRandom::WordForInt(3, 0), 0});
  CHUNK_ARCHIVE b;
  const uint8_t x = 1;
  b.Add(3, &x, 1);
  b.Add(2, &x, 1);
  b.Add(1, &x, 1);  // front to back: 1, 2, 3
  std::vector<uint8_t> out;
  b.Serialize(out);
  EXPECT_EQ(U32(out, 16 + 4), 3u);  // [1,2,3] → swap(1,0) [2,1,3] → swap(2,0) [3,1,2]
  EXPECT_EQ(U32(out, 16 + 9 + 4), 1u);
  EXPECT_EQ(U32(out, 16 + 18 + 4), 2u);
}

TEST(ChunkArchive, ReaderRefusesOrCutsMalformedArchives) {
  const uint32_t version = 0x100;
  CHUNK_READER r;
  EXPECT_FALSE(r.Open(nullptr, 100));
  auto good = Build(0, 2, version, {{1, {1, 2, 3}}, {2, {4, 5}}});
  EXPECT_FALSE(r.Open(good.data(), 15));  // shorter than the header
  auto wrong = Build(0, 2, 0x101, {{1, {1, 2, 3}}});
  EXPECT_FALSE(r.Open(wrong.data(), wrong.size()));
  EXPECT_FALSE(r.IsValid());
  auto tiny = Build(8, 0, version, {});
  EXPECT_FALSE(r.Open(tiny.data(), tiny.size()));

  // The last entry claims more than the total: left out, the others found.
  auto over = Build(0, 2, version, {{1, {1, 2, 3}}, {2, {4, 5}}}, 1);
  ASSERT_TRUE(r.Open(over.data(), over.size()));
  EXPECT_EQ(r.IndexedCount(), 1u);
  uint32_t size;
  EXPECT_NE(r.Find(1, &size), nullptr);
  EXPECT_EQ(r.Find(2, &size), nullptr);

  // A total size beyond the buffer: only what lies inside the buffer is read. Copy into an
  // exact-size heap block so that AddressSanitizer sees any read past it.
  auto lying = Build(1000, 50, version, {{1, {1, 2, 3}}, {2, {4, 5}}});
  for (size_t cut = 0; cut <= lying.size(); ++cut) {
    std::vector<uint8_t> part(lying.begin(), lying.begin() + (std::ptrdiff_t)cut);
    uint8_t* block = new uint8_t[cut ? cut : 1];
    if (cut) std::memcpy(block, part.data(), cut);
    CHUNK_READER t;
    const bool ok = t.Open(block, cut);
    EXPECT_EQ(ok, cut >= 16) << cut;
    if (ok) {
      EXPECT_LE(t.End(), block + cut);
      EXPECT_EQ(t.IndexedCount(), cut >= 16 + 8 + 3 + 8 + 2 ? 2u : cut >= 16 + 8 + 3 ? 1u : 0u) << cut;
    }
    delete[] block;
  }

  // The entry count limits the index even when more entries fit.
  auto counted = Build(0, 1, version, {{1, {1}}, {2, {2}}});
  ASSERT_TRUE(r.Open(counted.data(), counted.size()));
  EXPECT_EQ(r.IndexedCount(), 1u);
}
