// The operator table: a chained hash table from operator to its entry, whose iteration order is
// part of the program's output, with a journal that undoes a line's changes.
//
// The order follows fixed rules: a name's bucket is its hash modulo the bucket count, new
// bindings go to the front of their bucket, the table grows from N to 2N + 1 buckets (at most
// 4194303) when it holds more than 2N bindings, and iteration visits buckets in index order,
// each from front to back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ordval/big_alloc.h"
#include "ordval/list_arena.h"
#include "ordval/name_pool.h"

namespace ordval {

// What an operator knows: the operators equivalent to it and every operator strictly below it.
// Its equivalents are the members of its class other than itself, in class order; all members
// of a class share one class list, so that merging classes rebinds each member in O(1) instead
// of building a list per member. An operator equivalent to nothing has the empty class list.
struct prec_entry {
  name_list class_members = 0;
  name_list lower = 0;

  // True for the pair of two empty lists, the entry of an operator without a binding.
  bool empty() const { return class_members == 0 && lower == 0; }
};

// The equivalents of operator `self` whose entry is `e`, in order.
std::vector<name_id> equivalents(const list_arena& lists, name_id self, const prec_entry& e);

// The chained hash table from operator to prec_entry, with a journal that can undo every
// change made since the last call of begin_journal().
//
// A name has at most one binding in a table, so each bucket is a list linked through per-name
// slots: finding, removing and adding at the front cost the same however many names share a
// bucket. Each binding carries a stamp that grows with every add, so that the front of a bucket
// holds its largest stamp and two bindings of one bucket compare without a walk.
class op_table {
 public:
  static constexpr std::size_t max_buckets = 4194303;

  // An empty table with max(1, min(n, max_buckets)) buckets, hashing names of `names`.
  op_table(const name_pool& names, std::size_t n);

  std::size_t size() const { return size_; }
  std::size_t bucket_count() const { return heads_.size(); }

  // The entry of `name`'s binding, or nullptr when it has none.
  const prec_entry* find(name_id name) const {
    return name < slots_.size() && slots_[name].bound() ? &slots_[name].entry : nullptr;
  }

  // The entry of `name`'s binding, or the empty entry when it has none.
  prec_entry entry(name_id name) const {
    const prec_entry* e = find(name);
    return e ? *e : prec_entry{};
  }

  // Puts (name, entry) at the front of its bucket, then grows the table if it holds more than
  // twice as many bindings as buckets. The name must have no binding.
  void add(name_id name, prec_entry entry);

  // Deletes the binding of `name`; does nothing when there is none.
  void remove(name_id name);

  // Gives the bound `name` a new entry where it stands: the order does not change.
  void replace(name_id name, prec_entry entry) {
    touch(name);
    slots_[name].entry = entry;
  }

  // Empties every bucket; the bucket count stays.
  void clear();

  // Rebinds, as one visit of the table would, every bound name of `names` to new_entry(name,
  // old entry): within each bucket the rebound names are taken front to back and each is put
  // at the front, so they end in front of the bucket in the reverse of that order. Buckets are
  // independent, so only the buckets holding such names are touched. A name listed twice is
  // rebound once; names without a binding are skipped.
  template <class F>
  void rebind_each(const std::vector<name_id>& names, F&& new_entry);

  // Calls f(name, entry) for every binding in iteration order. f must not change the table.
  template <class F>
  void iter(F&& f) const {
    for (name_id head : heads_)
      for (name_id n = head; n != bucket_end; n = slots_[n].next) f(n, slots_[n].entry);
  }

  // Calls f(name) for every binding of bucket `b` (below bucket_count()), front to back.
  template <class F>
  void each_in_bucket(std::size_t b, F&& f) const {
    for (name_id n = heads_[b]; n != bucket_end; n = slots_[n].next) f(n);
  }

  // Where `name`'s binding comes in iteration order, as (bucket, rank within it); only
  // meaningful to compare two bound names.
  std::pair<std::size_t, std::uint64_t> position(name_id name) const {
    return {bucket_of(name), ~slots_[name].stamp};
  }

  // The stamp of a bound name: of two names in one bucket, the one with the larger stamp is
  // nearer the front. Stamps grow with every add and every move.
  std::uint64_t stamp(name_id name) const { return slots_[name].stamp; }

