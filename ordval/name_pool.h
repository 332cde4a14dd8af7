// The names of a run: each distinct text interned once, with a small id and the hash that decides
// its bucket in the operator table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/big_alloc.h"

namespace ordval {

using name_id = std::uint32_t;

// Hash of a name: h = h * 19 + byte over all bytes, modulo 2^32, keeping the low 30 bits.
std::uint32_t name_hash(std::string_view name);

// Every name met so far, each with a small id and its hash computed once.
class name_pool {
 public:
  // The most names a pool holds: ids are 32 bits, and one value means none.
  static constexpr std::size_t max_names = 0xFFFFFFFF;

  // A pool that throws std::bad_alloc rather than hold more than `limit` names (at most
  // max_names, which is the default).
  explicit name_pool(std::size_t limit = max_names) : max_names_(std::min(limit, max_names)) {}

  // The id of `name`, allocated on first sight; throws std::bad_alloc when the pool is full.
  name_id intern(std::string_view name);
  // The id of `name`, or no_name when it was never interned.
  name_id lookup(std::string_view name) const;
  // The text of an interned id.
  const std::string& text(name_id id) const { return texts_[id]; }
  // name_hash of an interned id's text.
  std::uint32_t hash(name_id id) const { return hashes_[id]; }
  // How many names were interned.
  std::size_t size() const { return texts_.size(); }

  static constexpr name_id no_name = 0xFFFFFFFF;

 private:
  // One slot of the open-addressing index from texts to ids: the id, or no_name when free, and the
  // text's index hash, which picks the slot, settles most mismatches without touching the text,
  // and lets the index grow without reading or hashing any text again.
  struct slot {
    name_id id;
    std::uint32_t hash;
  };
  // The index hash of a text: std::hash folded to 32 bits.
  static std::uint32_t index_hash(std::string_view name);
  // The slot that holds `name`, or the free slot where it belongs.
  std::size_t find_slot(std::string_view name, std::uint32_t hash) const;
  void grow_index();

  std::deque<std::string> texts_;
  big_vector<std::uint32_t> hashes_;
  big_vector<slot> index_;  // size a power of two, at most half full
  std::size_t max_names_;
};

}  // namespace ordval
