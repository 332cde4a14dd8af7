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
// lists, in the first buckets, or among the upper names' equivalents and the operators above
// them: each must give the answer the cheaper mix gives. The tables are long chains and wide
// groups, ordered by the names' numbers so that they pass, with names of their own made
// equivalent to some of them, over names that often share one bucket; the lines put low names
// of the chains above high ones.
TEST(OneRelationCycle, ListsBucketsAndOperatorsAboveFindTheSameOperator) {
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
    // A name related to nothing joins the class of a name of the table, which stays acyclic.
    for (int n = pick(4); n > 0; --n)
      traiter_prec(dico, {name(pick(size))}, {name(size + n)}, relation_symbol::equivalent);
    for (int line = 0; line < 20; ++line) {
      std::vector<name_id> lower, upper;
      // Sometimes more lower names than operators above a candidate, which are then read.
      for (int n = 1 + pick(pick(2) ? 4 : 12); n > 0; --n)
        lower.push_back(dico.names.intern(name(pick(size + 4))));
      for (int n = 1 + pick(4); n > 0; --n)
        upper.push_back(dico.names.intern(name(pick(size + 4))));
      const bool lower_outer = pick(2) == 0;
      const std::optional<name_id> cheaper =
          one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::cheaper);
      ASSERT_EQ(one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::lists),
                cheaper)
          << "seed " << seed << " line " << line;
      ASSERT_EQ(one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::buckets),
                cheaper)
          << "seed " << seed << " line " << line;
      ASSERT_EQ(one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::above),
                cheaper)
          << "seed " << seed << " line " << line;
      cycles += cheaper.has_value();
    }
  }
  // Most lines put a low name of a chain above a high one.
  EXPECT_GT(cycles, 600);
}

// The operators above an upper name are tested one by one, and each test reads the above-index
// in turn: every one of them is still tested. Here k6, between the lower name k18 and the upper
// name k19, is the answer, and the names of the u lines make the table large enough for the
// operators above to be the cheaper search.
TEST(OneRelationCycle, EveryOperatorAboveAnUpperNameIsTested) {
  Dico dico;
  for (const char* line :
       {"[k21 = g1 g20 g22 g15 g8 g18 g12 g14 g10 g29]",
        "[k3 > k1 > k18 > k6 > k19 > k13 > k26 > k21 > k11 > k24 > k14 > k5 > k22]",
        "[u28 u14 u11 u3 u18 u19 u10 u17 u15 u25 u6 u29 u22 u23 u1 u9 u24 u13 u21 u20 u5 > h26]",
        "[u7 u16 u4 u12 > k3]"}) {
    scan_buffer buf{line};
    ASSERT_FALSE(parse_into(dico, buf));
  }
  std::vector<name_id> lower;
  for (const char* n : {"k18", "k28", "h27", "g19", "h5", "g17"})
    lower.push_back(dico.names.intern(n));
  const std::vector<name_id> upper = {dico.names.intern("k19")};
  for (const off_line_search search : {off_line_search::cheaper, off_line_search::above,
                                       off_line_search::lists, off_line_search::buckets})
    EXPECT_EQ(one_relation_cycle(dico, lower, upper, false, search), dico.names.lookup("k6"))
        << static_cast<int>(search);
}

}  // namespace
}  // namespace ordval
