#include "ordval/facts_by_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ordval {
namespace {

std::vector<std::uint32_t> facts_of(const facts_by_name& index, name_id n) {
  std::vector<std::uint32_t> facts;
  for (std::uint32_t l = index.first(n); l != facts_by_name::no_fact; l = index.next(l))
    facts.push_back(index.fact(l));
  return facts;
}

// Names given their first facts by add or by replace, enough of them for the table to grow
// several times: each name reaches its own facts, latest first, and a name given none reaches
// none.
TEST(FactsByName, EachNameReachesItsOwnFactsLatestFirst) {
  facts_by_name index;
  std::uint32_t fact = 0;
  for (name_id n = 0; n < 300; n += 2) {
    if (n % 4 == 0) {
      index.replace(n, fact++);
    } else {
      index.add(n, fact++);
    }
  }
  for (name_id n = 0; n < 300; n += 2) index.add(n, fact++);
  for (name_id n = 0; n < 300; n += 6) index.replace(n, fact++);
  std::uint32_t count = 0;
  for (name_id n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    if (n % 2 == 1) {
      EXPECT_FALSE(index.contains(n));
      EXPECT_TRUE(facts_of(index, n).empty());
      continue;
    }
    const std::uint32_t first = n / 2, second = 150 + n / 2;
    const std::vector<std::uint32_t> expected =
        n % 6 == 0 ? std::vector<std::uint32_t>{300 + n / 6} : std::vector{second, first};
    EXPECT_EQ(facts_of(index, n), expected);
    ++count;
  }
  std::uint32_t named = 0;
  index.for_each_name([&](name_id) { ++named; });
  EXPECT_EQ(named, count);
}

}  // namespace
}  // namespace ordval
