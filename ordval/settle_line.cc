#include "ordval/settle_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ordval/held_facts.h"
#include "ordval/move_tracker.h"
#include "ordval/one_relation_line.h"
#include "ordval/relations.h"
#include "ordval/run.h"  // check_table

namespace ordval {
namespace {

// Whether applying the facts would give "=" anything: being the upper name of a strict fact, or
// equivalent to another name. Nothing else can reach it, since nothing lies below it before.
bool touches_minimal(const Dico& dico, const std::vector<line_fact>& facts) {
  const name_id eq = dico.names.lookup("=");
  if (eq == name_pool::no_name) return false;
  for (const line_fact& f : facts) {
    if (!f.equivalence && f.upper == eq) return true;
    if (f.equivalence && f.lower != f.upper && (f.lower == eq || f.upper == eq)) return true;
  }
  return false;
}

// Binds, with empty entries, every name without a binding that applying the facts would bind:
// the upper name of a strict fact, both names of an equivalence. The table grows with its
// bindings alone, so it then has the bucket count applying them would leave.
void bind_new_names(Dico& dico, const std::vector<line_fact>& facts) {
  for (const line_fact& f : facts) {
    if (f.equivalence && dico.main_dict.find(f.lower) == nullptr) dico.main_dict.add(f.lower, {});
    if (dico.main_dict.find(f.upper) == nullptr) dico.main_dict.add(f.upper, {});
  }
}

// Room for this many facts stays with the Dico from one line to the next (6 MiB).
constexpr std::size_t keep_facts = std::size_t{1} << 19;

// Applies a line known to pass, without recording what rolling it back would need. A line that
// passes passes at every relation, so its strict relations are applied whole where they are wide,
// and its equivalences, from its facts, with the lists above each growing class set once per
// relation. A line of strict relations needs no facts.
table_problem apply_passing(Dico& dico, std::span<const line_relation> relations,
                            std::span<const line_fact> facts = {}) {
  dico.skip_rollback();
  std::size_t at = 0;
  for (const line_relation& r : relations) {
    const std::size_t count = r.left.size() * r.right.size();
    if (r.relation == relation_symbol::equivalent) {
      traiter_passing_eq(dico, facts.subspan(at, count));
    } else {
      traiter_passing_prec(dico, r.left, r.right, r.relation);
    }
    at += count;
  }
  return check_table(dico);
}

// A line with equivalences is worked out on sets first: when it puts an operator below itself,
// nothing of it is applied, and otherwise all of it is.
table_problem settle_with_equivalences(Dico& dico, std::span<const line_relation> relations,
                                       const std::vector<line_fact>& facts) {
  if (const std::optional<name_id> first = first_held_cycle(dico, relations, facts)) {
    bind_new_names(dico, facts);
    return {line_kind::cycle, *first};
  }
  return apply_passing(dico, relations, facts);
}

// The relation among a few names, as rows of bits: at_or_below(u, v) and below(u, v), kept
// transitively closed as strict pairs are added.
class relation_bits {
 public:
  explicit relation_bits(std::size_t n)
      : n_(n), words_((n + 63) / 64), up_(n * words_, 0), strict_(n * words_, 0) {}
  bool at_or_below(std::size_t u, std::size_t v) const { return test(up_, u, v); }
  bool below(std::size_t u, std::size_t v) const { return test(strict_, u, v); }
  void relate(std::size_t u, std::size_t v, bool strict) {
    up_[u * words_ + v / 64] |= bit(v);
    if (strict) strict_[u * words_ + v / 64] |= bit(v);
  }
  // Adds that x lies below y: everything at or below x comes below everything at or above y.
  void add(std::size_t x, std::size_t y) {
    if (below(x, y)) return;
    const std::uint64_t* from = &up_[y * words_];
    for (std::size_t u = 0; u < n_; ++u) {
      if (!at_or_below(u, x)) continue;
      for (std::size_t w = 0; w < words_; ++w) {
        strict_[u * words_ + w] |= from[w];
        up_[u * words_ + w] |= from[w];
      }
    }
  }

