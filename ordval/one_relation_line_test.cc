#include "ordval/one_relation_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ordval/one_relation_line_testing.h"
#include "ordval/relations_testing.h"
#include "tests/support/ordval_families.h"

namespace ordval {
namespace {

// The operators below themselves that the line does not name are found on the lower names'
// lists or in the first buckets: both must give the answer the cheaper mix gives. The tables are
// long chains and wide groups, ordered by the names' numbers so that they pass, over names that
// often share one bucket; the lines put low names of the chains above high ones.
TEST(OneRelationCycle, ListsAndBucketsFindTheSameOperator) {
  using test_support::ordval_families::colliding;
  int cycles = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int size = 20 + pick(150);
    const bool collide = pick(3) == 0;
    auto name = [&](int i) { return collide ? colliding(i) : "n" + std::to_string(i); };
    Dico dico;
    for (int n = 1 + pick(4); n > 0; --n) {
      const int from = pick(size / 2), length = 2 + pick(size - from - 1);
      if (pick(2)) {
        for (int i = from; i + 1 < from + length; ++i)
          traiter_prec(dico, {name(i)}, {name(i + 1)}, relation_symbol::above);
      } else {
        std::vector<std::string> upper, lower;
        for (int i = from; i < from + length / 2; ++i) upper.push_back(name(i));
        for (int i = from + length / 2; i < from + length; ++i) lower.push_back(name(i));
        traiter_prec(dico, upper, lower, relation_symbol::above);
      }
    }
    for (int line = 0; line < 20; ++line) {
      std::vector<name_id> lower, upper;
      for (int n = 1 + pick(4); n > 0; --n) lower.push_back(dico.names.intern(name(pick(size))));
      for (int n = 1 + pick(4); n > 0; --n) upper.push_back(dico.names.intern(name(pick(size))));
      const bool lower_outer = pick(2) == 0;
      const std::optional<name_id> cheaper =
          one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::cheaper);
      ASSERT_EQ(one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::lists),
                cheaper)
          << "seed " << seed << " line " << line;
      ASSERT_EQ(one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::buckets),
                cheaper)
          << "seed " << seed << " line " << line;
      cycles += cheaper.has_value();
    }
  }
  // Most lines put a low name of a chain above a high one.
  EXPECT_GT(cycles, 600);
}

}  // namespace
}  // namespace ordval
