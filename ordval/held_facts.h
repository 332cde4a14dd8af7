// Facts of a line held back rather than applied: the rest of a line once one of its facts has
// put operators below themselves, and the whole of a short line with equivalences, to learn
// whether it does. Lower lists only grow while a line is applied, so a line with a cycle fails
// whatever follows, and its rollback throws away every list its facts would build. What the
// checks after the line read is only where bindings moved, which operators lie below
// themselves and whether "=" has an entry, so these facts are worked out on sets of names and
// never built into lists.
#pragma once

#include <vector>

#include "ordval/dico.h"

namespace ordval {

// Whether the fact that x lies below y (or, with `equivalence`, is equivalent to it) would be
// the first of the line to put an operator below itself. The table must have passed the checks
// before the line.
bool closes_first_cycle(const Dico& dico, name_id x, name_id y, bool equivalence);

// For a line whose held facts are `facts`, in order (from the first cycle-closing one on, or,
// with `only_if_cycle`, all of them):
// moves the bindings exactly as applying those facts would (the same removals, visits and adds,
// so the same growth and bucket order), and records in the above-index the operators they
// would put below themselves, so that the checks after the line give what they would give
// after applying them. The moved bindings hold placeholder entries, empty exactly where the
// applied facts would leave an empty entry; the line fails, and its rollback puts them back.
// Costs the names the facts' targets and gains hold, not the lists that applying them builds:
// a cycle closed through a chain of n costs O(n), where the lists would take Θ(n²) pairs.
// With `only_if_cycle`, facts that put nobody below themselves change nothing and give false.
bool settle_held_facts(Dico& dico, std::vector<Dico::held_fact> facts, bool only_if_cycle = false);

}  // namespace ordval
