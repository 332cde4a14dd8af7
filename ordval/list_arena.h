// Immutable lists of names and the arena that stores them: lists are built by putting a name in
// front of an existing list, or by joining two lists without copying either, so they share their
// parts, and a compaction gives back the nodes that no list in use reaches.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ordval/big_alloc.h"
#include "ordval/name_pool.h"

namespace ordval {

// An immutable list of names: 0 is the empty list, anything else a node of a list_arena.
using name_list = std::uint32_t;

// Storage of all lists. A list is either a name in front of a list (a cons node) or the names of
// one list followed by those of another (a concat node), so lists share their parts and are never
// changed in place. A concat node lets many operators put one long list in front of their own
// at a constant cost, where a copy per operator would cost the length of that list each time.
// Lists with concat nodes are read with a list_cursor, never with head() and tail().
class list_arena {
  friend class list_cursor;

 public:
  // The most nodes an arena holds: node ids are 32 bits.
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
  // The names of `block`, then those of `rest`; the two must have no name in common. Takes two
  // nodes, or none when either list is empty; throws std::bad_alloc when the arena is full.
  name_list concat(name_list block, name_list rest) {
    if (block == 0) return rest;
    if (rest == 0) return block;
    const name_list l = cons(concat_mark, block);
    cons(0, rest);
    return l;
  }
  // Whether the non-empty list `l` is a concat node, and if so its two parts. The empty list
  // answers true as well, once any node is made: see node 0.
  bool is_concat(name_list l) const { return at(l).head == concat_mark; }
  name_list block(name_list l) const { return at(l).tail; }
  name_list rest(name_list l) const { return at(l + 1).tail; }

  // The first name of the non-empty list `l`, made by cons().
  name_id head(name_list l) const { return at(l).head; }
  // The non-empty list `l`, made by cons(), without its first name.
  name_list tail(name_list l) const { return at(l).tail; }
  // The first name of the non-empty list `l`, whatever its kind.
  name_id first(name_list l) const {
    while (is_concat(l)) l = block(l);
    return head(l);
  }

  // Builds the list of `names` (first element first) in front of `tail`.
  name_list prepend(const std::vector<name_id>& names, name_list tail);
  // The names of `l`, first to last.
  std::vector<name_id> to_vector(name_list l) const;
  // Sets `out` to the names of `l`, first to last, reusing its memory.
  void to_vector(name_list l, std::vector<name_id>& out) const;

  // Forgets every list, keeping the blocks for the lists made next: an arena used line after
  // line allocates only when a line outgrows every line before it.
  void clear() { size_ = 1; }

  // The number of nodes made so far, the empty list included.
  std::size_t size() const { return size_; }

  // Keeps only the lists that for_each_root(visit) hands to visit(name_list&), which updates
  // each handle in place; all other lists are forgotten. for_each_root is called twice and must
  // hand the same handles both times. Shared tails stay shared, and a list keeps its contents.
  // Every handle not visited is invalid afterwards. Costs a read of each node kept, in the
  // order they lie, plus a bit per node made.
  template <class F>
  void compact(F&& for_each_root);

