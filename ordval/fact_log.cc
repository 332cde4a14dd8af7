#include "ordval/fact_log.h"

#include <algorithm>
#include <cstdint>

namespace ordval {

void fact_log::add(name_id from, name_id to, char step) {
  if (edges_.size() <= std::max(from, to)) edges_.resize(std::size_t{std::max(from, to)} + 1);
  edges_[from].push_back({to, step});
  log_.push_back(from);
}

void fact_log::add(const std::vector<line_relation>& relations) {
  for (const line_relation& r : relations)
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

std::vector<relation_step> fact_log::cycle_through(name_id start) const {
  if (start >= edges_.size()) return {};
  // Breadth first over (operator, whether a '>' step was taken), to the operator itself after a
  // '>' step: the shortest cycle.
  const std::size_t n = edges_.size();
  std::vector<std::pair<std::size_t, char>> parent(2 * n, {SIZE_MAX, 0});
  std::vector<std::size_t> queue{2 * std::size_t{start}};
  parent[2 * start] = {2 * start, 0};
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::size_t at = queue[q];
    for (const auto& [to, step] : edges_[at / 2]) {
      const std::size_t next = 2 * std::size_t{to} + (at % 2 == 1 || step == '>' ? 1 : 0);
      if (parent[next].first != SIZE_MAX) continue;
      parent[next] = {at, step};
      if (next == 2 * std::size_t{start} + 1) {
        std::vector<relation_step> steps;
        for (std::size_t s = next; s != 2 * std::size_t{start}; s = parent[s].first)
          steps.push_back({parent[s].second, static_cast<name_id>(s / 2)});
        steps.push_back({0, start});
        std::reverse(steps.begin(), steps.end());
        return steps;
      }
      queue.push_back(next);
    }
  }
  return {};
}

std::vector<relation_step> fact_log::steps(const std::vector<line_relation>& relations,
                                           const table_problem& problem) {
  const std::size_t mark = log_.size();
  add(relations);
  std::vector<relation_step> out;
  if (problem.kind == line_kind::cycle) {
    out = cycle_through(problem.name);
  } else if (problem.kind == line_kind::not_minimal && problem.name < edges_.size()) {
    for (const auto& [to, step] : edges_[problem.name])
      if (to != problem.name) {
        out = {{0, problem.name}, {step, to}};
        break;
      }
  }
  while (log_.size() > mark) {
    edges_[log_.back()].pop_back();
    log_.pop_back();
  }
  return out;
}

}  // namespace ordval
