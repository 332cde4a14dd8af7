#include "ordval/relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"
#include "ordval/relations_testing.h"
#include "tests/ordval_model/model.h"
#include "tests/support/ordval_families.h"

namespace ordval {
namespace {

std::string join(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

std::vector<std::string> texts(const Dico& dico, name_list l) {
  std::vector<std::string> out;
  for (name_id n : dico.lists.to_vector(l)) out.push_back(dico.names.text(n));
  return out;
}

// The table after applying `lines` (without the checks of the run) in iteration order, as
// "name: (equivalents; lower)" items joined by ", ".
// The list of the names `ns`, interned in dico, first name first.
name_list list_of(Dico& dico, std::initializer_list<const char*> ns) {
  std::vector<name_id> ids;
  for (const char* n : ns) ids.push_back(dico.names.intern(n));
  return dico.lists.prepend(ids, 0);
}

std::string apply(std::initializer_list<const char*> lines) {
  Dico dico;
  for (const char* line : lines) {
    scan_buffer buf{line};
    parse_into(dico, buf);
  }
  std::string s;
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    s += (s.empty() ? "" : ", ") + dico.names.text(name) + ": (" +
         join(texts(dico, dico.lists.prepend(equivalents(dico.lists, name, e), 0))) + ";" +
         join(texts(dico, e.lower)) + ")";
  });
  return s;
}

// The same through the reference model.
std::string apply_model(std::initializer_list<const char*> lines) {
  model::Dico dico;
  name_pool pool;
  auto texts = [&](const std::vector<name_id>& ids) {
    std::vector<std::string> out;
    for (name_id id : ids) out.push_back(pool.text(id));
    return out;
  };
  for (const char* line : lines) {
    scan_buffer buf{line};
    ePREC(
        pool,
        [&](const std::vector<name_id>& l, const std::vector<name_id>& r, relation_symbol rel) {
          model::traiter_prec(dico, texts(l), texts(r), relation_text(rel));
        },
        buf);
  }
  std::string s;
  dico.main_dict.iter([&](const std::string& name, const model::prec_entry& e) {
    s += (s.empty() ? "" : ", ") + name + ": (" + join(*e.equivalents) + ";" + join(*e.lower) + ")";
  });
  return s;
}

TEST(TraiterPrec, WorkedExamples) {
  struct row {
    std::initializer_list<const char*> lines;
    const char* table;
  };
  const row rows[] = {
      {{"[a > b]"}, "a: (;b)"},
      {{"[a > b]", "[b > c]"}, "a: (;c b), b: (;c)"},
      {{"[a b > c d]"}, "a: (;d c), b: (;d c)"},
      {{"[a = b > c]"}, "a: (b;c), b: (a;c)"},
      {{"[a > b]", "[b = c]"}, "c: (b;), a: (;c b), b: (c;)"},
      {{"[a = c]", "[b = d]", "[b > a]"}, "c: (a;), d: (b;a c), a: (c;), b: (d;a c)"},
      {{"[e > a = b]", "[c = a]"}, "c: (a b;), e: (;a b c), a: (b c;), b: (a c;)"},
      {{"[a > b]", "[b > a]"}, "a: (;b a), b: (;b a)"},
      {{"[a = a]"}, "a: (;)"},
      {{"[= = =]"}, "=: (;)"},
      {{"[a = =]"}, "=: (a;), a: (=;)"},
      {{"[a > a]"}, "a: (;a)"},
      {{"[a > b]", "[a = b]"}, "a: (b;b), b: (a;b)"},
      {{"[a > b]", "[c = a]"}, "c: (a;b), a: (c;b)"},
      {{"[a b = b c]"}, "c: (b a;), a: (b c;), b: (c a;)"},
      {{"[a b = c]"}, "c: (a b;), a: (c b;), b: (c a;)"},
      {{"[a > b]", "[l > b]", "[b > c]"}, "a: (;c b), l: (;c b), b: (;c)"},
      {{"[a > b]", "[a > b]"}, "a: (;b)"},
  };
  for (const row& r : rows) {
    std::string lines;
    for (const char* l : r.lines) lines += std::string(l) + " ";
    EXPECT_EQ(apply(r.lines), r.table) << lines;
    EXPECT_EQ(apply_model(r.lines), r.table) << "model: " << lines;
  }
}

TEST(TraiterPrec, KnownFactsChangeNothingNotEvenTheOrder) {
  // a and l share a bucket: rewriting a would move it in front of l.
  EXPECT_EQ(apply({"[a > b]", "[l > b]"}), "l: (;b), a: (;b)");
  EXPECT_EQ(apply({"[a > b]", "[l > b]", "[a a > b]", "[b < a]"}), "l: (;b), a: (;b)");
}

TEST(ListOps, MyUnionSharesWhatItCanAndExceptDropsTheFirst) {
  Dico dico;
  auto list = [&](std::initializer_list<const char*> ns) { return list_of(dico, ns); };
  auto show = [&](name_list l) { return join(texts(dico, l)); };
  const name_list abac = list({"a", "b", "a", "c"}), cd = list({"c", "d"});
  EXPECT_EQ(show(my_union(dico, abac, cd)), "c d a b");
  EXPECT_EQ(my_union(dico, 0, cd), cd);
  EXPECT_EQ(my_union(dico, list({"d"}), cd), cd);
  const name_list xy = list({"x", "y"});
  EXPECT_EQ(my_union(dico, xy, 0), xy);
  EXPECT_EQ(dico.lists.tail(my_union(dico, xy, list({"q"}))), xy);  // l1 shared whole
  const name_list aba = list({"a", "b", "a"});
  EXPECT_EQ(show(except(dico, dico.names.intern("a"), aba)), "b a");
  EXPECT_EQ(except(dico, dico.names.intern("z"), aba), aba);
}

// Lists holding concat nodes, as lower lists come to, go through my_union and except like any
// other: the names in order, whether the cut falls in a block or in a rest.
TEST(ListOps, MyUnionAndExceptReadThroughConcatNodes) {
  Dico dico;
  auto list = [&](std::initializer_list<const char*> ns) { return list_of(dico, ns); };
  auto show = [&](name_list l) { return join(texts(dico, l)); };
  const name_list cd = list({"c", "d"});
  const name_list joined = dico.lists.concat(dico.lists.concat(list({"a"}), list({"b"})), cd);
  ASSERT_EQ(show(joined), "a b c d");
  EXPECT_EQ(show(my_union(dico, joined, list({"a"}))), "a b c d");
  EXPECT_EQ(show(my_union(dico, joined, list({"b", "e"}))), "b e a c d");
  EXPECT_EQ(show(my_union(dico, joined, list({"c"}))), "c a b d");
  EXPECT_EQ(show(my_union(dico, list({"e", "c"}), joined)), "a b c d e");
  EXPECT_EQ(my_union(dico, joined, 0), joined);
  EXPECT_EQ(show(except(dico, dico.names.intern("b"), joined)), "a c d");
  EXPECT_EQ(show(except(dico, dico.names.intern("d"), joined)), "a b c");
  EXPECT_EQ(except(dico, dico.names.intern("z"), joined), joined);
  // Past the last name dropped, the rest of l1 is shared, not copied.
  const name_list shared = my_union(dico, joined, list({"b"}));
  list_cursor c(dico.lists, shared);
  for (int i = 0; i < 2; ++i) c.next();
  EXPECT_EQ(c.remaining(dico.lists), cd);
}

// A class growing under a chain: the operators of the chain take each new gain of the class in
// front of what they had, as the model does, while sharing one copy of that gain. The facts
// after the first ones find their lower lists already made of the last gain and the rest; the
// lines after them do not, since their operators have some of the gain below already, or the
// gain misses part of what was in front.
TEST(TraiterPrec, AClassUnderAChainSharesItsGainWithTheChain) {
  const std::initializer_list<const char*> grow = {
      "[a0 > a1 > a2 > a3]", "[a3 = g0]", "[a3 = g1]", "[a3 = g2]", "[a3 = g3 g4]", "[g5 = a3]"};
  const std::initializer_list<const char*> mixed = {
      "[a0 > a1 > a2 > a3]",      "[a3 = g0 g1 g2 g3]", "[a0 a2 > h]", "[a3 = h]",
      "[a1 > p1 = p2 = p3 = p4]", "[a3 = g4]",          "[a3 = p2]",   "[b > a0]"};
  for (const auto& lines : {grow, mixed}) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + " ";
    EXPECT_EQ(apply(lines), apply_model(lines)) << text;
  }

