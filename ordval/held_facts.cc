#include "ordval/held_facts.h"

#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ordval/name_set.h"

namespace ordval {
namespace {

// A line whose only held fact is its last: what applying it would change follows from the
// table and the index as they stand, without any set of the fact's own.

// add_prec_lt(x, y) for a fact that closes the first cycle. The operators it puts below
// themselves are those it rebinds that take themselves in the gain: x, x's equivalents and the
// operators below x.
void settle_held_lt(Dico& dico, name_id x, name_id y) {
  const prec_entry ex = dico.main_dict.entry(x), ey = dico.main_dict.entry(y);
  name_set in_class;
  for (list_cursor c(dico.lists, ex.class_members); !c.done();) in_class.insert(c.take());
  auto mark = [&](name_id k) {
    if (k == x || in_class.contains(k) || dico.above.below(k, x)) dico.above.add(k, k);
  };
  std::vector<name_id> targets;
  dico.above.append_above(y, targets);
  for (list_cursor c(dico.lists, ey.class_members); !c.done();) targets.push_back(c.take());
  std::erase(targets, y);

  const name_list placeholder = dico.lists.cons(x, 0);
  dico.main_dict.remove(y);
  dico.main_dict.rebind_each(targets, [&](name_id k, const prec_entry& e) {
    mark(k);
    return prec_entry{e.class_members, placeholder};
  });
  mark(y);
  dico.main_dict.add(y, {ey.class_members, placeholder});
}

// add_prec_eq(x, y) for a fact that closes the first cycle. The members of the merged class take
// the joint lower list, and the operators above x or y take the class and that list, so the
// operators put below themselves are those rebound that lie below x or y.
void settle_held_eq(Dico& dico, name_id x, name_id y) {
  const prec_entry ex = dico.main_dict.entry(x), ey = dico.main_dict.entry(y);
  auto mark = [&](name_id k) {
    if (dico.above.below(k, x) || dico.above.below(k, y)) dico.above.add(k, k);
  };
  std::vector<name_id> targets;
  for (name_list l : {ex.class_members, ey.class_members})
    for (list_cursor c(dico.lists, l); !c.done();) targets.push_back(c.take());
  dico.above.append_above(x, targets);
  dico.above.append_above(y, targets);
  std::erase_if(targets, [&](name_id k) { return k == x || k == y; });

  const name_list placeholder = dico.lists.cons(x, 0);
  dico.main_dict.remove(x);
  dico.main_dict.remove(y);
  dico.main_dict.rebind_each(targets, [&](name_id k, const prec_entry& e) {
    mark(k);
    return prec_entry{e.class_members, placeholder};
  });
  for (name_id k : {x, y}) {
    mark(k);
    dico.main_dict.add(k, {placeholder, placeholder});
  }
}

// Names collected once each, in the order first met.
struct name_collector {
  std::vector<name_id> names;
  name_set seen;
  void add(name_id n) {
    if (seen.contains(n)) return;
    seen.insert(n);
    names.push_back(n);
  }
};

// What applying the facts does to the table's bindings, in order, to be done once the facts are
// worked out: the sets are read from the table as it was before them.
class table_moves {
 public:
  void remove(name_id n) { steps_.push_back({step::remove, n, 0}); }
  void add(name_id n) { steps_.push_back({step::add, n, 0}); }
  // One visit of the table rebinding `names`; names without a binding are skipped.
  void rebind(std::vector<name_id> names) {
    steps_.push_back({step::rebind, 0, rebinds_.size()});
    rebinds_.push_back(std::move(names));
  }

  // Calls f(name) for every name the moves bind.
  template <class F>
  void for_each_name(F&& f) const {
    for (const step& s : steps_)
      if (s.kind == step::add) f(s.name);
    for (const std::vector<name_id>& names : rebinds_)
      for (name_id n : names) f(n);
  }

  // Makes the moves, each binding taking entry_of(name).
  template <class F>
  void make(op_table& table, F&& entry_of) const {
    for (const step& s : steps_) switch (s.kind) {
        case step::remove:
          table.remove(s.name);
          break;
        case step::add:
          table.add(s.name, entry_of(s.name));
          break;
        case step::rebind:
          table.rebind_each(rebinds_[s.names],
                            [&](name_id k, const prec_entry&) { return entry_of(k); });
          break;
      }
  }

