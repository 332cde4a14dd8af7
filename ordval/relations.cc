#include "ordval/relations.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace ordval {
namespace {

bool contains(const Dico& dico, name_list l, name_id name) {
  for (list_cursor c(dico.lists, l); !c.done();)
    if (c.take() == name) return true;
  return false;
}

// The list of k followed by its equivalents, for operator k with entry e.
name_list with_class(Dico& dico, name_id k, const prec_entry& e) {
  // The class list itself when k comes first in it.
  if (e.class_members != 0 && dico.lists.first(e.class_members) == k) return e.class_members;
  if (e.class_members == 0) return dico.lists.cons(k, 0);
  return dico.lists.cons(k, dico.lists.prepend(equivalents(dico.lists, k, e), 0));
}

// Names that operators are about to gain, each with whether some operator had it below before
// the operation began. A name below nobody then cannot be below the operator being rebound: an
// operation rebinds each operator once, so the pairs it adds are never to that operator. Such
// names need no lookup in the above-index; in a chain declared top down, every gain is a new
// name.
class gain_set {
 public:
  // Made in `room`, which it holds until it goes.
  gain_set(const Dico& dico, name_list list, Dico::gain_room& room)
      : list_(list), names_(room.names), placed_(room.placed) {
    dico.lists.to_vector(list, names_);
    placed_.clear();
    for (name_id n : names_) placed_.push_back(dico.above.has_above(n));
  }
  // The names as a list and in order.
  name_list list() const { return list_; }
  const std::vector<name_id>& names() const { return names_; }
  // Whether the i-th name may lie below k already.
  bool below(const Dico& dico, std::size_t i, name_id k) const {
    return placed_[i] && dico.above.below(names_[i], k);
  }
  // The names that k does not have below it yet, in order, into `fresh`.
  void missing_below(const Dico& dico, name_id k, std::vector<name_id>& fresh) const {
    fresh.clear();
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (!below(dico, i, k)) fresh.push_back(names_[i]);
  }
  // The same for an operator k whose lower list, as the index has it, is `low`: with nothing
  // below it k lacks every name, and no lookup is needed (a chain declared bottom up gives
  // each new operator the whole chain below it).
  void missing_below(const Dico& dico, name_id k, name_list low,
                     std::vector<name_id>& fresh) const {
    if (low == 0) {
      fresh = names_;
      return;
    }
    missing_below(dico, k, fresh);
  }

 private:
  name_list list_;
  std::vector<name_id>& names_;
  std::vector<char>& placed_;
};

// Membership in a gain: a scan of its names when they are few, as most gains are, else a set.
class gain_members {
 public:
  explicit gain_members(const std::vector<name_id>& names) : names_(names) {
    if (names.size() > scan_most)
      for (name_id g : names) set_.insert(g);
  }
  bool contains(name_id n) const {
    if (names_.size() > scan_most) return set_.contains(n);
    return std::find(names_.begin(), names_.end(), n) != names_.end();
  }

 private:
  static constexpr std::size_t scan_most = 8;
  const std::vector<name_id>& names_;
  name_set set_;
};

// For the lower lists of one operation that are concat(B, R): which names of the gain B lacks,
// and whether the gain holds every name of B. Operators above a growing class all have the
// class's last gain as their B, so this is decided once per operation and not per operator.
class block_check {
 public:
  struct lacking {
    bool within;                         // whether every name of the block is in the gain
    std::vector<std::uint32_t> missing;  // the positions in the gain of its names the block lacks
  };
  // What `block` lacks of the gain.
  const lacking& missing(const Dico& dico, name_list block, const gain_set& gain,
                         const gain_members& in_gain) {
    if (!known_) known_ = std::make_unique<known>();
    const auto [it, added] = known_->index.try_emplace(block, known_->results.size());
    if (!added) return known_->results[it->second];
    lacking& result = known_->results.emplace_back();
    result.within = true;
    name_set in_block;
    for (list_cursor c(dico.lists, block); !c.done();) {
      const name_id e = c.take();
      if (!in_gain.contains(e)) result.within = false;
      in_block.insert(e);
    }
    for (std::size_t i = 0; i < gain.names().size(); ++i)
      if (!in_block.contains(gain.names()[i]))
        result.missing.push_back(static_cast<std::uint32_t>(i));
    return result;
  }

  // How a block holds names of the gain: how many, the other names before the last of them, and
  // the list of the names after it.
  struct split {
    bool made = false;
    std::size_t in_gain = 0;
    std::vector<name_id> kept_before;
    name_list after = 0;
  };
  // The split of `block`, or nullptr the first time it is asked for: one operator reads no more
  // of its list than a walk to the last name it drops, which may stop early in a long block.
  const split* split_of(Dico& dico, name_list block, const gain_members& in_gain) {
    if (!known_) known_ = std::make_unique<known>();
    const auto [it, added] = known_->splits.try_emplace(block);
    split& result = it->second;
    if (added) return nullptr;
    if (result.made) return &result;
    result.made = true;
    std::size_t last = 0, position = 0;
    for (list_cursor c(dico.lists, block); !c.done();) {
      ++position;
      if (in_gain.contains(c.take())) {
        ++result.in_gain;
        last = position;
      }
    }
    list_cursor c(dico.lists, block);
    for (std::size_t i = 0; i < last; ++i)
      if (const name_id e = c.take(); !in_gain.contains(e)) result.kept_before.push_back(e);
    result.after = c.remaining(dico.lists);
    return &result;
  }

