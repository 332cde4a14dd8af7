#include "ordval/dico.h"

#include <algorithm>
#include <bit>
#include <new>

namespace ordval {

std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (unsigned char c : name) h = h * 19u + c;
  return h & 0x3FFFFFFFu;
}

// The index hashes with std::hash rather than name_hash: name_hash decides the order of the
// table's buckets and collides easily, while the index must stay fast whatever the names are.
std::size_t name_pool::find_slot(std::string_view name, std::uint64_t index_hash) const {
  const std::size_t mask = index_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(index_hash >> 32);
  for (std::size_t i = index_hash & mask;; i = (i + 1) & mask) {
    const slot& s = index_[i];
    if (s.id == kNone || (s.tag == tag && texts_[s.id] == name)) return i;
  }
}

void name_pool::grow_index() {
  std::vector<slot> old(index_.empty() ? 16 : 2 * index_.size(), slot{kNone, 0});
  old.swap(index_);
  for (const slot& s : old)
    if (s.id != kNone)
      index_[find_slot(texts_[s.id], std::hash<std::string_view>{}(texts_[s.id]))] = s;
}

name_id name_pool::intern(std::string_view name) {
  if (2 * (texts_.size() + 1) > index_.size()) grow_index();
  const std::uint64_t h = std::hash<std::string_view>{}(name);
  slot& s = index_[find_slot(name, h)];
  if (s.id != kNone) return s.id;
  if (texts_.size() >= max_names_) throw std::bad_alloc();
  s = {static_cast<name_id>(texts_.size()), static_cast<std::uint32_t>(h >> 32)};
  texts_.emplace_back(name);
  hashes_.push_back(name_hash(name));
  return s.id;
}

name_id name_pool::lookup(std::string_view name) const {
  if (index_.empty()) return kNone;
  return index_[find_slot(name, std::hash<std::string_view>{}(name))].id;
}

void list_arena::grow() {
  // Node ids are handles that must never wrap: beyond the limit the run is out of memory.
  if (size_ >= max_nodes_) throw std::bad_alloc();
  if (size_ >= allocated_) {
    if (blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<node[]>(kFirstNodes));
      allocated_ = kFirstNodes;
    } else if (allocated_ < kBlockNodes) {
      auto bigger = std::make_unique_for_overwrite<node[]>(2 * allocated_);
      std::copy_n(blocks_[0].get(), allocated_, bigger.get());
      blocks_[0] = std::move(bigger);
      allocated_ *= 2;
    } else {
      blocks_.push_back(std::make_unique_for_overwrite<node[]>(kBlockNodes));
      allocated_ += kBlockNodes;
    }
  }
  capacity_ = std::min(allocated_, max_nodes_);
}

name_list list_arena::move_to(list_arena& fresh, name_list l) {
  // The nodes not yet moved, from the front; the first moved node (or the end) is shared.
  path_.clear();
  name_list p = l;
  for (; p != 0 && at(p).tail != kMoved; p = at(p).tail) path_.push_back(p);
  name_list copy = p == 0 ? 0 : at(p).head;
  for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
    node& n = blocks_[*it >> kBlockBits][*it & (kBlockNodes - 1)];
    copy = fresh.cons(n.head, copy);
    n = {copy, kMoved};
  }
  return copy;
}

name_list list_arena::prepend(const std::vector<name_id>& names, name_list tail) {
  for (auto it = names.rbegin(); it != names.rend(); ++it) tail = cons(*it, tail);
  return tail;
}

std::vector<name_id> list_arena::to_vector(name_list l) const {
  std::vector<name_id> v;
  for (; l != 0; l = tail(l)) v.push_back(head(l));
  return v;
}

std::vector<name_id> equivalents(const list_arena& lists, name_id self, const prec_entry& e) {
  std::vector<name_id> v;
  for (name_list l = e.class_members; l != 0; l = lists.tail(l))
    if (lists.head(l) != self) v.push_back(lists.head(l));
  return v;
}

op_table::op_table(const name_pool& names, std::size_t n)
    : names_(&names),
      heads_(std::clamp<std::size_t>(n, 1, kMaxBuckets), kEnd),
      bucket_sizes_(heads_.size(), 0) {}

void op_table::link_front(name_id name, std::size_t b) {
  slot& s = slots_[name];
  s.prev = kEnd;
  s.next = heads_[b];
  if (s.next != kEnd) slots_[s.next].prev = name;
  heads_[b] = name;
  ++bucket_sizes_[b];
}

void op_table::link_after(name_id name, name_id prev, std::size_t b) {
  if (prev == kEnd) return link_front(name, b);
  slot& s = slots_[name];
  s.prev = prev;
  s.next = slots_[prev].next;
  if (s.next != kEnd) slots_[s.next].prev = name;
  slots_[prev].next = name;
  ++bucket_sizes_[b];
}

void op_table::unlink(name_id name) {
  slot& s = slots_[name];
  const std::size_t b = bucket_of(name);
  --bucket_sizes_[b];
  if (s.prev != kEnd)
    slots_[s.prev].next = s.next;
  else
    heads_[b] = s.next;
  if (s.next != kEnd) slots_[s.next].prev = s.prev;
  s.bound = false;
}

