// The operator table of ordval and the state kept from one input line to the next.
//
// The table's iteration order is part of the program's output, so it follows fixed rules: a
// name's bucket is its hash modulo the bucket count, new bindings go to the front of their
// bucket, the table grows from N to 2N + 1 buckets (at most 4194303) when it holds more than 2N
// bindings, and iteration visits buckets in index order, each from front to back.
//
// A line's cost depends on what the line changes, not on the size of the table: names are
// interned, lists are immutable and share their tails, an index answers "who lies above y",
// and a per-line journal undoes a failing line instead of copying the table twice per line.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ordval {

using name_id = std::uint32_t;

// Hash of a name: h = h * 19 + byte over all bytes, modulo 2^32, keeping the low 30 bits.
std::uint32_t name_hash(std::string_view name);

// Every name met so far, each with a small id and its hash computed once.
class name_pool {
 public:
  // The most names a pool holds: ids are 32 bits, and one value means none.
  static constexpr std::size_t kMaxNames = 0xFFFFFFFF;

  // A pool that throws std::bad_alloc rather than hold more than `max_names` names (at most
  // kMaxNames, which is the default).
  explicit name_pool(std::size_t max_names = kMaxNames)
      : max_names_(std::min(max_names, kMaxNames)) {}

  // The id of `name`, allocated on first sight; throws std::bad_alloc when the pool is full.
  name_id intern(std::string_view name);
  // The id of `name`, or kNone when it was never interned.
  name_id lookup(std::string_view name) const;
  const std::string& text(name_id id) const { return texts_[id]; }
  std::uint32_t hash(name_id id) const { return hashes_[id]; }
  std::size_t size() const { return texts_.size(); }

  static constexpr name_id kNone = 0xFFFFFFFF;

 private:
  // One slot of the open-addressing index from texts to ids: the id, or kNone when free, and the
  // high half of the text's index hash, which settles most mismatches without touching the text.
  struct slot {
    name_id id;
    std::uint32_t tag;
  };
  // The slot that holds `name`, or the free slot where it belongs.
  std::size_t find_slot(std::string_view name, std::uint64_t index_hash) const;
  void grow_index();

  std::deque<std::string> texts_;
  std::vector<std::uint32_t> hashes_;
  std::vector<slot> index_;  // size a power of two, at most half full
  std::size_t max_names_;
};

// An immutable list of names: 0 is the empty list, anything else a node of a list_arena.
using name_list = std::uint32_t;

// Storage of all lists. Lists are only ever built by putting a name in front of an existing
// list, so lists share their tails and are never changed in place.
class list_arena {
 public:
  // The most nodes an arena holds: node ids are 32 bits, and one value marks a moved node.
  static constexpr std::size_t kMaxNodes = 0xFFFFFFFE;

  list_arena() : list_arena(kMaxNodes) {}
  // An arena that throws std::bad_alloc rather than hold more than `max_nodes` nodes (at most
  // kMaxNodes).
  explicit list_arena(std::size_t max_nodes)
      : max_nodes_(std::min(max_nodes, kMaxNodes)) {}
  list_arena(list_arena&&) = default;
  list_arena& operator=(list_arena&&) = default;

  name_list cons(name_id head, name_list tail) {
    if (size_ >= capacity_) grow();
    blocks_.back()[size_ & (kBlockNodes - 1)] = {head, tail};
    return static_cast<name_list>(size_++);
  }
  name_id head(name_list l) const { return at(l).head; }
  name_list tail(name_list l) const { return at(l).tail; }

  // Builds the list of `names` (first element first) in front of `tail`.
  name_list prepend(const std::vector<name_id>& names, name_list tail);
  // The names of `l`, first to last.
  std::vector<name_id> to_vector(name_list l) const;

  // The number of nodes made so far, the empty list included.
  std::size_t size() const { return size_; }

  // Keeps only the lists that for_each_root(visit) hands to visit(name_list&), which updates
  // each handle in place; all other lists are forgotten. Shared tails stay shared, and a list
  // keeps its contents. Every handle not visited is invalid afterwards.
  template <class F>
  void compact(F&& for_each_root);