 private:
  // Made on first use: most operations never look at a block, and many cost little else.
  struct known {
    std::unordered_map<name_list, std::size_t> index;
    std::deque<lacking> results;  // stable while more are added
    std::unordered_map<name_list, split> splits;
  };
  std::unique_ptr<known> known_;
};

// Up to this many names, a gain is copied in front of a lower list; past it, it is joined to the
// list by a concat node, which takes two nodes and makes every later read step through it.
constexpr std::size_t copied_gain_most = 3;

// Reads `c` on until it has passed `count` names of `dropped`, appending the others to `kept`:
// what is left of the list after that can be shared as it is.
template <class Names>
void drop_names(list_cursor& c, const Names& dropped, std::size_t count,
                std::vector<name_id>& kept) {
  while (count > 0) {
    const name_id e = c.take();
    if (dropped.contains(e))
      --count;
    else
      kept.push_back(e);
  }
}

// my_union(low(k), gain) for an operator k whose lower list is `low`: the gain, then low minus
// the gain. Sets `fresh` to the members of the gain that k did not have below it yet, which are
// among `candidates` when given. When k had none of the gain, its list is shared whole behind
// the gain, and with nothing below it k takes the gain's own list; otherwise only the part after
// the last one dropped is shared.
name_list union_lower(Dico& dico, name_id k, name_list low, const gain_set& gain_names,
                      const gain_members& in_gain, block_check& blocks, std::vector<name_id>& fresh,
                      const std::vector<name_id>* candidates = nullptr) {
  const std::vector<name_id>& gain = gain_names.names();
  const bool joined = gain.size() > copied_gain_most;
  // When low is concat(B, R), k holds every name of B, so it gains at most the names B lacks:
  // those of them it has below already lie in R. With B within the gain and none of them in R,
  // low minus the gain is R: neither B nor R needs a walk.
  const block_check::lacking* lacks = nullptr;
  if (joined && low != 0 && dico.lists.is_concat(low)) {
    lacks = &blocks.missing(dico, dico.lists.block(low), gain_names, in_gain);
    if (lacks->within &&
        std::none_of(lacks->missing.begin(), lacks->missing.end(),
                     [&](std::uint32_t i) { return gain_names.below(dico, i, k); })) {
      fresh.clear();
      for (std::uint32_t i : lacks->missing) fresh.push_back(gain[i]);
      return dico.lists.concat(gain_names.list(), dico.lists.rest(low));
    }
  }
  if (lacks != nullptr && (candidates == nullptr || lacks->missing.size() < candidates->size())) {
    fresh.clear();
    for (std::uint32_t i : lacks->missing)
      if (!gain_names.below(dico, i, k)) fresh.push_back(gain[i]);
  } else if (candidates != nullptr) {
    fresh.clear();
    for (name_id n : *candidates)
      if (low == 0 || !dico.above.below(n, k)) fresh.push_back(n);
  } else {
    gain_names.missing_below(dico, k, low, fresh);
  }
  std::size_t shared = gain.size() - fresh.size();
  if (shared == 0) {
    if (low == 0) return gain_names.list();
    return joined ? dico.lists.concat(gain_names.list(), low) : dico.lists.prepend(gain, low);
  }
  std::vector<name_id> kept;
  if (!joined) kept = gain;
  const auto finish = [&](name_list rest) {
    rest = dico.lists.prepend(kept, rest);
    return joined ? dico.lists.concat(gain_names.list(), rest) : rest;
  };
  list_cursor c(dico.lists, low);
  // When low is concat(B, R), what B holds of the gain is known once per operation: the walk
  // reads R alone, and when B holds every name to drop, not even R.
  if (dico.lists.is_concat(low)) {
    if (const block_check::split* b = blocks.split_of(dico, dico.lists.block(low), in_gain)) {
      const name_list rest = dico.lists.rest(low);
      kept.insert(kept.end(), b->kept_before.begin(), b->kept_before.end());
      if (b->in_gain == shared) return finish(dico.lists.concat(b->after, rest));
      for (list_cursor a(dico.lists, b->after); !a.done();) kept.push_back(a.take());
      shared -= b->in_gain;
      c.reset(rest);
    }
  }
  drop_names(c, in_gain, shared, kept);
  return finish(c.remaining(dico.lists));
}

// New lower lists with what each operator gains, remembered per old lower list: the operators of
// a class share their lower list, so they share its new version and what they gain. An operation
// may rebind thousands of operators, so the memo is one flat table and the gains one buffer,
// with no allocation per operator.
class lower_memo {
 public:
  struct update {
    name_list old_list;
    name_list list;
    std::uint32_t begin, end;  // what the operator gains: pool_[begin, end)
  };

  explicit lower_memo(std::size_t expected) {
    std::size_t n = 16;
    while (n < 2 * expected) n *= 2;
    slots_.assign(n, free_slot);
  }

  // The update remembered for `old_list`; on first sight, computes it with
  // compute(fresh) -> new list, where compute fills `fresh` with what the operator gains.
  template <class Compute>
  const update& get(name_list old_list, Compute&& compute) {
    std::size_t i = find(old_list);
    if (slots_[i] != free_slot) return updates_[slots_[i]];
    fresh_.clear();
    const name_list list = compute(fresh_);
    const auto begin = static_cast<std::uint32_t>(pool_.size());
    pool_.insert(pool_.end(), fresh_.begin(), fresh_.end());
    updates_.push_back({old_list, list, begin, static_cast<std::uint32_t>(pool_.size())});
    if (2 * updates_.size() > slots_.size()) {
      grow();
    } else {
      slots_[i] = static_cast<std::uint32_t>(updates_.size() - 1);
    }
    return updates_.back();
  }
  std::span<const name_id> fresh(const update& u) const {
    return {pool_.data() + u.begin, pool_.data() + u.end};
  }

 private:
  static constexpr std::uint32_t free_slot = 0xFFFFFFFF;
  std::size_t find(name_list old_list) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((old_list * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[i] != free_slot && updates_[slots_[i]].old_list != old_list) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    slots_.assign(2 * slots_.size(), free_slot);
    for (std::size_t u = 0; u < updates_.size(); ++u)
      slots_[find(updates_[u].old_list)] = static_cast<std::uint32_t>(u);
  }

  std::vector<std::uint32_t> slots_;  // indices into updates_
  std::vector<update> updates_;
  std::vector<name_id> pool_;
  std::vector<name_id> fresh_;
};

// Records in the index that k now has `fresh` below it.
void index_lower(Dico& dico, name_id k, std::span<const name_id> fresh) {
  for (name_id e : fresh) dico.above.add(k, e);
}

// Applies one fact, then gives back the lists it left unused.
void add_fact(Dico& dico, name_id x, name_id y, bool equivalence);

}  // namespace

name_list my_union(Dico& dico, name_list l1, name_list l2) {
  name_set seen;
  for (list_cursor c(dico.lists, l2); !c.done();) seen.insert(c.take());
  // Elements of l1 kept, and how many elements of l1 come before the tail after the last one
  // dropped, which can be shared.
  std::vector<name_id> kept;
  std::size_t shared_from = 0, kept_before_shared = 0, position = 0;
  for (list_cursor c(dico.lists, l1); !c.done();) {
    const name_id e = c.take();
    ++position;
    if (seen.contains(e)) {
      shared_from = position;
      kept_before_shared = kept.size();
      continue;
    }
    seen.insert(e);
    kept.push_back(e);
  }
  kept.resize(kept_before_shared);
  name_list shared = l1;
  if (shared_from > 0) {
    list_cursor c(dico.lists, l1);
    for (std::size_t i = 0; i < shared_from; ++i) c.next();
    shared = c.remaining(dico.lists);
  }
  if (l2 == 0 && kept.empty()) return shared;
  if (shared == 0 && kept.empty()) return l2;
  std::vector<name_id> front = dico.lists.to_vector(l2);
  front.insert(front.end(), kept.begin(), kept.end());
  return dico.lists.prepend(front, shared);
}

name_list except(Dico& dico, name_id e, name_list l) {
  std::vector<name_id> before;
  for (list_cursor c(dico.lists, l); !c.done();) {
    const name_id n = c.take();
    if (n == e) return dico.lists.prepend(before, c.remaining(dico.lists));
    before.push_back(n);
  }
  return l;
}