  Dico dico;
  for (const char* line : grow) {
    scan_buffer buf{line};
    parse_into(dico, buf);
  }
  const name_list gain = dico.main_dict.find(dico.names.lookup("a2"))->lower;
  for (const char* above : {"a0", "a1"}) {
    const name_list low = dico.main_dict.find(dico.names.lookup(above))->lower;
    ASSERT_TRUE(dico.lists.is_concat(low)) << above;
    EXPECT_EQ(dico.lists.block(low), gain) << above;
  }
}

// The table in iteration order, with the pairs its index relates.
std::string table_dump(const Dico& dico, const std::vector<name_id>& names) {
  std::string s;
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    s += dico.names.text(name) + ": (";
    for (name_id n : equivalents(dico.lists, name, e)) s += " " + dico.names.text(n);
    s += ";";
    for (name_id n : dico.lists.to_vector(e.lower)) s += " " + dico.names.text(n);
    s += ") ";
  });
  s += "| below:";
  for (name_id x : names)
    for (name_id y : names)
      if (dico.above.below(x, y)) s += " " + dico.names.text(x) + "<" + dico.names.text(y);
  return s;
}

// Two tables given the same names and the same relations, for a relation that one of them then
// takes fact by fact and the other another way.
struct twin_tables {
  Dico one, two;
  std::vector<name_id> names;  // every name made, in order
  bool colliding = false;      // names of one table hash, from the families' own
  // Makes `count` names p0, p1, ... (or colliding ones from `base`) and appends them to v.
  void make(std::vector<name_id>& v, int base, std::size_t count, const char* p) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string text =
          colliding ? test_support::ordval_families::colliding(base + static_cast<int>(i))
                    : p + std::to_string(i);
      v.push_back(one.names.intern(text));
      two.names.intern(text);
      names.push_back(v.back());
    }
  }
  // Applies the relation to both tables fact by fact.
  void both(const std::vector<name_id>& l, const std::vector<name_id>& r, relation_symbol rel) {
    traiter_prec(one, l, r, rel);
    traiter_prec(two, l, r, rel);
  }
};

