#include "ordval/held_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ordval/relations_testing.h"
#include "ordval/run.h"  // check_table
#include "tests/support/ordval_families.h"

namespace ordval {
namespace {

using test_support::ordval_families::colliding;

// The table every case starts from, all of its names in one bucket at every bucket count: a
// chain of eight, a class beside it, and a few names above and below.
void build_table(Dico& dico) {
  for (const char* line : {"[c0 > c1 > c2 > c3 > c4 > c5 > c6 > c7]", "[c10 = c11 = c3]",
                           "[c12 > c0 c13]", "[c7 > c14]"}) {
    std::string text = line;
    for (int i = 14; i >= 0; --i) {
      const std::string from = "c" + std::to_string(i);
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), colliding(i));
    }
    scan_buffer buf{text};
    parse_into(dico, buf);
  }
}

// The facts of one line, as the line loop makes them, and its relations when asked.
std::vector<line_fact> facts_of(Dico& dico, const std::string& line,
                                std::vector<line_relation>* relations = nullptr) {
  std::vector<line_fact> facts;
  scan_buffer buf{line};
  ePREC(
      dico.names,
      [&](const std::vector<name_id>& left, const std::vector<name_id>& right,
          relation_symbol relation) {
        if (relations) relations->push_back({left, right, relation});
        const bool swap = relation == relation_symbol::above;
        for (name_id a : left)
          for (name_id b : right)
            facts.push_back({swap ? b : a, swap ? a : b, relation == relation_symbol::equivalent});
      },
      buf);
  return facts;
}

std::string table_text(const Dico& dico) {
  std::string s;
  dico.main_dict.iter([&](name_id n, const prec_entry& e) {
    s += dico.names.text(n) + ":" + std::to_string(e.class_members) + "/" +
         std::to_string(e.lower) + " ";
  });
  return s;
}

// How often random lines reached each answer.
struct line_counts {
  int passed = 0, cycles = 0, in_bucket = 0;
};

// Random lines with equivalences over `pool` on the table `build` makes: what the held facts
// find, with their moves kept, with none kept, with a few kept and with the strict relations
// taken whole, is what applying the facts and checking the table finds, and the table is left as
// it was. With `parenthesized`, some groups are chains of two in parentheses, whose relations
// come before the ones they take part in.
line_counts check_random_lines(void (*build)(Dico&), const std::vector<std::string>& pool,
                               int trials, int most_names, unsigned seed,
                               bool parenthesized = false) {
  std::mt19937 rng(seed);
  line_counts counts;
  auto relation = [&] { return rng() % 2 ? " = " : (rng() % 2 ? " > " : " < "); };
  auto group = [&] {
    std::string names;
    const int count = 1 + static_cast<int>(rng() % static_cast<unsigned>(most_names));
    for (int k = 0; k < count; ++k) names += (k ? " " : "") + pool[rng() % pool.size()];
    return names;
  };
  for (int trial = 0; trial < trials; ++trial) {
    std::string line = "[";
    const int groups = 2 + static_cast<int>(rng() % 3);
    for (int g = 0; g < groups; ++g) {
      if (g > 0) line += relation();
      if (parenthesized && rng() % 3 == 0) {
        std::string inner = group();
        inner += relation();
        line += "(" + inner + group() + ")";
      } else {
        line += group();
      }
    }
    line += "]";
    if (line.find('=') == std::string::npos) line.insert(line.size() - 1, " = n2");
    SCOPED_TRACE(line);

    Dico held;
    build(held);
    std::vector<line_relation> relations;
    const std::vector<line_fact> facts = facts_of(held, line, &relations);
    const std::string before = table_text(held);
    const std::optional<name_id> kept = first_held_cycle(held, facts);
    const std::optional<name_id> none_kept = first_held_cycle(held, facts, 0);
    const std::optional<name_id> few_kept = first_held_cycle(held, facts, 5);
    const std::optional<name_id> whole = first_held_cycle(held, relations, facts);
    EXPECT_EQ(table_text(held), before);

    Dico applied;
    build(applied);
    for (const line_fact& f : facts_of(applied, line))
      f.equivalence ? add_prec_eq(applied, f.lower, f.upper)
                    : add_prec_lt(applied, f.lower, f.upper);
    const table_problem problem = check_table(applied);
    EXPECT_NE(problem.kind, line_kind::not_minimal);
    if (!problem) {
      EXPECT_FALSE(kept.has_value());
      EXPECT_FALSE(whole.has_value());
      ++counts.passed;
      continue;
    }
    ++counts.cycles;
    const std::string expected = applied.names.text(problem.name);
    counts.in_bucket += expected.rfind("c", 0) == 0 && expected.size() == 15;
    EXPECT_TRUE(kept && none_kept && few_kept && whole);
    if (!kept || !none_kept || !few_kept || !whole) continue;
    EXPECT_EQ(held.names.text(*whole), expected);
    EXPECT_EQ(held.names.text(*kept), expected);
    EXPECT_EQ(held.names.text(*none_kept), expected);
    EXPECT_EQ(held.names.text(*few_kept), expected);
  }
  std::printf("%d passed, %d cycles, %d in the shared bucket\n", counts.passed, counts.cycles,
              counts.in_bucket);
  return counts;
}