 private:
  struct step {
    enum { remove, add, rebind } kind;
    name_id name;
    std::size_t names;  // a rebind's: rebinds_[names]
  };
  std::vector<step> steps_;
  std::vector<std::vector<name_id>> rebinds_;
};

// Per name, the facts whose set holds it, the latest first: one flat table from names to their
// latest link and one pool of links, so that a fact over n names costs n inserts and no
// allocation of its own.
class facts_by_name {
 public:
  facts_by_name() : slots_(16, {no_name, no_fact}) {}

  // Adds `fact`, later than every fact added for n so far.
  void add(name_id n, std::uint32_t fact) {
    std::size_t i = find(n);
    if (slots_[i].name == no_name) {
      if (2 * (count_ + 1) > slots_.size()) {
        grow();
        i = find(n);
      }
      slots_[i].name = n;
      ++count_;
    }
    // Links are counted in 32 bits: a line that would need more ends as out of memory.
    if (links_.size() >= no_fact) throw std::bad_alloc();
    links_.push_back({fact, slots_[i].latest});
    slots_[i].latest = static_cast<std::uint32_t>(links_.size() - 1);
  }

  // The first of n's links, or no_fact; then next(link) until no_fact.
  std::uint32_t first(name_id n) const { return slots_[find(n)].latest; }
  std::uint32_t fact(std::uint32_t link) const { return links_[link].fact; }
  std::uint32_t next(std::uint32_t link) const { return links_[link].next; }

  bool contains(name_id n) const { return first(n) != no_fact; }
  // Calls f(n) for every name with a fact.
  template <class F>
  void for_each_name(F&& f) const {
    for (const slot& s : slots_)
      if (s.name != no_name) f(s.name);
  }

  static constexpr std::uint32_t no_fact = 0xFFFFFFFF;

 private:
  static constexpr name_id no_name = 0xFFFFFFFF;
  struct slot {
    name_id name;
    std::uint32_t latest;
  };
  struct link {
    std::uint32_t fact, next;
  };
  std::size_t find(name_id n) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((n * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[i].name != no_name && slots_[i].name != n) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<slot> old(2 * slots_.size(), {no_name, no_fact});
    old.swap(slots_);
    for (const slot& s : old)
      if (s.name != no_name) slots_[find(s.name)] = s;
  }

  std::vector<slot> slots_;
  std::size_t count_ = 0;
  std::vector<link> links_;
};

// The relation the held facts make, as sets. A fact gives a set of operators (its targets) a set
// of names (its gain), both read from the relation before it: an operator's lower set is then
// its lower list before the held facts, with the gain of every fact that targeted it. Classes
// are merged in a union-find over the classes the table had before the held facts.
//
// Each fact costs the names of its targets and its gain, as applying it would at the least, but
// no list of n names per operator: once a cycle runs through a chain of n, every fact that
// reaches the chain would give each of its n operators a list of n names.
class set_relation {
 public:
  explicit set_relation(const Dico& dico) : dico_(dico) {}

  // Works out one fact, as add_prec_lt or add_prec_eq would apply it; the bindings they would
  // move go to `moves`.
  void apply(const Dico::held_fact& f, table_moves& moves) {
    f.equivalence ? equivalent(f.lower, f.upper, moves) : strictly_below(f.lower, f.upper, moves);
  }

  // Whether e lies in k's lower set.
  bool below(name_id e, name_id k) const {
    if (dico_.above.below(e, k)) return true;
    // Both list facts latest first: one merge finds a common one.
    std::uint32_t a = targeted_by_.first(k), b = gained_by_.first(e);
    while (a != facts_by_name::no_fact && b != facts_by_name::no_fact) {
      const std::uint32_t fa = targeted_by_.fact(a), fb = gained_by_.fact(b);
      if (fa == fb) return true;
      fa > fb ? a = targeted_by_.next(a) : b = gained_by_.next(b);
    }
    return false;
  }

