#include "tests/ordval_model/model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ordval/run.h"
#include "tests/support/ordval_families.h"

namespace ordval::model {
namespace {

std::vector<std::string> order(const op_table& t) {
  std::vector<std::string> names;
  t.iter([&](const std::string& n, const prec_entry&) { names.push_back(n); });
  return names;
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

// Random declarations over a small alphabet, so that facts collide, classes merge, cycles
// close and "=" gets involved; some lines fail late, and some bring enough new names to make
// the table grow inside a failing line.
class declarations {
 public:
  // With `shapes`, a third of the lines are the large shapes of shaped_line().
  explicit declarations(unsigned seed, bool shapes = false) : rng_(seed), shapes_(shapes) {}

  std::string input(int lines) {
    std::string in;
    for (int i = 0; i < lines; ++i) in += line() + "\n";
    return in + "[]\n";
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string name() {
    static const char* const names[] = {"a",  "b", "c",  "d",   "l", "w", "=", "ab",
                                        "e1", "-", "->", "007", "s", "n", "m"};
    if (pick(6) == 0) return "f" + std::to_string(pick(120));
    return names[pick(sizeof names / sizeof *names)];
  }

  std::string group() {
    std::string g = name();
    bool relation_symbol = g == "=";  // a relation symbol in a group needs a comma after it
    for (int n = pick(3); n > 0; --n) {
      g += relation_symbol || pick(2) ? ", " : " ";
      g += plain();
      relation_symbol = false;
    }
    return g;
  }

  std::string plain() {
    const std::string n = name();
    return n == "=" ? "b" : n;
  }

  std::string element(int depth) {
    if (depth < 3 && pick(5) == 0) return "(" + chain(depth + 1) + ")";
    return group();
  }

  std::string chain(int depth) {
    static const char* const relations[] = {" > ", " < ", " = ", " > ", " > "};
    std::string c = element(depth);
    for (int n = pick(4); n > 0; --n) c += relations[pick(5)] + element(depth);
    return c;
  }

  // Names whose table hashes are all equal, so that they share one bucket whatever the bucket
  // count: blocks of two characters with equal hashes, put together in equal numbers.
  std::string colliding() {
    static const char* const name_blocks[] = {"az", "bg", "cT", "dA"};
    std::string n;
    for (int b = 0; b < 4; ++b) n += name_blocks[pick(4)];
    return n;
  }

  // One name of a small family, so that big classes and groups meet again on later lines.
  std::string member(char family) {
    if (family == 'c') return colliding();
    return std::string(1, family) + std::to_string(pick(40));
  }

  std::string members(char family, int n) {
    std::string g;
    for (int i = 0; i < n; ++i) g += " " + member(family);
    return g;
  }

  // Big classes built in one line or over several, class merges, classes above and below groups
  // and chains, lines that fail after changing a big table, colliding names.
  std::string shaped_line() {
    static const char families[] = {'h', 'k', 'c'};
    const char f = families[pick(3)], g = families[pick(3)];
    const std::string tail = pick(6) == 0 ? " ]" : pick(6) == 0 ? " #" : "";
    switch (pick(7)) {
      case 0:
        return "[" + member(f) + " =" + members(f, 5 + pick(30)) + "]" + tail;
      case 1:
        return "[" + member(f) + " = " + member(g) + "]" + tail;
      case 2:
        return "[" + member(f) + " >" + members(g, 3 + pick(20)) + "]" + tail;
      case 3:
        return "[" + member(f) + " <" + members(g, 3 + pick(20)) + "]" + tail;
      case 4:
        return "[" + members(f, 1 + pick(6)) + " >" + members(g, 1 + pick(6)) + "]" + tail;
      case 5: {  // a short chain, often closing a cycle through what is there
        std::string l = "[" + member(f);
        for (int n = 2 + pick(5); n > 0; --n)
          l += (pick(4) ? " > " : " = ") + member(pick(2) ? f : g);
        return l + "]" + tail;
      }
      default:
        return "[" + plain() + " = " + member(f) + (pick(3) ? " > " + plain() : "") + "]" + tail;
    }
  }

  std::string line() {
    if (shapes_ && pick(3) == 0) return shaped_line();
    switch (pick(20)) {
      case 0:
        return "[" + chain(0) + "] c";  // applied, then a syntax error
      case 1:
        return "[" + chain(0) + " #]";  // a lexical error
      case 2:
        return "";
      case 3:
      case 4: {  // many new names at once, so the table grows, sometimes inside a failing line
        std::string l = "[";
        for (int n = 20 + pick(60); n > 0; --n) l += "g" + std::to_string(next_++) + " ";
        return l + "> " + plain() + "]" + (pick(2) ? " c" : "");
      }
      default:
        return "[" + chain(0) + "]";
    }
  }

  std::mt19937 rng_;
  bool shapes_;
  int next_ = 0;
};

// ORDVAL_DIFFERENTIAL_SEEDS runs more inputs than the suite's default, for a deeper search.
TEST(Differential, TableAgreesWithTheModelOnRandomDeclarations) {
  const char* env = std::getenv("ORDVAL_DIFFERENTIAL_SEEDS");
  const unsigned seeds = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 300;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    declarations gen(seed);
    const std::string in = gen.input(5 + static_cast<int>(seed % 60));
    const std::string expected = report(in);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(ordval::check(in).out, expected) << "seed " << seed << "\n" << in;
  }
}

// The same with big classes, merges, classes next to groups and chains, failing lines on big
// tables and colliding names. ORDVAL_DIFFERENTIAL_SEEDS applies here too.
TEST(Differential, TableAgreesWithTheModelOnLargeShapes) {
  const char* env = std::getenv("ORDVAL_DIFFERENTIAL_SEEDS");
  const unsigned seeds = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 150;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    declarations gen(seed, true);
    const std::string in = gen.input(5 + static_cast<int>(seed % 40));
    const std::string expected = report(in);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(ordval::check(in).out, expected) << "seed " << seed << "\n" << in;
  }
}

// A line whose last fact closes a cycle is checked without building that fact's lists; the
// answer and the order it leaves must be those of applying it. Each case ends with a table the
// report shows, so that a misplaced binding shows too.
TEST(Differential, LinesEndedByACycleAgreeWithTheModel) {
  std::string many;  // 22 bindings in 11 buckets: one more binding grows the table
  for (int i = 0; i < 11; ++i)
    many += "[m" + std::to_string(2 * i) + " > m" + std::to_string(2 * i + 1) + " > q]\n";
  const std::string cases[] = {
      "[a > b > c > d]\n[d > a]\n[c > b]\n[d > d]\n[a > a]\n[e > a]\n[]\n",
      "[a = b > c = d > e]\n[e > b]\n[d > c]\n[a > b]\n[b > e]\n[]\n",
      "[a > b > c]\n[a = c]\n[c = a]\n[b = a]\n[c = b]\n[]\n",
      "[a > b > c]\n[x1 > a]\n[c > a] ]\n[c > a > d]\n[c d > a]\n[c > a, d]\n[]\n",
      "[a > b > c]\n[c > = > a]\n[c = =]\n[= > c > a]\n[a > = ]\n[]\n",
      "[= = =]\n[a > b > c]\n[= > b]\n[c > =]\n[c > a]\n[]\n",
      many + "[z > z]\n[q > m0]\n[m7 = q]\n[]\n",
      many + "[u > u] c\n[]\n",  // the held fact grows the table, then the line fails
      "[a > b]\n[c > d]\n[e > f]\n[g > h]\n[b d f h > a c e g]\n[h > g]\n[]\n",
  };
  for (const std::string& in : cases) EXPECT_EQ(ordval::check(in).out, report(in)) << in;
}

// From the first fact of a line that closes a cycle on, the line's facts are worked out on sets
// of names: the answer, the moves and the growth they cause must be those of applying them.
TEST(Differential, FactsAfterACycleAgreeWithTheModel) {
  std::string many;  // 22 bindings in 11 buckets: one more binding grows the table
  for (int i = 0; i < 11; ++i)
    many += "[m" + std::to_string(2 * i) + " > m" + std::to_string(2 * i + 1) + " > q]\n";
  std::string gs, hs;  // two groups of 20
  for (int i = 0; i < 20; ++i) {
    gs += " g" + std::to_string(i);
    hs += " h" + std::to_string(i);
  }
  const std::string cases[] = {
      // a later fact reaching the cycle, and one reaching only what lies below it
      "[a > b > c > d]\n[d > a > e]\n[d > b > f g]\n[h > d > b > a]\n[]\n",
      // a later fact that the cycle has already recorded changes nothing
      "[a > b > c]\n[c > a > c]\n[c > a > b > a]\n[]\n",
      // equivalences after the cycle, merging classes that facts then reach
      "[a = b]\n[c = d]\n[a > c > e]\n[e > a = h]\n[e > b, c = d = k > v]\n[e > a = c > w]\n[]\n",
      // a cycle closed by an equivalence, then strict facts and equivalences of one name
      "[a > b > c]\n[a = c > d]\n[c = a = a > b]\n[b = a, b > b]\n[]\n",
      // "=" given an entry only by a fact after the cycle, or left without one
      "[a > b]\n[b > a > (= = =)]\n[b > a > (= = = > c)]\n[b > a > (c > = = =)]\n[]\n",
      // an equivalence with a name on the cycle, then strict facts over both
      "[(w e1, b = e1, m > e1 = (d, 007 l)) > ab, e1, c]\n[a > b > a = d > e]\n[]\n",
      "[a = b > a = c]\n[a = b > c > a = d < e]\n[]\n",
      // new names after the cycle grow the table, in a line that ends well or in an error
      // wide lines through a cycle: their facts keep reaching the same names
      "[" + gs + " >" + hs + "]\n[" + hs + " > g0]\n[h9 h8 h7 > g1 g2 > h0]\n[" + hs +
          " = g3]\n[]\n",
      many + "[q > m0 < n4 n5] c\n[]\n",
      many + "[u > u > n1 n2 n3]\n[m7 > m6 = n6 n7]\n[]\n",
  };
  for (const std::string& in : cases) EXPECT_EQ(ordval::check(in).out, report(in)) << in;
}

// Every family of the cost check, at sizes the model can take, including one with a table that
// grows inside the failing lines.
TEST(Differential, CostFamiliesAgreeWithTheModel) {
  // From 2, the smallest size the fuzz mutator builds.
  for (const auto& family : test_support::ordval_families::all())
    for (int n : {2, family.model_size / 2 + 2, family.model_size}) {
      const std::string in = family.make(n);
      EXPECT_EQ(ordval::check(in).out, report(in)) << family.name << " at n = " << n;
    }
}

// Lines of strict facts that close cycles among names of one bucket, with new names that make the
// table grow inside the failing line: the operator named is the one the moves leave in front.
TEST(Differential, CyclesInOneBucketAgreeWithTheModel) {
  using test_support::ordval_families::colliding;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int fresh = 40;
    auto name = [&] {
      if (pick(5) == 0) return colliding(fresh++);
      return pick(4) == 0 ? "p" + std::to_string(pick(12)) : colliding(pick(14));
    };
    std::string in;
    for (int line = 0; line < 12 + pick(20); ++line) {
      std::string l = "[" + name();
      for (int n = 1 + pick(5); n > 0; --n) {
        l += pick(3) == 0 ? " < " : " > ";
        l += name();
        if (pick(4) == 0) l += " " + name();
      }
      in += l + "]\n";
    }
    in += "[]\n";
    ASSERT_EQ(ordval::check(in).out, report(in)) << "seed " << seed << "\n" << in;
  }
}

// Lines of one relation that close a cycle through a long chain: the operators below themselves
// run far along the chain's lists, past the names of the line, and share buckets with names of
// the chain that are not below themselves.
TEST(Differential, OneRelationCyclesThroughALongChainAgreeWithTheModel) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::string in = test_support::ordval_families::chain_line("p", 250) + "\n";
  for (int line = 0; line < 30; ++line) {
    // Names low in the chain above names high in it, with a few others on either side.
    const int low = 100 + pick(150), high = pick(150);
    std::string upper = " p" + std::to_string(low), lower = " p" + std::to_string(high);
    for (int n = pick(3); n > 0; --n) upper += " p" + std::to_string(pick(250));
    for (int n = pick(3); n > 0; --n) lower += " p" + std::to_string(pick(250));
    in += pick(2) ? "[" + upper + " >" + lower + "]\n" : "[" + lower + " <" + upper + "]\n";
  }
  in += "[]\n";
  EXPECT_EQ(ordval::check(in).out, report(in)) << in;
}

