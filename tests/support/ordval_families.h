// Parameterised families of ordval inputs whose report can grow much faster than their input:
// chains, classes, bipartite groups, trees, ladders, colliding names, and lines that fail after
// reversing, closing or widening them. Each family makes one whole input (up to and including the
// end line) from a size n; its input and report grow with n, and a run must cost no more than
// they grow. The cost check, the comparison with the plain model and the fuzz mutator share them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support::ordval_families {

// " p0 p1 ... p(n-1)"
inline std::string names(const std::string& p, int n, int from = 0) {
  std::string t;
  for (int i = from; i < from + n; ++i) t += " " + p + std::to_string(i);
  return t;
}

inline std::string num(int i) { return std::to_string(i); }

// The i-th name of a family whose names all have the same table hash: blocks of two characters
// with equal hashes, equal in number.
inline std::string colliding(int i) {
  static const char* const blocks[] = {"az", "bg", "cT", "dA"};
  std::string t = "c";
  for (int b = 0; b < 7; ++b, i /= 4) t += blocks[i % 4];
  return t;
}

// [p0 > p1 > ... > p(n-1)], one line, without its newline.
inline std::string chain_line(const std::string& p, int n) {
  std::string t = "[" + p + "0";
  for (int i = 1; i < n; ++i) t += " > " + p + num(i);
  return t + "]";
}

// p0 > p1 > ... > p(n-1), one link per line, top down.
inline std::string chain_lines(const std::string& p, int n) {
  std::string t;
  for (int i = 0; i + 1 < n; ++i) t += "[" + p + num(i) + " > " + p + num(i + 1) + "]\n";
  return t;
}

// [k.. > h..], then every third h above every second g, then every h above every g, with the
// h's as the outer loop or the g's.
inline std::string wide_over_recorded_pairs(int n, bool uppers_outer) {
  std::string t = "[" + names("k", n).substr(1) + " >" + names("h", n) + "]\n[";
  for (int i = 1; i < n; i += 3) t += (i > 1 ? " h" : "h") + num(i);
  t += " >";
  for (int i = 0; i < n; i += 2) t += " g" + num(i);
  t += "]\n";
  if (uppers_outer) return t + "[" + names("h", n).substr(1) + " >" + names("g", n) + "]\n[]\n";
  return t + "[" + names("g", n).substr(1) + " <" + names("h", n) + "]\n[]\n";
}

struct family {
  const char* name;
  // The input for size n.
  std::string (*make)(int n);
  // A size whose run is large next to fixed costs yet quick in a debug build; the check runs it
  // and its double.
  int size;
  // A size small enough for the plain model.
  int model_size;
};

