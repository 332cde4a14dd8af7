#include "ordval/list_arena.h"

#include <new>

namespace ordval {

void list_arena::grow() {
  // Node ids are handles that must never wrap: beyond the limit the run is out of memory.
  if (size_ >= max_nodes_) throw std::bad_alloc();
  if (size_ >= allocated_) {
    if (blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<node[]>(first_nodes));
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
  // The nodes not yet moved, from the front; the first moved node (or the end) is shared.
  path_.clear();
  name_list p = l;
  for (; p != 0 && at(p).tail != moved; p = at(p).tail) path_.push_back(p);
  name_list copy = p == 0 ? 0 : at(p).head;
  for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
    node& n = blocks_[*it >> block_bits][*it & (block_nodes - 1)];
    copy = fresh.cons(n.head, copy);
    n = {copy, moved};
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

}  // namespace ordval
