#include "ordval/one_relation_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ordval/move_tracker.h"
#include "ordval/name_set.h"
#include "ordval/one_relation_line_testing.h"

namespace ordval {
namespace {

constexpr std::size_t none = SIZE_MAX;

// Where each name of a group, and each class among its names, first comes in the group.
class group_positions {
 public:
  group_positions(const Dico& dico, const std::vector<name_id>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      name_.try_emplace(names[i], i);
      if (const name_list cls = dico.main_dict.entry(names[i]).class_members; cls != 0)
        class_.try_emplace(cls, i);
    }
  }
  std::size_t of_name(name_id n) const {
    const auto it = name_.find(n);
    return it == name_.end() ? none : it->second;
  }
  std::size_t of_class(name_list cls) const {
    if (cls == 0) return none;
    const auto it = class_.find(cls);
    return it == class_.end() ? none : it->second;
  }

 private:
  std::unordered_map<name_id, std::size_t> name_;
  std::unordered_map<name_list, std::size_t> class_;
};

// The relation and its facts. After the facts of the earlier rows and the earlier ones of its own
// row, the relation is the table's with two products added, everything at or below some lower
// names strictly below everything at or above some upper names; such products close under
// composition into at most one more. So whether a fact is known, and which operators the upper
// name of a fact lies at or below, follow from the table and from where the earliest pairs lie.
class relation_rows {
 public:
  relation_rows(const Dico& dico, const std::vector<name_id>& lower,
                const std::vector<name_id>& upper, bool lower_outer, off_line_search search)
      : dico_(dico),
        lower_(lower),
        upper_(upper),
        lower_outer_(lower_outer),
        search_(search),
        lower_at_(dico, lower),
        upper_at_(dico, upper) {}

  std::vector<name_id> first_bucket_on_cycles();
  // Makes the moves of the facts on `order`, which follows `followed`.
  void follow(std::vector<name_id> followed, move_tracker& order);

 private:
  bool at_or_below(name_id a, name_id b) const { return ordval::at_or_below(dico_, a, b); }
  name_list class_of(name_id n) const { return dico_.main_dict.entry(n).class_members; }

  // The first position j < limit of the upper group whose name is at or below k, or none. Reads
  // the upper group in order and k's lower list side by side, and stops at whichever ends first.
  std::size_t first_upper_below(name_id k, std::size_t limit) const;
  // The first position a < limit of the lower group whose name is at or above y, or none.
  std::size_t first_lower_above(name_id y, std::size_t limit);

  // Whether the lower name at position b lies at or below one before it.
  bool lower_under_earlier(std::size_t b);
  // Whether the upper name at position j lies at or above one before it.
  bool upper_over_earlier(std::size_t j);