  // Calls visit(name_list&) for every list the table holds, its journal included, so that the
  // lists can be moved.
  template <class F>
  void for_each_list(F&& visit) {
    for (name_id head : heads_)
      for (name_id n = head; n != bucket_end; n = slots_[n].next) {
        visit(slots_[n].entry.class_members);
        visit(slots_[n].entry.lower);
      }
    for (first_change& c : journal_) {
      visit(c.entry.class_members);
      visit(c.entry.lower);
    }
    for (saved_binding& b : before_growth_) {
      visit(b.entry.class_members);
      visit(b.entry.lower);
    }
  }

  // Forgets the journal and starts recording changes afresh.
  void begin_journal();
  // Turns recording on or off; a table that is never rolled back needs none.
  void set_journal(bool on) { journal_on_ = on; }
  // Undoes every change recorded since begin_journal(), growth included.
  void undo_journal();
  // Whether the table grew since begin_journal().
  bool grew() const { return grown_; }

  // Puts the bindings in the order that copying the table into an empty one of `k` buckets and
  // back gives, for a table of at most 2k bindings (so that the copy does not grow): each bucket
  // sorted, stably, by its names' buckets in the copy, the last first. Copying the same table
  // twice gives the same order, so after a first call for k only the buckets that bindings
  // entered since are sorted again: what is left of a bucket's earlier order stays sorted.
  void order_as_copied_through(std::size_t k);

 private:
  static constexpr name_id bucket_end = 0xFFFFFFFF;
  static constexpr std::uint32_t no_bucket = 0xFFFFFFFF;
  struct slot {
    prec_entry entry;
    name_id prev = bucket_end, next = bucket_end;  // neighbours in the bucket, front to back
    std::uint64_t stamp = 0;
    std::uint32_t touched = 0;  // journal generation of its first change
    // The bucket it is linked in, or no_bucket when unbound: kept so that moving a binding
    // needs no division by the bucket count.
    std::uint32_t bucket = no_bucket;
    bool bound() const { return bucket != no_bucket; }
  };
  // What a name was before the line first changed it. Changes only remove bindings and add them
  // at the front, so a bucket is always the names changed since begin_journal() that are bound,
  // in front, then the names not changed yet, in their first order. `prev` is the name before
  // this one then if it was one of the latter, or bucket_end. Undo takes the changed names out,
  // then puts them back last first: each finds the names that stood behind `prev` back in place.
  struct first_change {
    name_id name, prev;
    bool bound;
    prec_entry entry;
    std::uint64_t stamp;
  };
  // A binding as the first growth since begin_journal() found it, in iteration order.
  struct saved_binding {
    name_id name;
    prec_entry entry;
    std::uint64_t stamp;
  };

  // Records what `name` was, the first time it changes since begin_journal().
  void touch(name_id name);
  // Rebinds the bound `name` to `entry` at the front of its bucket.
  void move_to_front(name_id name, const prec_entry& entry);
  // Binds the unlinked `name` to `entry` at the front of bucket `b`, with a new stamp.
  void bind_front(name_id name, const prec_entry& entry, std::size_t b);
  // The bucket `name` belongs in at the current bucket count.
  std::size_t bucket_of(name_id name) const { return names_->hash(name) % heads_.size(); }
  void link_front(name_id name, std::size_t b);
  // Lists bucket b among those entered since order_as_copied_through(). Kept out of line, so that
  // link_front, on every add and move, stays small enough to be inlined.
  [[gnu::noinline]] void note_entered(std::size_t b);
  void link_after(name_id name, name_id prev, std::size_t b);
  void unlink(name_id name);
  void grow();
  // Sorts bucket b as order_as_copied_through(copied_k_) does, treating the bindings of stamp
  // `fresh_from` or later as unsorted; they stand in front of the sorted rest.
  void sort_as_copied(std::size_t b, std::uint64_t fresh_from);

  const name_pool* names_;
  std::size_t size_ = 0;
  big_array<name_id> heads_;  // per bucket, its front binding or bucket_end
  big_array<std::size_t> bucket_sizes_;
  big_array<slot> slots_;  // per name id
  std::uint64_t next_stamp_ = 1;

