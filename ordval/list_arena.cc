#include "ordval/list_arena.h"

#include <algorithm>
#include <bit>
#include <new>

namespace ordval {

void list_arena::grow() {
  // Node ids are handles that must never wrap: beyond the limit the run is out of memory.
  if (size_ >= max_nodes_) throw std::bad_alloc();
  if (size_ >= allocated_) {
    if (blocks_.empty()) {
      blocks_.push_back(new_block(first_nodes));
      blocks_[0][0] = {concat_mark, 0};
      allocated_ = first_nodes;
    } else if (allocated_ < block_nodes) {
      node_block bigger = new_block(2 * allocated_);
      std::copy_n(blocks_[0].get(), allocated_, bigger.get());
      blocks_[0] = std::move(bigger);
      allocated_ *= 2;
    } else {
      blocks_.push_back(new_block(block_nodes));
      allocated_ += block_nodes;
    }
  }
  capacity_ = std::min(allocated_, max_nodes_);
}

void list_arena::keep_reachable(kept_nodes& kept) const {
  // Every node reaches only nodes made before it (a tail, a block or a rest exists before the
  // node that holds it), so one sweep from the newest node down finds them all, reading the
  // kept nodes in the order they lie rather than list by list across the arena.
  for (std::size_t w = kept.bits.size(); w-- > 0;) {
    std::uint64_t unread = ~std::uint64_t{0};
    for (std::uint64_t todo; (todo = kept.bits[w] & unread) != 0;) {
      const int b = 63 - std::countl_zero(todo);
      unread = (std::uint64_t{1} << b) - 1;
      const auto l = static_cast<name_list>(64 * w + static_cast<std::size_t>(b));
      if (l == 0) break;  // the empty list
      const node n = at(l);
      kept.keep(n.tail);
      if (n.head == concat_mark) {
        kept.keep(l + 1);
        kept.keep(at(l + 1).tail);
      }
    }
  }
}

void list_arena::slide(kept_nodes& kept) {
  kept.before.resize(kept.bits.size());
  name_list count = 0;
  for (std::size_t w = 0; w < kept.bits.size(); ++w) {
    kept.before[w] = count;
    count += static_cast<name_list>(std::popcount(kept.bits[w]));
  }
  // Each node moves down or stays, and its tail has moved before it.
  name_list to = 0;
  for (std::size_t w = 0; w < kept.bits.size(); ++w)
    for (std::uint64_t word = kept.bits[w]; word != 0; word &= word - 1, ++to) {
      const auto l =
          static_cast<name_list>(64 * w + static_cast<std::size_t>(std::countr_zero(word)));
      node n = at(l);
      n.tail = kept.new_id(n.tail);
      blocks_[to >> block_bits][to & (block_nodes - 1)] = n;
    }
  size_ = count;
  // The first block is full once there are others, so the blocks kept are all full ones.
  const std::size_t needed = std::max<std::size_t>(1, (size_ + block_nodes - 1) / block_nodes);
  if (blocks_.size() > needed) {
    blocks_.resize(needed);
    allocated_ = needed * block_nodes;
    capacity_ = std::min(allocated_, max_nodes_);
  }
}

name_list list_arena::prepend(const std::vector<name_id>& names, name_list tail) {
  for (auto it = names.rbegin(); it != names.rend(); ++it) tail = cons(*it, tail);
  return tail;
}

std::vector<name_id> list_arena::to_vector(name_list l) const {
  std::vector<name_id> v;
  to_vector(l, v);
  return v;
}

void list_arena::to_vector(name_list l, std::vector<name_id>& v) const {
  // The rests of the concat nodes entered, the next one last. Not a list_cursor: the gain of
  // every fact is read here, and most gains are a name or two.
  v.clear();
  if (l == 0) return;
  std::vector<name_list> rests;
  for (;;) {
    for (node n = at(l); n.head != concat_mark; n = at(l)) {
      v.push_back(n.head);
      l = n.tail;
    }
    if (l != 0) {
      rests.push_back(rest(l));
      l = block(l);
    } else if (rests.empty()) {
      return;
    } else {
      l = rests.back();
      rests.pop_back();
    }
  }
}

list_arena::node list_cursor::enter() {
  list_arena::node n = lists_->at(at_);
  while (n.head == list_arena::concat_mark) {
    pending_.push_back(lists_->rest(at_));
    at_ = n.tail;
    n = lists_->at(at_);
  }
  return n;
}

void list_cursor::resume() {
  if (pending_.empty()) return;
  at_ = pending_.back();
  pending_.pop_back();
}

name_list list_cursor::remaining(list_arena& lists) const {
  // The first rest waiting is the last to be read.
  name_list r = 0;
  for (name_list p : pending_) r = lists.concat(p, r);
  return lists.concat(at_, r);
}

}  // namespace ordval
