// A line that failed, as the line loop found it: what the report prints of it, and where and why
// it failed, for the diagnosis.
#pragma once

#include <string>
#include <vector>

#include "ordval/dico.h"         // name_id
#include "ordval/ordval.h"       // line_kind
#include "ordval/parser_prec.h"  // parse_stop

namespace ordval {

// What the checks of the table after a line find.
struct table_problem {
  line_kind kind = line_kind::accepted;  // accepted (nothing found), not_minimal or cycle
  name_id name = 0;                      // not_minimal: "="; cycle: the operator the report names
  explicit operator bool() const { return kind != line_kind::accepted; }
};

// One step of a path through the relations: from the step before, `step` is '>' for "lies above
// `name`" and '=' for "is equivalent to `name`"; 0 on the first step. `relation` is the index,
// among the failing line's relations in the order the parser gave them, of the relation that
// makes the step, or -1 for a step that lines kept before make.
struct relation_step {
  char step = 0;
  name_id name = 0;
  int relation = -1;
};

// Where and why a line failed, for its diagnosis.
struct failure_detail {
  // lexical_error: token_offset is the byte that begins no token; syntax_error: where the parse
  // stopped.
  parse_stop stop;
  table_problem problem;  // not_minimal and cycle
  // For a cycle, the shortest cycle through the operator named, from it back to it; for
  // not_minimal, "=" and the operator the line puts next to it. Empty when the relations show
  // none.
  std::vector<relation_step> steps;
};

// What the report prints of a failed line: a run may hold millions of them.
struct line_error {
  long long line_no = 0;
  std::string message;  // as the report shows it, quotes included
  line_kind kind = line_kind::syntax_error;
};

}  // namespace ordval