  const Dico& dico_;
  const std::vector<name_id>& lower_;
  const std::vector<name_id>& upper_;
  bool lower_outer_;
  off_line_search search_;
  group_positions lower_at_, upper_at_;
  // Memos per position, 0 unknown, 1 no, 2 yes.
  std::vector<char> lower_under_, upper_over_;
  std::vector<name_id> above_;
};

std::size_t relation_rows::first_upper_below(name_id k, std::size_t limit) const {
  limit = std::min(limit, upper_.size());
  std::size_t best = std::min(upper_at_.of_name(k), upper_at_.of_class(class_of(k)));
  // Once the lower list is read to its end, the names on it settle the answer.
  list_cursor below(dico_.lists, dico_.main_dict.entry(k).lower);
  for (std::size_t j = 0; j < limit && j < best && !below.done(); ++j) {
    if (at_or_below(upper_[j], k)) return j;
    best = std::min(best, upper_at_.of_name(below.take()));
  }
  return best < limit ? best : none;
}

std::size_t relation_rows::first_lower_above(name_id y, std::size_t limit) {
  limit = std::min(limit, lower_.size());
  std::size_t best = std::min(lower_at_.of_name(y), lower_at_.of_class(class_of(y)));
  const std::size_t count = dico_.above.count_above(y);
  const std::size_t scan = std::min({limit, best, count + 1});
  for (std::size_t a = 0; a < scan; ++a)
    if (at_or_below(y, lower_[a])) return a;
  if (scan < std::min(limit, best)) {
    above_.clear();
    dico_.above.append_above(y, above_);
    for (name_id k : above_) best = std::min(best, lower_at_.of_name(k));
  }
  return best < limit ? best : none;
}

bool relation_rows::lower_under_earlier(std::size_t b) {
  if (lower_under_[b] != 0) return lower_under_[b] == 2;
  const name_id x = lower_[b];
  bool under = lower_at_.of_name(x) < b || lower_at_.of_class(class_of(x)) < b;
  if (!under && dico_.above.count_above(x) < b) {
    above_.clear();
    dico_.above.append_above(x, above_);
    for (name_id k : above_) under = under || lower_at_.of_name(k) < b;
  } else {
    for (std::size_t a = 0; a < b && !under; ++a) under = dico_.above.below(x, lower_[a]);
  }
  lower_under_[b] = under ? 2 : 1;
  return under;
}

bool relation_rows::upper_over_earlier(std::size_t j) {
  if (upper_over_[j] != 0) return upper_over_[j] == 2;
  const bool over = first_upper_below(upper_[j], j) != none;
  upper_over_[j] = over ? 2 : 1;
  return over;
}

// Of the operators below themselves once the facts are in, those at or below a lower name and at
// or above an upper one, the ones of the first bucket they lie in. The line's own names are
// tested one by one. Any other such operator lies strictly between two of them, so it is bound
// and sits on a lower name's list: the lists are read (each shared part once) while that costs
// little next to reading the buckets up to the first one the line's names reach, and those
// buckets are read otherwise.
std::vector<name_id> relation_rows::first_bucket_on_cycles() {
  std::vector<line_fact> bindings;
  for (name_id y : upper_) bindings.push_back({lower_.front(), y, false});
  const std::size_t buckets = buckets_after(dico_, bindings);
  std::vector<name_id> first;
  std::size_t first_bucket = none;
  name_set seen;
  auto take = [&](name_id k, bool on_cycle) {
    const std::size_t b = dico_.names.hash(k) % buckets;
    if (b > first_bucket || seen.contains(k)) return;
    seen.insert(k);
    if (!on_cycle) return;
    if (b < first_bucket) first.clear();
    first_bucket = b;
    first.push_back(k);
  };
  for (name_id x : lower_) take(x, first_upper_below(x, upper_.size()) != none);
  for (name_id y : upper_) take(y, first_lower_above(y, lower_.size()) != none);
  if (first.empty()) return first;
  // Every operator below itself lies at or above some upper name.
  auto between = [&](name_id k) { return first_upper_below(k, upper_.size()) != none; };
  // An operator met off the line lies on a cycle when it also lies at or below a lower name.
  auto on_cycle = [&](name_id k) {
    return first_lower_above(k, lower_.size()) != none && between(k);
  };

  // The names in the buckets up to the first one, were they read: about the table's load each.
  const std::size_t bucket_names =
      (first_bucket + 1) * (dico_.main_dict.size() / dico_.main_dict.bucket_count() + 1);
  const std::size_t budget = search_ == off_line_search::lists ? SIZE_MAX
                             : search_ == off_line_search::buckets
                                 ? 0
                                 : 4 * (lower_.size() + upper_.size() + bucket_names) + 64;
  // Every operator between lies at or above an upper name: it is an upper name's equivalent or
  // holds one on its lower list. Where those operators are few (a line over names low in a big
  // table), they are tested instead: the lists below the lower names and the first buckets may
  // both grow with the table.
  if (search_ == off_line_search::cheaper || search_ == off_line_search::above) {
    const std::size_t limit = search_ == off_line_search::above ? SIZE_MAX : budget;
    std::size_t candidates = 0;
    for (name_id y : upper_) candidates += dico_.above.count_above(y);
    bool complete = candidates <= limit;
    std::vector<name_id> over;
    auto test = [&](name_id k) {
      if (dico_.names.hash(k) % buckets <= first_bucket && !seen.contains(k)) take(k, on_cycle(k));
    };
    for (std::size_t j = 0; complete && j < upper_.size(); ++j) {
      for (list_cursor c(dico_.lists, class_of(upper_[j])); complete && !c.done();) {
        test(c.take());
        complete = ++candidates <= limit;
      }
      if (!complete) break;
      // Its own vector: the tests read the above-index through above_.
      over.clear();
      dico_.above.append_above(upper_[j], over);
      for (name_id k : over) test(k);
    }
    // What was taken lies on a cycle all the same; the other searches skip it.
    if (complete) return first;
  }
  const bool same_buckets = buckets == dico_.main_dict.bucket_count();
  name_set read;
  std::vector<name_list> todo;
  for (name_id x : lower_) {
    const prec_entry e = dico_.main_dict.entry(x);
    todo.assign({e.class_members, e.lower});
    while (!todo.empty()) {
      name_list l = todo.back();
      todo.pop_back();
      while (l != 0 && !read.contains(l)) {
        read.insert(l);
        if (same_buckets && read.size() > budget) {
          // The buckets cost less: every bound name of them is tested instead.
          for (std::size_t b = 0; b <= first_bucket; ++b)
            dico_.main_dict.each_in_bucket(b, [&](name_id k) {
              if (!seen.contains(k)) take(k, on_cycle(k));
            });
          return first;
        }
        if (dico_.lists.is_concat(l)) {
          todo.push_back(dico_.lists.rest(l));
          l = dico_.lists.block(l);
        } else {
          const name_id k = dico_.lists.head(l);
          if (dico_.names.hash(k) % buckets <= first_bucket && !seen.contains(k))
            take(k, between(k));
          l = dico_.lists.tail(l);
        }
      }
    }
  }
  return first;
}

// Follows the facts row by row. A fact whose pair the relation holds already changes nothing,
// and once a row's outer name, or an earlier name of the inner group, relates back to an earlier
// name of the other group, the rest of every later row is known. Each fact that changes the
// relation (or binds its upper name) takes its upper name out, rebinds the followed operators at
// or above it and binds the upper name again, as applying it would.
void relation_rows::follow(std::vector<name_id> tied, move_tracker& order) {
  std::sort(tied.begin(), tied.end());
  lower_under_.assign(lower_.size(), 0);
  upper_over_.assign(upper_.size(), 0);
  // Per followed operator, the first upper name at or below it.
  std::vector<std::size_t> first_under(tied.size());
  for (std::size_t t = 0; t < tied.size(); ++t)
    first_under[t] = first_upper_below(tied[t], upper_.size());
  // Per upper name, the first lower name at or above it: known on demand.
  std::unordered_map<name_id, std::size_t> first_over;
  auto lower_above = [&](name_id y) {
    const auto [it, added] = first_over.try_emplace(y, none);
    if (added) it->second = first_lower_above(y, lower_.size());
    return it->second;
  };

  const std::vector<name_id>& outer = lower_outer_ ? lower_ : upper_;
  const std::vector<name_id>& inner = lower_outer_ ? upper_ : lower_;
  std::vector<name_id> moved;
  // The first inner position related back to an earlier outer name: past it, facts are known.
  std::size_t back = inner.size();
  for (std::size_t r = 0; r < outer.size(); ++r) {
    const std::size_t row_end = back == inner.size() ? inner.size() : back + 1;
    // A row whose facts the relation holds already can only bind its upper name, on its first
    // fact: every upper name is met in the first row or, as the outer name, on a row's first fact.
    const bool row_known = r > 0 && (lower_outer_ ? lower_under_earlier(r) : upper_over_earlier(r));
    for (std::size_t p = 0; p < row_end; ++p) {
      const std::size_t b = lower_outer_ ? r : p, j = lower_outer_ ? p : r;
      const name_id x = lower_[b], y = upper_[j];
      const bool fresh = !order.bound(y);
      if (!fresh && row_known) break;
      const bool known =
          (x != y && dico_.above.below(x, y)) || lower_under_earlier(b) || upper_over_earlier(j);
      if (!fresh && known) continue;
      // Whether y lies at or below followed operator t once the earlier facts are in.
      auto moves = [&](std::size_t t) {
        if (at_or_below(y, tied[t])) return true;
        if (first_under[t] == none) return false;
        if (!lower_outer_) return first_under[t] < j && lower_above(y) != none;
        return lower_above(y) < b || (at_or_below(y, x) && first_under[t] < j);
      };
      moved.clear();
      bool any = false;
      for (std::size_t t = 0; t < tied.size(); ++t)
        if (moves(t)) {
          any = true;
          if (tied[t] != y) moved.push_back(tied[t]);
        }
      if (!fresh && !any) continue;
      order.remove(y);
      order.rebind(moved);
      order.add(y);
    }
    // Where this row's outer name relates back to the inner group.
    const std::size_t related =
        lower_outer_ ? first_upper_below(outer[r], back) : std::min(back, lower_above(outer[r]));
    if (related != none) back = std::min(back, related);
  }
}

}  // namespace

std::optional<name_id> one_relation_cycle(const Dico& dico, const std::vector<name_id>& lower,
                                          const std::vector<name_id>& upper, bool lower_outer,
                                          off_line_search search) {
  relation_rows rows(dico, lower, upper, lower_outer, search);
  const std::vector<name_id> tied = rows.first_bucket_on_cycles();
  if (tied.size() <= 1) return tied.empty() ? std::nullopt : std::optional(tied.front());
  move_tracker order(dico, tied);
  rows.follow(tied, order);
  return order.front();
}

std::optional<name_id> one_relation_cycle(const Dico& dico, const std::vector<name_id>& lower,
                                          const std::vector<name_id>& upper, bool lower_outer) {
  return one_relation_cycle(dico, lower, upper, lower_outer, off_line_search::cheaper);
}

void follow_relation_moves(const Dico& dico, const std::vector<name_id>& lower,
                           const std::vector<name_id>& upper, bool lower_outer,
                           const std::vector<name_id>& followed, move_tracker& order) {
  relation_rows(dico, lower, upper, lower_outer, off_line_search::cheaper).follow(followed, order);
}

}  // namespace ordval
