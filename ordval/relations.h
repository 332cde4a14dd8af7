// Applying precedence relations to the operator table while keeping it transitively closed.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ordval/dico.h"
#include "ordval/lexer_prec.h"  // relation_symbol

namespace ordval {

// A new list: l2, followed by the elements of l1 that it does not hold yet, in the order of
// l1, each appended at most once. Shares l2 when l1 adds nothing, and the longest tail of l1
// that it can.
name_list my_union(Dico& dico, name_list l1, name_list l2);

// A new list: l without its first element equal to e (l itself when e does not occur).
name_list except(Dico& dico, name_id e, name_list l);

// Records that x lies strictly below y: every operator equivalent to y or above it, and y,
// take x, x's equivalents and everything below x into their lower lists. Operators are
// rebound (moved to the front of their buckets) as one visit of the table would, y last. A
// fact already recorded changes nothing, not even the order of the bindings.
void add_prec_lt(Dico& dico, name_id x, name_id y);

// Records that x and y are equivalent: their classes merge and share one lower list, and the
// operators above either of them take the merged class and its lower list.
void add_prec_eq(Dico& dico, name_id x, name_id y);

// Applies the facts, in order, of an equivalence relation of a line known to pass, leaving the
// table, its order included, as add_prec_eq fact by fact would. The operators above the growing
// class take their lists once, when the relation ends.
void traiter_passing_eq(Dico& dico, std::span<const line_fact> facts);

// Applies one relation of a line: every name of `left` (outer loop) against every name of
// `right` (inner loop).
void traiter_prec(Dico& dico, const std::vector<name_id>& left, const std::vector<name_id>& right,
                  relation_symbol relation);

// Applies a strict relation of a line known to pass (no operator comes to lie below itself and
// "=" gains nothing), leaving the table, its order included, as traiter_prec would. A wide
// relation over operators with others above them is worked out whole: each operator reached
// takes its new names once, in the order the facts would leave them, and the moves of the
// bindings are followed without building lists. A relation whose upper names have nobody above
// them and no equivalents gathers, for each list its upper names held, the gains in the order
// the facts leave them, each lower list read once, and the upper names that shared a list share
// the new one. Returns whether it took the first way, for operators with others above them.
bool traiter_passing_prec(Dico& dico, const std::vector<name_id>& left,
                          const std::vector<name_id>& right, relation_symbol relation);

}  // namespace ordval