 private:
  static std::uint64_t bit(std::size_t v) { return std::uint64_t{1} << (v % 64); }
  bool test(const std::vector<std::uint64_t>& rows, std::size_t u, std::size_t v) const {
    return (rows[u * words_ + v / 64] & bit(v)) != 0;
  }
  std::size_t n_, words_;
  std::vector<std::uint64_t> up_, strict_;
};

// A line of strict facts only. Strict facts keep the relation transitively closed, so after them
// an operator lies below itself exactly when it sits on a cycle of the graph made of the table's
// relation and the facts, whatever their order; that graph is small next to the lists applying
// them would build. A cycle needs a fact that leads from its upper name to something at or below
// the lower name of a fact, so the graph has a node per lower name (leaving it by its facts) and a
// node per upper name (leaving it to the lower names at or above it in the table).
class strict_line {
 public:
  strict_line(const Dico& dico, const std::vector<line_fact>& facts) : dico_(dico), facts_(facts) {}

  // Whether the facts put some operator below itself.
  bool closes_cycle() {
    // A few facts: test every pair, building nothing.
    if (facts_.size() <= 8) {
      bool any = false;
      for (const line_fact& f : facts_)
        for (const line_fact& g : facts_) any = any || at_or_below(f.upper, g.lower);
      if (!any) return false;
    }
    build_graph();
    find_components();
    return cyclic_components_ > 0;
  }

  // After closes_cycle(): the operator that the checks name, the first below itself in the order
  // the table would have after the facts.
  name_id first_on_cycle();

 private:
  bool at_or_below(name_id a, name_id b) const { return ordval::at_or_below(dico_, a, b); }

  static std::uint32_t index_of(std::unordered_map<name_id, std::uint32_t>& index,
                                std::vector<name_id>& names, name_id n) {
    const auto [it, added] = index.try_emplace(n, static_cast<std::uint32_t>(names.size()));
    if (added) names.push_back(n);
    return it->second;
  }
  static std::uint32_t find(const std::unordered_map<name_id, std::uint32_t>& index, name_id n) {
    const auto it = index.find(n);
    return it == index.end() ? none : it->second;
  }

  // Calls f(e) for every name at or below k in the table that some fact names: walks k's lists
  // when they are short next to the names of the line, else tests those names.
  template <class F>
  void each_line_name_below(name_id k, F&& f) const;

  void build_graph();
  void find_components();
  std::vector<name_id> names_on_cycles();
  name_id order_in_bucket(const std::vector<name_id>& tied);

  static constexpr std::uint32_t none = 0xFFFFFFFF;

