#include "ordval/fact_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ordval {
namespace {

// Operators are named by their ids: a relation "a > b" of names 1 and 2 is {{1}, {2}, above}.
line_relation above(std::vector<name_id> left, std::vector<name_id> right) {
  return {std::move(left), std::move(right), relation_symbol::above};
}

std::string path(const std::vector<relation_step>& steps) {
  std::string p;
  for (const relation_step& s : steps) {
    if (s.step != 0) p += s.step;
    p += std::to_string(s.name);
    p += s.relation < 0 ? "" : "@" + std::to_string(s.relation);
  }
  return p;
}

const table_problem cycle_at(name_id name) { return {line_kind::cycle, name}; }

TEST(FactLog, CycleRunsThroughKeptLinesToTheRelationThatClosesIt) {
  fact_log log;
  log.add(std::vector{above({3}, {1}), above({1}, {2})});  // 3 > 1 > 2
  // 2 > 4 > 3 closes 3 > 1 > 2 > 4 > 3 at its second relation.
  EXPECT_EQ(path(log.steps(std::vector{above({2}, {4}), above({4}, {3})}, cycle_at(3))),
            "3>1>2>4@0>3@1");
  // The failing line was taken off again: the same line without its second relation closes
  // nothing.
  EXPECT_EQ(path(log.steps(std::vector{above({2}, {4})}, cycle_at(3))), "");
}

TEST(FactLog, PastItsBudgetKeptLinesAreNoLongerLoggedAndWhatIsLoggedStillShowsCycles) {
  // Room for four entries (edges and operators' lists): the first line's two operators and one
  // edge fit, the second line's do not.
  fact_log log(4 * 8);
  log.add(std::vector{above({1}, {0})});        // 1 > 0: lists of 0 and 1, one edge
  log.add(std::vector{above({5}, {1, 2, 3})});  // would need lists up to 5 and three edges more
  // A cycle through the logged fact and the line's own relations is still shown, also through
  // operators the log has no list for.
  EXPECT_EQ(path(log.steps(std::vector{above({0}, {7}), above({7}, {1})}, cycle_at(1))),
            "1>0>7@0>1@1");
  // One that runs through the relation that was not logged is told without steps.
  EXPECT_EQ(path(log.steps(std::vector{above({1}, {5})}, cycle_at(5))), "");
  // Nor is anything logged after the budget ran out, even a line that would fit.
  log.add(std::vector{above({0}, {1})});
  EXPECT_EQ(path(log.steps(std::vector{above({9}, {0})}, cycle_at(0))), "");
}

TEST(FactLog, EquivalenceStepsNeedAStrictOneToBeACycle) {
  fact_log log;
  log.add(std::vector{line_relation{{1}, {2}, relation_symbol::equivalent}});
  EXPECT_EQ(path(log.steps(std::vector{line_relation{{2}, {1}, relation_symbol::equivalent}},
                           cycle_at(1))),
            "");
  EXPECT_EQ(path(log.steps(std::vector{above({2}, {1})}, cycle_at(1))), "1=2>1@0");
}

}  // namespace
}  // namespace ordval
