/*
 * Fills blocks in bulk and compares spans by positions that run on across block borders.
 */
#include "arena.h"

#include <cstring>

namespace seqval {

void Byte_arena::add_block() {
  // Blocks are not value-initialised: every byte is written before it is read.
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
}

Pos Byte_arena::append_across(std::string_view bytes) {
  const Pos first = size_;
  while (!bytes.empty()) {
    // At a multiple of the block size the last block is full or none exists yet. Empty input skips
    // the loop, so it adds no block.
    if ((size_ & (kBlockSize - 1)) == 0) add_block();
    const std::size_t offset = size_ & (kBlockSize - 1);
    const std::size_t n = bytes.size() < kBlockSize - offset ? bytes.size() : kBlockSize - offset;
    std::memcpy(blocks_.back().get() + offset, bytes.data(), n);
    size_ += n;
    bytes.remove_prefix(n);
  }
  return first;
}

bool Byte_arena::equal(Pos a_begin, Pos a_end, Pos b_begin, Pos b_end) const {
  // With equal lengths, a_end alone can bound the loop.
  if (a_end - a_begin != b_end - b_begin) return false;
  for (; a_begin < a_end; ++a_begin, ++b_begin)
    if ((*this)[a_begin] != (*this)[b_begin]) return false;
  return true;
}

}  // namespace seqval
