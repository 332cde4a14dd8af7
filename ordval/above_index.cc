/*
 * Keeps, for each e, the names k recorded by add(k, e). An entry starts as a plain list and gains
 * a set once it is long enough; while that set is dense it alone holds the names and the list is
 * empty. Undoing walks the journal backwards, so list and set must change together.
 */
#include "ordval/above_index.h"

#include <algorithm>
#include <memory>
#include <new>

namespace ordval {

void above_index::index_entry(const entry& a) {
  if (!a.set) a.set = std::make_unique<name_set>();
  for (name_id n : a.order) a.set->insert(n);
  if (a.set->dense()) a.order.release();
}

bool above_index::below(name_id e, name_id k) const {
  if (e >= above_.size()) return false;
  const entry& a = above_[e];
  // With 16 names the list is still scanned; the first query at 17 builds the set.
  if (!(a.set && a.set->active()) && a.order.size() > scan_limit) index_entry(a);
  if (a.set && a.set->active()) return a.set->contains(k);
  for (name_id n : a.order)
    if (n == k) return true;
  return false;
}

void above_index::add(name_id k, name_id e) {
  if (above_.size() <= e) above_.resize(e + 1);
  entry& a = above_[e];
  if (journal_on_) journal_.push_back({k, e});
  if (k == e) self_below_.push_back(k);
  if (a.set && a.set->dense()) {
    a.set->insert(k);
    if (a.set && a.set->dense()) return;
    // The list was released while the set was dense, so it is refilled from the set, which already
    // holds k.
    a.set->for_each([&](name_id n) { a.order.push_back(n); });
    if (journal_on_) rebuilt_.push_back(e);
    return;
  }
  a.order.push_back(k);
  if (!(a.set && a.set->active())) {
    if (a.order.size() > unasked_limit) index_entry(a);
    return;
  }
  a.set->insert(k);
  if (a.set->dense()) a.order.release();
}

void above_index::id_list::grow() {
  // Doubling a capacity of 2^31 would wrap to 0 in 32 bits.
  if (capacity_ > 0x7FFFFFFF) throw std::bad_alloc();
  const std::uint32_t bigger = 2 * capacity_;
  auto* p = new name_id[bigger];
  std::copy(begin(), end(), p);
  if (capacity_ > local_most) delete[] u_.heap;
  // Written only after the copy, because short lists keep their names in this same union.
  u_.heap = p;
  capacity_ = bigger;
}

void above_index::append_above(name_id e, std::vector<name_id>& out) const {
  if (e >= above_.size()) return;
  const entry& a = above_[e];
  if (a.set && a.set->dense())
    a.set->for_each([&](name_id k) { out.push_back(k); });
  else
    out.insert(out.end(), a.order.begin(), a.order.end());
}

void above_index::undo_journal() {
  std::sort(rebuilt_.begin(), rebuilt_.end());
  const auto was_rebuilt = [&](name_id e) {
    return std::binary_search(rebuilt_.begin(), rebuilt_.end(), e);
  };
  // Additions are undone last first, so each one is at the back of its list, unless the list was
  // rebuilt; those are rebuilt again below, from their sets.
  for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
    entry& a = above_[it->e];
    if (a.set && a.set->active()) a.set->erase(it->k);
    if (!(a.set && a.set->dense()) && !was_rebuilt(it->e)) a.order.pop_back();
  }
  for (name_id e : rebuilt_) {
    entry& a = above_[e];
    // Clearing first makes an e that appears twice in rebuilt_ harmless.
    a.order.clear();
    if (a.set && !a.set->dense()) a.set->for_each([&](name_id n) { a.order.push_back(n); });
  }
  rebuilt_.clear();
  journal_.clear();
  self_below_.clear();
}

}  // namespace ordval