  // Whether k's entry holds anything: other members in its class, or a lower set. Every fact
  // kept has a non-empty gain.
  bool has_entry(name_id k) {
    if (targeted_by_.contains(k) || dico_.main_dict.entry(k).lower != 0) return true;
    const class_node& c = nodes_[root(k)];
    return c.keys.size() > 1 || (c.keys.front() & 1) != 0;
  }

  // Calls f(k) for every operator some fact targeted: the only ones whose lower sets changed.
  template <class F>
  void for_each_targeted(F&& f) const {
    targeted_by_.for_each_name(f);
  }

 private:
  // x lies below y: y, its equivalents and the operators above y take x, x's equivalents and
  // x's lower set. Nothing happens when x lies below y already.
  void strictly_below(name_id x, name_id y, table_moves& moves) {
    if (below(x, y)) return;
    name_collector gain, targets;
    add_class(x, gain);
    add_lower(x, gain);
    add_class(y, targets);
    add_above(y, targets);
    moves.remove(y);
    moves.rebind(targets.names);
    moves.add(y);
    record(std::move(targets.names), std::move(gain.names));
  }

  // x and y are equivalent: the members of the merged class take the joint lower set, and the
  // operators above x or y outside the class take that set and the class. Nothing happens when
  // x and y are distinct members of one class already.
  void equivalent(name_id x, name_id y, table_moves& moves) {
    if (x != y && root(x) == root(y)) return;
    name_collector joint, members, above;
    add_lower(x, joint);
    add_lower(y, joint);
    add_class(x, members);
    add_class(y, members);
    add_above(x, above);
    add_above(y, above);
    std::vector<name_id> outside, rebound = members.names;
    for (name_id k : above.names)
      if (!members.seen.contains(k)) outside.push_back(k);
    rebound.insert(rebound.end(), outside.begin(), outside.end());
    moves.remove(x);
    moves.remove(y);
    moves.rebind(std::move(rebound));
    for (name_id k : {x, y}) {
      moves.remove(k);
      moves.add(k);
    }
    merge(x, y);
    name_collector gain = joint;
    for (name_id k : members.names) gain.add(k);
    record(members.names, std::move(joint.names));
    record(std::move(outside), std::move(gain.names));
  }

  void record(std::vector<name_id> targets, std::vector<name_id> gain) {
    if (targets.empty() || gain.empty()) return;
    if (facts_.size() >= facts_by_name::no_fact) throw std::bad_alloc();
    const auto fact = static_cast<std::uint32_t>(facts_.size());
    for (name_id k : targets) targeted_by_.add(k, fact);
    for (name_id e : gain) gained_by_.add(e, fact);
    facts_.push_back({std::move(targets), std::move(gain)});
  }

  // k and its equivalents, as the classes now are.
  void add_class(name_id k, name_collector& out) {
    for (std::uint64_t key : nodes_[root(k)].keys) {
      if ((key & 1) == 0) {
        out.add(static_cast<name_id>(key >> 1));
        continue;
      }
      for (list_cursor c(dico_.lists, static_cast<name_list>(key >> 1)); !c.done();)
        out.add(c.take());
    }
  }

  // k's lower set.
  void add_lower(name_id k, name_collector& out) const {
    for (list_cursor c(dico_.lists, dico_.main_dict.entry(k).lower); !c.done();) out.add(c.take());
    for (std::uint32_t l = targeted_by_.first(k); l != facts_by_name::no_fact;
         l = targeted_by_.next(l))
      for (name_id e : facts_[targeted_by_.fact(l)].gain) {
        out.add(e);
      }
  }

  // The operators whose lower sets hold e.
  void add_above(name_id e, name_collector& out) {
    scratch_.clear();
    dico_.above.append_above(e, scratch_);
    for (name_id k : scratch_) out.add(k);
    for (std::uint32_t l = gained_by_.first(e); l != facts_by_name::no_fact; l = gained_by_.next(l))
      for (name_id k : facts_[gained_by_.fact(l)].targets) {
        out.add(k);
      }
  }