void op_table::touch(name_id name) {
  if (!journal_on_ || grown_) return;
  slot& s = slots_[name];
  if (s.touched == generation_) return;
  s.touched = generation_;
  const name_id prev =
      s.bound && s.prev != kEnd && slots_[s.prev].touched != generation_ ? s.prev : kEnd;
  journal_.push_back({name, prev, s.bound, s.entry, s.stamp});
}

void op_table::add(name_id name, prec_entry entry) {
  if (slots_.size() <= name) slots_.resize(std::max<std::size_t>(name + 1, 2 * slots_.size()));
  touch(name);
  slot& s = slots_[name];
  s.entry = entry;
  s.bound = true;
  s.stamp = next_stamp_++;
  link_front(name, bucket_of(name));
  ++size_;
  if (size_ > 2 * heads_.size()) grow();
}

void op_table::move_to_front(name_id name, const prec_entry& entry) {
  touch(name);
  unlink(name);
  slot& s = slots_[name];
  s.entry = entry;
  s.bound = true;
  s.stamp = next_stamp_++;
  link_front(name, bucket_of(name));
}

void op_table::remove(name_id name) {
  if (name >= slots_.size() || !slots_[name].bound) return;
  touch(name);
  unlink(name);
  --size_;
}

void op_table::clear() {
  for (name_id& head : heads_) {
    for (name_id n = head; n != kEnd; n = slots_[n].next) slots_[n].bound = false;
    head = kEnd;
  }
  std::fill(bucket_sizes_.begin(), bucket_sizes_.end(), 0);
  size_ = 0;
}

void op_table::grow() {
  const std::size_t n = heads_.size();
  if (n >= kMaxBuckets) return;
  const std::size_t m = std::min(2 * n + 1, kMaxBuckets);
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
    for (name_id k = head; k != kEnd; k = slots_[k].next) {
      old.push_back(k);
      if (save) before_growth_.push_back({k, slots_[k].entry, slots_[k].stamp});
    }
    std::reverse(old.begin() + static_cast<std::ptrdiff_t>(begin), old.end());
  }
  heads_.assign(m, kEnd);
  bucket_sizes_.assign(m, 0);
  for (name_id k : old) {
    slots_[k].stamp = next_stamp_++;
    link_front(k, bucket_of(k));
  }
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
    heads_.assign(buckets_before_growth_, kEnd);
    bucket_sizes_.assign(heads_.size(), 0);
    std::vector<name_id> last(heads_.size(), kEnd);
    for (const saved_binding& b : before_growth_) {
      const std::size_t k = bucket_of(b.name);
      slot& s = slots_[b.name];
      s.entry = b.entry;
      s.stamp = b.stamp;
      s.bound = true;
      link_after(b.name, last[k], k);
      last[k] = b.name;
    }
    changes = changes_before_growth_;
  }
  for (std::size_t i = 0; i < changes; ++i)
    if (slots_[journal_[i].name].bound) unlink(journal_[i].name);
  for (std::size_t i = changes; i-- > 0;) {
    const first_change& c = journal_[i];
    if (!c.bound) continue;
    slot& s = slots_[c.name];
    s.entry = c.entry;
    s.stamp = c.stamp;
    s.bound = true;
    link_after(c.name, c.prev, bucket_of(c.name));
  }
  size_ = saved_size_;
  begin_journal();
}

bool name_set::contains_hashed(name_id n) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot(n);; i = (i + 1) & mask) {
    if (slots_[i] == n) return true;
    if (slots_[i] == kEmpty) return false;
  }
}

void name_set::insert(name_id n) {
  if (!bits_.empty()) {
    const std::size_t word = n / 64;
    if (word >= bits_.size()) {
      if (outgrows_bitmap(word + 1, count_ + 1)) {
        to_table();
        insert(n);
        return;
      }
      bits_.resize(word + 1, 0);
    }
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if ((bits_[word] & bit) == 0) ++count_;
    bits_[word] |= bit;
    return;
  }
  insert_hashed(n);
  max_ = std::max(max_, n);
  if (fits_bitmap(std::size_t{max_} / 64 + 1, count_)) to_bitmap();
}

void name_set::insert_hashed(name_id n) {
  if (2 * (count_ + 1) > slots_.size()) rehash(slots_.empty() ? 5 : 64 - shift_ + 1);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot(n);
  while (slots_[i] != kEmpty) {
    if (slots_[i] == n) return;
    i = (i + 1) & mask;
  }
  slots_[i] = n;
  ++count_;
}