namespace {

// Whether x is in y's lower list `low`: a short list is read, which is quicker than the index
// when many operators lie above x, and an empty one holds nothing.
bool in_lower(const Dico& dico, name_id x, name_id y, name_list low) {
  constexpr int read_most = 4;
  list_cursor c(dico.lists, low);
  for (int i = 0; i < read_most && !c.done(); ++i)
    if (c.take() == x) return true;
  return !c.done() && dico.above.below(x, y);
}

// What operator x, whose entry is ex, gives the operators that come to lie above it, made once
// per entry of x.
const Dico::gain_of& gain_of(Dico& dico, name_id x, const prec_entry& ex) {
  if (dico.gains.size() <= x) dico.gains.resize(std::size_t{x} + 1);
  Dico::gain_of& cached = dico.gains[x];
  if (cached.gain == 0 || cached.from.class_members != ex.class_members ||
      cached.from.lower != ex.lower)
    // With nothing below x, the gain is x and its class, which holds each name once.
    cached = {ex, ex.lower == 0 ? with_class(dico, x, ex)
                                : my_union(dico, with_class(dico, x, ex), ex.lower)};
  return cached;
}

}  // namespace

void add_prec_lt(Dico& dico, name_id x, name_id y) {
  const prec_entry ex = dico.main_dict.entry(x), ey = dico.main_dict.entry(y);
  if (in_lower(dico, x, y, ey.lower)) return;
  // Most facts of ordinary files give a name alone, with nothing below it and no equivalent, to
  // an operator without equivalents that nobody lies above: y alone gains x, in front of its
  // list, and there is nothing to rebind and nothing to merge.
  if (ex.empty() && ey.class_members == 0 && !dico.above.has_above(y)) {
    const name_list low_y =
        ey.lower == 0 ? gain_of(dico, x, ex).gain : dico.lists.cons(x, ey.lower);
    dico.main_dict.remove(y);
    dico.above.add(y, x);
    dico.main_dict.add(y, {0, low_y});
    return;
  }
  const Dico::gain_of& cached = gain_of(dico, x, ex);
  const gain_set gain(dico, cached.gain, dico.gain_names);
  const gain_members in_gain(gain.names());

  // The operators a visit of the table would rebind: those equivalent to y or above it.
  std::vector<name_id> targets;
  dico.above.append_above(y, targets);
  for (list_cursor c(dico.lists, ey.class_members); !c.done();) targets.push_back(c.take());
  std::erase(targets, y);

  dico.main_dict.remove(y);
  block_check blocks;
  // Every operator rebound holds y's lower list already, so it gains at most what y gains; but
  // where one of them lies below y as well, a cycle, it need not hold itself. Telling costs a
  // lookup per operator, which a short gain does not repay.
  constexpr std::size_t bounded_gain_least = 8;
  std::vector<name_id> gain_of_y;
  const bool bounded = !targets.empty() && gain.names().size() >= bounded_gain_least &&
                       std::none_of(targets.begin(), targets.end(),
                                    [&](name_id k) { return dico.above.below(k, y); });
  if (bounded) gain.missing_below(dico, y, ey.lower, gain_of_y);
  // Most facts of a wide relation have nobody above y: they need no memo.
  if (!targets.empty()) {
    lower_memo memo(targets.size());
    dico.main_dict.rebind_each(targets, [&](name_id k, const prec_entry& e) {
      const lower_memo::update& u = memo.get(e.lower, [&](std::vector<name_id>& fresh) {
        return union_lower(dico, k, e.lower, gain, in_gain, blocks, fresh,
                           bounded ? &gain_of_y : nullptr);
      });
      index_lower(dico, k, memo.fresh(u));
      return prec_entry{e.class_members, u.list};
    });
  }
  std::vector<name_id>& fresh = dico.fresh_names;
  const name_list low_y =
      union_lower(dico, y, ey.lower, gain, in_gain, blocks, fresh, bounded ? &gain_of_y : nullptr);
  index_lower(dico, y, fresh);
  dico.main_dict.add(y, {ey.class_members, low_y});
}

namespace {

// The operators above a class that grows fact by fact in one equivalence relation of a line
// known to pass. Each merge gives them the class's gain, and a later gain holds every name of an
// earlier one (the class and what lies below it only grow), so an operator ends with the last
// gain, then its list from before the relation without that gain's names. The first merge that
// reaches an operator gives it its list as before; a later one only adds to the index what the
// operator lacks, and its list is set once, when the relation ends, where fact by fact each merge
// would build it anew. How each merge moves the bindings follows every merge as before.
struct class_gain_lists {
  struct reached {
    name_list low;           // the operator's list after the first merge that reached it
    name_list gain;          // that merge's gain
    std::size_t gained = 0;  // the names it has taken since
  };
  std::unordered_map<name_id, reached> above;
  name_list gain = 0;  // the last merge's gain
  name_set in_gain;    // its names
};

void merge_classes(Dico& dico, name_id x, name_id y, class_gain_lists* deferred);

}  // namespace

void add_prec_eq(Dico& dico, name_id x, name_id y) { merge_classes(dico, x, y, nullptr); }

