#include "ordval/fact_log.h"

#include <algorithm>
#include <unordered_map>

namespace ordval {

void fact_log::add(name_id from, name_id to, char step) {
  if (edges_.size() >= none) full_ = true;
  if (full_) return;
  if (lists_.size() <= from) lists_.resize(std::size_t{from} + 1);
  const auto at = static_cast<std::uint32_t>(edges_.size());
  edge_list& list = lists_[from];
  if (tracing_) line_edges_.push_back({from, list.last});
  edges_.push_back({to, none | (step == '=' ? ~none : 0)});
  if (list.last == none)
    list.first = at;
  else
    edges_[list.last].link = (edges_[list.last].link & ~none) | at;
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
  return {edges_[e].step(), edges_[e].to, e < mark ? -1 : line_relation_[e - mark]};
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
    if (at / 2 >= lists_.size()) continue;
    for (std::uint32_t e = lists_[at / 2].first; e != none; e = edges_[e].next()) {
      const char step = edges_[e].step();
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
  line_edges_.clear();
  tracing_ = true;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    add(relations[i]);
    line_relation_.resize(edges_.size() - mark, static_cast<int>(i));
  }
  tracing_ = false;
  std::vector<relation_step> out;
  if (full_) {
    // Some of the line's edges may be missing: no steps rather than wrong ones.
  } else if (problem.kind == line_kind::cycle) {
    out = cycle_through(problem.name, mark);
  } else if (problem.kind == line_kind::not_minimal && problem.name < lists_.size()) {
    for (std::uint32_t e = lists_[problem.name].first; e != none; e = edges_[e].next())
      if (edges_[e].to != problem.name) {
        out = {{0, problem.name}, step_of(e, mark)};
        break;
      }
  }
  // The line's edges are the newest, each the last of its list when taken off newest first.
  for (auto a = line_edges_.rbegin(); a != line_edges_.rend(); ++a) {
    edge_list& list = lists_[a->from];
    list.last = a->last_before;
    if (list.last == none)
      list.first = none;
    else
      edges_[list.last].link |= none;
    edges_.pop_back();
  }
  return out;
}

}  // namespace ordval