void name_set::erase(name_id n) {
  if (!bits_.empty()) {
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if (n / 64 < bits_.size() && (bits_[n / 64] & bit) != 0) {
      bits_[n / 64] &= ~bit;
      --count_;
    }
    return;
  }
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot(n);
  while (slots_[i] != n) {
    if (slots_[i] == kEmpty) return;
    i = (i + 1) & mask;
  }
  // Backward-shift deletion keeps every probe sequence unbroken without tombstones.
  for (std::size_t j = (i + 1) & mask; slots_[j] != kEmpty; j = (j + 1) & mask) {
    const std::size_t home = slot(slots_[j]);
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (between) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = kEmpty;
  --count_;
}

void name_set::rehash(int bits) {
  std::vector<name_id> old = std::move(slots_);
  slots_.assign(std::size_t{1} << bits, kEmpty);
  shift_ = 64 - bits;
  count_ = 0;
  for (name_id n : old)
    if (n != kEmpty) insert_hashed(n);
}

void name_set::to_bitmap() {
  bits_.assign(std::size_t{max_} / 64 + 1, 0);
  for (name_id n : slots_)
    if (n != kEmpty) bits_[n / 64] |= std::uint64_t{1} << (n % 64);
  std::vector<name_id>().swap(slots_);
  shift_ = 64;
}

void name_set::to_table() {
  std::vector<std::uint64_t> bits = std::move(bits_);
  bits_.clear();
  count_ = 0;
  max_ = 0;
  for (std::size_t w = 0; w < bits.size(); ++w)
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      const auto n = static_cast<name_id>(64 * w + static_cast<std::size_t>(std::countr_zero(word)));
      insert_hashed(n);
      max_ = std::max(max_, n);
    }
}

bool above_index::below(name_id e, name_id k) const {
  if (e >= above_.size()) return false;
  const entry& a = above_[e];
  if (a.set.active()) return a.set.contains(k);
  for (name_id n : a.order)
    if (n == k) return true;
  return false;
}

void above_index::add(name_id k, name_id e) {
  if (above_.size() <= e) above_.resize(e + 1);
  entry& a = above_[e];
  journal_.push_back({k, e});
  if (k == e) self_below_.push_back(k);
  if (a.set.dense()) {
    a.set.insert(k);
    if (a.set.dense()) return;
    a.set.for_each([&](name_id n) { a.order.push_back(n); });
    rebuilt_.push_back(e);
    return;
  }
  a.order.push_back(k);
  if (a.set.active()) {
    a.set.insert(k);
  } else if (a.order.size() > kScanLimit) {
    for (name_id n : a.order) a.set.insert(n);
  }
  if (a.set.dense()) std::vector<name_id>().swap(a.order);
}

void above_index::append_above(name_id e, std::vector<name_id>& out) const {
  if (e >= above_.size()) return;
  const entry& a = above_[e];
  if (a.set.dense())
    a.set.for_each([&](name_id k) { out.push_back(k); });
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
    if (a.set.active()) a.set.erase(it->k);
    if (!a.set.dense() && !was_rebuilt(it->e)) a.order.pop_back();
  }
  for (name_id e : rebuilt_) {
    entry& a = above_[e];
    a.order.clear();
    if (!a.set.dense()) a.set.for_each([&](name_id n) { a.order.push_back(n); });
  }
  rebuilt_.clear();
  journal_.clear();
  self_below_.clear();
}

namespace {

// The bucket count a table of n buckets ends with after `count` bindings are added to it.
std::size_t grown(std::size_t n, std::size_t count) {
  while (count > 2 * n && n < op_table::kMaxBuckets) n = std::min(2 * n + 1, op_table::kMaxBuckets);
  return n;
}

// Clears dst, then adds every binding of src in src's iteration order.
void transf_dict(const op_table& src, op_table& dst) {
  dst.clear();
  src.iter([&](name_id name, const prec_entry& e) { dst.add(name, e); });
}

}  // namespace

Dico::Dico(const dico_limits& limits)
    : names(limits.names), lists(limits.list_nodes), main_dict(names, 11) {}

void Dico::reclaim_lists() {
  if (lists.size() < reclaim_at_) return;
  lists.compact([&](auto&& visit) {
    main_dict.for_each_list(visit);
    for (gain_of& g : gains) {
      visit(g.from.class_members);
      visit(g.from.lower);
      visit(g.gain);
    }
  });
  // Another move once the garbage has grown as large as what is in use: each node made is
  // moved a constant number of times on average.
  reclaim_at_ = std::max(2 * lists.size(), lists.size() + kReclaimNodes);
}

void Dico::snapshot() {
  main_dict.begin_journal();
  above.begin_journal();
  buckets_before_ = main_dict.bucket_count();
  backup_before_ = backup_buckets;
  backup_buckets = grown(backup_buckets, main_dict.size());
}

void Dico::rollback() {
  // Copying a table into one of the same bucket count reverses every bucket, and copying it
  // back reverses them again: then undoing the line's changes gives exactly the same order.
  const std::size_t buckets_now = main_dict.bucket_count();
  const bool same_order = !main_dict.grew() && backup_before_ == buckets_before_;
  main_dict.undo_journal();
  above.undo_journal();
  if (same_order) return;
  // Otherwise the copies rearrange the buckets: make them for real.
  op_table backup(names, backup_before_), restored(names, buckets_now);
  backup.set_journal(false);
  restored.set_journal(false);
  transf_dict(main_dict, backup);
  transf_dict(backup, restored);
  main_dict = std::move(restored);
  main_dict.set_journal(true);
  main_dict.begin_journal();
}

}  // namespace ordval
