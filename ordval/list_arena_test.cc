#include "ordval/list_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <utility>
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

// The names a cursor reads from `l`, first to last.
std::vector<name_id> read(const list_arena& lists, name_list l) {
  std::vector<name_id> v;
  for (list_cursor c(lists, l); !c.done(); c.next()) v.push_back(c.name());
  return v;
}

// Concat nodes read as their block then their rest, however they nest and whatever cons nodes
// lie in front of them; an empty part adds no node.
TEST(ListArena, ConcatReadsTheBlockThenTheRest) {
  list_arena lists;
  const name_list ab = lists.prepend({1, 2}, 0), cd = lists.prepend({3, 4}, 0);
  const name_list ef = lists.prepend({5, 6}, 0), g = lists.prepend({7}, 0);
  const name_list abcd = lists.concat(ab, cd);
  const name_list nested = lists.concat(lists.concat(abcd, ef), lists.concat(g, 0));
  const name_list deep = lists.concat(lists.cons(9, lists.concat(ab, ef)), lists.cons(8, cd));
  const std::size_t before = lists.size();
  EXPECT_EQ(lists.concat(ab, 0), ab);
  EXPECT_EQ(lists.concat(0, cd), cd);
  EXPECT_EQ(lists.size(), before);
  const std::vector<std::pair<name_list, std::vector<name_id>>> cases = {
      {abcd, {1, 2, 3, 4}},
      {nested, {1, 2, 3, 4, 5, 6, 7}},
      {lists.cons(0, nested), {0, 1, 2, 3, 4, 5, 6, 7}},
      {deep, {9, 1, 2, 5, 6, 8, 3, 4}},
  };
  for (const auto& [l, names] : cases) {
    EXPECT_EQ(read(lists, l), names);
    EXPECT_EQ(lists.to_vector(l), names);
    EXPECT_EQ(lists.first(l), names.front());
  }
  EXPECT_TRUE(lists.is_concat(abcd));
  EXPECT_FALSE(lists.is_concat(ab));
  EXPECT_EQ(lists.block(abcd), ab);
  EXPECT_EQ(lists.rest(abcd), cd);
}

// A list nested far deeper than any call stack could follow reads and compacts intact.
TEST(ListArena, DeepNestingNeedsNoRecursion) {
  list_arena lists;
  name_list left = 0, right = 0;
  constexpr name_id depth = 200000;
  for (name_id n = 0; n < depth; ++n) {
    left = lists.concat(left, lists.cons(n, 0));    // nests in the block
    right = lists.concat(lists.cons(n, 0), right);  // nests in the rest
  }
  std::vector<name_id> expected(depth);
  for (name_id n = 0; n < depth; ++n) expected[n] = n;
  EXPECT_EQ(read(lists, left), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(read(lists, right), expected);
  lists.compact([&](auto&& visit) {
    visit(left);
    visit(right);
  });
  EXPECT_EQ(read(lists, right), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(read(lists, left), expected);
}

// The rest of a list from any point, as a list of its own, holds exactly the names still to
// come, and needs no node while no concat waits.
TEST(ListArena, CursorGivesTheRemainingNamesAsAList) {
  list_arena lists;
  const name_list tail = lists.prepend({5, 6}, 0);
  const name_list l = lists.concat(lists.concat(lists.prepend({1, 2}, 0), lists.prepend({3}, 0)),
                                   lists.concat(lists.prepend({4}, 0), tail));
  const std::vector<name_id> all = lists.to_vector(l);
  ASSERT_EQ(all, (std::vector<name_id>{1, 2, 3, 4, 5, 6}));
  list_cursor c(lists, l);
  for (std::size_t i = 0; i <= all.size(); ++i, c.next()) {
    const std::size_t before = lists.size();
    const name_list rest = c.remaining(lists);
    EXPECT_EQ(lists.to_vector(rest), std::vector<name_id>(all.begin() + i, all.end())) << i;
    if (i >= 4) {
      EXPECT_EQ(lists.size(), before) << i;  // a plain tail, shared
      EXPECT_EQ(rest, i == 4 ? tail : i == 5 ? lists.tail(tail) : 0u);
    }
    if (c.done()) break;
  }
}

// Compaction copies concat nodes once however many lists hold them, keeps what they read, and
// keeps the parts they share with other lists shared.
TEST(ListArena, CompactKeepsConcatNodesAndTheirSharing) {
  list_arena lists;
  const name_list block = lists.prepend({1, 2, 3}, 0), rest = lists.prepend({4, 5}, 0);
  name_list joined = lists.concat(block, rest);
  name_list above = lists.cons(0, joined), also = lists.concat(lists.prepend({6}, 0), joined);
  name_list b = block;
  for (name_id n = 0; n < 100000; ++n) lists.concat(lists.cons(n, 0), n % 2 ? joined : rest);
  lists.compact([&](auto&& visit) {
    visit(above);
    visit(also);
    visit(joined);
    visit(b);
  });
  EXPECT_EQ(lists.to_vector(above), (std::vector<name_id>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(lists.to_vector(also), (std::vector<name_id>{6, 1, 2, 3, 4, 5}));
  EXPECT_EQ(lists.tail(above), joined);
  EXPECT_EQ(lists.rest(also), joined);
  EXPECT_EQ(lists.block(joined), b);
  // node 0, five names, two concat nodes of two nodes each, the 6 and the cons of 0
  EXPECT_EQ(lists.size(), 1u + 5u + 2u * 2u + 1u + 1u);
}

// A concat node counts its two nodes against the arena's limit, before and after a compaction,
// and the lists made before a refused one stay intact.
TEST(ListArena, ConcatRespectsTheNodeLimit) {
  list_arena small(20);
  const name_list a = small.prepend({1, 2, 3}, 0), b = small.prepend({4, 5}, 0);
  for (name_id n = 0; n < 12; ++n) small.cons(n, 0);  // garbage
  name_list joined = small.concat(a, b);
  EXPECT_EQ(small.size(), 20u);
  EXPECT_THROW(small.concat(b, a), std::bad_alloc);
  EXPECT_EQ(small.to_vector(joined), (std::vector<name_id>{1, 2, 3, 4, 5}));
  small.compact([&](auto&& visit) { visit(joined); });
  EXPECT_EQ(small.size(), 8u);
  for (name_id n = 10; n < 14; ++n) joined = small.concat(small.cons(n, 0), joined);
  EXPECT_THROW(small.cons(0, joined), std::bad_alloc);
  EXPECT_EQ(small.to_vector(joined), (std::vector<name_id>{13, 12, 11, 10, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace ordval