  bool journal_on_ = true;
  std::size_t saved_size_ = 0;
  std::vector<first_change> journal_;
  std::uint32_t generation_ = 1;
  // The table when it first grew since begin_journal(): its bucket count and bindings, and how
  // many first changes came before; undo restores it, after which later changes are moot.
  bool grown_ = false;
  std::size_t buckets_before_growth_ = 0;
  std::vector<saved_binding> before_growth_;
  std::size_t changes_before_growth_ = 0;

  // Since the last order_as_copied_through(): its bucket count in the copy (0 when there was
  // none, or the table grew since), the first stamp given after it, and the buckets that
  // bindings have entered at the front since, each listed once.
  std::size_t copied_k_ = 0;
  std::uint64_t copied_stamp_ = 0;
  std::vector<std::size_t> entered_buckets_;
  big_array<std::uint32_t> entered_mark_;  // per bucket: copied_round_ once listed
  std::uint32_t copied_round_ = 0;

  std::vector<name_id> scratch_;
  // A name of rebind_each() that shares its bucket with another one.
  struct sharing {
    std::size_t bucket;
    std::uint64_t stamp;
    name_id name;
  };
  std::vector<sharing> shared_;
  std::vector<name_id> walked_;
  big_array<std::uint64_t> mark_;         // per name: generation of the current rebind_each
  big_array<std::uint64_t> bucket_mark_;  // per bucket: the same
  big_array<std::size_t>
      rebound_in_bucket_;  // per bucket: how many of the names being rebound it holds
  std::uint64_t rebind_generation_ = 0;
};

template <class F>
void op_table::rebind_each(const std::vector<name_id>& names, F&& new_entry) {
  ++rebind_generation_;
  if (mark_.size() < slots_.size()) mark_.resize(slots_.size(), 0);
  // The bound names, each once, grouped by bucket with the buckets in the order their first
  // name is listed, and each group front to back, which is the visiting order.
  scratch_.clear();
  for (name_id n : names) {
    if (n >= slots_.size() || !slots_[n].bound() || mark_[n] == rebind_generation_) continue;
    mark_[n] = rebind_generation_;
    scratch_.push_back(n);
  }
  // Buckets are independent and an entry depends only on the old one, so the buckets may be
  // taken in any order; within a bucket the names go front to back, largest stamp first. Most
  // buckets hold one such name, which needs no order.
  if (bucket_mark_.size() != heads_.size()) {
    bucket_mark_.assign(heads_.size(), 0);
    rebound_in_bucket_.resize(heads_.size());
  }
  for (name_id n : scratch_) {
    const std::size_t b = slots_[n].bucket;
    if (bucket_mark_[b] != rebind_generation_) {
      bucket_mark_[b] = rebind_generation_;
      rebound_in_bucket_[b] = 0;
    }
    ++rebound_in_bucket_[b];
  }
  // A short bucket is walked from its front for its names; the names of a long one, which only
  // names with colliding hashes make, are sorted instead, so the cost never follows its length.
  shared_.clear();
  for (name_id n : scratch_) {
    const std::size_t b = slots_[n].bucket;
    const std::size_t count = rebound_in_bucket_[b];
    if (count == 1) {
      move_to_front(n, new_entry(n, std::as_const(slots_[n].entry)));
    } else if (count > 1 && bucket_sizes_[b] > 8 * count) {
      shared_.push_back({b, slots_[n].stamp, n});
    } else if (count > 1) {
      walked_.clear();
      for (name_id k = heads_[b]; walked_.size() < count; k = slots_[k].next)
        if (mark_[k] == rebind_generation_) walked_.push_back(k);
      for (name_id k : walked_) move_to_front(k, new_entry(k, std::as_const(slots_[k].entry)));
      rebound_in_bucket_[b] = 0;  // done
    }
  }
  std::sort(shared_.begin(), shared_.end(), [](const sharing& p, const sharing& q) {
    return p.bucket != q.bucket ? p.bucket < q.bucket : p.stamp > q.stamp;
  });
  for (const sharing& r : shared_)
    move_to_front(r.name, new_entry(r.name, std::as_const(slots_[r.name].entry)));
}

}  // namespace ordval