// Most cycles put several names of the chain's bucket below themselves, so the one in front is
// told by the order of the moves.
TEST(HeldFacts, FindWhatApplyingTheLineFinds) {
  std::vector<std::string> pool = {"n1", "n2"};
  for (int i : {0, 2, 3, 5, 7, 9, 10, 11, 12, 13, 14}) pool.push_back(colliding(i));
  const line_counts counts = check_random_lines(build_table, pool, 600, 3, 25);
  // The cases reach both answers, and the shared bucket often.
  EXPECT_GT(counts.passed, 50);
  EXPECT_GT(counts.in_bucket, 200);
  EXPECT_GT(counts.cycles, counts.in_bucket);
}

// A chain of 24 names in one bucket, a class beside it, and a few names around: lower sets long
// enough that merging classes shares them whole, and classes that take new names one by one.
void build_long_table(Dico& dico) {
  std::string chain = "[" + colliding(0);
  for (int i = 1; i < 24; ++i) chain += " > " + colliding(i);
  for (const std::string& line :
       {chain + "]", "[" + colliding(30) + " = " + colliding(31) + " = " + colliding(20) + "]",
        "[" + colliding(32) + " > " + colliding(0) + "]",
        "[" + colliding(23) + " > " + colliding(33) + "]"}) {
    scan_buffer buf{line};
    parse_into(dico, buf);
  }
}

// Groups in parentheses give relations that do not start where the one before ended, such as
// two equivalences side by side: each grows its own class until a later relation joins them.
TEST(HeldFacts, LinesWithChainsInParenthesesFindWhatApplyingTheLineFinds) {
  std::vector<std::string> pool = {"n1", "n2", "n3"};
  for (int i : {0, 2, 3, 5, 7, 10, 12, 13, 14}) pool.push_back(colliding(i));
  const line_counts counts = check_random_lines(build_table, pool, 800, 3, 77, true);
  EXPECT_GT(counts.passed, 20);
  EXPECT_GT(counts.in_bucket, 200);
}

TEST(HeldFacts, MergesOfLongLowerSetsFindWhatApplyingTheLineFinds) {
  std::vector<std::string> pool;
  for (int i = 1; i <= 12; ++i) pool.push_back("n" + std::to_string(i));
  for (int i : {0, 1, 2, 3, 4, 6, 12, 20, 21, 23, 30, 31, 32, 33}) pool.push_back(colliding(i));
  const line_counts counts = check_random_lines(build_long_table, pool, 1000, 8, 2612);
  EXPECT_GT(counts.passed, 10);
  EXPECT_GT(counts.in_bucket, 40);
}

}  // namespace
}  // namespace ordval