 private:
  struct node {
    name_id head;
    name_list tail;
  };
  // A node already copied by compact(): its head holds its new id.
  static constexpr name_list kMoved = 0xFFFFFFFF;
  // The copy of `l` in `fresh`, made once however many lists share it.
  name_list move_to(list_arena& fresh, name_list l);
  // Nodes live in fixed blocks, so that growth never copies the nodes already made (a run can
  // make hundreds of millions) nor needs the old and new storage at once. Only the first block
  // starts small and doubles until it has the full size: the parser makes an arena for every
  // line, and most lines hold a few names.
  static constexpr std::size_t kBlockBits = 16;
  static constexpr std::size_t kBlockNodes = std::size_t{1} << kBlockBits;
  static constexpr std::size_t kFirstNodes = 16;
  const node& at(name_list l) const { return blocks_[l >> kBlockBits][l & (kBlockNodes - 1)]; }
  void grow();

  std::vector<std::unique_ptr<node[]>> blocks_;
  std::size_t size_ = 1;        // node 0, the empty list, is never read
  std::size_t capacity_ = 0;    // how many nodes may be made before grow(): at most max_nodes_
  std::size_t allocated_ = 0;   // how many nodes the blocks hold
  std::size_t max_nodes_;
  std::vector<name_list> path_;  // scratch of move_to
};

