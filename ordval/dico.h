// The state ordval keeps from one input line to the next: the names, the lists, the operator
// table with its above-index, and the per-line snapshot and rollback.
//
// A line's cost depends on what the line changes, not on the size of the table: names are
// interned, lists are immutable and share their tails, an index answers "who lies above y",
// and a per-line journal undoes a failing line instead of copying the table twice per line.
#pragma once

#include <cstddef>
#include <vector>

#include "ordval/above_index.h"
#include "ordval/big_alloc.h"
#include "ordval/list_arena.h"
#include "ordval/name_pool.h"
#include "ordval/op_table.h"

namespace ordval {

// One fact of a line: `lower` lies strictly below `upper`, or, with `equivalence`, the two are
// equivalent.
struct line_fact {
  name_id lower = 0, upper = 0;
  bool equivalence = false;
};

// How many names and list nodes a run may hold at most; a run that needs more ends as out of
// memory. The defaults are the most the 32-bit ids can tell apart.
struct dico_limits {
  std::size_t names = name_pool::max_names;
  std::size_t list_nodes = list_arena::max_nodes;
};

// Everything ordval keeps across lines, and the per-line snapshot and rollback. One per run;
// two Dicos are independent.
struct Dico {
  explicit Dico(const dico_limits& limits = {});

  name_pool names;
  list_arena lists;
  op_table main_dict;
  above_index above;
  // The backup table is never built unless a rollback needs it: only its bucket count, which
  // decides the order a restore produces, is followed.
  std::size_t backup_buckets = 11;
  // Per operator, what it gives the operators that come to lie above it (itself, its
  // equivalents, then its lower list), with the entry it was made from: operators that take the
  // same gain from an unchanged operator then share one list, and later facts treat them once.
  struct gain_of {
    prec_entry from;
    name_list gain = 0;
  };
  big_array<gain_of> gains;
  // Room that facts reuse from one to the next, so that applying a fact allocates nothing for
  // it: the names a fact gives (with whether some operator had each below it), and the names an
  // operator gains.
  struct gain_room {
    std::vector<name_id> names;
    std::vector<char> placed;
  };
  gain_room gain_names, lower_names;
  std::vector<name_id> fresh_names;
  // The facts of the line being settled.
  std::vector<line_fact> line_facts;
  // What the last upper name with nothing below, nobody above and no equivalents took from a
  // strict relation of a passing line: a later one over the same lower names, with their
  // entries unchanged, takes the same, so that upper names put above one group a line each
  // share one list. A compaction, which moves every list, forgets it.
  struct lone_upper_take {
    std::vector<name_id> lowers;  // empty when nothing is kept
    std::vector<prec_entry> entries;
    name_list list = 0;
    std::vector<char> moved;  // per lower name: whether its fact finds no pair recorded
    std::vector<name_id> fresh;
  };
  lone_upper_take last_lone_upper;

  // Gives back the lists that nothing holds any more, once they outweigh the lists in use, so
  // that memory follows the table and not the work done on it. Only between two facts: it
  // moves every list, and then returns true.
  bool reclaim_lists() {
    if (lists.size() < reclaim_at_) return false;
    compact_lists();
    return true;
  }

  // The snapshot before a line: what copying the table into the backup would do.
  void snapshot();
  // Stops recording the current line's changes, for a line known to pass: it is never rolled
  // back. The next snapshot records again.
  void skip_rollback() {
    main_dict.set_journal(false);
    above.stop_journal();
  }
  // Puts the table back as copying the backup into it would: the same bindings as at the
  // snapshot, in the order that copy produces.
  void rollback();

 private:
  void compact_lists();

  std::size_t backup_before_ = 11;
  std::size_t buckets_before_ = 11;
  // reclaim_lists() moves the lists once the arena holds this many nodes.
  std::size_t reclaim_at_ = reclaim_nodes;
  static constexpr std::size_t reclaim_nodes = std::size_t{1} << 20;
};

// Whether a is b, equivalent to b, or below b in the table.
inline bool at_or_below(const Dico& dico, name_id a, name_id b) {
  if (a == b) return true;
  const name_list cls = dico.main_dict.entry(a).class_members;
  if (cls != 0 && cls == dico.main_dict.entry(b).class_members) return true;
  return dico.above.below(a, b);
}

}  // namespace ordval
