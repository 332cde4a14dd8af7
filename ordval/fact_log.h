// The relations of the lines kept so far, as a graph over the run's operator names: what the
// diagnosis of a line that fails the checks of the table walks to show why it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"
#include "ordval/settle_line.h"  // line_relation

namespace ordval {

class fact_log {
 public:
  // The memory the relations of kept lines may take: 48 MiB, so that a run that explains needs
  // at most 64 MiB more than one that does not, whatever it is given.
  static constexpr std::size_t default_budget = std::size_t{48} << 20;

  // A log whose kept lines take at most `budget_bytes`. Once a kept line would take more, no
  // further kept line is logged: a failing line is then traced through the relations logged
  // before and its own, which still shows every cycle they hold (each step a fact the table
  // holds), and is told without steps when they hold none.
  explicit fact_log(std::size_t budget_bytes = default_budget);

  // Logs the relations of a line that was kept, while the budget allows.
  void add(std::span<const line_relation> relations);

  // The steps that make a line with `relations`, which fails as `problem` says, fail on the
  // relations kept so far (see failure_detail::steps); the log is left as it was. The line's own
  // relations are logged for the search whatever the budget: what one line's diagnosis takes.
  std::vector<relation_step> steps(std::span<const line_relation> relations,
                                   const table_problem& problem);

 private:
  // Edges are numbered in 31 bits; a line whose edges would need more is told without its steps.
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
  // Whether logging the kept line with `relations` stays within the budget.
  bool affords(std::span<const line_relation> relations);
  // The list of `from`'s edges, made when `from` has none yet; nullptr without the room for it.
  edge_list* list_for(name_id from);
  const edge_list* list_of(name_id from) const;
  // The step that edge `e` makes, edges from `mark` on being the failing line's.
  relation_step step_of(std::uint32_t e, std::size_t mark) const;
  std::vector<relation_step> cycle_through(name_id start, std::size_t mark) const;

  std::size_t budget_entries_;    // edges and lists of kept lines, eight bytes each
  std::vector<edge_list> lists_;  // by operator, up to the last that a kept line gave an edge
  std::vector<edge> edges_;       // in the order added
  bool closed_ = false;           // a kept line went over the budget: no more are logged
  bool overflow_ = false;         // the edges of the line traced ran out of numbers
  // While a line is traced after the log closed: the lists of the operators past `lists_`.
  std::unordered_map<name_id, edge_list> line_lists_;
  // While a line is traced: the relation of each of its edges, and how to take each off.
  std::vector<int> edge_relation_;
  std::vector<added_edge> line_edges_;
  bool tracing_ = false;
};

}  // namespace ordval