// From one to `most` names of v, shuffled.
std::vector<name_id> some_of(std::mt19937& rng, const std::vector<name_id>& v, std::size_t most) {
  std::vector<name_id> out = v;
  std::shuffle(out.begin(), out.end(), rng);
  out.resize(1 + rng() % std::min(most, out.size()));
  return out;
}

// Random tables without cycles (names ranked, strict facts going up the ranks, classes within a
// rank), some over names that share one bucket, then one relation that keeps them so: applied
// whole and fact by fact, it must leave the same entries, order and index.
TEST(TraiterPrec, APassingRelationAppliedWholeEndsAsFactByFact) {
  std::mt19937 rng(2026);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int whole = 0, growing = 0;
  for (int round = 0; round < 2500; ++round) {
    Dico one, two;
    const std::size_t count = std::vector<std::size_t>{12, 24, 30, 48, 99}[below(5)];
    const bool colliding = below(3) == 0;
    std::vector<name_id> names;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string text = colliding
                                   ? test_support::ordval_families::colliding(static_cast<int>(i))
                                   : "n" + std::to_string(i);
      names.push_back(one.names.intern(text));
      two.names.intern(text);
    }
    // A name's rank is its index / 3 (interning gives both pools the same ids).
    auto pick = [&](std::size_t from, std::size_t to, std::size_t n) {
      std::vector<name_id> all(names.begin() + static_cast<std::ptrdiff_t>(from),
                               names.begin() + static_cast<std::ptrdiff_t>(to));
      std::shuffle(all.begin(), all.end(), rng);
      all.resize(std::min(n, all.size()));
      return all;
    };
    auto both = [&](const std::vector<name_id>& l, const std::vector<name_id>& r,
                    relation_symbol rel) {
      traiter_prec(one, l, r, rel);
      traiter_prec(two, l, r, rel);
    };
    // Half the time the lowest ranks stay out of the table, so that the relation's lower names
    // are unrelated; half the time its upper names come top down, as a chain is written.
    const std::size_t floor = below(2) == 0 ? 6 : 0;
    for (std::size_t line = 0, lines = below(count); line < lines; ++line) {
      if (below(6) == 0) {
        const std::size_t rank = floor / 3 + below((count - floor) / 3);
        // One draw after the other: the order of a call's arguments differs between compilers.
        const std::vector<name_id> left = pick(3 * rank, 3 * rank + 1, 1);
        both(left, pick(3 * rank + 1, 3 * rank + 3, 1 + below(2)), relation_symbol::equivalent);
      } else {
        const std::size_t cut = floor + 3 * (1 + below((count - floor) / 3 - 1));
        const std::vector<name_id> left = pick(cut, count, 1 + below(3));
        both(left, pick(floor, cut, 1 + below(3)), relation_symbol::above);
      }
    }
    const std::size_t cut = floor != 0 ? floor : 3 * (1 + below(count / 3 - 1));
    std::vector<name_id> uppers = pick(cut, count, 1 + below(9));
    if (below(2) == 0) std::sort(uppers.begin(), uppers.end(), std::greater<>());
    std::vector<name_id> lowers = pick(0, cut, 1 + below(20));
    // Sometimes one lower name, or one upper name, against many.
    if (const std::size_t one = below(6); one == 0)
      lowers.resize(1);
    else if (one == 1)
      uppers.resize(1);
    // Sometimes a name is listed twice, among the upper or the lower names.
    const auto list_again = [&](std::vector<name_id>& v) {
      const name_id again = v[below(v.size())];
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(below(v.size() + 1)), again);
    };
    if (below(5) == 0) list_again(uppers);
    if (below(5) == 0) list_again(lowers);
    // Sometimes part of the relation is recorded already: its first lower names below its
    // first upper names, or pairs here and there.
    const std::size_t recorded = below(4);
    if (recorded == 0) {
      const auto first = [&](const std::vector<name_id>& v) {
        return std::vector<name_id>(v.begin(),
                                    v.begin() + 1 + static_cast<std::ptrdiff_t>(below(v.size())));
      };
      const std::vector<name_id> left = first(lowers);
      both(left, first(uppers), relation_symbol::below);
    } else if (recorded == 1) {
      for (std::size_t pairs = 1 + below(uppers.size() * lowers.size()); pairs-- > 0;) {
        const name_id lower = lowers[below(lowers.size())];
        both({lower}, {uppers[below(uppers.size())]}, relation_symbol::below);
      }
    }
    const bool uppers_left = below(2) == 0;
    const relation_symbol rel = uppers_left ? relation_symbol::above : relation_symbol::below;
    const std::size_t buckets = one.main_dict.bucket_count();
    traiter_prec(one, uppers_left ? uppers : lowers, uppers_left ? lowers : uppers, rel);
    const bool applied_whole = traiter_passing_prec(two, uppers_left ? uppers : lowers,
                                                    uppers_left ? lowers : uppers, rel);
    whole += applied_whole;
    growing += applied_whole && one.main_dict.bucket_count() != buckets;
    ASSERT_EQ(table_dump(one, names), table_dump(two, names)) << "round " << round;
  }
  // The relations must have reached the whole path, with and without the table growing.
  EXPECT_GT(whole, 400);
  EXPECT_GT(growing, 5);
}