// Lines of one relation between two groups, often wide, drawn with repetition, often failing,
// on tables of chains, classes, groups and single facts over the same names. Half the cases use
// names of one bucket, so that several operators on a cycle tie and the moves decide.
TEST(Differential, OneRelationLinesAgreeWithTheModel) {
  using test_support::ordval_families::colliding;
  const char* env = std::getenv("ORDVAL_DIFFERENTIAL_SEEDS");
  const unsigned seeds = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 300;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const int size = 3 + pick(14);
    const bool collide = pick(2) == 0;
    // Three pools of names; pool 3 stands for all of them.
    auto name = [&](int pool) {
      if (pool == 3) pool = pick(3);
      const int i = pool * 40 + pick(size);
      return collide ? colliding(i) : "n" + std::to_string(i);
    };
    auto group = [&](int pool) {
      std::string g;
      for (int n = 1 + pick(size); n > 0; --n) g += " " + name(pool);
      return g;
    };
    auto side = [&] { return pick(2) ? " > " : " < "; };
    std::string in;
    for (int n = 1 + pick(5); n > 0; --n) {
      const int p = pick(3), q = (p + 1 + pick(2)) % 3;
      switch (pick(4)) {
        case 0: {  // a chain
          std::string l = "[" + name(p);
          for (int k = 1 + pick(size); k > 0; --k) l += " > " + name(p);
          in += l + "]\n";
          break;
        }
        case 1:
          in += "[" + name(p) + " =" + group(q) + "]\n";
          break;
        case 2:
          for (int k = pick(2 * size); k > 0; --k) in += "[" + name(3) + side() + name(3) + "]\n";
          break;
        default:
          in += "[" + group(p) + side() + group(q) + "]\n";
      }
    }
    for (int n = 1 + pick(12); n > 0; --n)
      in += "[" + group(pick(4)) + side() + group(pick(4)) + "]" + (pick(6) ? "\n" : " c\n");
    in += "[]\n";
    ASSERT_EQ(ordval::check(in).out, report(in)) << "seed " << seed << "\n" << in;
  }
}

}  // namespace
}  // namespace ordval::model
