#include "ordval/fact_log.h"

#include <algorithm>
#include <unordered_map>

namespace ordval {

void fact_log::add(name_id from, name_id to, char step) {
  if (lists_.size() <= std::max(from, to)) lists_.resize(std::size_t{std::max(from, to)} + 1);
  const auto at = static_cast<std::uint32_t>(edges_.size());
  edge_list& list = lists_[from];
  edges_.push_back({to, none, list.last, step});
  from_.push_back(from);
  (list.last == none ? list.first : edges_[list.last].next) = at;
  list.last = at;
}

void fact_log::add(std::span<const line_relation> relations) {
  for (const line_relation& r : relations) add(r);
}

void fact_log::add(const line_relation& r) {
  for (name_id x : r.left)
    for (name_id y : r.right) {
      switch (r.relation) {
        case relation_symbol::below:
          add(y, x, '>');
          break;
        case relation_symbol::above:
          add(x, y, '>');
          break;
        case relation_symbol::equivalent:
          add(x, y, '=');
          add(y, x, '=');
          break;
      }
    }
}

relation_step fact_log::step_of(std::uint32_t e, std::size_t mark) const {
  return {edges_[e].step, edges_[e].to, e < mark ? -1 : line_relation_[e - mark]};
}

std::vector<relation_step> fact_log::cycle_through(name_id start, std::size_t mark) const {
  if (start >= lists_.size()) return {};
  // Breadth first over (operator, whether a '>' step was taken), to the operator itself after a
  // '>' step: the shortest cycle. The way back is kept for the nodes reached alone, so that a
  // search costs what it visits, not the size of the graph.
  const std::size_t from = 2 * std::size_t{start};
  std::unordered_map<std::size_t, std::pair<std::size_t, std::uint32_t>> parent{
      {from, {from, none}}};
  std::vector<std::size_t> queue{from};
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::size_t at = queue[q];
    for (std::uint32_t e = lists_[at / 2].first; e != none; e = edges_[e].next) {
      const char step = edges_[e].step;
      const std::size_t next = 2 * std::size_t{edges_[e].to} + (at % 2 == 1 || step == '>' ? 1 : 0);
      if (!parent.try_emplace(next, at, e).second) continue;
      if (next == from + 1) {
        std::vector<relation_step> steps;
        for (std::size_t s = next; s != from; s = parent[s].first)
          steps.push_back(step_of(parent[s].second, mark));
        steps.push_back({0, start});
        std::reverse(steps.begin(), steps.end());
        return steps;
      }
      queue.push_back(next);
    }
  }
  return {};
}

std::vector<relation_step> fact_log::steps(std::span<const line_relation> relations,
                                           const table_problem& problem) {
  const std::size_t mark = edges_.size();
  line_relation_.clear();
  for (std::size_t i = 0; i < relations.size(); ++i) {
    add(relations[i]);
    line_relation_.resize(edges_.size() - mark, static_cast<int>(i));
  }
  std::vector<relation_step> out;
  if (problem.kind == line_kind::cycle) {
    out = cycle_through(problem.name, mark);
  } else if (problem.kind == line_kind::not_minimal && problem.name < lists_.size()) {
    for (std::uint32_t e = lists_[problem.name].first; e != none; e = edges_[e].next)
      if (edges_[e].to != problem.name) {
        out = {{0, problem.name}, step_of(e, mark)};
        break;
      }
  }
  // The line's edges are the newest, each the last of its list.
  while (edges_.size() > mark) {
    edge_list& list = lists_[from_.back()];
    list.last = edges_.back().before;
    (list.last == none ? list.first : edges_[list.last].next) = none;
    edges_.pop_back();
    from_.pop_back();
  }
  return out;
}

}  // namespace ordval
