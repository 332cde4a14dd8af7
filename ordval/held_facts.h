// The facts of a line with equivalences, worked out on sets of names before any is applied, to
// learn whether the line puts an operator below itself. Lower lists only grow while a line is
// applied, so such a line fails, and its rollback would throw away every list its facts built.
// What the checks after it read is only which operators lie below themselves and where their
// bindings end, so the sets never become lists and the table is not touched.
#pragma once

#include <optional>
#include <vector>

#include "ordval/dico.h"

namespace ordval {

// One fact of a line: `lower` lies strictly below `upper`, or, with `equivalence`, the two are
// equivalent.
struct line_fact {
  name_id lower = 0, upper = 0;
  bool equivalence = false;
};

// For a line whose facts are `facts`, in order, on a table that passed the checks before it:
// the operator that the checks after applying them would name on a cycle, the first below
// itself in the order the table would then have; nothing when no operator would lie below
// itself. Changes nothing. Costs the names the facts' targets and gains hold, and the bindings
// they would move, not the lists that applying them builds: a cycle closed through a chain of n
// costs O(n), where the lists would take Θ(n²) pairs.
std::optional<name_id> first_held_cycle(const Dico& dico, const std::vector<line_fact>& facts);

}  // namespace ordval
