#include "ordval/name_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

namespace ordval {
namespace {

TEST(NameHash, MatchesKnownValuesAndBuckets) {
  struct row {
    const char* name;
    std::uint32_t hash, in11, in23;
  };
  const row rows[] = {
      {"a", 97, 9, 5},  {"b", 98, 10, 6},   {"c", 99, 0, 7},       {"l", 108, 9, 16},
      {"=", 61, 6, 15}, {"ab", 1941, 5, 9}, {"abc", 36978, 7, 17}, {"abcdefgh", 306897524, 10, 14}};
  for (const row& r : rows) {
    EXPECT_EQ(name_hash(r.name), r.hash) << r.name;
    EXPECT_EQ(name_hash(r.name) % 11, r.in11) << r.name;
    EXPECT_EQ(name_hash(r.name) % 23, r.in23) << r.name;
  }
  EXPECT_EQ(name_hash("\xff"), 255u);  // bytes count as unsigned
}

TEST(NamePool, RefusesNamesBeyondItsLimit) {
  name_pool names(2);
  EXPECT_EQ(names.intern("a"), 0u);
  EXPECT_EQ(names.intern("b"), 1u);
  EXPECT_EQ(names.intern("a"), 0u);
  EXPECT_THROW(names.intern("c"), std::bad_alloc);
  EXPECT_EQ(names.lookup("c"), name_pool::no_name);
}

// The index grows many times over; every name keeps its id, and texts never interned stay
// unknown, whichever slots their hashes pick.
TEST(NamePool, FindsEveryNameAfterTheIndexGrows) {
  name_pool names;
  constexpr name_id count = 100000;
  for (name_id i = 0; i < count; ++i) ASSERT_EQ(names.intern("n" + std::to_string(i)), i);
  for (name_id i = 0; i < count; ++i) {
    ASSERT_EQ(names.lookup("n" + std::to_string(i)), i);
    ASSERT_EQ(names.intern("n" + std::to_string(i)), i);
    ASSERT_EQ(names.text(i), "n" + std::to_string(i));
  }
  for (name_id i = 0; i < 1000; ++i)
    ASSERT_EQ(names.lookup("m" + std::to_string(i)), name_pool::no_name);
  EXPECT_EQ(names.size(), count);
}

// Each name is kept with the space the report writes before it, and enough readable bytes after
// it for a fixed-size copy; a part of a name already held interns as a name of its own.
TEST(NamePool, KeepsEachTextSpacedAndWhole) {
  name_pool names;
  const std::string long_name(100, 'k');
  const std::string texts[] = {"=", "ab", long_name, "a_b_c_d_e_f_g_h", "x"};
  for (const std::string& t : texts) names.intern(t);
  const name_id part = names.intern(names.view(names.lookup("a_b_c_d_e_f_g_h")).substr(2, 5));
  EXPECT_EQ(names.text(part), "b_c_d");
  for (const std::string& t : texts) {
    const name_id id = names.lookup(t);
    ASSERT_NE(id, name_pool::no_name) << t;
    EXPECT_EQ(names.view(id), t);
    EXPECT_EQ(std::string(names.spaced(id), names.spaced_size(id)), " " + t);
    // A fixed-size copy from the start reads within the pool (the address checker watches).
    std::string copy(names.spaced(id), name_pool::spaced_padding);
    EXPECT_EQ(copy.substr(0, std::min(copy.size(), t.size() + 1)), (" " + t).substr(0, 32));
  }
  EXPECT_EQ(names.lookup("b"), name_pool::no_name);
  EXPECT_EQ(names.lookup("b_c"), name_pool::no_name);
}

}  // namespace
}  // namespace ordval
