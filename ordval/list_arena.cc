#include "ordval/list_arena.h"

#include <new>

namespace ordval {

void list_arena::grow() {
  // Node ids are handles that must never wrap: beyond the limit the run is out of memory.
  if (size_ >= max_nodes_) throw std::bad_alloc();
  if (size_ >= allocated_) {
    if (blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<node[]>(first_nodes));
      blocks_[0][0] = {concat_mark, 0};
      allocated_ = first_nodes;
    } else if (allocated_ < block_nodes) {
      auto bigger = std::make_unique_for_overwrite<node[]>(2 * allocated_);
      std::copy_n(blocks_[0].get(), allocated_, bigger.get());
      blocks_[0] = std::move(bigger);
      allocated_ *= 2;
    } else {
      blocks_.push_back(std::make_unique_for_overwrite<node[]>(block_nodes));
      allocated_ += block_nodes;
    }
  }
  capacity_ = std::min(allocated_, max_nodes_);
}

name_list list_arena::move_to(list_arena& fresh, name_list l) {
  // Lists whose parts must move before them, the one to move next last. A concat node moves
  // once both its parts have; a run of cons nodes once the node it ends on has.
  pending_.assign(1, l);
  while (!pending_.empty()) {
    const name_list top = pending_.back();
    if (is_moved(top)) {
      pending_.pop_back();
    } else if (is_concat(top)) {
      const name_list b = block(top), r = rest(top);
      if (!is_moved(b)) {
        pending_.push_back(b);
      } else if (!is_moved(r)) {
        pending_.push_back(r);
      } else {
        const name_list copy = fresh.concat(moved_id(b), moved_id(r));
        blocks_[top >> block_bits][top & (block_nodes - 1)] = {copy, moved};
        pending_.pop_back();
      }
    } else {
      // The cons nodes not yet moved, from the front; the first moved node (or the end) is
      // shared, and a concat node not yet moved goes first.
      path_.clear();
      name_list p = top;
      for (; at(p).tail != moved && !is_concat(p); p = at(p).tail) path_.push_back(p);
      if (!is_moved(p)) {
        pending_.push_back(p);
        continue;
      }
      name_list copy = moved_id(p);
      for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        node& n = blocks_[*it >> block_bits][*it & (block_nodes - 1)];
        copy = fresh.cons(n.head, copy);
        n = {copy, moved};
      }
      pending_.pop_back();
    }
  }
  return moved_id(l);
}

name_list list_arena::prepend(const std::vector<name_id>& names, name_list tail) {
  for (auto it = names.rbegin(); it != names.rend(); ++it) tail = cons(*it, tail);
  return tail;
}

std::vector<name_id> list_arena::to_vector(name_list l) const {
  // The rests of the concat nodes entered, the next one last. Not a list_cursor: the gain of
  // every fact is read here, and most gains are a name or two.
  std::vector<name_id> v;
  if (l == 0) return v;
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
      return v;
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
