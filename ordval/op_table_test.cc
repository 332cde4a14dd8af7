#include "ordval/op_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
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
  EXPECT_EQ(op_table(names, 5000000).bucket_count(), op_table::max_buckets);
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

TEST_F(OpTableTest, RebindingMovesToTheFrontInReverseVisitOrder) {
  op_table t(names, 11);
  add(t, {"a", "l", "c", "b"});  // bucket 9 reads l, a
  list_arena lists;
  const name_list marked = lists.cons(id("x"), 0);
  t.rebind_each({id("a"), id("l"), id("c"), id("nobody")}, [&](name_id, const prec_entry&) {
    return prec_entry{0, marked};
  });
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "a", "l", "b"}));
  EXPECT_EQ(t.find(id("a"))->lower, marked);
  EXPECT_EQ(t.find(id("b"))->lower, 0u);
  EXPECT_EQ(t.size(), 4u);
}

// Names whose hashes all collide share one bucket in every table; rebinding a few of them, and
// undoing that, gives the order a walk of the bucket would, however long the bucket is.
TEST_F(OpTableTest, LongBucketsOfCollidingNamesKeepTheirOrder) {
  static const char* const blocks[] = {"az", "bg", "cT", "dA"};
  std::vector<std::string> colliding;
  for (int i = 0; i < 64; ++i)
    colliding.push_back(std::string(blocks[i % 4]) + blocks[i / 4 % 4] + blocks[i / 16]);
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
                [&](name_id, const prec_entry&) {
                  return prec_entry{0, marked};
                });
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

// After a failing line the table is put back by copying it into the backup table and back. When
// the two differ in bucket count, that copy rearranges the buckets; the table sorts them in place
// instead, and later only the buckets that changed. Compared with real copies over rounds of
// adds, removals, moves and undone changes, among them long buckets of colliding names.
TEST_F(OpTableTest, SortingAsCopiedMatchesCopyingThroughTheBackup) {
  static const char* const blocks[] = {"az", "bg", "cT", "dA"};
  std::vector<std::string> pool;
  for (int i = 0; i < 16; ++i)
    pool.push_back(std::string(blocks[i % 4]) + blocks[i / 4 % 4] + blocks[0]);
  for (int i = 0; i < 60; ++i) pool.push_back("n" + std::to_string(i));
  auto copied = [&](const op_table& t, std::size_t k) {
    op_table backup(names, k), restored(names, t.bucket_count());
    t.iter([&](name_id n, const prec_entry& e) { backup.add(n, e); });
    backup.iter([&](name_id n, const prec_entry& e) { restored.add(n, e); });
    return order(restored);
  };
  for (const std::size_t k : {11u, 23u, 24u}) {
    SCOPED_TRACE(k);
    op_table t(names, 95);
    std::mt19937 random(static_cast<unsigned>(k));
    list_arena lists;
    for (int round = 0; round < 40; ++round) {
      // Changes kept, then changes undone, as a passing line and a failing one make them.
      for (int undone = 0; undone < 2; ++undone) {
        if (undone == 1) t.begin_journal();
        for (int change = 0; change < 6; ++change) {
          const name_id n = id(pool[random() % pool.size()]);
          if (t.find(n) != nullptr && random() % 2 == 0)
            t.remove(n);
          else if (t.find(n) != nullptr)
            t.rebind_each({n}, [&](name_id, const prec_entry& e) {
              return prec_entry{e.class_members, lists.cons(n, e.lower)};
            });
          else if (t.size() < 2 * k)
            t.add(n, {});
        }
        if (undone == 1) t.undo_journal();
      }
      const std::vector<std::string> expected = copied(t, k);
      t.order_as_copied_through(k);
      ASSERT_EQ(order(t), expected) << "round " << round;
      // The stamps agree with the new order, so that later moves and sorts find it.
      std::vector<name_id> ids;
      t.iter([&](name_id n, const prec_entry&) { ids.push_back(n); });
      for (std::size_t i = 1; i < ids.size(); ++i)
        ASSERT_LT(t.position(ids[i - 1]), t.position(ids[i]));
    }
  }
}

}  // namespace
}  // namespace ordval
