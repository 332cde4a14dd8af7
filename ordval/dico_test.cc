#include "ordval/dico.h"

#include <gtest/gtest.h>

#include <new>

#include <algorithm>
#include <string>
#include <vector>

namespace ordval {
namespace {

class OpTableTest : public ::testing::Test {
 protected:
  name_id id(const std::string& n) { return names.intern(n); }
  std::vector<std::string> order(const op_table& t) {
    std::vector<std::string> out;
    t.iter([&](name_id n, const prec_entry&) { out.push_back(names.text(n)); });
    return out;
  }
  void add(op_table& t, std::initializer_list<const char*> ns) {
    for (const char* n : ns) t.add(id(n), {});
  }
  name_pool names;
};

TEST(NameHash, MatchesKnownValuesAndBuckets) {
  struct Row {
    const char* name;
    std::uint32_t hash, in11, in23;
  };
  const Row rows[] = {{"a", 97, 9, 5},       {"b", 98, 10, 6},    {"c", 99, 0, 7},
                      {"l", 108, 9, 16},     {"=", 61, 6, 15},    {"ab", 1941, 5, 9},
                      {"abc", 36978, 7, 17}, {"abcdefgh", 306897524, 10, 14}};
  for (const Row& r : rows) {
    EXPECT_EQ(name_hash(r.name), r.hash) << r.name;
    EXPECT_EQ(name_hash(r.name) % 11, r.in11) << r.name;
    EXPECT_EQ(name_hash(r.name) % 23, r.in23) << r.name;
  }
  EXPECT_EQ(name_hash("\xff"), 255u);  // bytes count as unsigned
}

TEST_F(OpTableTest, IteratesByBucketThenMostRecentFirst) {
  op_table t(names, 11);
  add(t, {"a", "b", "c", "d"});
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "d", "a", "b"}));
  add(t, {"l"});  // shares bucket 9 with a and lands in front of it
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "d", "l", "a", "b"}));
  EXPECT_LT(t.position(id("l")), t.position(id("a")));
  EXPECT_LT(t.position(id("d")), t.position(id("l")));
}

TEST_F(OpTableTest, CreateClampsAndRemoveIgnoresMissingNames) {
  EXPECT_EQ(op_table(names, 0).bucket_count(), 1u);
  EXPECT_EQ(op_table(names, 5000000).bucket_count(), op_table::kMaxBuckets);
  op_table t(names, 11);
  add(t, {"a"});
  t.remove(id("zz"));
  EXPECT_EQ(t.size(), 1u);
  t.remove(id("a"));
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.find(id("a")), nullptr);
}

TEST_F(OpTableTest, GrowsWhenThe23rdBindingArrivesAndNeverShrinks) {
  op_table t(names, 11);
  for (int i = 0; i < 22; ++i) t.add(id("n" + std::to_string(i)), {});
  EXPECT_EQ(t.bucket_count(), 11u);
  t.add(id("n22"), {});
  EXPECT_EQ(t.bucket_count(), 23u);
  for (int i = 23; i < 47; ++i) t.add(id("n" + std::to_string(i)), {});
  EXPECT_EQ(t.bucket_count(), 47u);
  t.clear();
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.bucket_count(), 47u);
}

TEST_F(OpTableTest, GrowthPutsBindingsFromHigherOldBucketsFirst) {
  // Two names sharing a bucket of 23 but coming from different buckets of 11.
  std::string low, high;
  for (int i = 0; i < 2000 && high.empty(); ++i)
    for (int j = 0; j < 2000; ++j) {
      const std::string p = "p" + std::to_string(i), q = "q" + std::to_string(j);
      if (name_hash(p) % 23 == name_hash(q) % 23 && name_hash(p) % 11 < name_hash(q) % 11) {
        low = p;
        high = q;
        break;
      }
    }
  ASSERT_FALSE(high.empty());
  op_table t(names, 11);
  t.add(id(high), {});
  t.add(id(low), {});
  for (int i = 0; i < 21; ++i) t.add(id("f" + std::to_string(i)), {});
  ASSERT_EQ(t.bucket_count(), 23u);
  std::vector<std::string> seen;
  for (const std::string& n : order(t))
    if (n == low || n == high) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<std::string>{high, low}));
}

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
  EXPECT_EQ(lists.to_vector(handles[0]),
            std::vector<name_id>(expected.end() - 11, expected.end()));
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
  name_list again = a;  // a second handle on one list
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

