#include "ordval/list_arena.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace ordval {
namespace {

// Lists built while the first block doubles and across many full blocks read back intact, and an
// early list is still shared as the tail of the latest.
TEST(ListArena, KeepsEveryListAcrossItsGrowth) {
  list_arena lists;
  name_list l = 0;
  std::vector<name_list> handles;
  for (name_id n = 0; n < 300000; ++n) {
    l = lists.cons(n, l);
    if (n == 10 || n == 1000 || n == 70000) handles.push_back(l);
  }
  std::vector<name_id> expected;
  for (name_id n = 300000; n-- > 0;) expected.push_back(n);
  EXPECT_EQ(lists.to_vector(l), expected);
  EXPECT_EQ(lists.to_vector(handles[0]), std::vector<name_id>(expected.end() - 11, expected.end()));
  name_list tail = l;
  for (name_id n = 299999; n > 70000; --n) tail = lists.tail(tail);
  EXPECT_EQ(tail, handles[2]);
  EXPECT_EQ(lists.head(handles[1]), 1000u);
}

// Compaction keeps exactly the lists handed to it, with their contents and the tails they share,
// and forgets the rest; ids stay below the arena's limit, past which it refuses to grow.
TEST(ListArena, CompactKeepsTheRootsAndTheirSharingAndForgetsTheRest) {
  list_arena lists;
  const name_list common = lists.prepend({7, 8, 9}, 0);
  name_list a = lists.prepend({1, 2}, common), b = lists.prepend({3}, common), empty = 0;
  for (name_id n = 0; n < 100000; ++n) lists.cons(n, n % 2 ? a : 0);  // garbage
  name_list again = a;                                                // a second handle on one list
  lists.compact([&](auto&& visit) {
    visit(a);
    visit(b);
    visit(again);
    visit(empty);
  });
  EXPECT_EQ(lists.to_vector(a), (std::vector<name_id>{1, 2, 7, 8, 9}));
  EXPECT_EQ(lists.to_vector(b), (std::vector<name_id>{3, 7, 8, 9}));
  EXPECT_EQ(again, a);
  EXPECT_EQ(empty, 0u);
  EXPECT_EQ(lists.tail(b), lists.tail(lists.tail(a)));
  EXPECT_EQ(lists.size(), 1u + 6u);  // node 0 and the six distinct nodes

  list_arena small(40);
  name_list l = 0;
  for (name_id n = 1; n < 40; ++n) l = small.cons(n, l);
  EXPECT_THROW(small.cons(0, l), std::bad_alloc);
  small.compact([&](auto&& visit) { visit(l); });
  EXPECT_EQ(small.to_vector(l).size(), 39u);
  EXPECT_THROW(small.cons(0, l), std::bad_alloc);
}

}  // namespace
}  // namespace ordval
