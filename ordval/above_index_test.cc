#include "ordval/above_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ordval {
namespace {

// The operators above e, in id order.
std::vector<name_id> above(const above_index& idx, name_id e) {
  std::vector<name_id> out;
  idx.append_above(e, out);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AboveIndex, AnswersAndUndoes) {
  above_index idx;
  idx.add(1, 2);
  idx.begin_journal();
  idx.add(3, 2);
  idx.add(3, 4);
  EXPECT_TRUE(idx.below(2, 3));
  EXPECT_EQ(above(idx, 2), (std::vector<name_id>{1, 3}));
  idx.undo_journal();
  EXPECT_FALSE(idx.below(2, 3));
  EXPECT_FALSE(idx.below(4, 3));
  EXPECT_TRUE(idx.below(2, 1));
  EXPECT_EQ(above(idx, 2), (std::vector<name_id>{1}));
  EXPECT_TRUE(above(idx, 99).empty());
  EXPECT_FALSE(idx.has_above(99));
  // Enough pairs to make the set rehash, then all undone.
  idx.begin_journal();
  for (name_id k = 10; k < 5000; ++k) idx.add(k, k % 7);
  for (name_id k = 10; k < 5000; ++k) ASSERT_TRUE(idx.below(k % 7, k));
  idx.undo_journal();
  for (name_id k = 10; k < 5000; ++k) ASSERT_FALSE(idx.below(k % 7, k));
  EXPECT_TRUE(idx.below(2, 1));
  EXPECT_EQ(above(idx, 2), (std::vector<name_id>{1}));
  // After an undo the lists and sets grow again in step: a kept pair, new ones, none undone.
  idx.begin_journal();
  for (name_id k = 100; k < 140; ++k) idx.add(k, 2);
  EXPECT_TRUE(idx.below(2, 1));
  for (name_id k = 100; k < 140; ++k) ASSERT_TRUE(idx.below(2, k));
  for (name_id k = 10; k < 100; ++k) ASSERT_FALSE(idx.below(2, k));
  EXPECT_EQ(above(idx, 2).size(), 41u);
}

// A set whose members crowd the low ids is held as a bitmap, and one far id turns it back into
// a table; membership and undo are the same in either form, across the changes.
TEST(AboveIndex, KeepsItsAnswersAcrossBothFormsOfASet) {
  above_index idx;
  for (name_id k = 0; k < 200; k += 2) idx.add(k, 7);
  idx.begin_journal();
  for (name_id k = 1; k < 200; k += 2) idx.add(k, 7);
  for (name_id k : {5000000u, 5000001u, 300u}) idx.add(k, 7);
  for (name_id k = 0; k < 200; ++k) ASSERT_TRUE(idx.below(7, k)) << k;
  EXPECT_TRUE(idx.below(7, 5000000));
  EXPECT_FALSE(idx.below(7, 4999999));
  EXPECT_FALSE(idx.below(7, 200));
  EXPECT_EQ(above(idx, 7).size(), 203u);
  idx.undo_journal();
  std::vector<name_id> evens;
  for (name_id k = 0; k < 200; k += 2) evens.push_back(k);
  for (name_id k = 0; k < 200; ++k) ASSERT_EQ(idx.below(7, k), k % 2 == 0) << k;
  EXPECT_FALSE(idx.below(7, 5000000));
  EXPECT_FALSE(idx.below(7, 300));
  EXPECT_EQ(above(idx, 7), evens);
  // The table form again, now with a list rebuilt from the set: a line's additions undo cleanly.
  idx.begin_journal();
  idx.add(6000000, 7);
  idx.add(6000001, 7);
  idx.begin_journal();
  idx.add(6000002, 7);
  idx.add(1, 7);
  idx.undo_journal();
  evens.push_back(6000000);
  evens.push_back(6000001);
  EXPECT_EQ(above(idx, 7), evens);
  EXPECT_FALSE(idx.below(7, 1));
  // Dense again from a table: many low ids and the far ones.
  idx.begin_journal();
  for (name_id k = 1000; k < 200000; ++k) idx.add(k, 7);
  EXPECT_TRUE(idx.below(7, 199999));
  EXPECT_TRUE(idx.below(7, 0));
  EXPECT_FALSE(idx.below(7, 1));
  EXPECT_FALSE(idx.below(7, 200000));
  EXPECT_EQ(above(idx, 7).size(), 100u + 2u + 199000u);
  idx.undo_journal();
  EXPECT_EQ(above(idx, 7), evens);
}

}  // namespace
}  // namespace ordval