TEST(NamePool, RefusesNamesBeyondItsLimit) {
  name_pool names(2);
  EXPECT_EQ(names.intern("a"), 0u);
  EXPECT_EQ(names.intern("b"), 1u);
  EXPECT_EQ(names.intern("a"), 0u);
  EXPECT_THROW(names.intern("c"), std::bad_alloc);
  EXPECT_EQ(names.lookup("c"), name_pool::kNone);
}

TEST_F(OpTableTest, RebindingMovesToTheFrontInReverseVisitOrder) {
  op_table t(names, 11);
  add(t, {"a", "l", "c", "b"});  // bucket 9 reads l, a
  list_arena lists;
  const name_list marked = lists.cons(id("x"), 0);
  t.rebind_each({id("a"), id("l"), id("c"), id("nobody")},
                [&](name_id, const prec_entry&) { return prec_entry{0, marked}; });
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "a", "l", "b"}));
  EXPECT_EQ(t.find(id("a"))->lower, marked);
  EXPECT_EQ(t.find(id("b"))->lower, 0u);
  EXPECT_EQ(t.size(), 4u);
}

// Names whose hashes all collide share one bucket in every table; rebinding a few of them, and
// undoing that, gives the order a walk of the bucket would, however long the bucket is.
TEST_F(OpTableTest, LongBucketsOfCollidingNamesKeepTheirOrder) {
  static const char* const kBlocks[] = {"az", "bg", "cT", "dA"};
  std::vector<std::string> colliding;
  for (int i = 0; i < 64; ++i)
    colliding.push_back(std::string(kBlocks[i % 4]) + kBlocks[i / 4 % 4] + kBlocks[i / 16]);
  for (const std::string& n : colliding) ASSERT_EQ(name_hash(n), name_hash(colliding[0]));
  op_table t(names, 200);
  for (const std::string& n : colliding) t.add(id(n), {});
  std::vector<std::string> expected(colliding.rbegin(), colliding.rend());
  ASSERT_EQ(order(t), expected);
  t.begin_journal();
  list_arena lists;
  const name_list marked = lists.cons(id("x"), 0);
  // Visited front to back (40, 17, 5), each put at the front.
  t.rebind_each({id(colliding[5]), id(colliding[40]), id(colliding[17])},
                [&](name_id, const prec_entry&) { return prec_entry{0, marked}; });
  std::vector<std::string> rebound = {colliding[5], colliding[17], colliding[40]};
  for (const std::string& n : expected)
    if (n != colliding[5] && n != colliding[17] && n != colliding[40]) rebound.push_back(n);
  EXPECT_EQ(order(t), rebound);
  t.remove(id(colliding[63]));
  t.add(id(colliding[63]), {});
  EXPECT_LT(t.position(id(colliding[63])), t.position(id(colliding[5])));
  t.undo_journal();
  EXPECT_EQ(order(t), expected);
  EXPECT_EQ(t.find(id(colliding[40]))->lower, 0u);
  EXPECT_EQ(t.size(), 64u);
}

TEST_F(OpTableTest, JournalUndoesEveryChangeGrowthIncluded) {
  op_table t(names, 11);
  add(t, {"a", "l", "c"});
  const std::vector<std::string> before = order(t);
  t.begin_journal();
  t.remove(id("a"));
  t.add(id("a"), {});
  for (int i = 0; i < 30; ++i) t.add(id("g" + std::to_string(i)), {});
  EXPECT_TRUE(t.grew());
  t.remove(id("c"));
  t.undo_journal();
  EXPECT_EQ(t.bucket_count(), 11u);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(order(t), before);
  EXPECT_FALSE(t.grew());
}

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
