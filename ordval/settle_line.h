// Settling one line that parsed: applying its facts when it passes, or finding what the checks
// after it report when it fails, without building the lists a failing line would throw away.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ordval/dico.h"
#include "ordval/lexer_prec.h"  // relation_symbol
#include "ordval/line_error.h"  // table_problem

namespace ordval {

// One relation of a line as the parser gives it: every name of `left` against every name of
// `right`, the left side outer.
struct line_relation {
  std::vector<name_id> left, right;
  relation_symbol relation = relation_symbol::below;
};

// Settles a line whose relations are `relations`, in the order the parser gave them, on a table
// that passed the checks before it. Returns what the checks after the line find: nothing when the
// line passes, and the table then holds it; otherwise "=" not strictly minimal or the operator on
// a cycle that the report names, and the table only holds what rolling the line back needs (its
// new bindings, so that it grows as applying the line would have grown it). A line it knows to
// pass may be applied without recording its changes: it must then not be rolled back.
table_problem settle_line(Dico& dico, std::span<const line_relation> relations);

}  // namespace ordval