inline const std::vector<family>& all() {
  static const std::vector<family> families = {
      {"chain_down", [](int n) { return chain_lines("a", n) + "[]\n"; }, 300, 25},
      {"chain_up",
       [](int n) {
         std::string t;
         for (int i = n - 1; i > 0; --i) t += "[a" + num(i - 1) + " > a" + num(i) + "]\n";
         return t + "[]\n";
       },
       300, 25},
      {"chain_one_line",
       [](int n) {
         std::string t = "[a0";
         for (int i = 1; i < n; ++i) t += " > a" + num(i);
         return t + "]\n[]\n";
       },
       300, 25},
      {"class_line", [](int n) { return "[a =" + names("g", n) + "]\n[]\n"; }, 400, 25},
      {"class_lines",
       [](int n) {
         std::string t;
         for (int i = 0; i < n; ++i) t += "[g" + num(i) + " = g" + num(i + 1) + "]\n";
         return t + "[]\n";
       },
       300, 25},
      // A class above a group, then lines that make the group one class a member at a time:
      // every merge gives the same gain to every member of the class above, which shares one
      // list.
      {"class_lines_under_a_class",
       [](int n) {
         std::string t;
         for (int i = 0; i + 1 < n; ++i) t += "[h" + num(i) + " = h" + num(i + 1) + "]\n";
         t += "[" + names("h", n).substr(1) + " >" + names("g", n) + "]\n";
         for (int i = 0; i + 1 < n; ++i) t += "[g" + num(i) + " = g" + num(i + 1) + "]\n";
         return t + "[]\n";
       },
       300, 10},
      {"bipartite", [](int n) { return "[" + names("g", n) + " >" + names("h", n) + "]\n[]\n"; },
       150, 12},
      {"tree",
       [](int n) {
         std::string t;
         for (int i = 0; 2 * i + 2 < n; ++i)
           t += "[t" + num(i) + " > t" + num(2 * i + 1) + " t" + num(2 * i + 2) + "]\n";
         return t + "[]\n";
       },
       1500, 40},
      {"ladder",
       [](int n) {
         std::string t;
         for (int i = 0; i + 1 < n; ++i)
           t += "[g" + num(i) + " > g" + num(i + 1) + "]\n[h" + num(i) + " > h" + num(i + 1) +
                "]\n[h" + num(i) + " > g" + num(i) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      {"colliding_chain",
       [](int n) {
         std::string t;
         for (int i = 0; i + 1 < n; ++i) t += "[" + colliding(i) + " > " + colliding(i + 1) + "]\n";
         return t + "[]\n";
       },
       200, 20},
      // Lines that fail: a chain, then lines that each reverse eight of its names.
      {"chain_reversals",
       [](int n) {
         std::string t = chain_lines("h", n + 8);
         for (int i = 0; i < n; ++i) {
           t += "[h" + num(i + 7);
           for (int j = 6; j >= 0; --j) t += " > h" + num(i + j);
           t += "]\n";
         }
         return t + "[]\n";
       },
       200, 15},
      // A chain, then lines that close a cycle through it and go on below it.
      {"chain_cycles_then",
       [](int n) {
         std::string t = chain_lines("a", n);
         for (int i = 0; i < n; ++i)
           t += "[a" + num(n - 1) + " > a" + num(i) + " > b" + num(i) + "]\n";
         return t + "[]\n";
       },
       200, 15},
      // A chain, then lines that make its bottom equivalent to a name above it.
      {"chain_eq_cycles",
       [](int n) {
         std::string t = chain_lines("a", n);
         for (int i = 0; i < n; ++i) t += "[a" + num(n - 1) + " = a" + num(i) + "]\n";
         return t + "[]\n";
       },
       200, 15},
      // Two wide groups, then lines putting every lower name above one upper name.
      {"wide_cycles",
       [](int n) {
         std::string t = "[" + names("g", n) + " >" + names("h", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("h", n) + " > g" + num(i) + "]\n";
         return t + "[]\n";
       },
       100, 8},
      // Two wide groups, then a line putting every lower name above every upper one.
      {"wide_reversed",
       [](int n) {
         return "[" + names("g", n) + " >" + names("h", n) + "]\n[" + names("h", n) + " >" +
                names("g", n) + "]\n[]\n";
       },
       150, 10},
      // Two wide groups, then lines putting every lower name above every upper one, again and
      // again: the upper names as the outer loop, then the lower ones.
      {"wide_reversed_repeated",
       [](int n) {
         std::string t = "[" + names("g", n) + " >" + names("h", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("h", n) + " >" + names("g", n) + "]\n";
         return t + "[]\n";
       },
       100, 10},
      {"wide_reversed_repeated_below",
       [](int n) {
         std::string t = "[" + names("g", n) + " >" + names("h", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("g", n) + " <" + names("h", n) + "]\n";
         return t + "[]\n";
       },
       100, 10},
      // A class above a group, then lines putting ten of the group above the class.
      {"class_cycles",
       [](int n) {
         std::string t = "[a =" + names("g", n) + "]\n[a >" + names("h", n + 10) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("h", 10, i) + " > a]\n";
         return t + "[]\n";
       },
       150, 12},
      // A class above a group, then lines making one of the group equivalent to the class and
      // going on.
      {"class_eq_cycles",
       [](int n) {
         std::string t = "[a =" + names("g", n) + "]\n[a >" + names("h", n + 2) + "]\n";
         for (int i = 0; i < n; ++i)
           t += "[h" + num(i) + " = g" + num(i) + " > h" + num(i + 1) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // A class above a group, then lines of more than 64 facts that make 65 new names
      // equivalent to the class and close a cycle with their last fact.
      {"class_long_eq_cycles",
       [](int n) {
         std::string t = "[a =" + names("g", n) + "]\n[a >" + names("h", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("k", 65).substr(1) + " = a > k0]\n";
         return t + "[]\n";
       },
       100, 6},
      // Lines that give a name a group below it, make a group equivalent to it, each merge
      // reading the lower set again, and fail at the end; the group grows with n.
      {"eq_rereads_lower",
       [](int n) {
         std::string t;
         for (int i = 0; i < n; ++i)
           t += "[" + names("b", 40).substr(1) + " < a" + num(i) + " =" + names("c", 40) +
                " < b0]\n[" + names("b", 40).substr(1) + " < a" + num(i) + " =" + names("c", 40) +
                "]\n";
         return t + "[]\n";
       },
       100, 6},
      // Two chains with rungs, then lines closing a cycle across them after a fact that reaches
      // down one chain.
      {"ladder_cycles",
       [](int n) {
         std::string t;
         for (int i = 0; i + 1 < n + 5; ++i)
           t += "[g" + num(i) + " > g" + num(i + 1) + "]\n[h" + num(i) + " > h" + num(i + 1) +
                "]\n[h" + num(i) + " > g" + num(i) + "]\n";
         for (int i = 0; i < n; ++i)
           t += "[h" + num(i + 5) + " > g" + num(i) + " > h" + num(i) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // The same, closing the cycle with an equivalence.
      {"ladder_eq_cycles",
       [](int n) {
         std::string t;
         for (int i = 0; i + 1 < n + 5; ++i)
           t += "[g" + num(i) + " > g" + num(i + 1) + "]\n[h" + num(i) + " > h" + num(i + 1) +
                "]\n[h" + num(i) + " > g" + num(i) + "]\n";
         for (int i = 0; i < n; ++i)
           t += "[h" + num(i + 5) + " > g" + num(i) + " = h" + num(i) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // A chain, then a line putting every name of it above every name of a group: each fact
      // moves a name that the operators above already hold to the front of their lists.
      {"chain_then_wide_above",
       [](int n) {
         return chain_line("h", n) + "\n[" + names("h", n).substr(1) + " >" + names("g", n) +
                "]\n[]\n";
       },
       150, 12},
      // The same after half the group went below the top half of the chain: the facts of the top
      // half find their pairs recorded for half the group.
      {"chain_then_wide_half_known",
       [](int n) {
         return chain_line("h", n) + "\n[" + names("g", n / 2).substr(1) + " <" +
                names("h", n / 2) + "]\n[" + names("h", n).substr(1) + " >" + names("g", n) +
                "]\n[]\n";
       },
       150, 12},
      // The same with the chain's names in a shuffled order: the facts of a name listed after one
      // below it all find their pairs recorded.
      {"chain_then_wide_shuffled",
       [](int n) {
         std::string t = chain_line("h", n) + "\n[";
         for (int i = 0; i < n; ++i) t += (i ? " h" : "h") + num(i * 7 % n);
         return t + " >" + names("g", n) + "]\n[]\n";
       },
       150, 12},
      // The same with the group on the left, so that the chain is the inner loop.
      {"chain_then_wide_below",
       [](int n) {
         return chain_lines("h", n) + "[" + names("g", n).substr(1) + " <" + names("h", n) +
                "]\n[]\n";
       },
       150, 12},
      // The same after half the group went below the top half of the chain.
      {"chain_then_wide_below_half_known",
       [](int n) {
         return chain_lines("h", n) + "[" + names("g", n / 2).substr(1) + " <" + names("h", n / 2) +
                "]\n[" + names("g", n).substr(1) + " <" + names("h", n) + "]\n[]\n";
       },
       150, 12},
      // The same with the chain's top listed again at the end, and the group's first name too:
      // a name listed twice finds its pairs recorded by its first listing.
      {"chain_then_wide_listed_twice",
       [](int n) {
         return chain_line("h", n) + "\n[" + names("h", n).substr(1) + " h0 >" + names("g", n) +
                " g0]\n[" + names("k", n).substr(1) + " k0 <" + names("h", n) + " h0]\n[]\n";
       },
       150, 12},
      // A group under another, part of it above part of a third group, then a line putting the
      // whole of it above the third: the operators above take the gains of the pairs recorded
      // already in an order of their own.
      {"wide_over_recorded_pairs_above", [](int n) { return wide_over_recorded_pairs(n, true); },
       150, 12},
      // The same with the third group on the left, so that the group is the inner loop.
      {"wide_over_recorded_pairs_below", [](int n) { return wide_over_recorded_pairs(n, false); },
       150, 12},
      // A chain, every third name of it above every second name of a group, then the group below
      // the whole chain: the rows of the group's names alternate between two kinds.
      {"chain_then_wide_below_every_second_recorded",
       [](int n) {
         std::string t = chain_line("h", n) + "\n[";
         for (int i = 1; i < n; i += 3) t += (i > 1 ? " h" : "h") + num(i);
         t += " >";
         for (int i = 0; i < n; i += 2) t += " g" + num(i);
         return t + "]\n[" + names("g", n).substr(1) + " <" + names("h", n) + "]\n[]\n";
       },
       150, 12},
      // A group above another, then lines each putting a third group below one name of the
      // second: every fact gives the group above a gain it holds already.
      {"group_below_one_name_under_many",
       [](int n) {
         std::string t = "[" + names("k", n).substr(1) + " >" + names("h", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("g", n).substr(1) + " < h" + num(i) + "]\n";
         return t + "[]\n";
       },
       100, 12},
      // A chain, then a group put above each of its names in turn, from the bottom up: each line
      // gives every name of the group one name in front of the chain's names below it, which it
      // has already.
      {"group_above_a_chain_bottom_up",
       [](int n) {
         std::string t = chain_line("g", n) + "\n";
         for (int i = n; i-- > 0;) t += "[" + names("h", n / 2).substr(1) + " > g" + num(i) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // The same with the chain's names on the left, so that they are the outer loop.
      {"group_above_a_chain_bottom_up_below",
       [](int n) {
         std::string t = chain_line("g", n) + "\n";
         for (int i = n; i-- > 0;) t += "[g" + num(i) + " <" + names("h", n / 2) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // The same with two names of the chain per line, whose facts take turns.
      {"group_above_a_chain_bottom_up_two_at_a_time",
       [](int n) {
         std::string t = chain_line("g", n) + "\n";
         for (int i = n; i-- > 1;)
           t += "[" + names("h", n / 2).substr(1) + " > g" + num(i) + " g" + num(i - 1) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // A group above another, then a chain over the first group, top down: each link gives the
      // operators above it the whole second group, which they hold already, and one new name.
      {"chain_over_a_shared_group",
       [](int n) {
         return "[" + names("g", n).substr(1) + " >" + names("k", n) + "]\n" + chain_line("g", n) +
                "\n[]\n";
       },
       150, 12},
      // The same with the chain's links on lines of their own.
      {"chain_over_a_shared_group_link_by_link",
       [](int n) {
         return "[" + names("g", n).substr(1) + " >" + names("k", n) + "]\n" + chain_lines("g", n) +
                "[]\n";
       },
       150, 12},
      // The chain over a shared group in one line again, after each name of the first group took
      // two names of its own: the operators above a link keep those of the name below it in front
      // of the second group.
      {"chain_over_a_shared_group_and_own_names",
       [](int n) {
         std::string t = "[" + names("g", n).substr(1) + " >" + names("k", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[g" + num(i) + " > p" + num(i) + " q" + num(i) + "]\n";
         return t + chain_line("g", n) + "\n[]\n";
       },
       150, 12},
      // One line of three wide groups: the middle one is upper and lower names at once.
      {"three_wide_groups",
       [](int n) {
         return "[" + names("a", std::max(1, n / 5)).substr(1) + " >" + names("b", n) + " >" +
                names("c", n) + "]\n[]\n";
       },
       150, 12},
      // A tree, then lines putting a leaf above the root and two more names.
      {"tree_cycles",
       [](int n) {
         std::string t;
         for (int i = 0; 2 * i + 2 < n; ++i)
           t += "[t" + num(i) + " > t" + num(2 * i + 1) + " t" + num(2 * i + 2) + "]\n";
         for (int i = 0; i < n; ++i)
           t += "[t" + num(n - 1 - i % (n / 2)) + " > t0 > t" + num(i) + " u" + num(i) + "]\n";
         return t + "[]\n";
       },
       400, 20},
      // A chain of colliding names, then lines reversing four of them, so that the names below
      // themselves share one bucket.
      {"colliding_reversals",
       [](int n) {
         std::string t;
         for (int i = 0; i + 1 < n + 4; ++i)
           t += "[" + colliding(i) + " > " + colliding(i + 1) + "]\n";
         for (int i = 0; i < n; ++i)
           t += "[" + colliding(i + 3) + " > " + colliding(i + 2) + " > " + colliding(i + 1) +
                " > " + colliding(i) + "]\n";
         return t + "[]\n";
       },
       150, 12},
      // A table a few bindings short of growing, then lines that bind enough names to grow it
      // before they fail: each failing line leaves the table with more buckets than the backup
      // it is put back from, and the copies rearrange its buckets.
      {"failing_lines_that_grow_the_table",
       [](int n) {
         std::size_t buckets = 11;
         while (2 * (2 * buckets + 1) <= static_cast<std::size_t>(n)) buckets = 2 * buckets + 1;
         std::string t = "[a = g0]\n[a >" + names("h", 12) + "]\n";
         for (std::size_t i = 0; i + 8 < 2 * buckets; ++i)
           t += "[p" + num(static_cast<int>(i)) + " > r" + num(static_cast<int>(i)) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("h", 10).substr(1) + " > a]\n";
         return t + "[]\n";
       },
       1500, 12},
      // Operators with long lists over a big table, then lines that each put one name low in
      // those lists above an operator over them: the operators between are few, the lists below
      // the lower name and the buckets before the first the line reaches are not. The operator's
      // name falls late in the table at the checked sizes, so that those buckets are many.
      {"failing_lines_low_in_a_big_table",
       [](int n) {
         std::string t = "[a >" + names("h", n) + "]\n[above > a]\n";
         for (int i = 0; i < n; ++i) t += "[p" + num(i) + " > r" + num(i) + "]\n";
         for (int i = 0; i < n; ++i) t += "[h" + num(i) + " > above]\n";
         return t + "[]\n";
       },
       2000, 12},
      // A wide relation, then a line that puts part of its upper group below its lower group
      // and makes that group one class with part of the upper one: the class takes in members
      // one by one, each with a long lower set, and the operators above it take that set at
      // every merge.
      {"one_class_merging_over_a_wide_relation",
       [](int n) {
         return "[" + names("k", n / 2, n / 2).substr(1) + " >" + names("g", n) + "]\n[" +
                names("k", n / 2, n / 4).substr(1) + " <" + names("g", n) + " =" +
                names("k", 3 * n / 4) + "]\n[]\n";
       },
       150, 12},
      // A chain of k's, a group of h's put above every second k in turn, so that they share
      // their lower list, then each g above most of the h's: the g's gain that list from every
      // h, and each h's fact finds it given already.
      {"lone_uppers_over_lowers_sharing_a_list",
       [](int n) {
         std::string t = "[k" + num(n - 1);
         for (int i = n - 2; i >= 0; --i) t += " > k" + num(i);
         t += "]\n";
         for (int i = 0; i < n; i += 2)
           t += "[" + names("h", n).substr(1) + " > k" + num(i) + "]\n";
         for (int i = 0; i < n; ++i) {
           t += "[";
           for (int j = 0; j < n; ++j)
             if ((i + j) % 3 != 0) t += "h" + num(j) + " ";
           t += "< g" + num(i) + "]\n";
         }
         return t + "[]\n";
       },
       100, 7},
      // A class, then lines that put all of it above one new name each: every member after the
      // first lies at or above it, and finds every pair recorded.
      {"class_above_a_name_a_line",
       [](int n) {
         std::string t = "[k0 =" + names("k", n - 1, 1) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("k", n).substr(1) + " > h" + num(i) + "]\n";
         return t + "[]\n";
       },
       300, 8},
      // Upper names put above one group a line each, then a chain through the group link by
      // link: every link moves a name to the front of every upper name's list, which the upper
      // names share.
      {"lone_uppers_over_one_group_then_a_chain",
       [](int n) {
         std::string t;
         for (int i = 0; i < n; ++i) t += "[" + names("g", n).substr(1) + " < k" + num(i) + "]\n";
         for (int i = 0; i + 1 < n; ++i) t += "[g" + num(i) + " > g" + num(i + 1) + "]\n";
         return t + "[]\n";
       },
       200, 8},
      // A chain, then one line that puts all of it, in another order, above a group made one
      // class with another: the class takes in members one by one under the whole chain, every
      // later fact finds its two names in one class, and the chain's lists end with the class.
      {"class_growing_under_a_chain",
       [](int n) {
         std::string t = chain_line("h", n) + "\n[";
         for (int i = 1; i < n; i += 2) t += "h" + num(i) + " ";
         for (int i = 0; i < n; i += 2) t += "h" + num(i) + " ";
         return t + ">" + names("g", n / 2) + " =" + names("g", n - n / 2, n / 2) + "]\n[]\n";
       },
       300, 8},
      // A group above another, then lines that each make the lower group one class with one
      // upper name: every line fails, and each name that joins the class reads the same list.
      {"lower_group_equal_to_an_upper_name_a_line",
       [](int n) {
         std::string t = "[" + names("g", n).substr(1) + " >" + names("h", n) + "]\n";
         for (int i = 0; i < n; ++i) t += "[" + names("h", n).substr(1) + " = g" + num(i) + "]\n";
         return t + "[]\n";
       },
       150, 6},
      // A chain, then lines that each make a new name one class with every third name of it:
      // every line fails, and each name that joins the class lies below the one before.
      {"chain_then_a_name_equal_to_a_third_of_it_a_line",
       [](int n) {
         std::string t = chain_lines("g", n), third;
         for (int i = 0; i < n; i += 3) third += " g" + num(i);
         for (int i = 0; i < n; ++i) t += "[h" + num(i) + " =" + third + "]\n";
         return t + "[]\n";
       },
       150, 8},
      // A chain, then lines of two equivalences, a name to every fourth name of the chain to
      // two new names: the two grow one class.
      {"chain_then_two_equivalences_a_line",
       [](int n) {
         std::string t = chain_lines("g", n), fourth;
         for (int i = 0; i < n; i += 4) fourth += " g" + num(i);
         for (int i = 0; i < n; ++i)
           t += "[k" + num(i) + " =" + fourth + " = h" + num(i) + " h" + num(i + 1) + "]\n";
         return t + "[]\n";
       },
       150, 8},
  };
  return families;
}

}  // namespace test_support::ordval_families
