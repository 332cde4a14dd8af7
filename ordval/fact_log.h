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
  // Edges are numbered in 31 bits; a log that would need more stops logging, and its lines are
  // then told without their steps.
  static constexpr std::uint32_t none = 0x7FFFFFFF;
  // An edge from the operator whose list holds it: '>' to `to` for "lies above `to`", '=' for
  // "is equivalent to `to`" (the top bit of `link`). Each operator's edges form a list in the
  // order added, linked by the low bits of `link`. Eight bytes: a run may log many millions.
  struct edge {
    name_id to;
    std::uint32_t link;
    std::uint32_t next() const { return link & none; }
    char step() const { return (link & ~none) != 0 ? '=' : '>'; }
  };
  struct edge_list {
    std::uint32_t first = none, last = none;
  };
  // What undoes the addition of one edge of a line being traced: its operator, and the last
  // edge of that operator's list before it.
  struct added_edge {
    name_id from;
    std::uint32_t last_before;
  };

  void add(const line_relation& relation);
  void add(name_id from, name_id to, char step);
  // The step that edge `e` makes, edges from `mark` on being the failing line's.
  relation_step step_of(std::uint32_t e, std::size_t mark) const;
  std::vector<relation_step> cycle_through(name_id start, std::size_t mark) const;

  std::vector<edge_list> lists_;  // by operator, up to the last that has an edge
  std::vector<edge> edges_;       // in the order added
  bool full_ = false;             // edges_ ran out of numbers; nothing more is logged
  // While a line is traced: the relation of each of its edges, and how to take each off.
  std::vector<int> line_relation_;
  std::vector<added_edge> line_edges_;
  bool tracing_ = false;
};

}  // namespace ordval
