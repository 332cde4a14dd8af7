// Immutable lists of names and the arena that stores them: lists are built only by putting a name
// in front of an existing list, so they share their tails, and a compaction gives back the nodes
// that no list in use reaches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ordval/name_pool.h"

namespace ordval {

// An immutable list of names: 0 is the empty list, anything else a node of a list_arena.
using name_list = std::uint32_t;

// Storage of all lists. Lists are only ever built by putting a name in front of an existing
// list, so lists share their tails and are never changed in place.
class list_arena {
 public:
  // The most nodes an arena holds: node ids are 32 bits, and one value marks a moved node.
  static constexpr std::size_t max_nodes = 0xFFFFFFFE;

  list_arena() : list_arena(max_nodes) {}
  // An arena that throws std::bad_alloc rather than hold more than `limit` nodes (at most
  // max_nodes).
  explicit list_arena(std::size_t limit) : max_nodes_(std::min(limit, max_nodes)) {}
  list_arena(list_arena&&) = default;
  list_arena& operator=(list_arena&&) = default;

  // The list of `head` followed by `tail`; throws std::bad_alloc when the arena is full.
  name_list cons(name_id head, name_list tail) {
    if (size_ >= capacity_) grow();
    blocks_.back()[size_ & (block_nodes - 1)] = {head, tail};
    return static_cast<name_list>(size_++);
  }
  // The first name of the non-empty list `l`.
  name_id head(name_list l) const { return at(l).head; }
  // The non-empty list `l` without its first name.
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
  static constexpr name_list moved = 0xFFFFFFFF;
  // The copy of `l` in `fresh`, made once however many lists share it.
  name_list move_to(list_arena& fresh, name_list l);
  // Nodes live in fixed blocks, so that growth never copies the nodes already made (a run can
  // make hundreds of millions) nor needs the old and new storage at once. Only the first block
  // starts small and doubles until it has the full size: the parser makes an arena for every
  // line, and most lines hold a few names.
  static constexpr std::size_t block_bits = 16;
  static constexpr std::size_t block_nodes = std::size_t{1} << block_bits;
  static constexpr std::size_t first_nodes = 16;
  const node& at(name_list l) const { return blocks_[l >> block_bits][l & (block_nodes - 1)]; }
  void grow();

  std::vector<std::unique_ptr<node[]>> blocks_;
  std::size_t size_ = 1;       // node 0, the empty list, is never read
  std::size_t capacity_ = 0;   // how many nodes may be made before grow(): at most max_nodes_
  std::size_t allocated_ = 0;  // how many nodes the blocks hold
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

}  // namespace ordval
