#include "ordval/op_table.h"

namespace ordval {

std::vector<name_id> equivalents(const list_arena& lists, name_id self, const prec_entry& e) {
  std::vector<name_id> v;
  for (list_cursor c(lists, e.class_members); !c.done();)
    if (const name_id n = c.take(); n != self) v.push_back(n);
  return v;
}

op_table::op_table(const name_pool& names, std::size_t n)
    : names_(&names),
      heads_(std::clamp<std::size_t>(n, 1, max_buckets), bucket_end),
      bucket_sizes_(heads_.size(), 0) {}

void op_table::note_entered(std::size_t b) {
  if (entered_mark_[b] == copied_round_) return;
  entered_mark_[b] = copied_round_;
  entered_buckets_.push_back(b);
}

void op_table::link_front(name_id name, std::size_t b) {
  if (copied_k_ != 0) note_entered(b);
  slot& s = slots_[name];
  s.bucket = static_cast<std::uint32_t>(b);
  s.prev = bucket_end;
  s.next = heads_[b];
  if (s.next != bucket_end) slots_[s.next].prev = name;
  heads_[b] = name;
  ++bucket_sizes_[b];
}

void op_table::link_after(name_id name, name_id prev, std::size_t b) {
  if (prev == bucket_end) return link_front(name, b);
  slot& s = slots_[name];
  s.bucket = static_cast<std::uint32_t>(b);
  s.prev = prev;
  s.next = slots_[prev].next;
  if (s.next != bucket_end) slots_[s.next].prev = name;
  slots_[prev].next = name;
  ++bucket_sizes_[b];
}

void op_table::unlink(name_id name) {
  slot& s = slots_[name];
  const std::size_t b = s.bucket;
  --bucket_sizes_[b];
  if (s.prev != bucket_end)
    slots_[s.prev].next = s.next;
  else
    heads_[b] = s.next;
  if (s.next != bucket_end) slots_[s.next].prev = s.prev;
  s.bucket = no_bucket;
}

void op_table::touch(name_id name) {
  if (!journal_on_ || grown_) return;
  slot& s = slots_[name];
  if (s.touched == generation_) return;
  s.touched = generation_;
  const name_id prev = s.bound() && s.prev != bucket_end && slots_[s.prev].touched != generation_
                           ? s.prev
                           : bucket_end;
  journal_.push_back({name, prev, s.bound(), s.entry, s.stamp});
}

void op_table::add(name_id name, prec_entry entry) {
  // A slot for every name interned so far: the vector's own growth keeps this amortised, and
  // slots are only written, and so only take memory, for names that exist.
  if (slots_.size() <= name) slots_.resize(std::max<std::size_t>(name + 1, names_->size()));
  touch(name);
  bind_front(name, entry, bucket_of(name));
  ++size_;
  if (size_ > 2 * heads_.size()) grow();
}

void op_table::move_to_front(name_id name, const prec_entry& entry) {
  touch(name);
  const std::size_t b = slots_[name].bucket;
  unlink(name);
  bind_front(name, entry, b);
}

void op_table::bind_front(name_id name, const prec_entry& entry, std::size_t b) {
  slot& s = slots_[name];
  s.entry = entry;
  s.stamp = next_stamp_++;
  link_front(name, b);
}

void op_table::remove(name_id name) {
  if (name >= slots_.size() || !slots_[name].bound()) return;
  touch(name);
  unlink(name);
  --size_;
}

void op_table::clear() {
  for (name_id& head : heads_) {
    for (name_id n = head; n != bucket_end; n = slots_[n].next) slots_[n].bucket = no_bucket;
    head = bucket_end;
  }
  std::fill(bucket_sizes_.begin(), bucket_sizes_.end(), 0);
  size_ = 0;
}

void op_table::grow() {
  const std::size_t n = heads_.size();
  if (n >= max_buckets) return;
  const std::size_t m = std::min(2 * n + 1, max_buckets);
  const bool save = journal_on_ && !grown_;
  if (save) {
    grown_ = true;
    buckets_before_growth_ = n;
    changes_before_growth_ = journal_.size();
    before_growth_.clear();
  }
  // Old buckets in index order, each from back to front, each binding to the front of its new
  // bucket: bindings from one old bucket keep their relative order. The stamps are given anew
  // in that order, so that the front of each bucket still holds its largest.
  std::vector<name_id> old;
  old.reserve(size_);
  for (name_id head : heads_) {
    const std::size_t begin = old.size();
    for (name_id k = head; k != bucket_end; k = slots_[k].next) {
      old.push_back(k);
      if (save) before_growth_.push_back({k, slots_[k].entry, slots_[k].stamp});
    }
    std::reverse(old.begin() + static_cast<std::ptrdiff_t>(begin), old.end());
  }
  heads_.assign(m, bucket_end);
  bucket_sizes_.assign(m, 0);
  copied_k_ = 0;
  for (name_id k : old) {
    slots_[k].stamp = next_stamp_++;
    link_front(k, bucket_of(k));
  }
}

void op_table::order_as_copied_through(std::size_t k) {
  if (k == copied_k_) {
    for (std::size_t b : entered_buckets_) sort_as_copied(b, copied_stamp_);
  } else {
    copied_k_ = k;
    entered_mark_.assign(heads_.size(), 0);
    copied_round_ = 0;
    for (std::size_t b = 0; b < heads_.size(); ++b) sort_as_copied(b, 0);
  }
  entered_buckets_.clear();
  copied_stamp_ = next_stamp_;
  // A new round lists every bucket afresh; when the counter wraps, the old marks go.
  if (++copied_round_ == 0) {
    std::fill(entered_mark_.begin(), entered_mark_.end(), 0);
    copied_round_ = 1;
  }
}

void op_table::sort_as_copied(std::size_t b, std::uint64_t fresh_from) {
  auto copied_bucket = [&](name_id n) { return names_->hash(n) % copied_k_; };
  std::vector<name_id>& fresh = scratch_;
  fresh.clear();
  name_id rest = heads_[b];
  for (; rest != bucket_end && slots_[rest].stamp >= fresh_from; rest = slots_[rest].next)
    fresh.push_back(rest);
  if (fresh.empty()) return;
  std::stable_sort(fresh.begin(), fresh.end(),
                   [&](name_id p, name_id q) { return copied_bucket(p) > copied_bucket(q); });
  // Merge with the sorted rest; on a tie the fresh binding stays in front, as it stood. The rest
  // is walked only as far as the last fresh binding goes.
  walked_.clear();
  for (name_id n : fresh) {
    const std::size_t key = copied_bucket(n);
    while (rest != bucket_end && copied_bucket(rest) > key) {
      walked_.push_back(rest);
      rest = slots_[rest].next;
    }
    walked_.push_back(n);
  }
  // Relink the merged front, stamped anew so that the front still holds the largest stamp.
  name_id prev = bucket_end;
  for (name_id n : walked_) {
    slot& s = slots_[n];
    s.prev = prev;
    if (prev == bucket_end)
      heads_[b] = n;
    else
      slots_[prev].next = n;
    prev = n;
  }
  slots_[prev].next = rest;
  if (rest != bucket_end) slots_[rest].prev = prev;
  for (std::size_t i = walked_.size(); i-- > 0;) slots_[walked_[i]].stamp = next_stamp_++;
}

void op_table::begin_journal() {
  saved_size_ = size_;
  journal_.clear();
  // A generation is told apart from every earlier one: when the counter wraps, the old marks go.
  if (++generation_ == 0) {
    for (slot& s : slots_) s.touched = 0;
    generation_ = 1;
  }
  grown_ = false;
  before_growth_.clear();
}

void op_table::undo_journal() {
  std::size_t changes = journal_.size();
  if (grown_) {
    // Back to the table as the growth found it, bucket by bucket, each front to back.
    clear();
    heads_.assign(buckets_before_growth_, bucket_end);
    bucket_sizes_.assign(heads_.size(), 0);
    std::vector<name_id> last(heads_.size(), bucket_end);
    for (const saved_binding& b : before_growth_) {
      const std::size_t k = bucket_of(b.name);
      slot& s = slots_[b.name];
      s.entry = b.entry;
      s.stamp = b.stamp;
      link_after(b.name, last[k], k);
      last[k] = b.name;
    }
    changes = changes_before_growth_;
  }
  for (std::size_t i = 0; i < changes; ++i)
    if (slots_[journal_[i].name].bound()) unlink(journal_[i].name);
  for (std::size_t i = changes; i-- > 0;) {
    const first_change& c = journal_[i];
    if (!c.bound) continue;
    slot& s = slots_[c.name];
    s.entry = c.entry;
    s.stamp = c.stamp;
    link_after(c.name, c.prev, bucket_of(c.name));
  }
  size_ = saved_size_;
  begin_journal();
}

}  // namespace ordval
