// The relations of the lines kept so far, as a graph over the run's operator names: what the
// diagnosis of a line that fails the checks of the table walks to show why it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"
#include "ordval/settle_line.h"  // line_relation

namespace ordval {

class fact_log {
 public:
  // Logs the relations of a line that was kept.
  void add(std::span<const line_relation> relations);

  // The steps that make a line with `relations`, which fails as `problem` says, fail on the
  // relations kept so far (see line_error::steps); the log is left as it was.
  std::vector<relation_step> steps(std::span<const line_relation> relations,
                                   const table_problem& problem);

 private:
  static constexpr std::uint32_t none = UINT32_MAX;
  // An edge from the operator whose list holds it: '>' to `to` for "lies above `to`", '=' for
  // "is equivalent to `to`". Each operator's edges form a list in the order added; `before` is
  // the list's last edge when this one was added, so that the newest edges come off in turn.
  struct edge {
    name_id to;
    std::uint32_t next = none;
    std::uint32_t before = none;
    char step;
  };
  struct edge_list {
    std::uint32_t first = none, last = none;
  };

  void add(const line_relation& relation);
  void add(name_id from, name_id to, char step);
  // The step that edge `e` makes, edges from `mark` on being the failing line's.
  relation_step step_of(std::uint32_t e, std::size_t mark) const;
  std::vector<relation_step> cycle_through(name_id start, std::size_t mark) const;

  std::vector<edge_list> lists_;    // by operator
  std::vector<edge> edges_;         // in the order added
  std::vector<name_id> from_;       // the operator of each edge
  std::vector<int> line_relation_;  // while a line is traced: the relation of each of its edges
};

}  // namespace ordval