template <class F>
void list_arena::compact(F&& for_each_root) {
  list_arena fresh(max_nodes_);
  for_each_root([&](name_list& l) { l = move_to(fresh, l); });
  fresh.path_ = std::move(path_);
  *this = std::move(fresh);
}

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
  static constexpr std::size_t kMaxBuckets = 4194303;

  // An empty table with max(1, min(n, kMaxBuckets)) buckets, hashing names of `names`.
  op_table(const name_pool& names, std::size_t n);

  std::size_t size() const { return size_; }
  std::size_t bucket_count() const { return heads_.size(); }

  // The entry of `name`'s binding, or nullptr when it has none.
  const prec_entry* find(name_id name) const {
    return name < slots_.size() && slots_[name].bound ? &slots_[name].entry : nullptr;
  }

  // Puts (name, entry) at the front of its bucket, then grows the table if it holds more than
  // twice as many bindings as buckets. The name must have no binding.
  void add(name_id name, prec_entry entry);

  // Deletes the binding of `name`; does nothing when there is none.
  void remove(name_id name);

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
      for (name_id n = head; n != kEnd; n = slots_[n].next) f(n, slots_[n].entry);
  }

  // Where `name`'s binding comes in iteration order, as (bucket, rank within it); only
  // meaningful to compare two bound names.
  std::pair<std::size_t, std::uint64_t> position(name_id name) const {
    return {bucket_of(name), ~slots_[name].stamp};
  }

  // Calls visit(name_list&) for every list the table holds, its journal included, so that the
  // lists can be moved.
  template <class F>
  void for_each_list(F&& visit) {
    for (name_id head : heads_)
      for (name_id n = head; n != kEnd; n = slots_[n].next) {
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

 private:
  static constexpr name_id kEnd = 0xFFFFFFFF;
  struct slot {
    prec_entry entry;
    name_id prev = kEnd, next = kEnd;  // neighbours in the bucket, front to back
    std::uint64_t stamp = 0;
    std::uint32_t touched = 0;  // journal generation of its first change
    bool bound = false;
  };
  // What a name was before the line first changed it. Changes only remove bindings and add them
  // at the front, so a bucket is always the names changed since begin_journal() that are bound,
  // in front, then the names not changed yet, in their first order. `prev` is the name before
  // this one then if it was one of the latter, or kEnd. Undo takes the changed names out, then
  // puts them back last first: each finds the names that stood behind `prev` back in place.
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
  std::size_t bucket_of(name_id name) const { return names_->hash(name) % heads_.size(); }
  void link_front(name_id name, std::size_t b);
  void link_after(name_id name, name_id prev, std::size_t b);
  void unlink(name_id name);
  void grow();

  const name_pool* names_;
  std::size_t size_ = 0;
  std::vector<name_id> heads_;  // per bucket, its front binding or kEnd
  std::vector<std::size_t> bucket_sizes_;
  std::vector<slot> slots_;     // per name id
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

  std::vector<name_id> scratch_;
  // A name of rebind_each() that shares its bucket with another one.
  struct sharing {
    std::size_t bucket;
    std::uint64_t stamp;
    name_id name;
  };
  std::vector<sharing> shared_;
  std::vector<name_id> walked_;
  std::vector<std::uint64_t> mark_;         // per name: generation of the current rebind_each
  std::vector<std::uint64_t> bucket_mark_;  // per bucket: the same
  std::vector<std::size_t> bucket_count_;   // per bucket marked: how many names it holds
  std::uint64_t rebind_generation_ = 0;
};

// A set of names, held in whichever of two forms takes less memory: an open-addressing table
// with linear probing, at most half full, or, once the members are dense among the ids (a
// top-down chain puts nearly every earlier name above each new one), a bitmap over the ids.
// The form changes only after the set has grown by a constant factor, so each change is paid
// for by the inserts before it, and memory stays proportional to the members.
class name_set {
 public:
  // False until the first insert.
  bool active() const { return !slots_.empty() || !bits_.empty(); }
  bool contains(name_id n) const {
    if (bits_.empty()) return contains_hashed(n);
    return n / 64 < bits_.size() && (bits_[n / 64] >> (n % 64) & 1) != 0;
  }
  // Adds n; does nothing when n is a member.
  void insert(name_id n);
  // Removes n; does nothing when n is not a member.
  void erase(name_id n);
  // The number of members.
  std::size_t size() const { return count_; }
  // Whether the set is held as a bitmap.
  bool dense() const { return !bits_.empty(); }
  // Calls f(n) for every member, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t w = 0; w < bits_.size(); ++w)
      for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1)
        f(static_cast<name_id>(64 * w + static_cast<std::size_t>(std::countr_zero(word))));
    for (name_id n : slots_)
      if (n != kEmpty) f(n);
  }

 private:
  static constexpr name_id kEmpty = 0xFFFFFFFF;
  std::size_t slot(name_id n) const {
    return static_cast<std::size_t>((std::uint64_t{n} * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  bool contains_hashed(name_id n) const;
  void insert_hashed(name_id n);
  void rehash(int bits);
  // Switches to the bitmap when it needs at most half the memory of the smallest table for
  // the members, and back when one more member would make it need four times that.
  static bool fits_bitmap(std::size_t words, std::size_t count) { return 2 * words <= count; }
  static bool outgrows_bitmap(std::size_t words, std::size_t count) { return words > 2 * count; }
  void to_bitmap();
  void to_table();

  std::vector<name_id> slots_;       // the table form; empty in the bitmap form
  std::vector<std::uint64_t> bits_;  // the bitmap form; empty in the table form
  int shift_ = 64;
  std::size_t count_ = 0;
  name_id max_ = 0;  // the largest member ever inserted in the table form
};

// Which operators lie above which: for each e, the set of operators k with e in their lower
// lists. The sets are per e rather than one set of pairs, so that an operation, which gives the
// same few names to many operators, works on a few small sets that stay in cache. Lower lists
// only ever grow while a line is applied, so the index is only added to, and undo takes the
// additions back.
class above_index {
 public:
  // Whether e is in k's lower list.
  bool below(name_id e, name_id k) const;
  // Records that e is in k's lower list; the caller makes sure it was not before.
  void add(name_id k, name_id e);
  // Whether any operator has e in its lower list.
  bool has_above(name_id e) const {
    return e < above_.size() && (!above_[e].order.empty() || above_[e].set.size() > 0);
  }
  // Appends to `out` the operators that have e in their lower lists, in no particular order.
  void append_above(name_id e, std::vector<name_id>& out) const;

  // The operators recorded below themselves since begin_journal(), in the order they became so.
  const std::vector<name_id>& self_below() const { return self_below_; }

  void begin_journal() {
    journal_.clear();
    self_below_.clear();
    rebuilt_.clear();
  }
  void undo_journal();

 private:
  // Up to this many operators above e, a scan of a list is quicker than a set, and no set is
  // built. Past it the set answers membership and the list serves to list the members, in the
  // order added, so that undo pops them from its back; a set dense enough to be a bitmap lists
  // its members itself, and the list is dropped.
  static constexpr std::size_t kScanLimit = 16;
  struct entry {
    std::vector<name_id> order;
    name_set set;
  };
  struct addition {
    name_id k, e;
  };
  std::vector<entry> above_;
  std::vector<addition> journal_;  // every add, in order
  std::vector<name_id> self_below_;
  // The e whose bitmap turned back into a table since begin_journal(): their lists were rebuilt
  // from the set, out of the order of the journal.
  std::vector<name_id> rebuilt_;
};

// Everything ordval keeps across lines, and the per-line snapshot and rollback. One per run;
// two Dicos are independent.
// How many names and list nodes a run may hold at most; a run that needs more ends as out of
// memory. The defaults are the most the 32-bit ids can tell apart.
struct dico_limits {
  std::size_t names = name_pool::kMaxNames;
  std::size_t list_nodes = list_arena::kMaxNodes;
};

struct Dico {
  explicit Dico(const dico_limits& limits = {});

  name_pool names;
  list_arena lists;
  op_table main_dict;
  above_index above;
  // The backup table is never built unless a rollback needs it: only its bucket count, which
  // decides the order a restore produces, is followed.
  std::size_t backup_buckets = 11;
  // Per operator, what it gives the operators that come to lie above it (itself, its
  // equivalents, then its lower list), with the entry it was made from: operators that take the
  // same gain from an unchanged operator then share one list, and later facts treat them once.
  struct gain_of {
    prec_entry from;
    name_list gain = 0;
  };
  std::vector<gain_of> gains;

  // Gives back the lists that nothing holds any more, once they outweigh the lists in use, so
  // that memory follows the table and not the work done on it. Only between two facts: it
  // moves every list.
  void reclaim_lists();

  // The snapshot before a line: what copying the table into the backup would do.
  void snapshot();
  // Puts the table back as copying the backup into it would: the same bindings as at the
  // snapshot, in the order that copy produces.
  void rollback();

 private:
  std::size_t backup_before_ = 11;
  std::size_t buckets_before_ = 11;
  // reclaim_lists() moves the lists once the arena holds this many nodes.
  std::size_t reclaim_at_ = kReclaimNodes;
  static constexpr std::size_t kReclaimNodes = std::size_t{1} << 20;
};

template <class F>
void op_table::rebind_each(const std::vector<name_id>& names, F&& new_entry) {
  ++rebind_generation_;
  if (mark_.size() < slots_.size()) mark_.resize(slots_.size(), 0);
  // The bound names, each once, grouped by bucket with the buckets in the order their first
  // name is listed, and each group front to back, which is the visiting order.
  scratch_.clear();
  for (name_id n : names) {
    if (n >= slots_.size() || !slots_[n].bound || mark_[n] == rebind_generation_) continue;
    mark_[n] = rebind_generation_;
    scratch_.push_back(n);
  }
  // Buckets are independent and an entry depends only on the old one, so the buckets may be
  // taken in any order; within a bucket the names go front to back, largest stamp first. Most
  // buckets hold one such name, which needs no order.
  if (bucket_mark_.size() != heads_.size()) {
    bucket_mark_.assign(heads_.size(), 0);
    bucket_count_.resize(heads_.size());
  }
  for (name_id n : scratch_) {
    const std::size_t b = bucket_of(n);
    if (bucket_mark_[b] != rebind_generation_) {
      bucket_mark_[b] = rebind_generation_;
      bucket_count_[b] = 0;
    }
    ++bucket_count_[b];
  }
  // A short bucket is walked from its front for its names; the names of a long one, which only
  // names with colliding hashes make, are sorted instead, so the cost never follows its length.
  shared_.clear();
  for (name_id n : scratch_) {
    const std::size_t b = bucket_of(n);
    const std::size_t count = bucket_count_[b];
    if (count == 1) {
      move_to_front(n, new_entry(n, std::as_const(slots_[n].entry)));
    } else if (count > 1 && bucket_sizes_[b] > 8 * count) {
      shared_.push_back({b, slots_[n].stamp, n});
    } else if (count > 1) {
      walked_.clear();
      for (name_id k = heads_[b]; walked_.size() < count; k = slots_[k].next)
        if (mark_[k] == rebind_generation_) walked_.push_back(k);
      for (name_id k : walked_) move_to_front(k, new_entry(k, std::as_const(slots_[k].entry)));
      bucket_count_[b] = 0;  // done
    }
  }
  std::sort(shared_.begin(), shared_.end(), [](const sharing& p, const sharing& q) {
    return p.bucket != q.bucket ? p.bucket < q.bucket : p.stamp > q.stamp;
  });
  for (const sharing& r : shared_)
    move_to_front(r.name, new_entry(r.name, std::as_const(slots_[r.name].entry)));
}

}  // namespace ordval
