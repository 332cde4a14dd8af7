// The byte arena in which the generated parser builds the canonical text: a growing byte string
// in fixed blocks, addressed by position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace seqval {

// Position of a byte in a byte_arena.
using arena_pos = std::uint64_t;

// A growing byte string stored in fixed blocks, so that growth never copies what is already there
// and never needs old and new storage at once: a clause of any size costs its bytes plus one
// partly filled block.
class byte_arena {
 public:
  // Blocks of 64 KiB: small enough to waste little at the end, large enough to copy in bulk.
  static constexpr unsigned block_bits = 16;
  static constexpr std::size_t block_size = std::size_t{1} << block_bits;

  // Number of bytes appended so far.
  arena_pos size() const { return size_; }

  // Appends one byte and returns its position.
  arena_pos push_back(char c) {
    if ((size_ & (block_size - 1)) == 0) add_block();
    blocks_.back()[size_ & (block_size - 1)] = c;
    return size_++;
  }

  // Appends `bytes`; returns the position of the first one.
  arena_pos append(std::string_view bytes) {
    const std::size_t offset = size_ & (block_size - 1);
    // Token texts are short: most fit in the block being filled, and are copied byte by byte.
    if (offset == 0 || bytes.size() > block_size - offset) return append_across(bytes);
    char* to = blocks_.back().get() + offset;
    for (const char c : bytes) *to++ = c;
    const arena_pos first = size_;
    size_ += bytes.size();
    return first;
  }

  // The byte at `p`, which must be below size().
  char& operator[](arena_pos p) { return blocks_[p >> block_bits][p & (block_size - 1)]; }
  char operator[](arena_pos p) const { return blocks_[p >> block_bits][p & (block_size - 1)]; }

  // Calls visit(pointer, length) on the bytes [begin, end) in order, one contiguous piece at a
  // time; `end` must not exceed size().
  template <class Visit>
  void for_each_piece(arena_pos begin, arena_pos end, Visit&& visit) const {
    while (begin < end) {
      const std::size_t offset = begin & (block_size - 1);
      const std::size_t n = static_cast<std::size_t>(
          end - begin < block_size - offset ? end - begin : block_size - offset);
      visit(blocks_[begin >> block_bits].get() + offset, n);
      begin += n;
    }
  }

  // Whether the bytes [a_begin, a_end) equal the bytes [b_begin, b_end).
  bool equal(arena_pos a_begin, arena_pos a_end, arena_pos b_begin, arena_pos b_end) const;

 private:
  void add_block();
  // append() for bytes that need a new block.
  arena_pos append_across(std::string_view bytes);

  std::vector<std::unique_ptr<char[]>> blocks_;
  arena_pos size_ = 0;
};

}  // namespace seqval
