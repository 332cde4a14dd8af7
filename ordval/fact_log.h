// The relations of the lines kept so far, as a graph over the run's operator names: what the
// diagnosis of a line that fails the checks of the table walks to show why it fails.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"
#include "ordval/settle_line.h"  // line_relation

namespace ordval {

class fact_log {
 public:
  // Logs the relations of a line that was kept.
  void add(const std::vector<line_relation>& relations);

  // The steps that make a line with `relations`, which fails as `problem` says, fail on the
  // relations kept so far (see line_error::steps); the log is left as it was.
  std::vector<relation_step> steps(const std::vector<line_relation>& relations,
                                   const table_problem& problem);

 private:
  void add(name_id from, name_id to, char step);
  std::vector<relation_step> cycle_through(name_id start) const;

  // edges_[x]: (y, '>') for "x lies above y", (y, '=') for "x is equivalent to y".
  std::vector<std::vector<std::pair<name_id, char>>> edges_;
  std::vector<name_id> log_;  // the source of every edge, in the order added
};

}  // namespace ordval
