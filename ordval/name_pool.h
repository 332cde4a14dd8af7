// The names of a run: each distinct text interned once, with a small id and the hash that decides
// its bucket in the operator table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ordval/big_alloc.h"

namespace ordval {

using name_id = std::uint32_t;

// Hash of a name: h = h * 19 + byte over all bytes, modulo 2^32, keeping the low 30 bits.
std::uint32_t name_hash(std::string_view name);

// Every name met so far, each with a small id and its hash computed once. The texts lie one after
// another in one block, each after a space, as the report writes them: a run that names hundreds
// of thousands of operators keeps them in a few pages and writes each with one short copy.
class name_pool {
 public:
  // The most names a pool holds: ids are 32 bits, and one value means none.
  static constexpr std::size_t max_names = 0xFFFFFFFF;
  // Bytes readable from the start of every spaced() text, whatever its length.
  static constexpr std::size_t spaced_padding = 32;

  // A pool that throws std::bad_alloc rather than hold more than `limit` names (at most
  // max_names, which is the default).
  explicit name_pool(std::size_t limit = max_names);

  // The id of `name`, allocated on first sight; throws std::bad_alloc when the pool is full.
  name_id intern(std::string_view name);
  // The id of `name`, or no_name when it was never interned.
  name_id lookup(std::string_view name) const;
  // Asks the memory for the index slots of the names that `text` seems to hold, its runs of
  // letters, digits and underscores, and changes nothing: a reader that hints the lines ahead of
  // the one it parses finds their names in cache, where a large index misses on every new name.
  void prefetch(std::string_view text) const;
  // The text of an interned id, valid until the next name is interned.
  std::string_view view(name_id id) const {
    return {chars_.data() + starts_[id] + 1, starts_[id + 1] - starts_[id] - 1};
  }
  // The text of an interned id, as a string of its own.
  std::string text(name_id id) const { return std::string(view(id)); }
  // " " followed by the text of an interned id, with at least spaced_padding bytes readable from
  // its start (those past the text hold anything); valid until the next name is interned.
  const char* spaced(name_id id) const { return chars_.data() + starts_[id]; }
  std::size_t spaced_size(name_id id) const { return starts_[id + 1] - starts_[id]; }
  // name_hash of an interned id's text.
  std::uint32_t hash(name_id id) const { return hashes_[id]; }
  // How many names were interned.
  std::size_t size() const { return hashes_.size(); }

  static constexpr name_id no_name = 0xFFFFFFFF;

 private:
  // One slot of the open-addressing index from texts to ids: the id, or no_name when free, and the
  // text's index hash, which picks the slot, settles most mismatches without touching the text,
  // and lets the index grow without reading or hashing any text again.
  struct slot {
    name_id id;
    std::uint32_t hash;
  };
  // The index hash of a text, read a word at a time.
  static std::uint32_t index_hash(std::string_view name);
  // The slot that holds `name`, or the free slot where it belongs.
  std::size_t find_slot(std::string_view name, std::uint32_t hash) const;
  void grow_index();
  // Gives `name`, never interned, the next id.
  name_id add(std::string_view name);

  // The spaced texts end to end, then at least spaced_padding bytes of no meaning; starts_[id] is
  // where id's space is, and starts_[size()] where the texts end.
  big_array<char> chars_;
  big_array<std::uint64_t> starts_;
  big_array<std::uint32_t> hashes_;
  big_array<slot> index_;  // size a power of two, at most half full; names of one byte aside
  // Names of a single byte (relation symbols, most symbol operators) skip the index.
  std::array<name_id, 256> single_;
  std::size_t max_names_;
};

}  // namespace ordval
