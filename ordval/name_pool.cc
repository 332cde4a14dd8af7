#include "ordval/name_pool.h"

#include <functional>
#include <new>

namespace ordval {

std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (unsigned char c : name) h = h * 19u + c;
  return h & 0x3FFFFFFFu;
}

// The index hashes with std::hash rather than name_hash: name_hash decides the order of the
// table's buckets and collides easily, while the index must stay fast whatever the names are.
std::uint32_t name_pool::index_hash(std::string_view name) {
  const std::uint64_t h = std::hash<std::string_view>{}(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::size_t name_pool::find_slot(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const slot& s = index_[i];
    if (s.id == no_name || (s.hash == hash && texts_[s.id] == name)) return i;
  }
}

void name_pool::grow_index() {
  big_vector<slot> old(index_.empty() ? 16 : 2 * index_.size(), slot{no_name, 0});
  old.swap(index_);
  // Every text is distinct, so each goes to the first free slot from its hash's.
  const std::size_t mask = index_.size() - 1;
  for (const slot& s : old)
    if (s.id != no_name) {
      std::size_t i = s.hash & mask;
      while (index_[i].id != no_name) i = (i + 1) & mask;
      index_[i] = s;
    }
}

name_id name_pool::intern(std::string_view name) {
  if (2 * (texts_.size() + 1) > index_.size()) grow_index();
  const std::uint32_t h = index_hash(name);
  slot& s = index_[find_slot(name, h)];
  if (s.id != no_name) return s.id;
  if (texts_.size() >= max_names_) throw std::bad_alloc();
  s = {static_cast<name_id>(texts_.size()), h};
  texts_.emplace_back(name);
  hashes_.push_back(name_hash(name));
  return s.id;
}

name_id name_pool::lookup(std::string_view name) const {
  if (index_.empty()) return no_name;
  return index_[find_slot(name, index_hash(name))].id;
}

}  // namespace ordval