// A group whose names nobody lies above, put above each name of a chain in turn from the bottom
// up: each line gives the group names it has already, one name's facts in a row or two names'
// facts taking turns. Applied as a passing line and fact by fact, the tables end the same, also
// when the lists move as a relation ends, the arena being full of lists nothing holds.
TEST(TraiterPrec, AGroupNobodyIsAboveEndsAsFactByFact) {
  int moved = 0;
  for (const bool uppers_left : {true, false})
    for (const std::size_t per_line : {1, 2})
      for (const bool garbage : {false, true}) {
        Dico one, two;
        std::vector<name_id> hs, gs, names;
        // Interning in the same order gives both tables the same ids.
        for (int i = 0; i < 100; ++i) {
          const std::string text = (i < 60 ? "g" : "h") + std::to_string(i);
          (i < 60 ? gs : hs).push_back(one.names.intern(text));
          two.names.intern(text);
        }
        names = gs;
        names.insert(names.end(), hs.begin(), hs.end());
        for (Dico* d : {&one, &two})
          for (std::size_t i = 0; i + 1 < gs.size(); ++i)
            traiter_prec(*d, std::vector<name_id>{gs[i]}, std::vector<name_id>{gs[i + 1]},
                         relation_symbol::above);
        for (std::size_t i = gs.size(); i-- > per_line;) {
          std::vector<name_id> lowers(gs.begin() + static_cast<std::ptrdiff_t>(i + 1 - per_line),
                                      gs.begin() + static_cast<std::ptrdiff_t>(i + 1));
          std::reverse(lowers.begin(), lowers.end());
          if (garbage && i == 30)
            for (std::size_t n = 0; n < (std::size_t{1} << 20); ++n) two.lists.cons(gs[0], 0);
          const relation_symbol rel = uppers_left ? relation_symbol::above : relation_symbol::below;
          traiter_prec(one, uppers_left ? hs : lowers, uppers_left ? lowers : hs, rel);
          const std::size_t before = two.lists.size();
          traiter_passing_prec(two, uppers_left ? hs : lowers, uppers_left ? lowers : hs, rel);
          moved += two.lists.size() < before;
        }
        ASSERT_EQ(table_dump(one, names), table_dump(two, names))
            << "uppers left " << uppers_left << ", lower names per line " << per_line
            << ", garbage " << garbage;
      }
  EXPECT_EQ(moved, 4);
}