namespace {

void merge_classes(Dico& dico, name_id x, name_id y, class_gain_lists* deferred) {
  const prec_entry ex = dico.main_dict.entry(x), ey = dico.main_dict.entry(y);
  // Class lists hold their members once each, so x lies in y's class exactly when y lies in x's.
  // Members of a class share its list, which a relation's later facts find at once.
  if (x != y && ((ex.class_members != 0 && ex.class_members == ey.class_members) ||
                 contains(dico, ey.class_members, x)))
    return;
  const name_list joint_lower = my_union(dico, ex.lower, ey.lower);
  const name_list cls = my_union(dico, with_class(dico, x, ex), with_class(dico, y, ey));
  // Every member of the merged class takes the same entry; a class of one is no class.
  name_set in_class;
  for (list_cursor c(dico.lists, cls); !c.done();) in_class.insert(c.take());
  const prec_entry merged{in_class.size() == 1 ? 0 : cls, joint_lower};

  dico.main_dict.remove(x);
  dico.main_dict.remove(y);
  // The operators a visit would rebind: the merged class and those above x or y.
  std::vector<name_id> targets = dico.lists.to_vector(cls);
  dico.above.append_above(x, targets);
  dico.above.append_above(y, targets);
  std::erase_if(targets, [&](name_id k) { return k == x || k == y; });

  const gain_set lower(dico, joint_lower, dico.lower_names);
  // The gain of the operators above: only built when some operator lies above x or y, since a
  // class made of names nobody is above needs none.
  std::optional<gain_set> gain;
  std::optional<gain_members> in_gain;
  if (std::any_of(targets.begin(), targets.end(),
                  [&](name_id k) { return !in_class.contains(k); })) {
    gain.emplace(dico, my_union(dico, joint_lower, cls), dico.gain_names);
    in_gain.emplace(gain->names());
  }

  lower_memo memo(targets.size()), class_memo(targets.size());
  block_check blocks;
  // The names of this gain that the last one lacked, for the operators given that one already.
  std::vector<name_id> added, fresh_above;
  if (deferred != nullptr && gain) {
    for (name_id n : gain->names())
      if (!deferred->in_gain.contains(n)) added.push_back(n);
    for (name_id n : added) deferred->in_gain.insert(n);
    deferred->gain = gain->list();
  }
  dico.main_dict.rebind_each(targets, [&](name_id k, const prec_entry& e) {
    if (in_class.contains(k)) {
      const lower_memo::update& u = class_memo.get(e.lower, [&](std::vector<name_id>& fresh) {
        // A member of the merged class gains the joint lower list minus what it had.
        lower.missing_below(dico, k, e.lower, fresh);
        return joint_lower;
      });
      index_lower(dico, k, class_memo.fresh(u));
      return merged;
    }
    if (deferred != nullptr) {
      if (const auto at = deferred->above.find(k); at != deferred->above.end()) {
        fresh_above.clear();
        for (name_id n : added)
          if (!dico.above.below(n, k)) fresh_above.push_back(n);
        index_lower(dico, k, fresh_above);
        at->second.gained += fresh_above.size();
        return e;
      }
    }
    const lower_memo::update& u = memo.get(e.lower, [&](std::vector<name_id>& fresh) {
      return union_lower(dico, k, e.lower, *gain, *in_gain, blocks, fresh);
    });
    index_lower(dico, k, memo.fresh(u));
    if (deferred != nullptr)
      deferred->above.emplace(k, class_gain_lists::reached{u.list, gain->list()});
    return prec_entry{e.class_members, u.list};
  });
  std::vector<name_id> fresh;
  for (name_id k : {x, y}) {
    dico.main_dict.remove(k);
    dico.main_dict.add(k, merged);
    lower.missing_below(dico, k, fresh);
    index_lower(dico, k, fresh);
  }
}

// Gives each operator above the class that a later merge reached its list: the last gain, then
// its list from the first merge without the gain's names, of which it held all but those it
// gained since.
void set_deferred_lists(Dico& dico, class_gain_lists& deferred) {
  if (deferred.above.empty()) return;
  const gain_set gain(dico, deferred.gain, dico.gain_names);
  const gain_members in_gain(gain.names());
  const bool joined = gain.names().size() > copied_gain_most;
  std::unordered_map<name_list, name_list> made;
  for (const auto& [k, r] : deferred.above) {
    if (r.gain == deferred.gain) continue;
    const auto [at, first] = made.try_emplace(r.low, 0);
    if (first) {
      std::vector<name_id> kept;
      if (!joined) kept = gain.names();
      list_cursor c(dico.lists, r.low);
      drop_names(c, in_gain, gain.names().size() - r.gained, kept);
      const name_list rest = dico.lists.prepend(kept, c.remaining(dico.lists));
      at->second = joined ? dico.lists.concat(gain.list(), rest) : rest;
    }
    dico.main_dict.replace(k, {dico.main_dict.entry(k).class_members, at->second});
  }
}

}  // namespace

void traiter_passing_eq(Dico& dico, std::span<const line_fact> facts) {
  // One fact has no later merge to spare, and most lines of ordinary files hold one.
  if (facts.size() == 1) {
    add_prec_eq(dico, facts.front().lower, facts.front().upper);
  } else {
    class_gain_lists deferred;
    for (const line_fact& f : facts) merge_classes(dico, f.lower, f.upper, &deferred);
    set_deferred_lists(dico, deferred);
  }
  dico.reclaim_lists();
}

namespace {

void add_fact(Dico& dico, name_id x, name_id y, bool equivalence) {
  equivalence ? add_prec_eq(dico, x, y) : add_prec_lt(dico, x, y);
  dico.reclaim_lists();
}

}  // namespace

void traiter_prec(Dico& dico, const std::vector<name_id>& left, const std::vector<name_id>& right,
                  relation_symbol relation) {
  const bool equivalence = relation == relation_symbol::equivalent;
  const bool swap = relation == relation_symbol::above;
  for (name_id a : left)
    for (name_id b : right) {
      add_fact(dico, swap ? b : a, swap ? a : b, equivalence);
    }
}

namespace {

// Numbers for the lists an operation meets, from 0 in the order met: one flat table, since an
// operation may meet thousands and most meet one.
class list_numbers {
 public:
  list_numbers() : slots_(16, free_slot) {}
  // The number of `l`, and whether it was met for the first time.
  std::pair<std::uint32_t, bool> number(name_list l) {
    std::size_t i = find(l);
    if (slots_[i] != free_slot) return {slots_[i], false};
    const auto n = static_cast<std::uint32_t>(lists_.size());
    lists_.push_back(l);
    if (2 * lists_.size() > slots_.size()) {
      slots_.assign(2 * slots_.size(), free_slot);
      for (std::uint32_t k = 0; k < lists_.size(); ++k) slots_[find(lists_[k])] = k;
    } else {
      slots_[i] = n;
    }
    return {n, true};
  }
  bool contains(name_list l) const { return slots_[find(l)] != free_slot; }

 private:
  static constexpr std::uint32_t free_slot = 0xFFFFFFFF;
  std::size_t find(name_list l) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((l * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[i] != free_slot && lists_[slots_[i]] != l) i = (i + 1) & mask;
    return i;
  }
  std::vector<std::uint32_t> slots_;  // indices into lists_
  std::vector<name_list> lists_;
};

// The facts of a strict relation of a passing line whose upper names have nobody above them and
// no equivalents. A fact rebinds its upper name alone and changes no gain, so an upper name ends
// with the gains of its facts that find no pair recorded, the latest first, each without the
// names placed before it, then its old list without them. A gain is its lower name's lower list
// and class: once one fact has given a lower list, a later gain over the same list adds at most
// the name and its class. So an upper name reads each lower list once however many lower names
// share it, where fact by fact it would read it once per fact, and upper names that held one
// list work it out once and share the new one.
class lone_upper_gathering {
 public:
  lone_upper_gathering(Dico& dico, const std::vector<name_id>& lowers)
      : dico_(dico), lowers_(lowers) {}

  // Applies the facts with the upper names as the outer loop or not.
  void apply(const std::vector<name_id>& uppers, bool uppers_outer);

 private:
  // What the facts do to the upper names that held one list.
  struct gathered {
    name_list list;
    std::vector<char> moved;  // per lower name: whether its fact finds no pair recorded
    std::vector<name_id> fresh;
  };
  // Works out what the facts do to an upper name y whose list is `low`.
  void gather(name_id y, name_list low, gathered& out);
  // The same for an upper name with nothing below, which depends only on the lower names and
  // their entries: taken from the last such upper name when they are the same.
  void gather_from_nothing(name_id y, gathered& out);
  // Appends to `out` the names of b's gain that `seen` lacks, and adds them to it; `given` holds
  // the lower lists given whole so far, whose names `seen` holds.
  void take_gain(name_id b, name_set& seen, list_numbers& given, std::vector<name_id>* out);