  // The union-find node of k's class: a class the table had is keyed by its class list, an
  // operator in no class by its name.
  std::uint32_t root(name_id k) {
    const name_list cls = dico_.main_dict.entry(k).class_members;
    const std::uint64_t key = cls != 0 ? std::uint64_t{cls} << 1 | 1 : std::uint64_t{k} << 1;
    const auto [it, added] = node_of_.try_emplace(key, static_cast<std::uint32_t>(nodes_.size()));
    if (added) nodes_.push_back({it->second, {key}});
    std::uint32_t r = it->second;
    while (nodes_[r].parent != r) r = nodes_[r].parent;
    for (std::uint32_t n = it->second; n != r;) n = std::exchange(nodes_[n].parent, r);
    return r;
  }

  void merge(name_id x, name_id y) {
    std::uint32_t a = root(x), b = root(y);
    if (a == b) return;
    if (nodes_[a].keys.size() < nodes_[b].keys.size()) std::swap(a, b);
    nodes_[b].parent = a;
    nodes_[a].keys.insert(nodes_[a].keys.end(), nodes_[b].keys.begin(), nodes_[b].keys.end());
    std::vector<std::uint64_t>().swap(nodes_[b].keys);
  }

  struct fact_sets {
    std::vector<name_id> targets, gain;
  };
  struct class_node {
    std::uint32_t parent;
    std::vector<std::uint64_t> keys;  // at a root: the classes merged into it
  };

  const Dico& dico_;
  std::vector<fact_sets> facts_;
  // Per name, the facts whose targets, or whose gain, hold it.
  facts_by_name targeted_by_, gained_by_;
  std::vector<class_node> nodes_;
  std::unordered_map<std::uint64_t, std::uint32_t> node_of_;
  std::vector<name_id> scratch_;
};

}  // namespace

bool closes_first_cycle(const Dico& dico, name_id x, name_id y, bool equivalence) {
  if (!dico.above.self_below().empty()) return false;
  // The table passed the checks before the line, so no operator lies below itself until one of
  // the line's facts puts it there: then the strict fact that x lies below y closes a cycle
  // exactly when y is x, equivalent to x or below x, and the equivalence exactly when one of
  // the two lies below the other.
  if (equivalence) return dico.above.below(x, y) || dico.above.below(y, x);
  // The members of a class share one class list, so y is equivalent to x when they hold the same.
  const name_list cls = dico.main_dict.entry(x).class_members;
  return x == y || dico.above.below(y, x) ||
         (cls != 0 && dico.main_dict.entry(y).class_members == cls);
}

bool settle_held_facts(Dico& dico, std::vector<Dico::held_fact> facts, bool only_if_cycle) {
  if (facts.empty()) return false;
  if (facts.size() == 1) {
    const Dico::held_fact& f = facts.front();
    if (only_if_cycle && !closes_first_cycle(dico, f.lower, f.upper, f.equivalence)) return false;
    f.equivalence ? settle_held_eq(dico, f.lower, f.upper) : settle_held_lt(dico, f.lower, f.upper);
    return true;
  }
  set_relation relation(dico);
  table_moves moves;
  for (const Dico::held_fact& f : facts) relation.apply(f, moves);
  std::vector<name_id> self_below;
  relation.for_each_targeted([&](name_id k) {
    if (relation.below(k, k)) self_below.push_back(k);
  });
  // Nothing is changed yet: a line that puts nobody below itself is left to be applied.
  if (only_if_cycle && self_below.empty()) return false;

  // Every change of an entry rebinds it, so a binding's last move gives it its final entry. The
  // sets are read from the table as it was, so the entries are decided before any move.
  name_set empty_entries;
  moves.for_each_name([&](name_id k) {
    if (!relation.has_entry(k)) empty_entries.insert(k);
  });
  const name_list placeholder = dico.lists.cons(facts.front().lower, 0);
  moves.make(dico.main_dict, [&](name_id k) {
    return empty_entries.contains(k) ? prec_entry{} : prec_entry{0, placeholder};
  });
  for (name_id k : self_below) dico.above.add(k, k);
  return true;
}

}  // namespace ordval