// Two tables holding the same chain h0 > h1 > ..., laid link by link, and a group g0, g1, ...
// whose names are not in them yet.
struct chain_and_group {
  chain_and_group(int chain, int group, const std::function<std::string(int)>& name) {
    for (int i = 0; i < chain; ++i) {
      hs.push_back(one.names.intern(name(i)));
      two.names.intern(name(i));
    }
    for (int i = 0; i < group; ++i) {
      gs.push_back(one.names.intern("g" + std::to_string(i)));
      two.names.intern("g" + std::to_string(i));
    }
    names = hs;
    names.insert(names.end(), gs.begin(), gs.end());
    for (Dico* d : {&one, &two})
      for (std::size_t i = 0; i + 1 < hs.size(); ++i)
        traiter_prec(*d, std::vector<name_id>{hs[i]}, std::vector<name_id>{hs[i + 1]},
                     relation_symbol::above);
  }
  Dico one, two;
  std::vector<name_id> hs, gs, names;
};

// A chain, part of a group put below its top already, then a line putting the whole chain above
// the group: the facts of the chain's top find their pairs recorded for part of the group, which
// changes how often they turn the chain's order around.
TEST(TraiterPrec, AWideRelationOverAPartlyRecordedChainEndsAsFactByFact) {
  int whole = 0;
  // Names of one bucket, or names that the table's growth spreads over new buckets.
  for (const bool one_bucket : {true, false}) {
    const auto name = [&](int i) {
      return one_bucket ? test_support::ordval_families::colliding(i) : "h" + std::to_string(i);
    };
    // Chains of 21 and 45 make the table grow as the line binds the chain's bottom.
    for (int chain : {5, 8, 13, 21, 45})
      for (int recorded : {1, 2, 3})
        for (int group : {recorded + 3, recorded + 4})
          for (int top : {1, 2, 3, chain - 1}) {
            chain_and_group t(chain, group, name);
            auto& [one, two, hs, gs, names] = t;
            const std::vector<name_id> some_gs(gs.begin(), gs.begin() + recorded),
                top_hs(hs.begin(), hs.begin() + top);
            for (Dico* d : {&one, &two}) {
              traiter_prec(*d, some_gs, top_hs, relation_symbol::below);
              // Names of the same bucket that the line does not reach.
              traiter_prec(*d, {name(100), name(101)}, {name(102)}, relation_symbol::above);
            }
            // The chain as the outer loop, or the group.
            if (top % 2 == 0) {
              traiter_prec(one, hs, gs, relation_symbol::above);
              whole += traiter_passing_prec(two, hs, gs, relation_symbol::above);
            } else {
              traiter_prec(one, gs, hs, relation_symbol::below);
              whole += traiter_passing_prec(two, gs, hs, relation_symbol::below);
            }
            ASSERT_EQ(table_dump(one, names), table_dump(two, names))
                << chain << " " << recorded << " " << group << " " << top;
          }
  }
  EXPECT_GT(whole, 160);
}