 private:
  struct node {
    name_id head;
    name_list tail;
  };
  // The head of a concat node, which no name can be: its tail is the block, and the node after
  // it holds the rest as its tail.
  static constexpr name_id concat_mark = name_pool::no_name;
  // The nodes a compaction keeps, a bit per node, and how many are kept before each word of bits:
  // the kept nodes take the ids 0, 1, 2... in their order, so a node's new id is the number of
  // nodes kept before it.
  struct kept_nodes {
    std::vector<std::uint64_t> bits;
    std::vector<name_list> before;
    void keep(name_list l) { bits[l >> 6] |= std::uint64_t{1} << (l & 63); }
    name_list new_id(name_list l) const {
      const std::uint64_t earlier = bits[l >> 6] & ((std::uint64_t{1} << (l & 63)) - 1);
      return before[l >> 6] + static_cast<name_list>(std::popcount(earlier));
    }
  };
  // Adds to `kept` every node that the nodes in it reach.
  void keep_reachable(kept_nodes& kept) const;
  // Moves the kept nodes to their new ids and gives back the blocks no longer needed.
  void slide(kept_nodes& kept);
  // Nodes live in fixed blocks, so that growth never copies the nodes already made (a run can
  // make hundreds of millions) nor needs the old and new storage at once. Only the first block
  // starts small and doubles until it has the full size: most lines hold a few names, and an
  // arena that only ever parses such lines stays small. A full block fills a huge page: walking a
  // long list steps across the whole arena, and small pages would miss the TLB at nearly every
  // step.
  static constexpr std::size_t block_bits = 18;
  static constexpr std::size_t block_nodes = std::size_t{1} << block_bits;
  static constexpr std::size_t first_nodes = 16;
  const node& at(name_list l) const { return blocks_[l >> block_bits][l & (block_nodes - 1)]; }
  void grow();

  // Gives back a block of `nodes` nodes.
  struct block_free {
    std::size_t nodes = 0;
    void operator()(node* p) const noexcept { big_allocator<node>().deallocate(p, nodes); }
  };
  using node_block = std::unique_ptr<node[], block_free>;
  // A block of `nodes` nodes, left unset.
  static node_block new_block(std::size_t nodes) {
    return node_block(big_allocator<node>().allocate(nodes), block_free{nodes});
  }
  std::vector<node_block> blocks_;
  // Node 0, the empty list, reads as a concat node, so that a walk along a run of cons nodes
  // needs one test per node to find where the run ends, at a concat node or at the end.
  std::size_t size_ = 1;
  std::size_t capacity_ = 0;   // how many nodes may be made before grow(): at most max_nodes_
  std::size_t allocated_ = 0;  // how many nodes the blocks hold
  std::size_t max_nodes_;
};

// Reads a list front to back, through its concat nodes. The concat nodes entered whose rest is
// still to come wait on a stack, so nesting costs no recursion.
class list_cursor {
 public:
  list_cursor(const list_arena& lists, name_list l) : lists_(&lists) { reset(l); }
  // Starts over on `l`, keeping the memory of the stack.
  void reset(name_list l) {
    pending_.clear();
    at_ = l;
  }
  bool done() const { return at_ == 0; }
  // The current name; the cursor must not be done.
  name_id name() const { return lists_->first(at_); }
  // The current name, moving past it; the cursor must not be done. One read of one node per
  // name, as a walk of cons nodes alone would take.
  name_id take() {
    list_arena::node n = lists_->at(at_);
    if (n.head == list_arena::concat_mark) [[unlikely]]
      n = enter();
    at_ = n.tail;
    if (at_ == 0) [[unlikely]]
      resume();
    return n.head;
  }
  void next() { take(); }
  // The names from the current one to the end, as one list: the current node itself when no
  // concat waits, otherwise one concat node per waiting rest.
  name_list remaining(list_arena& lists) const;

 private:
  // Out of the way of take(), which most names pass through without either: enter() goes down
  // the blocks from the concat node at_ to its first cons node and returns it; resume() takes up
  // the next waiting rest once at_ has run out.
  list_arena::node enter();
  void resume();

  const list_arena* lists_;
  name_list at_ = 0;                // the list still to read before the waiting rests; 0 at the end
  std::vector<name_list> pending_;  // rests still to read, the next one last
};

template <class F>
void list_arena::compact(F&& for_each_root) {
  if (blocks_.empty()) return;  // nothing made: every list is the empty one
  kept_nodes kept;
  kept.bits.assign((size_ + 63) / 64, 0);
  kept.keep(0);
  for_each_root([&](name_list& l) { kept.keep(l); });
  keep_reachable(kept);
  slide(kept);
  for_each_root([&](name_list& l) { l = kept.new_id(l); });
}

}  // namespace ordval
