/*
 * Covers the arena's less common paths: opening a block, copying bytes that run past a block's
 * end, and comparing two spans by position.
 */
#include "tests/seqval_reference/arena.h"

#include <cstring>

namespace seqval {

void byte_arena::add_block() {
  // Blocks are not value-initialised: every byte is written before it is read.
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
}

arena_pos byte_arena::append_across(std::string_view bytes) {
  const arena_pos first = size_;
  while (!bytes.empty()) {
    // A size at a multiple of block_size means the last block is full or none exists, so back()
    // needs a new one.
    if ((size_ & (block_size - 1)) == 0) add_block();
    const std::size_t offset = size_ & (block_size - 1);
    const std::size_t n = bytes.size() < block_size - offset ? bytes.size() : block_size - offset;
    std::memcpy(blocks_.back().get() + offset, bytes.data(), n);
    size_ += n;
    bytes.remove_prefix(n);
  }
  return first;
}

bool byte_arena::equal(arena_pos a_begin, arena_pos a_end, arena_pos b_begin,
                       arena_pos b_end) const {
  if (a_end - a_begin != b_end - b_begin) return false;
  // Indexed per byte because the spans may cross block ends at different points.
  for (; a_begin < a_end; ++a_begin, ++b_begin)
    if ((*this)[a_begin] != (*this)[b_begin]) return false;
  return true;
}

}  // namespace seqval
