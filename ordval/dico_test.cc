#include "ordval/dico.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ordval {
namespace {

std::vector<std::string> order(const op_table& t) {
  std::vector<std::string> names;
  t.iter([&](const std::string& n, const prec_entry&) { names.push_back(n); });
  return names;
}

TEST(NameHash, MatchesKnownValuesAndBuckets) {
  struct Row {
    const char* name;
    std::uint32_t hash, in11, in23;
  };
  const Row rows[] = {{"a", 97, 9, 5},         {"b", 98, 10, 6},       {"c", 99, 0, 7},
                      {"l", 108, 9, 16},       {"=", 61, 6, 15},       {"ab", 1941, 5, 9},
                      {"abc", 36978, 7, 17},   {"abcdefgh", 306897524, 10, 14},
                      {"", 0, 0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(name_hash(r.name), r.hash) << r.name;
    EXPECT_EQ(name_hash(r.name) % 11, r.in11) << r.name;
    EXPECT_EQ(name_hash(r.name) % 23, r.in23) << r.name;
  }
  // Bytes count as unsigned.
  EXPECT_EQ(name_hash("\xff"), 255u);
}

TEST(OpTable, IteratesByBucketThenMostRecentFirst) {
  op_table t(11);
  for (const char* n : {"a", "b", "c", "d"}) t.add(n, {});
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "d", "a", "b"}));
  t.add("l", {});  // shares bucket 9 with a, lands in front of it
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "d", "l", "a", "b"}));
}

TEST(OpTable, CreateClampsTheBucketCount) {
  EXPECT_EQ(op_table(0).bucket_count(), 1u);
  EXPECT_EQ(op_table(5000000).bucket_count(), op_table::kMaxBuckets);
}

TEST(OpTable, RemoveTakesTheFirstBindingAndIgnoresMissingNames) {
  op_table t(11);
  prec_entry older{empty_list(), std::make_shared<const std::vector<std::string>>(1, "old")};
  t.add("a", older);
  t.add("a", {});
  t.remove("zz");
  EXPECT_EQ(t.size(), 2u);
  t.remove("a");
  ASSERT_NE(t.find("a"), nullptr);
  EXPECT_EQ(t.find("a")->lower->front(), "old");
  EXPECT_EQ(t.size(), 1u);
}

TEST(OpTable, GrowsWhenThe23rdBindingArrives) {
  op_table t(11);
  for (int i = 0; i < 22; ++i) t.add("n" + std::to_string(i), {});
  EXPECT_EQ(t.bucket_count(), 11u);
  t.add("n22", {});
  EXPECT_EQ(t.bucket_count(), 23u);
  for (int i = 23; i < 47; ++i) t.add("n" + std::to_string(i), {});
  EXPECT_EQ(t.bucket_count(), 47u);
  t.clear();
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.bucket_count(), 47u);
}

TEST(OpTable, AfterGrowthBindingsFollowTheNewBucketCount) {
  op_table t(11);
  std::vector<std::string> names;
  for (int i = 0; i < 23; ++i) names.push_back(std::string(1, static_cast<char>('a' + i)));
  for (const std::string& n : names) t.add(n, {});
  ASSERT_EQ(t.bucket_count(), 23u);
  // Single letters a..w have hashes 97..119; modulo 23 they are 5..22,0..4, all distinct.
  EXPECT_EQ(order(t), (std::vector<std::string>{"s", "t", "u", "v", "w", "a", "b", "c", "d",
                                                "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                                "n", "o", "p", "q", "r"}));
}

TEST(OpTable, GrowthOrderWithinANewBucket) {
  // Two names that share a bucket of 23 but came from different buckets of 11: the one from
  // the higher old bucket stands first, whatever the order they were added in.
  op_table t(11);
  std::vector<std::string> filler;
  for (int i = 0; i < 22; ++i) filler.push_back("f" + std::to_string(i));
  std::string low, high;  // same bucket of 23, old buckets low < high
  for (int i = 0; i < 2000 && high.empty(); ++i) {
    std::string a = "p" + std::to_string(i);
    for (int j = 0; j < 2000; ++j) {
      std::string b = "q" + std::to_string(j);
      if (name_hash(a) % 23 == name_hash(b) % 23 && name_hash(a) % 11 < name_hash(b) % 11) {
        low = a;
        high = b;
        break;
      }
    }
  }
  ASSERT_FALSE(high.empty());
  t.add(high, {});  // added first: in a single-bucket world it would be printed last
  t.add(low, {});
  for (int i = 0; i < 21; ++i) t.add(filler[i], {});
  ASSERT_EQ(t.bucket_count(), 23u);
  std::vector<std::string> seen;
  for (const std::string& n : order(t))
    if (n == low || n == high) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<std::string>{high, low}));
}

TEST(TransfDict, ReversesEachBucketAndCopyingBackRestores) {
  op_table src(11), dst(11);
  src.add("a", {});
  src.add("l", {});
  src.add("c", {});
  EXPECT_EQ(order(src), (std::vector<std::string>{"c", "l", "a"}));
  transf_dict(src, dst);
  EXPECT_EQ(order(dst), (std::vector<std::string>{"c", "a", "l"}));
  op_table back(11);
  transf_dict(dst, back);
  EXPECT_EQ(order(back), order(src));
  op_table empty(11), target(11);
  target.add("x", {});
  transf_dict(empty, target);
  EXPECT_EQ(target.size(), 0u);
}

TEST(TransfDict, RestoringIntoAGrownTableFollowsItsBucketCount) {
  // After "[a > b]" and "[c > d]" the table lists c before a; a grown copy (23 buckets) lists
  // a (bucket 5) before c (bucket 7).
  op_table small(11), grown(11);
  small.add("a", {});
  small.add("c", {});
  EXPECT_EQ(order(small), (std::vector<std::string>{"c", "a"}));
  for (int i = 0; i < 23; ++i) grown.add("g" + std::to_string(i), {});
  ASSERT_EQ(grown.bucket_count(), 23u);
  transf_dict(small, grown);
  EXPECT_EQ(grown.bucket_count(), 23u);
  EXPECT_EQ(order(grown), (std::vector<std::string>{"a", "c"}));
}

TEST(OpTable, IterationToleratesReplacingTheVisitedBinding) {
  op_table t(11);
  for (const char* n : {"a", "l", "c"}) t.add(n, {});
  // Bucket 9 reads l, a; rebinding both while visiting leaves them in reverse visit order.
  std::vector<std::string> visited;
  t.iter([&](const std::string& n, const prec_entry& e) {
    visited.push_back(n);
    prec_entry copy = e;
    std::string name = n;
    t.remove(name);
    t.add(name, copy);
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"c", "l", "a"}));
  EXPECT_EQ(order(t), (std::vector<std::string>{"c", "a", "l"}));
}

}  // namespace
}  // namespace ordval