// A chain, then every second or third name of a group below its top, then the group below the
// whole chain: the rows of the group's names come back every two or three names, and the order
// they leave is followed a period at a time.
TEST(TraiterPrec, RowsWhoseRecordedPairsComeBackPeriodicallyEndAsFactByFact) {
  int whole = 0, rounds = 0;
  for (const bool one_bucket : {true, false}) {
    const auto name = [&](int i) {
      return one_bucket ? test_support::ordval_families::colliding(i) : "h" + std::to_string(i);
    };
    for (int chain : {4, 7, 12})
      for (int every : {2, 3})
        for (int group : {6, 11, 40})
          for (int top : {1, 2, chain - 1}) {
            chain_and_group t(chain, group, name);
            auto& [one, two, hs, gs, names] = t;
            std::vector<name_id> some_gs;
            for (std::size_t i = 0; i < gs.size(); i += static_cast<std::size_t>(every))
              some_gs.push_back(gs[i]);
            const std::vector<name_id> top_hs(hs.begin(), hs.begin() + top);
            for (Dico* d : {&one, &two}) traiter_prec(*d, some_gs, top_hs, relation_symbol::below);
            traiter_prec(one, gs, hs, relation_symbol::below);
            whole += traiter_passing_prec(two, gs, hs, relation_symbol::below);
            ++rounds;
            ASSERT_EQ(table_dump(one, names), table_dump(two, names))
                << chain << " " << every << " " << group << " " << top;
          }
  }
  EXPECT_EQ(whole, rounds);
}

// One name against many, under operators above it: the upper name h with k's above it and
// some pairs recorded already, then h above many g's, or one g below many h's.
TEST(TraiterPrec, OneNameAgainstManyEndsAsFactByFact) {
  std::mt19937 rng(7);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int whole = 0, rounds = 0;
  for (int round = 0; round < 300; ++round) {
    Dico one, two;
    const bool colliding = below(2) == 0;
    const auto name = [&](const char* p, std::size_t i) {
      return colliding ? test_support::ordval_families::colliding(
                             static_cast<int>(i + (*p == 'k'   ? 0
                                                   : *p == 'h' ? 100
                                                               : 200)))
                       : p + std::to_string(i);
    };
    const std::size_t ks = 1 + below(6), hs = 1 + below(40), gs = 1 + below(40);
    std::vector<name_id> k, h, g, names;
    for (std::size_t i = 0; i < ks; ++i) k.push_back(one.names.intern(name("k", i)));
    for (std::size_t i = 0; i < hs; ++i) h.push_back(one.names.intern(name("h", i)));
    for (std::size_t i = 0; i < gs; ++i) g.push_back(one.names.intern(name("g", i)));
    for (const auto* v : {&k, &h, &g})
      for (name_id n : *v) {
        two.names.intern(one.names.text(n));
        names.push_back(n);
      }
    const auto both = [&](const std::vector<name_id>& l, const std::vector<name_id>& r,
                          relation_symbol rel) {
      traiter_prec(one, l, r, rel);
      traiter_prec(two, l, r, rel);
    };
    both(k, h, relation_symbol::above);
    for (std::size_t pairs = below(3 * gs); pairs-- > 0;) {
      const name_id lower = g[below(gs)];
      both({lower}, {h[below(hs)]}, relation_symbol::below);
    }
    // h0 above every g, or g0 below every h, with either side on the left.
    const bool one_upper = below(2) == 0, upper_left = below(2) == 0;
    const std::vector<name_id> uppers = one_upper ? std::vector<name_id>{h[0]} : h;
    const std::vector<name_id> lowers = one_upper ? g : std::vector<name_id>{g[0]};
    if (uppers.size() * lowers.size() < 16) continue;
    const relation_symbol rel = upper_left ? relation_symbol::above : relation_symbol::below;
    traiter_prec(one, upper_left ? uppers : lowers, upper_left ? lowers : uppers, rel);
    whole +=
        traiter_passing_prec(two, upper_left ? uppers : lowers, upper_left ? lowers : uppers, rel);
    ++rounds;
    ASSERT_EQ(table_dump(one, names), table_dump(two, names)) << "round " << round;
  }
  EXPECT_EQ(whole, rounds);
  EXPECT_GT(rounds, 100);
}