  Dico& dico_;
  const std::vector<name_id>& lowers_;
};

void lone_upper_gathering::take_gain(name_id b, name_set& seen, list_numbers& given,
                                     std::vector<name_id>* out) {
  const prec_entry eb = dico_.main_dict.entry(b);
  const auto take = [&](name_id n) {
    if (seen.contains(n)) return;
    seen.insert(n);
    if (out != nullptr) out->push_back(n);
  };
  // The gain's other names are its lower list, given already: what it adds is b and its class,
  // in the gain's order.
  if (eb.lower == 0 || given.contains(eb.lower)) {
    if (eb.class_members == 0) {
      take(b);
    } else {
      for (list_cursor c(dico_.lists, with_class(dico_, b, eb)); !c.done();) take(c.take());
    }
    return;
  }
  for (list_cursor c(dico_.lists, gain_of(dico_, b, eb).gain); !c.done();) take(c.take());
  given.number(eb.lower);
}

void lone_upper_gathering::gather(name_id y, name_list low, gathered& out) {
  const std::size_t m = lowers_.size();
  out.moved.assign(m, 0);
  // A fact finds its pair recorded when its lower name is in y's list as the facts before it
  // left it: the old list, or a gain given since.
  name_set seen;
  list_numbers given;
  bool any = false;
  for (std::size_t i = 0; i < m; ++i) {
    const name_id b = lowers_[i];
    if (seen.contains(b) || (low != 0 && dico_.above.below(b, y))) continue;
    out.moved[i] = 1;
    any = true;
    // No fact comes after the last to look at what it gives.
    if (i + 1 < m) take_gain(b, seen, given, nullptr);
  }
  out.list = low;
  out.fresh.clear();
  if (!any) return;
  std::vector<name_id> front;
  name_set placed;
  list_numbers placed_whole;
  // The latest gain comes whole and in its own order, so a long one is joined, not copied.
  name_list latest_gain = 0;
  std::size_t latest_size = 0;
  for (std::size_t i = m; i-- > 0;) {
    if (!out.moved[i]) continue;
    take_gain(lowers_[i], placed, placed_whole, &front);
    if (latest_gain == 0) {
      latest_gain = gain_of(dico_, lowers_[i], dico_.main_dict.entry(lowers_[i])).gain;
      latest_size = front.size();
    }
  }
  for (name_id n : front)
    if (low == 0 || !dico_.above.below(n, y)) out.fresh.push_back(n);
  // The old list follows without the names placed, which stops at the last one it holds.
  list_cursor c(dico_.lists, low);
  drop_names(c, placed, front.size() - out.fresh.size(), front);
  if (latest_size <= copied_gain_most) {
    out.list = dico_.lists.prepend(front, c.remaining(dico_.lists));
    return;
  }
  front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(latest_size));
  out.list = dico_.lists.concat(latest_gain, dico_.lists.prepend(front, c.remaining(dico_.lists)));
}

void lone_upper_gathering::gather_from_nothing(name_id y, gathered& out) {
  Dico::lone_upper_take& last = dico_.last_lone_upper;
  const auto same_entries = [&] {
    for (std::size_t i = 0; i < lowers_.size(); ++i) {
      const prec_entry e = dico_.main_dict.entry(lowers_[i]);
      if (e.class_members != last.entries[i].class_members || e.lower != last.entries[i].lower)
        return false;
    }
    return true;
  };
  if (last.lowers == lowers_ && same_entries()) {
    out.list = last.list;
    out.moved = last.moved;
    out.fresh = last.fresh;
    return;
  }
  gather(y, 0, out);
  last.lowers = lowers_;
  last.entries.clear();
  for (name_id b : lowers_) last.entries.push_back(dico_.main_dict.entry(b));
  last.list = out.list;
  last.moved = out.moved;
  last.fresh = out.fresh;
}

void lone_upper_gathering::apply(const std::vector<name_id>& uppers, bool uppers_outer) {
  // One working-out per list held, for the upper names in the order they first come; an upper
  // name listed again finds its pairs recorded by its first listing.
  list_numbers lists;
  std::vector<gathered> results;
  std::vector<std::uint32_t> result_of(uppers.size());
  std::vector<char> first(uppers.size(), 0);
  name_set listed;
  for (std::size_t j = 0; j < uppers.size(); ++j) {
    const name_id y = uppers[j];
    if (listed.contains(y)) continue;
    listed.insert(y);
    first[j] = 1;
    const name_list low = dico_.main_dict.entry(y).lower;
    const auto [r, new_list] = lists.number(low);
    if (new_list)
      low == 0 ? gather_from_nothing(y, results.emplace_back())
               : gather(y, low, results.emplace_back());
    result_of[j] = r;
    // Upper names that held one list gain the same names, which none of them had below it.
    index_lower(dico_, y, results[r].fresh);
  }
  // The bindings move as the facts move them: a fact that finds no pair recorded puts its
  // upper name in front of its bucket, the table growing as the first such fact binds it.
  const auto fact = [&](std::size_t j, std::size_t i) {
    if (!first[j]) return;
    const gathered& r = results[result_of[j]];
    if (!r.moved[i]) return;
    dico_.main_dict.remove(uppers[j]);
    dico_.main_dict.add(uppers[j], {0, r.list});
  };
  if (uppers_outer) {
    for (std::size_t j = 0; j < uppers.size(); ++j)
      for (std::size_t i = 0; i < lowers_.size(); ++i) fact(j, i);
  } else {
    for (std::size_t i = 0; i < lowers_.size(); ++i)
      for (std::size_t j = 0; j < uppers.size(); ++j) fact(j, i);
  }
  dico_.reclaim_lists();
}

// A strict relation of a passing line, applied whole. Within it the gains of the lower names
// and the operators at or above each upper name stay as they were: changing either would put
// some operator below itself. So which facts find their pair recorded follows from the table
// before the relation and the order of its names. A name whose facts all do changes nothing and
// is left out. Every operator reached ends with the union of the gains, each placed by the last
// fact that gives it to the operator, the latest first: the last lower name's gain first, for
// all but the operators reached last by facts that find their pairs recorded, so most share one
// list. Only the order of the bindings depends on each fact, and it is followed without building
// lists.
class whole_relation {
 public:
  whole_relation(Dico& dico, const std::vector<name_id>& uppers, const std::vector<name_id>& lowers)
      : dico_(dico), uppers_(uppers), lowers_(lowers) {}

  // Leaves out the names whose facts all find their pairs recorded, and works out the order of
  // gains each operator reached takes.
  void plan(bool uppers_outer);
  // Moves the bindings as the facts would, with the upper names as the outer loop or not.
  void move_bindings(bool uppers_outer);
  // Gives every operator reached its new lower list.
  void set_lists();

 private:
  // What one fact with the j-th upper name y does to the order: y out, the operators at or above
  // it rebound, y back in front.
  void move_for(std::size_t j);
  // Sets `order` to the lower names (by index) in the order their gains reach an operator last,
  // the latest first, given the rows that reach it; false when that is the joint order.
  bool own_order(const std::vector<std::uint32_t>& rows,
                 const std::vector<std::vector<std::uint32_t>>& known_lowers, bool uppers_outer,
                 std::vector<std::uint32_t>& order) const;
  // What the facts with lower name b give: its lower list, b, then its equivalents.
  void gain_of(name_id b, std::vector<name_id>& out) const;
  // The operators that the facts with upper name y reach, y aside.
  void targets_of(name_id y, std::vector<name_id>& out) const;
  // Keeps the upper names (and their targets) whose entry in `out` is 0.
  void keep_uppers(const std::vector<char>& out);
  // The shortest period of the rows' recorded pairs, with the lower names as the outer loop.
  std::size_t rows_period() const;
  // The reached operators in iteration order, to tell one state of the order from another.
  std::vector<name_id> order_of_reached() const;

