#include "ordval/fact_log.h"

#include <algorithm>

namespace ordval {

namespace {

// Makes room for `need` items, growing as a vector would but never past `limit` (unless `need`
// is past it), so that the budget bounds what the log holds, not just what it uses.
template <typename T>
void reserve_within(std::vector<T>& v, std::size_t need, std::size_t limit) {
  if (v.capacity() >= need) return;
  v.reserve(std::max(need, std::min(2 * v.capacity(), limit)));
}

}  // namespace

fact_log::fact_log(std::size_t budget_bytes) : budget_entries_(budget_bytes / sizeof(edge)) {
  static_assert(sizeof(edge) == 8 && sizeof(edge_list) == 8);
}

fact_log::edge_list* fact_log::list_for(name_id from) {
  if (from < lists_.size()) return &lists_[from];
  return &line_lists_.try_emplace(from).first->second;
}

const fact_log::edge_list* fact_log::list_of(name_id from) const {
  if (from < lists_.size()) return &lists_[from];
  const auto it = line_lists_.find(from);
  return it == line_lists_.end() ? nullptr : &it->second;
}

void fact_log::add(name_id from, name_id to, char step) {
  if (edges_.size() >= none) {
    overflow_ = true;
    return;
  }
  const auto at = static_cast<std::uint32_t>(edges_.size());
  edge_list& list = *list_for(from);
  if (tracing_) line_edges_.push_back({from, list.last});
  edges_.push_back({to, none | (step == '=' ? ~none : 0)});
  if (list.last == none)
    list.first = at;
  else
    edges_[list.last].link = (edges_[list.last].link & ~none) | at;
  list.last = at;
}

bool fact_log::affords(std::span<const line_relation> relations) {
  if (closed_) return false;
  std::size_t edges = 0;
  std::size_t lists = lists_.size();
  for (const line_relation& r : relations) {
    edges += r.left.size() * r.right.size() * (r.relation == relation_symbol::equivalent ? 2 : 1);
    for (const std::vector<name_id>* side : {&r.left, &r.right})
      for (name_id n : *side) lists = std::max(lists, std::size_t{n} + 1);
  }
  const std::size_t need_edges = edges_.size() + edges;
  if (need_edges >= none || need_edges + lists > budget_entries_) {
    closed_ = true;
    return false;
  }
  reserve_within(lists_, lists, budget_entries_ - need_edges);
  lists_.resize(lists);
  reserve_within(edges_, need_edges, budget_entries_ - lists);
  return true;
}

void fact_log::add(std::span<const line_relation> relations) {
  if (!affords(relations)) return;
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
  return {edges_[e].step(), edges_[e].to, e < mark ? -1 : edge_relation_[e - mark]};
}

std::vector<relation_step> fact_log::cycle_through(name_id start, std::size_t mark) const {
  if (list_of(start) == nullptr) return {};
  // Breadth first over (operator, whether a '>' step was taken), to the operator itself after a
  // '>' step: the shortest cycle. The way back is kept for the nodes reached alone, so that a
  // search costs what it visits, not the size of the graph.
  const std::size_t from = 2 * std::size_t{start};
  std::unordered_map<std::size_t, std::pair<std::size_t, std::uint32_t>> parent{
      {from, {from, none}}};
  std::vector<std::size_t> queue{from};
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::size_t at = queue[q];
    const edge_list* list = list_of(static_cast<name_id>(at / 2));
    if (list == nullptr) continue;
    for (std::uint32_t e = list->first; e != none; e = edges_[e].next()) {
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
  edge_relation_.clear();
  line_edges_.clear();
  overflow_ = false;
  tracing_ = true;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    add(relations[i]);
    edge_relation_.resize(edges_.size() - mark, static_cast<int>(i));
  }
  tracing_ = false;
  std::vector<relation_step> out;
  if (overflow_) {
    // Some of the line's edges are missing: no steps rather than wrong ones.
  } else if (problem.kind == line_kind::cycle) {
    out = cycle_through(problem.name, mark);
  } else if (problem.kind == line_kind::not_minimal) {
    if (const edge_list* list = list_of(problem.name))
      for (std::uint32_t e = list->first; e != none; e = edges_[e].next())
        if (edges_[e].to != problem.name) {
          out = {{0, problem.name}, step_of(e, mark)};
          break;
        }
  }
  // The line's edges are the newest, each the last of its list when taken off newest first.
  for (auto a = line_edges_.rbegin(); a != line_edges_.rend(); ++a) {
    edge_list& list = *list_for(a->from);
    list.last = a->last_before;
    if (list.last == none)
      list.first = none;
    else
      edges_[list.last].link |= none;
    edges_.pop_back();
  }
  line_lists_.clear();
  return out;
}

}  // namespace ordval
