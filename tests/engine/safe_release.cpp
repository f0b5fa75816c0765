// The safe-release family, the raw array and the collection operations.
#include "engine/safe_release.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/pointer_list.h"
#include "engine/rawarray.h"
#include "engine/unit_predicate.h"
#include "platform/win32/memory.h"

namespace {

struct Thing {
  int releases = 0;
  bool throws = false;
  int id = 0;
  void Release() {
    ++releases;
    if (throws) throw std::runtime_error("release");
  }
};

// Counts destructor runs in a static so the test can see how many objects DeleteAll actually
// deleted; the test resets the count before using it.
struct Tracked {
  static int deleted;
  virtual ~Tracked() { ++deleted; }
};
int Tracked::deleted = 0;

// The destructor is declared noexcept(false) and always throws, which checks that SafeDelete still
// leaves its pointer null.
struct Thrower {
  ~Thrower() noexcept(false) { throw 1; }
};

}  // namespace

TEST(SafeRelease, ClearsThePointerEvenWhenTheReleaseThrows) {
  Thing* none = nullptr;
  SafeRelease(none);
  EXPECT_EQ(none, nullptr);

  Thing t;
  Thing* p = &t;
  SafeRelease(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(t.releases, 1);

  Thing bad;
  bad.throws = true;
  Thing* q = &bad;
  // The exception from Release must not reach the test body; if it did, the test would fail here
  // rather than reach the null check.
  SafeRelease(q);
  EXPECT_EQ(q, nullptr);

  Tracked::deleted = 0;
  std::vector<Tracked*> list = {new Tracked, nullptr, new Tracked};
  // The null entry is skipped, so two deletions are counted, while the vector keeps all three
  // slots with the deleted entries set to null.
  DeleteAll(list.begin(), list.end());
  EXPECT_EQ(Tracked::deleted, 2);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], nullptr);

  Thrower* th = new Thrower;
  SafeDelete(th);
  EXPECT_EQ(th, nullptr);

  // LPTR asks LocalAlloc for a fixed, zeroed block; SafeLocalFree frees it and nulls the variable.
  char* block = static_cast<char*>(LocalAlloc(LPTR, 64));
  SafeLocalFree(block);
  EXPECT_EQ(block, nullptr);
}

// The elements hold 0, 10, 20, 30: growing to 6 keeps a[3] == 30 and shrinking to 2 keeps a[1] ==
// 10, At(2) past the count gives null instead of reading, and the move empties the source.
TEST(RawArray, ResizeKeepsTheOverlapByteForByte) {
  RAWARRAY<uint16_t> a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Data(), nullptr);
  ASSERT_TRUE(a.Resize(4));
  for (uint16_t i = 0; i < 4; ++i) a[i] = (uint16_t)(i * 10);
  ASSERT_TRUE(a.Resize(6));
  EXPECT_EQ(a[3], 30);
  ASSERT_TRUE(a.Resize(2));
  EXPECT_EQ(a.Count(), 2u);
  EXPECT_EQ(a[1], 10);
  EXPECT_EQ(a.At(2), nullptr);
  RAWARRAY<uint16_t> b(std::move(a));
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(b.Count(), 2u);
  b.Free();
  EXPECT_TRUE(b.IsEmpty());
}

// A minimal unit for the collection tests: the rules' status class stands behind the name.
class UNIT_STATUS {
 public:
  explicit UNIT_STATUS(int i, bool alive = true) : id(i), alive_(alive) {}
  bool IsAlive() const { return alive_; }
  int id;

 private:
  bool alive_;
};

namespace {

class EvenIds : public UNIT_PREDICATE {
 public:
  // Null entries never match, because the list under test holds a nullptr.
  bool Matches(UNIT_STATUS* unit) const override { return unit && unit->id % 2 == 0; }
};

// No null check here, so it is only applied to lists without null entries.
bool Above2(UNIT_STATUS* u) { return u->id > 2; }

}  // namespace

TEST(Collections, CollectKeepsListOrder) {
  UNIT_STATUS u1(1), u2(2), u3(3, false), u4(4);
  std::vector<UNIT_STATUS*> list = {&u4, &u1, &u2, nullptr, &u3};
  std::vector<UNIT_STATUS*> out = {&u1};

  // `out` starts with &u1, and the expected result has no u1, so CollectIf replaces the contents
  // rather than appending; CollectAll copies all five entries including the null one, and an empty
  // input returns false with `out` emptied.
  EXPECT_TRUE(CollectIf(list, EvenIds(), out));
  EXPECT_EQ(out, (std::vector<UNIT_STATUS*>{&u4, &u2}));
  EXPECT_TRUE(CollectAll(list, out));
  EXPECT_EQ(out.size(), 5u);
  EXPECT_FALSE(CollectAll(std::vector<UNIT_STATUS*>{}, out));
  EXPECT_TRUE(out.empty());

  std::vector<UNIT_STATUS*> alive = {&u4, &u1, &u3};
  EXPECT_TRUE(FilterUnitListBy(alive, out, Above2));
  EXPECT_EQ(out, (std::vector<UNIT_STATUS*>{&u4, &u3}));
  // With `false`, only units whose IsAlive() is false are kept, so the result is u3 alone and the
  // null entry is left out.
  EXPECT_TRUE(FilterUnitList(list, out, false, &UNIT_STATUS::IsAlive));
  EXPECT_EQ(out, (std::vector<UNIT_STATUS*>{&u3}));

  auto it = FindById(list.begin(), list.end(), 2u, [](UNIT_STATUS* u) { return u->id; });
  EXPECT_EQ(*it, &u2);
  EXPECT_EQ(FindById(list.begin(), list.end(), 9u, [](UNIT_STATUS* u) { return u->id; }), list.end());

  std::vector<UNIT_STATUS*> rm = {&u1, &u2, &u3, &u4};
  // RemoveIf drops u3 and u4, for which Above2 is true, and keeps the order of the units that
  // remain.
  RemoveIf(rm, Above2);
  EXPECT_EQ(rm, (std::vector<UNIT_STATUS*>{&u1, &u2}));
}
