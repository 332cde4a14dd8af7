// The facts of a line with equivalences, worked out on sets of names before any is applied, to
// learn whether the line puts an operator below itself. Lower lists only grow while a line is
// applied, so such a line fails, and its rollback would throw away every list its facts built.
// What the checks after it read is only which operators lie below themselves and where their
// bindings end, so the sets never become lists and the table is not touched.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "ordval/dico.h"
#include "ordval/settle_line.h"  // line_relation

namespace ordval {

// The bucket count the table ends with once `facts` are applied: only the names they bind anew
// (the upper name of a strict fact, both names of an equivalence) add bindings.
std::size_t buckets_after(const Dico& dico, const std::vector<line_fact>& facts);

// The names of `names`, bound or to be bound, that lie in the first bucket any of them lies in
// with `buckets` buckets: of operators below themselves, the one the checks name is among them.
std::vector<name_id> in_first_bucket(const Dico& dico, const std::vector<name_id>& names,
                                     std::size_t buckets);

// How many moved bindings first_held_cycle keeps to tell which of several operators of one
// bucket ends in front (16 MiB); past it, the facts are worked out a second time.
inline constexpr std::size_t held_moves_budget = std::size_t{1} << 22;

// For a line whose facts are `facts`, in order, on a table that passed the checks before it:
// the operator that the checks after applying them would name on a cycle, the first below
// itself in the order the table would then have; nothing when no operator would lie below
// itself. Changes nothing. Costs the names the facts' targets and gains hold, and the bindings
// they would move, not the lists that applying them builds: a cycle closed through a chain of n
// costs O(n), where the lists would take Θ(n²) pairs.
std::optional<name_id> first_held_cycle(const Dico& dico, const std::vector<line_fact>& facts,
                                        std::size_t move_budget = held_moves_budget);

// first_held_cycle() for a line given as its relations, in order, and their facts: each strict
// relation is worked out as one fact, everything at or below its lower names going below
// everything at or above its upper names, which leaves the relation its facts one by one would.
// Costs the names those sets hold, not the product of the groups; only when several operators
// below themselves share the first bucket are the facts followed one by one, for their moves.
std::optional<name_id> first_held_cycle(const Dico& dico, std::span<const line_relation> relations,
                                        const std::vector<line_fact>& facts);

}  // namespace ordval
