// The above-index: for each operator, the operators whose lower lists hold it, kept in step with
// the table and undone with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ordval/big_alloc.h"
#include "ordval/name_pool.h"
#include "ordval/name_set.h"

namespace ordval {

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
    return e < above_.size() &&
           (!above_[e].order.empty() || (above_[e].set && above_[e].set->size() > 0));
  }
  // How many operators have e in their lower lists.
  std::size_t count_above(name_id e) const {
    if (e >= above_.size()) return 0;
    const entry& a = above_[e];
    return a.set && a.set->active() ? a.set->size() : a.order.size();
  }
  // Appends to `out` the operators that have e in their lower lists, in no particular order.
  void append_above(name_id e, std::vector<name_id>& out) const;

  // The operators recorded below themselves since begin_journal(), in the order they became so.
  const std::vector<name_id>& self_below() const { return self_below_; }

  // Starts recording afresh, and turns recording on.
  void begin_journal() {
    journal_.clear();
    self_below_.clear();
    rebuilt_.clear();
    journal_on_ = true;
  }
  // Stops recording until the next begin_journal(): a line known to pass is never undone, and a
  // long one would otherwise record every pair it adds.
  void stop_journal() { journal_on_ = false; }
  void undo_journal();

 private:
  // Up to this many operators above e, a scan of a list is quicker than a set, and no set is
  // built. Past it the set answers membership, made when membership is first asked (many names
  // gain operators above them that nobody asks about) or past unasked_limit, and the list serves to
  // list the members, in the order added, so that undo pops them from its back; a set dense enough
  // to be a bitmap lists its members itself, and the list is dropped.
  static constexpr std::size_t scan_limit = 16;
  // Past this many the set is made all the same: a dense set, as a chain makes, is a bitmap far
  // smaller than the list.
  static constexpr std::size_t unasked_limit = 256;
  // The list of one entry: most operators have one or two above them, so up to two names are
  // held in place and only a longer list takes memory of its own.
  class id_list {
   public:
    id_list() = default;
    id_list(id_list&& o) noexcept : size_(o.size_), capacity_(o.capacity_), u_(o.u_) {
      o.size_ = 0;
      o.capacity_ = local_most;
    }
    id_list& operator=(id_list&& o) noexcept {
      if (this != &o) {
        release();
        size_ = o.size_;
        capacity_ = o.capacity_;
        u_ = o.u_;
        o.size_ = 0;
        o.capacity_ = local_most;
      }
      return *this;
    }
    ~id_list() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const name_id* begin() const { return data(); }
    const name_id* end() const { return data() + size_; }
    void push_back(name_id n) {
      if (size_ == capacity_) grow();
      data()[size_++] = n;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    // Empties the list and gives its memory back.
    void release() {
      if (capacity_ > local_most) delete[] u_.heap;
      size_ = 0;
      capacity_ = local_most;
    }

   private:
    static constexpr std::uint32_t local_most = 2;
    name_id* data() { return capacity_ > local_most ? u_.heap : u_.local; }
    const name_id* data() const { return capacity_ > local_most ? u_.heap : u_.local; }
    void grow();

    std::uint32_t size_ = 0, capacity_ = local_most;
    union {
      name_id local[local_most];
      name_id* heap;
    } u_{};
  };
  // Most operators have few above them: their sets, made past scan_limit, live apart.
  // Both change when a query makes the set.
  struct entry {
    mutable id_list order;
    mutable std::unique_ptr<name_set> set;
  };
  // Makes the set of `a`, whose list is all it holds.
  static void index_entry(const entry& a);
  struct addition {
    name_id k, e;
  };
  big_vector<entry> above_;
  big_vector<addition> journal_;  // every add, in order
  bool journal_on_ = true;
  std::vector<name_id> self_below_;
  // The e whose bitmap turned back into a table since begin_journal(): their lists were rebuilt
  // from the set, out of the order of the journal.
  std::vector<name_id> rebuilt_;
};

}  // namespace ordval
