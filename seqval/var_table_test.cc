/*
 * Checks through find_or_add and clear that numbers follow first appearance, survive the doubling
 * of the slots, and restart at 1 after a clear.
 */
#include "seqval/var_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace seqval {
namespace {

// Case matters, and the empty name is numbered like the rest: it gets 6, then 6 again.
TEST(VarTable, NumbersByFirstAppearanceAndRestartsAfterClear) {
  var_table t;
  const std::vector<std::pair<std::string, std::uint64_t>> calls = {
      {"x", 1}, {"Y", 2}, {"x", 1}, {"X", 3}, {"x1", 4}, {"Y", 2}, {"zz_9", 5}, {"", 6}, {"", 6}};
  for (const auto& [name, number] : calls) EXPECT_EQ(t.find_or_add(name), number) << name;
  t.clear();
  EXPECT_EQ(t.find_or_add("x1"), 1u);
  EXPECT_EQ(t.find_or_add("x"), 2u);
  EXPECT_EQ(t.find_or_add("x1"), 1u);
}

// Names that share a prefix and grow the table through several doublings, after a clear too.
TEST(VarTable, KeepsNumbersWhileTheTableGrows) {
  var_table t;
  for (int round = 0; round < 2; ++round) {
    // The table stays at most half full, so 50000 names take it from 64 slots to 131072, eleven
    // doublings.
    const std::uint64_t n = 50000;
    for (std::uint64_t i = 1; i <= n; ++i) ASSERT_EQ(t.find_or_add("x" + std::to_string(i * 7)), i);
    for (std::uint64_t i = n; i >= 1; --i) ASSERT_EQ(t.find_or_add("x" + std::to_string(i * 7)), i);
    EXPECT_EQ(t.find_or_add("new"), n + 1);
    t.clear();
  }
}

}  // namespace
}  // namespace seqval