  Dico& dico_;
  // The names whose facts change something, as the relation lists them.
  std::vector<name_id> uppers_, lowers_;
  // Per upper name, how many of its facts change something; per lower name, the upper names
  // whose pair with it is recorded already (empty when none is).
  std::vector<std::size_t> changing_facts_;
  std::vector<std::vector<std::size_t>> known_uppers_;
  // The operators reached, and per operator the rows that reach it, in order.
  std::vector<name_id> reached_;
  std::vector<std::vector<std::uint32_t>> rows_of_reached_;
  // Per operator reached, the order of gains it takes: 0 for the joint gain (the last lower
  // name's first), else one of own_orders_ (its index + 1), the latest lower name first.
  std::vector<std::uint32_t> gain_order_;
  std::vector<std::vector<std::uint32_t>> own_orders_;
  // Per upper name, the operators its facts reach, itself aside.
  std::vector<std::vector<name_id>> upper_targets_;
};

void whole_relation::plan(bool uppers_outer) {
  const Dico& d = dico_;
  const auto positions = [&] {
    std::unordered_map<name_id, std::size_t> position;
    for (std::size_t j = 0; j < uppers_.size(); ++j) position.emplace(uppers_[j], j);
    return position;
  };
  // An upper name listed again finds every pair recorded by its first listing, in either loop:
  // the later listings are left out.
  {
    name_set listed;
    std::size_t n = 0;
    for (name_id y : uppers_)
      if (!listed.contains(y)) {
        listed.insert(y);
        uppers_[n++] = y;
      }
    uppers_.resize(n);
  }
  std::unordered_map<name_id, std::size_t> position = positions();
  // An upper name at or above an upper name listed before it finds every pair recorded by the
  // time its facts come, in either loop: it is left out. The table being closed, what lies at or
  // above a name left out lies at or above the name that left it out, so only the targets of
  // the names kept are listed, and a class of upper names costs its members once.
  std::vector<name_id> above;
  {
    std::vector<char> dominated(uppers_.size(), 0);
    bool any = false;
    upper_targets_.resize(uppers_.size());
    for (std::size_t j = 0; j < uppers_.size(); ++j) {
      if (dominated[j]) continue;
      targets_of(uppers_[j], upper_targets_[j]);
      for (name_id k : upper_targets_[j])
        if (const auto it = position.find(k); it != position.end() && it->second > j) {
          dominated[it->second] = 1;
          any = true;
        }
    }
    if (any) {
      keep_uppers(dominated);
      position = positions();
    }
  }
  // A lower name at or below a lower name listed before it (or listed again) finds every pair
  // recorded by the time its facts come, in either loop: it is left out. One at or below a lower
  // name listed after it is not, and its gain comes again with the later one's.
  {
    name_set in_earlier_gain;
    std::vector<name_id> gain;
    std::size_t n = 0;
    for (name_id b : lowers_) {
      if (in_earlier_gain.contains(b)) continue;
      lowers_[n++] = b;
      gain_of(b, gain);
      for (name_id g : gain) in_earlier_gain.insert(g);
    }
    lowers_.resize(n);
  }
  // The pairs recorded already. A lower name below every upper name, or an upper name above
  // every lower name left, has only facts that change nothing: it is left out. Any other pair
  // recorded already would leave a fact without effect among facts with one.
  std::vector<std::pair<std::size_t, std::size_t>> known;
  for (std::size_t i = 0; i < lowers_.size(); ++i) {
    const name_id b = lowers_[i];
    if (!d.above.has_above(b)) continue;
    if (d.above.count_above(b) < uppers_.size()) {
      above.clear();
      d.above.append_above(b, above);
      for (name_id k : above)
        if (const auto it = position.find(k); it != position.end())
          known.emplace_back(i, it->second);
    } else {
      for (std::size_t j = 0; j < uppers_.size(); ++j)
        if (d.above.below(b, uppers_[j])) known.emplace_back(i, j);
    }
  }
  if (!known.empty()) {
    std::vector<std::size_t> known_of_lower(lowers_.size(), 0), known_of_upper(uppers_.size(), 0);
    for (const auto& [i, j] : known) ++known_of_lower[i];
    std::vector<char> lower_out(lowers_.size()), upper_out(uppers_.size());
    std::size_t lowers_left = 0;
    for (std::size_t i = 0; i < lowers_.size(); ++i) {
      lower_out[i] = known_of_lower[i] == uppers_.size();
      lowers_left += !lower_out[i];
    }
    for (const auto& [i, j] : known)
      if (!lower_out[i]) ++known_of_upper[j];
    for (std::size_t j = 0; j < uppers_.size(); ++j)
      upper_out[j] = known_of_upper[j] == lowers_left;
    // The other pairs recorded already, by lower and upper name as they are kept: their facts
    // change nothing, which decides the order in which the operators they reach take the gains.
    std::vector<std::size_t> new_upper(uppers_.size()), new_lower(lowers_.size());
    for (std::size_t j = 0, n = 0; j < uppers_.size(); ++j) new_upper[j] = upper_out[j] ? 0 : n++;
    for (std::size_t i = 0, n = 0; i < lowers_.size(); ++i) new_lower[i] = lower_out[i] ? 0 : n++;
    std::vector<std::size_t> known_left(uppers_.size(), 0);
    known_uppers_.assign(lowers_left, {});
    for (const auto& [i, j] : known)
      if (!lower_out[i] && !upper_out[j]) {
        ++known_left[j];
        known_uppers_[new_lower[i]].push_back(new_upper[j]);
      }
    for (std::vector<std::size_t>& row : known_uppers_) std::sort(row.begin(), row.end());
    for (std::size_t j = 0; j < uppers_.size(); ++j)
      if (!upper_out[j]) changing_facts_.push_back(lowers_left - known_left[j]);
    const auto keep = [](std::vector<name_id>& names, const std::vector<char>& out) {
      std::size_t n = 0;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (!out[i]) names[n++] = names[i];
      names.resize(n);
    };
    keep(lowers_, lower_out);
    keep_uppers(upper_out);
  }
  if (changing_facts_.empty()) changing_facts_.assign(uppers_.size(), lowers_.size());
  // The rows that reach each operator: the upper names at or below it, in order. The names left
  // out above leave no upper name after one below it, nor two equivalent ones.
  std::unordered_map<name_id, std::size_t> reached_at;
  for (std::size_t j = 0; j < uppers_.size(); ++j) {
    above.assign(upper_targets_[j].begin(), upper_targets_[j].end());
    above.push_back(uppers_[j]);
    for (name_id k : above) {
      const auto [at, added] = reached_at.try_emplace(k, reached_.size());
      if (added) {
        reached_.push_back(k);
        rows_of_reached_.emplace_back();
      }
      rows_of_reached_[at->second].push_back(static_cast<std::uint32_t>(j));
    }
  }
  // Each operator reached takes the gains in the order of the last fact that gives it each of
  // them: most take the joint gain, and those reached last by facts that find their pairs
  // recorded take an order of their own.
  std::vector<std::vector<std::uint32_t>> known_lowers(uppers_.size());
  for (std::size_t i = 0; i < known_uppers_.size(); ++i)
    for (std::size_t j : known_uppers_[i]) known_lowers[j].push_back(static_cast<std::uint32_t>(i));
  gain_order_.assign(reached_.size(), 0);
  std::map<std::vector<std::uint32_t>, std::uint32_t> orders;
  std::vector<std::uint32_t> order;
  for (std::size_t r = 0; r < reached_.size(); ++r) {
    if (!own_order(rows_of_reached_[r], known_lowers, uppers_outer, order)) continue;
    const auto [it, added] =
        orders.try_emplace(order, static_cast<std::uint32_t>(orders.size() + 1));
    gain_order_[r] = it->second;
  }
  own_orders_.resize(orders.size());
  for (auto& [o, id] : orders) own_orders_[id - 1] = o;
}