// Upper names nobody lies above, some holding lists already, some sharing one, some listed twice,
// against lower names that share their lower lists (a group put above the same chain names), some
// with equivalents, some with nothing below: applied as a passing line and fact by fact, the
// tables end the same, names of one bucket included.
TEST(TraiterPrec, LoneUpperNamesOverLowerNamesSharingTheirListsEndAsFactByFact) {
  std::mt19937 rng(64);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int rounds = 0;
  for (int round = 0; round < 400; ++round) {
    twin_tables t;
    t.colliding = below(2) == 0;
    std::vector<name_id> k, h, g;
    t.make(k, 0, 2 + below(12), "k");
    t.make(h, 100, 2 + below(30), "h");
    t.make(g, 200, 1 + below(12), "g");
    // A chain of k's; the h's, or most of them, above k's in rounds, so that they share lists.
    for (std::size_t i = 0; i + 1 < k.size(); ++i)
      t.both({k[i]}, {k[i + 1]}, relation_symbol::above);
    for (std::size_t r = below(4); r-- > 0;) {
      std::vector<name_id> group = h;
      group.resize(h.size() - below(h.size() / 2 + 1));
      t.both(group, {k[below(k.size())]}, relation_symbol::above);
    }
    // Classes among the h's, and a few h's above single names.
    for (std::size_t r = below(3); r-- > 0;)
      t.both({h[below(h.size())]}, {h[below(h.size())]}, relation_symbol::equivalent);
    for (std::size_t r = below(3); r-- > 0;)
      t.both({h[below(h.size())]}, {k[below(k.size())]}, relation_symbol::above);
    // Some g's hold lists already: below them part of the h's, or k's.
    for (std::size_t r = below(4); r-- > 0;)
      t.both(some_of(rng, g, 3), below(2) == 0 ? some_of(rng, h, 4) : some_of(rng, k, 2),
             relation_symbol::above);
    std::vector<name_id> uppers = some_of(rng, g, g.size()), lowers = some_of(rng, h, h.size());
    if (below(4) == 0) uppers.push_back(uppers[below(uppers.size())]);
    if (below(4) == 0) lowers.insert(lowers.begin(), lowers[below(lowers.size())]);
    if (below(3) == 0) lowers.push_back(k[below(k.size())]);
    // A relation of a few facts goes fact by fact either way.
    if (uppers.size() * lowers.size() < 16) continue;
    const bool uppers_left = below(2) == 0;
    const relation_symbol rel = uppers_left ? relation_symbol::above : relation_symbol::below;
    traiter_prec(t.one, uppers_left ? uppers : lowers, uppers_left ? lowers : uppers, rel);
    EXPECT_FALSE(traiter_passing_prec(t.two, uppers_left ? uppers : lowers,
                                      uppers_left ? lowers : uppers, rel));
    ++rounds;
    ASSERT_EQ(table_dump(t.one, t.names), table_dump(t.two, t.names)) << "round " << round;
  }
  EXPECT_GT(rounds, 200);
}

