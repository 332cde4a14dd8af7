// A line of one strict relation, every lower name below every upper name, worked out on its two
// groups rather than on its facts: a wide relation has the product of its groups as facts, and a
// failing line repeated would cost that product each time.
#pragma once

#include <optional>
#include <vector>

#include "ordval/dico.h"
#include "ordval/move_tracker.h"

namespace ordval {

// For the relation `lower` below `upper` (each with at least one name, in the order given, a name
// possibly twice), its facts taken with the lower names as the outer loop when `lower_outer`, on a
// table that passed the checks before it: the operator the checks after applying the facts would
// name on a cycle, the first below itself in the order the table would then have; nothing when
// the facts put no operator below itself. Changes nothing. Costs the operators above the upper
// names where they are few, else at most the names below the lower ones and the buckets up to
// the first the line's names reach; then the facts that change the relation (found row by row,
// the others not made) and the bindings they move.
std::optional<name_id> one_relation_cycle(const Dico& dico, const std::vector<name_id>& lower,
                                          const std::vector<name_id>& upper, bool lower_outer);

// Makes on `order`, which follows the names `followed`, the moves that the facts of the relation
// `lower` below `upper`, taken as one_relation_cycle() takes them, make when applied to the table
// as it stands: a line that starts with such a relation continues from there. Costs the facts
// that change the relation and the bindings they move.
void follow_relation_moves(const Dico& dico, const std::vector<name_id>& lower,
                           const std::vector<name_id>& upper, bool lower_outer,
                           const std::vector<name_id>& followed, move_tracker& order);

}  // namespace ordval