bool whole_relation::own_order(const std::vector<std::uint32_t>& rows,
                               const std::vector<std::vector<std::uint32_t>>& known_lowers,
                               bool uppers_outer, std::vector<std::uint32_t>& order) const {
  const auto known_at = [&](std::uint32_t j, std::uint32_t i) {
    return std::binary_search(known_lowers[j].begin(), known_lowers[j].end(), i);
  };
  const auto lowers = static_cast<std::uint32_t>(lowers_.size());
  std::vector<std::uint32_t> pending;
  order.clear();
  if (uppers_outer) {
    // The last row's facts come last, its last lower name latest. A lower name whose pair with
    // that row is recorded gives its gain last in the latest row before it where it is not.
    if (known_lowers[rows.back()].empty()) return false;
    pending = known_lowers[rows.back()];
    for (std::uint32_t i = lowers; i-- > 0;)
      if (!std::binary_search(pending.begin(), pending.end(), i)) order.push_back(i);
    std::vector<std::uint32_t> still;
    for (std::size_t r = rows.size() - 1; r-- > 0 && !pending.empty();) {
      still.clear();
      for (std::size_t p = pending.size(); p-- > 0;) {
        const std::uint32_t i = pending[p];
        if (known_at(rows[r], i))
          still.push_back(i);
        else
          order.push_back(i);
      }
      pending.assign(still.rbegin(), still.rend());
    }
    return true;
  }
  // With the lower names as the outer loop, the gains come in the order of the lower names, the
  // last latest, save those whose pairs with every row that reaches the operator are recorded.
  for (std::uint32_t j : rows)
    if (known_lowers[j].empty()) return false;
  pending = known_lowers[rows.back()];
  for (std::size_t r = rows.size() - 1; r-- > 0 && !pending.empty();)
    std::erase_if(pending, [&](std::uint32_t i) { return !known_at(rows[r], i); });
  if (pending.empty()) return false;
  for (std::uint32_t i = lowers; i-- > 0;)
    if (!std::binary_search(pending.begin(), pending.end(), i)) order.push_back(i);
  return true;
}

void whole_relation::gain_of(name_id b, std::vector<name_id>& out) const {
  const prec_entry e = dico_.main_dict.entry(b);
  out.clear();
  dico_.lists.to_vector(e.lower, out);
  out.push_back(b);
  for (name_id n : equivalents(dico_.lists, b, e)) out.push_back(n);
}

void whole_relation::targets_of(name_id y, std::vector<name_id>& out) const {
  dico_.above.append_above(y, out);
  for (list_cursor c(dico_.lists, dico_.main_dict.entry(y).class_members); !c.done();)
    if (const name_id k = c.take(); k != y) out.push_back(k);
}

void whole_relation::move_for(std::size_t j) {
  const name_id y = uppers_[j];
  const std::vector<name_id>& targets = upper_targets_[j];
  const prec_entry ey = dico_.main_dict.entry(y);
  dico_.main_dict.remove(y);
  if (!targets.empty())
    dico_.main_dict.rebind_each(targets, [](name_id, const prec_entry& e) { return e; });
  dico_.main_dict.add(y, ey);
}

std::vector<name_id> whole_relation::order_of_reached() const {
  std::vector<name_id> order = reached_;
  std::sort(order.begin(), order.end(), [&](name_id a, name_id b) {
    return dico_.main_dict.position(a) < dico_.main_dict.position(b);
  });
  return order;
}

