#include "ordval/name_pool.h"

#include <array>
#include <cstring>
#include <functional>
#include <new>

namespace ordval {

std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (unsigned char c : name) h = h * 19u + c;
  return h & 0x3FFFFFFFu;
}

name_pool::name_pool(std::size_t limit)
    : chars_(spaced_padding, ' '), starts_(1, 0), max_names_(std::min(limit, max_names)) {
  single_.fill(no_name);
}

// The index hashes with a mix of its own rather than name_hash: name_hash decides the order of
// the table's buckets and collides easily, while the index must stay fast whatever the names are.
// Eight bytes at a time, each word multiplied in, so that a short name costs a few instructions.
std::uint32_t name_pool::index_hash(std::string_view name) {
  constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
  std::uint64_t h = name.size() * k1;
  const char* p = name.data();
  std::size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * k2;
    h ^= h >> 29;
  }
  if (n > 0) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i)
      w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    h = (h ^ w) * k2;
    h ^= h >> 29;
  }
  h *= k1;
  return static_cast<std::uint32_t>(h >> 32);
}

std::size_t name_pool::find_slot(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const slot& s = index_[i];
    if (s.id == no_name || (s.hash == hash && view(s.id) == name)) return i;
  }
}

void name_pool::grow_index() {
  big_array<slot> old(index_.empty() ? 16 : 2 * index_.size(), slot{no_name, 0});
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

name_id name_pool::add(std::string_view name) {
  if (size() >= max_names_) throw std::bad_alloc();
  // A part of a text already held is copied first: growing the block would move it.
  if (std::greater_equal<const char*>{}(name.data(), chars_.data()) &&
      std::less<const char*>{}(name.data(), chars_.data() + chars_.size()))
    return add(std::string(name));
  const auto id = static_cast<name_id>(size());
  // The block is kept at least spaced_padding bytes longer than the texts; what the padding
  // holds is never written out, so it is left as it is.
  const std::size_t at = starts_.back(), end = at + 1 + name.size();
  if (end + spaced_padding > chars_.size())
    chars_.resize(std::max(end + spaced_padding, 2 * chars_.size()));
  chars_[at] = ' ';
  std::memcpy(chars_.data() + at + 1, name.data(), name.size());
  starts_.push_back(end);
  hashes_.push_back(name_hash(name));
  return id;
}

name_id name_pool::intern(std::string_view name) {
  if (name.size() == 1) {
    name_id& id = single_[static_cast<unsigned char>(name[0])];
    if (id == no_name) id = add(name);
    return id;
  }
  if (2 * (size() + 1) > index_.size()) grow_index();
  const std::uint32_t h = index_hash(name);
  slot& s = index_[find_slot(name, h)];
  if (s.id != no_name) return s.id;
  // add() may move the texts, but the slot stays where it is.
  s = {add(name), h};
  return s.id;
}

void name_pool::prefetch(std::string_view text) const {
  // An index this small stays in cache.
  if (index_.size() < (std::size_t{1} << 14)) return;
  static constexpr std::array<bool, 256> in_name = [] {
    std::array<bool, 256> c{};
    for (int b = '0'; b <= '9'; ++b) c[b] = true;
    for (int b = 'A'; b <= 'Z'; ++b) c[b] = c[b + 'a' - 'A'] = true;
    c['_'] = true;
    return c;
  }();
  const std::size_t mask = index_.size() - 1;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && !in_name[static_cast<unsigned char>(*p)]) ++p;
    const char* const start = p;
    while (p < end && in_name[static_cast<unsigned char>(*p)]) ++p;
    if (p - start > 1)
      __builtin_prefetch(&index_[index_hash({start, static_cast<std::size_t>(p - start)}) & mask]);
  }
}

name_id name_pool::lookup(std::string_view name) const {
  if (name.size() == 1) return single_[static_cast<unsigned char>(name[0])];
  if (index_.empty()) return no_name;
  return index_[find_slot(name, index_hash(name))].id;
}

}  // namespace ordval