// Fresh upper names put above one group a line each, or above the group in another order, with
// the group's names taking names below them or equivalents between lines: applied whole, where a
// later line may take the list an earlier one made, and fact by fact, the tables end the same.
TEST(TraiterPrec, UpperNamesPutAboveOneGroupALineEachEndAsFactByFact) {
  std::mt19937 rng(241);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int taken = 0;
  for (int round = 0; round < 300; ++round) {
    twin_tables t;
    std::vector<name_id> g, k, m;
    t.make(g, 0, 16 + below(10), "g");
    t.make(k, 0, 3 + below(8), "k");
    t.make(m, 0, 6, "m");
    std::vector<name_id> group = g;
    std::shuffle(group.begin(), group.end(), rng);
    if (below(3) == 0) group.push_back(group[below(group.size())]);
    for (std::size_t i = 0; i < k.size(); ++i) {
      switch (below(6)) {
        case 0:
          t.both({g[below(g.size())]}, {m[below(m.size())]}, relation_symbol::above);
          break;
        case 1:
          t.both({g[below(g.size())]}, {m[below(m.size())]}, relation_symbol::equivalent);
          break;
        case 2:
          std::shuffle(group.begin(), group.end(), rng);
          break;
        default:
          break;
      }
      // Mostly a fresh upper name, sometimes one that holds the group already.
      const name_id y = k[below(4) == 0 ? below(i + 1) : i];
      traiter_prec(t.one, group, {y}, relation_symbol::below);
      EXPECT_FALSE(traiter_passing_prec(t.two, group, {y}, relation_symbol::below));
      ASSERT_EQ(table_dump(t.one, t.names), table_dump(t.two, t.names))
          << "round " << round << ", " << i;
      // The upper names of two lines over an unchanged group share one list.
      if (i > 0 && t.two.main_dict.entry(y).lower == t.two.main_dict.entry(k[i - 1]).lower) ++taken;
    }
  }
  EXPECT_GT(taken, 300);
}

// Operators above names of two groups (a chain, a group over part of it, single names), classes
// among the groups already, then one equivalence relation between them: applied as a passing
// line's, with the lists above the growing class set once, and fact by fact, the tables end the
// same, names of one bucket included.
TEST(TraiterPrec, AnEquivalenceRelationOfAPassingLineEndsAsFactByFact) {
  std::mt19937 rng(18);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 400; ++round) {
    twin_tables t;
    t.colliding = below(2) == 0;
    std::vector<name_id> h, a, g, k;
    t.make(h, 0, 2 + below(20), "h");
    t.make(a, 100, 1 + below(4), "a");
    t.make(g, 200, 1 + below(12), "g");
    t.make(k, 300, 1 + below(12), "k");
    std::vector<name_id> gk = g;
    gk.insert(gk.end(), k.begin(), k.end());
    for (std::size_t i = 0; i + 1 < h.size(); ++i)
      if (below(3) != 0) t.both({h[i]}, {h[i + 1]}, relation_symbol::above);
    for (std::size_t r = 1 + below(5); r-- > 0;)
      t.both(some_of(rng, h, h.size()), some_of(rng, gk, 3), relation_symbol::above);
    for (std::size_t r = below(3); r-- > 0;)
      t.both(some_of(rng, a, 2), some_of(rng, gk, 4), relation_symbol::above);
    for (std::size_t r = below(4); r-- > 0;)
      t.both(some_of(rng, gk, 1), some_of(rng, gk, 2), relation_symbol::equivalent);
    const std::vector<name_id> left = some_of(rng, g, g.size()), right = some_of(rng, k, k.size());
    traiter_prec(t.one, left, right, relation_symbol::equivalent);
    std::vector<line_fact> facts;
    for (name_id x : left)
      for (name_id y : right) facts.push_back({x, y, true});
    traiter_passing_eq(t.two, facts);
    ASSERT_EQ(table_dump(t.one, t.names), table_dump(t.two, t.names)) << "round " << round;
  }
}

}  // namespace
}  // namespace ordval
