/*
 * Predicts bucket order without changing the operator table, by replaying a line's moves on
 * private copies of the bindings' state. touch copies a name's state from the table when the name
 * is first met, and later moves change only that copy. New stamps come from a counter that starts
 * above the table's own, so a moved name outranks an unmoved one. Stamps say which name is in
 * front only between names of one bucket.
 */
#include "ordval/move_tracker.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace ordval {

std::size_t buckets_after(const Dico& dico, const std::vector<line_fact>& facts) {
  std::size_t buckets = dico.main_dict.bucket_count(), size = dico.main_dict.size();
  std::unordered_set<name_id> added;
  auto bind = [&](name_id n) {
    if (dico.main_dict.find(n) != nullptr || !added.insert(n).second) return;
    // With 11 buckets, 22 bindings fit and the 23rd raises the count to 23, if the maximum allows
    // it.
    if (++size > 2 * buckets && buckets < op_table::max_buckets)
      buckets = std::min(2 * buckets + 1, op_table::max_buckets);
  };
  for (const line_fact& f : facts) {
    if (f.equivalence) bind(f.lower);
    bind(f.upper);
  }
  return buckets;
}

std::vector<name_id> in_first_bucket(const Dico& dico, const std::vector<name_id>& names,
                                     std::size_t buckets) {
  std::size_t first_bucket = SIZE_MAX;
  std::vector<name_id> first;
  for (name_id k : names) {
    const std::size_t b = dico.names.hash(k) % buckets;
    // A lower bucket discards the names gathered so far, so one pass is enough.
    if (b < first_bucket) {
      first_bucket = b;
      first.clear();
    }
    if (b == first_bucket) first.push_back(k);
  }
  return first;
}

move_tracker::move_tracker(const Dico& dico, const std::vector<name_id>& followed)
    : dico_(dico), buckets_(dico.main_dict.bucket_count()), size_(dico.main_dict.size()) {
  for (name_id n : followed) touch(n).followed = true;
}

void move_tracker::remove(name_id n) {
  state& s = touch(n);
  if (!s.bound) return;
  s.bound = false;
  --size_;
}

void move_tracker::add(name_id n) {
  // A bound name has to be removed before it is added again, since size_ goes up whatever s.bound
  // was.
  state& s = touch(n);
  s.bound = true;
  s.stamp = ++counter_;
  if (++size_ > 2 * buckets_ && buckets_ < op_table::max_buckets) grow();
}

void move_tracker::rebind(std::span<const name_id> names) {
  ++visit_;
  moved_.clear();
  for (name_id n : names) {
    const auto it = states_.find(n);
    if (it == states_.end() || !it->second.followed) continue;
    state& s = it->second;
    if (!s.bound || s.visit == visit_) continue;
    s.visit = visit_;
    moved_.push_back(&s);
  }
  // Followed names with stamps 9 and 5 are taken in that order and get the next two counter
  // values, so the one that had 5 ends in front.
  std::sort(moved_.begin(), moved_.end(),
            [](const state* a, const state* b) { return a->stamp > b->stamp; });
  for (state* s : moved_) s->stamp = ++counter_;
}

bool move_tracker::bound(name_id n) const {
  const auto it = states_.find(n);
  return it != states_.end() ? it->second.bound : dico_.main_dict.find(n) != nullptr;
}

name_id move_tracker::front() const {
  const state* first = nullptr;
  for (const auto& [n, s] : states_)
    if (s.followed && (first == nullptr || s.stamp > first->stamp)) first = &s;
  // At least one name must be followed, or first is still null here.
  return first->name;
}

// Names that are not followed are only told bound or not.
move_tracker::state& move_tracker::touch(name_id n) {
  const auto [it, added] = states_.try_emplace(n);
  if (added) {
    const bool bound = dico_.main_dict.find(n) != nullptr;
    it->second = {n, bound, bound ? dico_.main_dict.stamp(n) : 0};
  }
  return it->second;
}

// Growth takes the old buckets in order, each from back to front, and puts each binding in front
// of its new bucket.
void move_tracker::grow() {
  moved_.clear();
  for (auto& [n, s] : states_)
    if (s.followed && s.bound) moved_.push_back(&s);
  std::sort(moved_.begin(), moved_.end(), [&](const state* a, const state* b) {
    const std::size_t ba = dico_.names.hash(a->name) % buckets_,
                      bb = dico_.names.hash(b->name) % buckets_;
    return ba != bb ? ba < bb : a->stamp < b->stamp;
  });
  for (state* s : moved_) s->stamp = ++counter_;
  // The sort above needs the old bucket count, so the new one is set only now.
  buckets_ = std::min(2 * buckets_ + 1, op_table::max_buckets);
}

}  // namespace ordval
