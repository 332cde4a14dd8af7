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

// first_held_cycle() for a line given as its relations, in order, and their facts: while the
// relation stays transitively closed, each strict relation is worked out as one fact, everything
// at or below its lower names going below everything at or above its upper names, and each run
// of equivalences as one class that the classes of its names join in the order of its facts;
// either leaves the relation its facts one by one would. Costs the names those sets hold, not
// the product of the groups. When several operators below themselves share the first bucket,
// their moves tell which ends in front: those of a strict relation that opens the line are
// followed on its groups, those of the facts after it are kept as they are worked out, within
// held_moves_budget, and those of a run of equivalences that ends the line are told from when
// each operator joined the class or came to lie above it; otherwise the facts are worked out
// again.
std::optional<name_id> first_held_cycle(const Dico& dico, std::span<const line_relation> relations,
                                        const std::vector<line_fact>& facts);

}  // namespace ordval