  const Dico& dico_;
  const std::vector<line_fact>& facts_;
  // Lower names are the nodes 0 .. xs_.size() - 1, upper names the nodes after them.
  std::unordered_map<name_id, std::uint32_t> x_of_, y_of_;
  std::vector<name_id> xs_, ys_;
  // Out-edges of every node, and per upper name the facts it is the upper name of, in order.
  std::vector<std::uint32_t> edge_begin_, edges_;
  std::vector<std::uint32_t> facts_begin_, facts_of_y_;
  // Per lower name, the upper names at or below it.
  std::vector<std::uint32_t> below_begin_, below_x_;
  std::vector<std::uint32_t> component_;
  std::vector<std::uint32_t> component_size_;
  std::size_t cyclic_components_ = 0;
};

template <class F>
void strict_line::each_line_name_below(name_id k, F&& f) const {
  const prec_entry e = dico_.main_dict.entry(k);
  const std::size_t line_names = xs_.size() + ys_.size();
  if (line_names <= 64) {
    for (name_id n : xs_)
      if (at_or_below(n, k)) f(n);
    for (name_id n : ys_)
      if (x_of_.count(n) == 0 && at_or_below(n, k)) f(n);
    return;
  }
  auto take = [&](name_id n) {
    if (x_of_.count(n) != 0 || y_of_.count(n) != 0) f(n);
  };
  take(k);
  for (list_cursor c(dico_.lists, e.class_members); !c.done();)
    if (const name_id n = c.take(); n != k) take(n);
  for (list_cursor c(dico_.lists, e.lower); !c.done();) take(c.take());
}

void strict_line::build_graph() {
  for (const line_fact& f : facts_) {
    index_of(x_of_, xs_, f.lower);
    index_of(y_of_, ys_, f.upper);
  }
  const std::size_t nx = xs_.size(), ny = ys_.size();
  // Facts per upper name, in order, and the edges from lower to upper names.
  facts_begin_.assign(ny + 1, 0);
  for (const line_fact& f : facts_) ++facts_begin_[find(y_of_, f.upper) + 1];
  for (std::size_t y = 0; y < ny; ++y) facts_begin_[y + 1] += facts_begin_[y];
  facts_of_y_.resize(facts_.size());
  {
    std::vector<std::uint32_t> at(facts_begin_.begin(), facts_begin_.end() - 1);
    for (std::uint32_t i = 0; i < facts_.size(); ++i)
      facts_of_y_[at[find(y_of_, facts_[i].upper)]++] = i;
  }
  // Per upper name, the lower names at or above it: through the operators above it when they are
  // fewer than the lower names, else by testing every lower name.
  std::vector<std::vector<std::uint32_t>> up(ny);
  std::unordered_map<name_list, std::vector<std::uint32_t>> x_by_class;
  for (std::uint32_t x = 0; x < nx; ++x)
    if (const name_list cls = dico_.main_dict.entry(xs_[x]).class_members; cls != 0)
      x_by_class[cls].push_back(x);
  std::vector<name_id> above;
  for (std::uint32_t y = 0; y < ny; ++y) {
    const name_id n = ys_[y];
    if (const std::uint32_t x = find(x_of_, n); x != none) up[y].push_back(x);
    if (const name_list cls = dico_.main_dict.entry(n).class_members; cls != 0)
      if (const auto it = x_by_class.find(cls); it != x_by_class.end())
        for (std::uint32_t x : it->second)
          if (xs_[x] != n) up[y].push_back(x);
    if (!dico_.above.has_above(n)) continue;
    if (dico_.above.count_above(n) < nx) {
      above.clear();
      dico_.above.append_above(n, above);
      for (name_id k : above)
        if (const std::uint32_t x = find(x_of_, k); x != none) up[y].push_back(x);
    } else {
      for (std::uint32_t x = 0; x < nx; ++x)
        if (dico_.above.below(n, xs_[x])) up[y].push_back(x);
    }
  }
  // The graph's edges, node by node.
  edge_begin_.assign(nx + ny + 1, 0);
  for (const line_fact& f : facts_) ++edge_begin_[find(x_of_, f.lower) + 1];
  for (std::uint32_t y = 0; y < ny; ++y)
    edge_begin_[nx + y + 1] = static_cast<std::uint32_t>(up[y].size());
  for (std::size_t v = 0; v < nx + ny; ++v) edge_begin_[v + 1] += edge_begin_[v];
  edges_.resize(edge_begin_.back());
  std::vector<std::uint32_t> at(edge_begin_.begin(), edge_begin_.end() - 1);
  for (const line_fact& f : facts_)
    edges_[at[find(x_of_, f.lower)]++] = static_cast<std::uint32_t>(nx + find(y_of_, f.upper));
  below_begin_.assign(nx + 1, 0);
  for (std::uint32_t y = 0; y < ny; ++y)
    for (std::uint32_t x : up[y]) {
      edges_[at[nx + y]++] = x;
      ++below_begin_[x + 1];
    }
  for (std::size_t x = 0; x < nx; ++x) below_begin_[x + 1] += below_begin_[x];
  below_x_.resize(below_begin_.back());
  std::vector<std::uint32_t> b(below_begin_.begin(), below_begin_.end() - 1);
  for (std::uint32_t y = 0; y < ny; ++y)
    for (std::uint32_t x : up[y]) below_x_[b[x]++] = y;
}

// Tarjan's strongly connected components, without recursion.
void strict_line::find_components() {
  const std::size_t n = xs_.size() + ys_.size();
  component_.assign(n, none);
  std::vector<std::uint32_t> order(n, none), low(n, 0), stack, path;
  std::vector<std::uint32_t> next_edge(n, 0);
  std::vector<char> on_stack(n, 0);
  std::uint32_t counter = 0;
  for (std::uint32_t root = 0; root < n; ++root) {
    if (order[root] != none) continue;
    path.push_back(root);
    order[root] = low[root] = counter++;
    next_edge[root] = edge_begin_[root];
    stack.push_back(root);
    on_stack[root] = 1;
    while (!path.empty()) {
      const std::uint32_t v = path.back();
      if (next_edge[v] < edge_begin_[v + 1]) {
        const std::uint32_t w = edges_[next_edge[v]++];
        if (order[w] == none) {
          order[w] = low[w] = counter++;
          next_edge[w] = edge_begin_[w];
          stack.push_back(w);
          on_stack[w] = 1;
          path.push_back(w);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      path.pop_back();
      if (!path.empty()) low[path.back()] = std::min(low[path.back()], low[v]);
      if (low[v] != order[v]) continue;
      const auto c = static_cast<std::uint32_t>(component_size_.size());
      std::uint32_t size = 0;
      for (std::uint32_t w = none; w != v;) {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = 0;
        component_[w] = c;
        ++size;
      }
      component_size_.push_back(size);
      // Every cycle runs through a lower and an upper name, so it takes two nodes at least.
      if (size > 1) ++cyclic_components_;
    }
  }
}

// The operators below themselves after the facts: those at or above the upper name and at or
// below the lower name of facts on one cycle.
std::vector<name_id> strict_line::names_on_cycles() {
  const std::size_t nx = xs_.size();
  std::vector<std::vector<std::uint32_t>> xs_of(component_size_.size()),
      ys_of(component_size_.size());
  for (std::uint32_t x = 0; x < nx; ++x) xs_of[component_[x]].push_back(x);
  for (std::uint32_t y = 0; y < ys_.size(); ++y) ys_of[component_[nx + y]].push_back(y);
  std::vector<name_id> found, candidates;
  std::unordered_map<name_id, char> seen;
  for (std::uint32_t c = 0; c < component_size_.size(); ++c) {
    if (component_size_[c] < 2) continue;
    seen.clear();
    auto above_some_y = [&](name_id k) {
      if (const std::uint32_t y = find(y_of_, k); y != none && component_[nx + y] == c) return true;
      for (std::uint32_t y : ys_of[c])
        if (at_or_below(ys_[y], k)) return true;
      return false;
    };
    auto below_some_x = [&](name_id k) {
      if (const std::uint32_t x = find(x_of_, k); x != none && component_[x] == c) return true;
      for (std::uint32_t x : xs_of[c])
        if (at_or_below(k, xs_[x])) return true;
      return false;
    };
    // The names at or below the lower names, or those at or above the upper names, whichever
    // are fewer: a cycle through the root of a tree has the whole tree below it and a path above
    // its leaf.
    std::size_t above_count = 0;
    for (std::uint32_t y : ys_of[c]) above_count += 1 + dico_.above.count_above(ys_[y]);
    candidates.clear();
    bool from_below = true;
    for (std::uint32_t x : xs_of[c]) {
      const name_id n = xs_[x];
      const prec_entry e = dico_.main_dict.entry(n);
      candidates.push_back(n);
      for (list_cursor l(dico_.lists, e.class_members); !l.done();) candidates.push_back(l.take());
      for (list_cursor l(dico_.lists, e.lower); from_below && !l.done();) {
        candidates.push_back(l.take());
        from_below = candidates.size() <= 2 * above_count + 16;
      }
      if (!from_below) break;
    }
    if (!from_below) {
      candidates.clear();
      for (std::uint32_t y : ys_of[c]) {
        const name_id n = ys_[y];
        candidates.push_back(n);
        for (list_cursor l(dico_.lists, dico_.main_dict.entry(n).class_members); !l.done();)
          candidates.push_back(l.take());
        dico_.above.append_above(n, candidates);
      }
    }
    for (name_id k : candidates)
      if (seen.try_emplace(k, 0).second && (from_below ? above_some_y(k) : below_some_x(k)))
        found.push_back(k);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

name_id strict_line::first_on_cycle() {
  const std::vector<name_id> cyclic = names_on_cycles();
  const std::vector<name_id> tied = in_first_bucket(dico_, cyclic, buckets_after(dico_, facts_));
  if (tied.size() == 1) return tied.front();
  return order_in_bucket(tied);
}

// Several operators below themselves share the first bucket: the one the facts moved last is in
// front. Follows, for them alone, every move the facts would make: each fact that changes
// something takes its upper name out, rebinds the operators at or above it (each bucket's
// operators taken front to back, each put in front) and binds its upper name again, and the
// table's growth re-orders every bucket.
name_id strict_line::order_in_bucket(const std::vector<name_id>& tied) {
  const std::size_t nx = xs_.size(), ny = ys_.size();
  // The line's names, lower and upper ones together.
  std::vector<name_id> names = xs_;
  std::vector<std::uint32_t> name_of_y(ny);
  for (std::uint32_t y = 0; y < ny; ++y) {
    const std::uint32_t x = find(x_of_, ys_[y]);
    if (x != none) {
      name_of_y[y] = x;
    } else {
      name_of_y[y] = static_cast<std::uint32_t>(names.size());
      names.push_back(ys_[y]);
    }
  }
  std::unordered_map<name_id, std::uint32_t> index;
  for (std::uint32_t v = 0; v < names.size(); ++v) index.emplace(names[v], v);
  for (name_id k : tied)
    if (index.try_emplace(k, static_cast<std::uint32_t>(names.size())).second) names.push_back(k);
  const std::size_t nv = names.size();
  // With few names next to the facts, the relation among them is kept whole, as rows of bits.
  std::optional<relation_bits> bits;
  if (nv * nv <= 16 * facts_.size() + 65536) {
    bits.emplace(nv);
    for (std::uint32_t u = 0; u < nv; ++u)
      for (std::uint32_t v = 0; v < nv; ++v)
        if (at_or_below(names[u], names[v]))
          bits->relate(u, v, names[u] != names[v] && dico_.above.below(names[u], names[v]));
  }

  // Per tied operator: which of the line's names lie at or below it now, kept closed downwards.
  struct tracked {
    name_id name;
    std::uint32_t at;
    std::vector<char> at_or_below;
  };
  std::vector<tracked> ts;
  for (name_id k : tied) {
    tracked t{k, index.at(k), {}};
    if (!bits) {
      t.at_or_below.assign(nv, 0);
      for (std::uint32_t v = 0; v < nv; ++v) t.at_or_below[v] = at_or_below(names[v], k);
    }
    ts.push_back(std::move(t));
  }

  // Adds to t what lies at or below `from` once the facts up to `last` are in.
  std::vector<std::uint32_t> queue;
  auto close_below = [&](tracked& t, std::uint32_t from, std::size_t last) {
    queue.assign(1, from);
    t.at_or_below[from] = 1;
    while (!queue.empty()) {
      const std::uint32_t u = queue.back();
      queue.pop_back();
      each_line_name_below(names[u], [&](name_id n) {
        const std::uint32_t v = index.at(n);
        if (!t.at_or_below[v]) {
          t.at_or_below[v] = 1;
          queue.push_back(v);
        }
      });
      if (const std::uint32_t y = find(y_of_, names[u]); y != none)
        for (std::uint32_t j = facts_begin_[y]; j < facts_begin_[y + 1]; ++j) {
          const std::uint32_t i = facts_of_y_[j];
          if (i > last) break;
          const std::uint32_t v = find(x_of_, facts_[i].lower);
          if (!t.at_or_below[v]) {
            t.at_or_below[v] = 1;
            queue.push_back(v);
          }
        }
    }
  };

  // Whether the lower name of fact i lies below its upper name already, through earlier facts.
  std::vector<std::uint32_t> seen_x(nx, 0), seen_y(ny, 0);
  std::uint32_t search = 0;
  std::vector<std::uint32_t> ys_todo;
  auto already_below = [&](std::size_t i) {
    const name_id x = facts_[i].lower, y = facts_[i].upper;
    if (dico_.above.below(x, y)) return true;
    ++search;
    ys_todo.clear();
    each_line_name_below(y, [&](name_id n) {
      if (const std::uint32_t v = find(y_of_, n); v != none && seen_y[v] != search) {
        seen_y[v] = search;
        ys_todo.push_back(v);
      }
    });
    while (!ys_todo.empty()) {
      const std::uint32_t v = ys_todo.back();
      ys_todo.pop_back();
      for (std::uint32_t j = facts_begin_[v]; j < facts_begin_[v + 1]; ++j) {
        const std::uint32_t f = facts_of_y_[j];
        if (f >= i) break;
        const std::uint32_t w = find(x_of_, facts_[f].lower);
        if (seen_x[w] == search) continue;
        seen_x[w] = search;
        if (at_or_below(x, xs_[w])) return true;
        for (std::uint32_t b = below_begin_[w]; b < below_begin_[w + 1]; ++b)
          if (seen_y[below_x_[b]] != search) {
            seen_y[below_x_[b]] = search;
            ys_todo.push_back(below_x_[b]);
          }
      }
    }
    return false;
  };

  move_tracker order(dico_, tied);
  std::vector<name_id> moved;
  for (std::size_t i = 0; i < facts_.size(); ++i) {
    const line_fact& f = facts_[i];
    const std::uint32_t yv = index.at(f.upper), xv = index.at(f.lower);
    auto moves = [&](const tracked& t) {
      return bits ? bits->at_or_below(yv, t.at) : t.at_or_below[yv] != 0;
    };
    bool any = false, plainly_new = false;
    for (tracked& t : ts)
      if (moves(t)) {
        any = true;
        plainly_new = plainly_new || (!bits && !t.at_or_below[xv]);
      }
    // A fact that moves no tracked operator matters only when it binds a new name.
    const bool fresh = !order.bound(f.upper);
    const bool changes =
        fresh || (any && (bits ? !bits->below(xv, yv) : plainly_new || !already_below(i)));
    if (changes) {
      moved.clear();
      for (tracked& t : ts)
        if (t.name != f.upper && moves(t)) moved.push_back(t.name);
      order.remove(f.upper);
      order.rebind(moved);
      order.add(f.upper);
    }
    if (bits) {
      bits->add(xv, yv);
      continue;
    }
    for (tracked& t : ts)
      if (t.at_or_below[yv] && !t.at_or_below[xv]) close_below(t, xv, i);
  }
  return order.front();
}

// Whether a line of strict relations may put an operator below itself: only when one of its
// upper names is at or below one of its lower names as the table stands. Tells most lines apart
// without making their facts, which a wide relation has the square of.
bool may_close_cycle(const Dico& dico, std::span<const line_relation> relations) {
  // Most lines name a few operators: their names are kept in arrays and searched in place, with
  // no allocation.
  constexpr std::size_t few_names = 16;
  std::size_t count = 0;
  for (const line_relation& r : relations) count += r.left.size() + r.right.size();
  if (count <= few_names) {
    std::array<name_id, few_names> lower_few, upper_few;
    std::array<name_list, few_names> classes_few;
    std::size_t nl = 0, nu = 0, nc = 0;
    for (const line_relation& r : relations) {
      const bool below = r.relation == relation_symbol::below;
      for (name_id n : below ? r.left : r.right) {
        lower_few[nl++] = n;
        if (const name_list cls = dico.main_dict.entry(n).class_members; cls != 0)
          classes_few[nc++] = cls;
      }
      for (name_id n : below ? r.right : r.left) upper_few[nu++] = n;
    }
    const auto holds = [](const auto& a, std::size_t n, auto v) {
      return std::find(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), v) !=
             a.begin() + static_cast<std::ptrdiff_t>(n);
    };
    for (std::size_t i = 0; i < nu; ++i) {
      const name_id y = upper_few[i];
      if (holds(lower_few, nl, y)) return true;
      if (const name_list cls = dico.main_dict.entry(y).class_members;
          cls != 0 && holds(classes_few, nc, cls))
        return true;
      if (!dico.above.has_above(y)) continue;
      for (std::size_t j = 0; j < nl; ++j)
        if (dico.above.below(y, lower_few[j])) return true;
    }
    return false;
  }
  std::unordered_set<name_id> lower, upper;
  std::unordered_set<name_list> lower_classes;
  for (const line_relation& r : relations) {
    const bool below = r.relation == relation_symbol::below;
    for (name_id n : below ? r.left : r.right) {
      lower.insert(n);
      if (const name_list cls = dico.main_dict.entry(n).class_members; cls != 0)
        lower_classes.insert(cls);
    }
    for (name_id n : below ? r.right : r.left) upper.insert(n);
  }
  std::vector<name_id> above;
  for (name_id y : upper) {
    if (lower.count(y) != 0) return true;
    if (const name_list cls = dico.main_dict.entry(y).class_members;
        cls != 0 && lower_classes.count(cls) != 0)
      return true;
    if (!dico.above.has_above(y)) continue;
    if (dico.above.count_above(y) < lower.size()) {
      above.clear();
      dico.above.append_above(y, above);
      for (name_id k : above)
        if (lower.count(k) != 0) return true;
    } else {
      for (name_id x : lower)
        if (dico.above.below(y, x)) return true;
    }
  }
  return false;
}

// Settles a line given as its relations and their facts.
table_problem settle_facts(Dico& dico, std::span<const line_relation> relations,
                           const std::vector<line_fact>& facts) {
  if (touches_minimal(dico, facts)) {
    const name_id eq = dico.names.lookup("=");
    bind_new_names(dico, facts);
    return {line_kind::not_minimal, eq};
  }
  if (std::any_of(facts.begin(), facts.end(), [](const line_fact& f) { return f.equivalence; }))
    return settle_with_equivalences(dico, relations, facts);
  strict_line line(dico, facts);
  if (line.closes_cycle()) {
    const name_id first = line.first_on_cycle();
    bind_new_names(dico, facts);
    return {line_kind::cycle, first};
  }
  return apply_passing(dico, relations);
}

}  // namespace

table_problem settle_line(Dico& dico, std::span<const line_relation> relations) {
  const name_id eq = dico.names.lookup("=");
  bool strict_without_eq_above = true;
  for (const line_relation& r : relations) {
    if (r.left.empty() || r.right.empty()) continue;
    const std::vector<name_id>& upper = r.relation == relation_symbol::above ? r.left : r.right;
    strict_without_eq_above = strict_without_eq_above &&
                              r.relation != relation_symbol::equivalent &&
                              std::find(upper.begin(), upper.end(), eq) == upper.end();
  }
  // Nothing can come below itself and "=" gains nothing: the line passes.
  if (strict_without_eq_above && !may_close_cycle(dico, relations))
    return apply_passing(dico, relations);
  if (strict_without_eq_above) {
    // One relation with facts is worked out on its two groups.
    const line_relation* only = nullptr;
    std::size_t with_facts = 0;
    for (const line_relation& r : relations)
      if (!r.left.empty() && !r.right.empty()) {
        ++with_facts;
        only = &r;
      }
    if (with_facts == 1) {
      const bool lower_left = only->relation == relation_symbol::below;
      const std::vector<name_id>& upper = lower_left ? only->right : only->left;
      const std::optional<name_id> first =
          one_relation_cycle(dico, lower_left ? only->left : only->right, upper, lower_left);
      if (!first) return apply_passing(dico, relations);
      for (name_id y : upper)
        if (dico.main_dict.find(y) == nullptr) dico.main_dict.add(y, {});
      return {line_kind::cycle, *first};
    }
  }
  // The facts go to room the Dico keeps, made once at their number: a wide relation has the
  // product of its groups, and fresh memory for each line would cost more than writing them.
  std::vector<line_fact>& facts = dico.line_facts;
  std::size_t count = 0;
  for (const line_relation& r : relations) count += r.left.size() * r.right.size();
  facts.clear();
  facts.reserve(count);
  for (const line_relation& r : relations) {
    const bool equivalence = r.relation == relation_symbol::equivalent;
    const bool swap = r.relation == relation_symbol::above;
    for (name_id a : r.left)
      for (name_id b : r.right) facts.push_back({swap ? b : a, swap ? a : b, equivalence});
  }
  const table_problem problem = settle_facts(dico, relations, facts);
  // A huge line's facts are not kept for the lines after it.
  if (facts.capacity() > keep_facts) std::vector<line_fact>().swap(facts);
  return problem;
}

}  // namespace ordval