void whole_relation::move_bindings(bool uppers_outer) {
  const std::size_t rounds = lowers_.size();
  if (uppers_outer) {
    // The facts of one upper name come in a row. Each turns the operators it rebinds around, in
    // front of their buckets, so from the second on two of them leave the order as it was; the
    // first one too, unless the table grew as it bound the upper name and re-ordered them.
    for (std::size_t j = 0; j < uppers_.size(); ++j) {
      const std::size_t facts = changing_facts_[j];
      if (facts == 0) continue;
      const std::size_t buckets = dico_.main_dict.bucket_count();
      move_for(j);
      const bool grew = dico_.main_dict.bucket_count() != buckets;
      const std::size_t more = facts % 2 == 0 ? 1 : grew ? std::min<std::size_t>(facts - 1, 2) : 0;
      for (std::size_t r = 0; r < more; ++r) move_for(j);
    }
    return;
  }
  // A row of upper names per lower name, without those whose pair with it is recorded: rows
  // of lower names with the same recorded pairs are the same. In a run of them the table only
  // grows in the first row, so from the second on every name the row reaches stands in front of
  // its bucket, and the order after a row follows from the order before it: once an order comes
  // back, the rows repeat.
  known_uppers_.resize(rounds);
  // Upper names with the same operators above them, by group.
  std::vector<std::size_t> group(uppers_.size());
  std::vector<std::size_t> group_first;
  {
    std::map<std::vector<name_id>, std::size_t> groups;
    for (std::size_t j = 0; j < uppers_.size(); ++j) {
      const std::vector<name_id>& targets = upper_targets_[j];
      std::vector<name_id> sorted = targets;
      std::sort(sorted.begin(), sorted.end());
      const auto [it, added] = groups.try_emplace(std::move(sorted), group_first.size());
      if (added) group_first.push_back(j);
      group[j] = it->second;
    }
  }
  std::vector<std::size_t> moved;
  const auto row = [&](std::size_t i) {
    const std::vector<std::size_t>& known = known_uppers_[i];
    moved.clear();
    bool all_bound = true;
    for (std::size_t j = 0, k = 0; j < uppers_.size(); ++j) {
      if (k < known.size() && known[k] == j) {
        ++k;
        continue;
      }
      moved.push_back(j);
      all_bound = all_bound && dico_.main_dict.find(uppers_[j]) != nullptr;
    }
    // Facts in a row whose upper names have the same operators above them each turn those
    // operators around in front of the upper names before: only the last upper name stays in
    // front of them, and they are turned as often as the facts. With every upper name bound
    // the table cannot grow on the way.
    for (std::size_t start = 0; start < moved.size();) {
      std::size_t end = start + 1;
      while (all_bound && end < moved.size() && group[moved[end]] == group[moved[start]]) ++end;
      if (end - start == 1) {
        move_for(moved[start]);
        start = end;
        continue;
      }
      for (std::size_t t = start; t + 1 < end; ++t) {
        const name_id y = uppers_[moved[t]];
        const prec_entry e = dico_.main_dict.entry(y);
        dico_.main_dict.remove(y);
        dico_.main_dict.add(y, e);
      }
      const std::vector<name_id>& targets = upper_targets_[group_first[group[moved[start]]]];
      const auto keep = [](name_id, const prec_entry& e) { return e; };
      if (!targets.empty())
        for (std::size_t turns = (end - start) % 2 == 0 ? 2 : 1; turns-- > 0;)
          dico_.main_dict.rebind_each(targets, keep);
      const name_id last = uppers_[moved[end - 1]];
      const prec_entry e = dico_.main_dict.entry(last);
      dico_.main_dict.remove(last);
      dico_.main_dict.add(last, e);
      start = end;
    }
  };
  constexpr std::size_t kept_orders = 8;
  // Rows whose recorded pairs come back every few lower names, as when every second lower name
  // has some: after each whole period from the second on, every name the rows reach stands in
  // front of its bucket, and once an order comes back, the periods repeat.
  if (const std::size_t period = rows_period(); period > 1 && 2 * period <= rounds) {
    std::vector<std::vector<name_id>> seen;
    for (std::size_t i = 0; i < rounds; ++i) {
      row(i);
      if ((i + 1) % period != 0 || i + 1 < 2 * period || seen.size() >= kept_orders) continue;
      std::vector<name_id> order = order_of_reached();
      const auto again = std::find(seen.begin(), seen.end(), order);
      if (again != seen.end()) {
        const std::size_t cycle =
            period * (seen.size() - static_cast<std::size_t>(again - seen.begin()));
        for (std::size_t r = rounds - (rounds - 1 - i) % cycle; r < rounds; ++r) row(r);
        return;
      }
      seen.push_back(std::move(order));
    }
    return;
  }
  for (std::size_t first = 0; first < rounds;) {
    std::size_t end = first + 1;
    while (end < rounds && known_uppers_[end] == known_uppers_[first]) ++end;
    std::vector<std::vector<name_id>> seen;
    for (std::size_t i = first; i < end; ++i) {
      row(i);
      if (i == first || seen.size() >= kept_orders) continue;
      std::vector<name_id> order = order_of_reached();
      const auto again = std::find(seen.begin(), seen.end(), order);
      if (again != seen.end()) {
        // Rows first + 1 + (again - seen.begin()) and i left the same order.
        const std::size_t period = seen.size() - static_cast<std::size_t>(again - seen.begin());
        for (std::size_t r = 0, n = (end - 1 - i) % period; r < n; ++r) row(i);
        break;
      }
      seen.push_back(std::move(order));
    }
    first = end;
  }
}

void whole_relation::keep_uppers(const std::vector<char>& out) {
  std::size_t n = 0;
  for (std::size_t j = 0; j < uppers_.size(); ++j)
    if (!out[j]) {
      if (n != j) {
        uppers_[n] = uppers_[j];
        upper_targets_[n] = std::move(upper_targets_[j]);
      }
      ++n;
    }
  uppers_.resize(n);
  upper_targets_.resize(n);
}

std::size_t whole_relation::rows_period() const {
  // The shortest p with the same recorded pairs in rows i and i + p throughout.
  const std::size_t n = known_uppers_.size();
  if (n == 0) return 0;
  std::vector<std::size_t> border(n, 0);
  for (std::size_t i = 1; i < n; ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && known_uppers_[i] != known_uppers_[k]) k = border[k - 1];
    if (known_uppers_[i] == known_uppers_[k]) ++k;
    border[i] = k;
  }
  return n - border[n - 1];
}

void whole_relation::set_lists() {
  // The operators by the order of gains they take: the joint gain first.
  std::vector<std::vector<std::size_t>> takers(own_orders_.size() + 1);
  for (std::size_t r = 0; r < reached_.size(); ++r) takers[gain_order_[r]].push_back(r);
  std::vector<std::vector<name_id>> gains(own_orders_.empty() ? 0 : lowers_.size());
  for (std::size_t i = 0; i < gains.size(); ++i) gain_of(lowers_[i], gains[i]);
  std::vector<name_id> names;
  for (std::size_t g = 0; g < takers.size(); ++g) {
    if (takers[g].empty()) continue;
    // The union of the gains, the latest first.
    names.clear();
    name_set in_union;
    const auto unite = [&](const std::vector<name_id>& gain) {
      for (name_id n : gain)
        if (!in_union.contains(n)) {
          in_union.insert(n);
          names.push_back(n);
        }
    };
    if (g == 0) {
      std::vector<name_id> gain;
      for (std::size_t i = lowers_.size(); i-- > 0;) {
        gain_of(lowers_[i], gain);
        unite(gain);
      }
    } else {
      for (std::uint32_t i : own_orders_[g - 1]) unite(gains[i]);
    }
    if (names.empty()) continue;
    const name_list joint = dico_.lists.prepend(names, 0);
    const gain_set gain(dico_, joint, dico_.gain_names);
    const gain_members in_gain(gain.names());
    block_check blocks;
    lower_memo memo(takers[g].size());
    for (std::size_t r : takers[g]) {
      const name_id k = reached_[r];
      const prec_entry e = dico_.main_dict.entry(k);
      const lower_memo::update& u = memo.get(e.lower, [&](std::vector<name_id>& fresh) {
        return union_lower(dico_, k, e.lower, gain, in_gain, blocks, fresh);
      });
      index_lower(dico_, k, memo.fresh(u));
      dico_.main_dict.replace(k, {e.class_members, u.list});
    }
  }
}

}  // namespace

bool traiter_passing_prec(Dico& dico, const std::vector<name_id>& left,
                          const std::vector<name_id>& right, relation_symbol relation) {
  // A relation of a few facts costs little either way.
  constexpr std::size_t few_facts = 16;
  const bool uppers_left = relation == relation_symbol::above;
  if (relation == relation_symbol::equivalent || left.empty() || right.empty() ||
      left.size() * right.size() < few_facts) {
    traiter_prec(dico, left, right, relation);
    return false;
  }
  // With nobody above or equivalent to an upper name, each fact rebinds its upper name alone,
  // which needs none of the bookkeeping of a whole relation.
  const std::vector<name_id>& uppers = uppers_left ? left : right;
  if (std::none_of(uppers.begin(), uppers.end(), [&](name_id y) {
        return dico.above.has_above(y) || dico.main_dict.entry(y).class_members != 0;
      })) {
    lone_upper_gathering(dico, uppers_left ? right : left).apply(uppers, uppers_left);
    return false;
  }
  whole_relation whole(dico, uppers, uppers_left ? right : left);
  whole.plan(uppers_left);
  whole.move_bindings(uppers_left);
  whole.set_lists();
  dico.reclaim_lists();
  return true;
}

}  // namespace ordval
