#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace seqval {

// Position of a byte in a Byte_arena.
using Pos = std::uint64_t;

// A growing byte string stored in fixed blocks, so that growth never copies what is already there
// and never needs old and new storage at once: a clause of any size costs its bytes plus one
// partly filled block.
class Byte_arena {
 public:
  // Blocks of 64 KiB: small enough to waste little at the end, large enough to copy in bulk.
  static constexpr unsigned kBlockBits = 16;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

  // Number of bytes appended so far.
  Pos size() const { return size_; }

  // Appends one byte and returns its position.
  Pos push_back(char c) {
    if ((size_ & (kBlockSize - 1)) == 0) add_block();
    blocks_.back()[size_ & (kBlockSize - 1)] = c;
    return size_++;
  }

  // Appends `bytes`; returns the position of the first one.
  Pos append(std::string_view bytes) {
    const std::size_t offset = size_ & (kBlockSize - 1);
    // Token texts are short: most fit in the block being filled, and are copied byte by byte.
    if (offset == 0 || bytes.size() > kBlockSize - offset) return append_across(bytes);
    char* to = blocks_.back().get() + offset;
    for (const char c : bytes) *to++ = c;
    const Pos first = size_;
    size_ += bytes.size();
    return first;
  }

  // The byte at `p`, which must be below size().
  char& operator[](Pos p) { return blocks_[p >> kBlockBits][p & (kBlockSize - 1)]; }
  char operator[](Pos p) const { return blocks_[p >> kBlockBits][p & (kBlockSize - 1)]; }

  // Calls visit(pointer, length) on the bytes [begin, end) in order, one contiguous piece at a
  // time; `end` must not exceed size().
  template <class Visit>
  void for_each_piece(Pos begin, Pos end, Visit&& visit) const {
    while (begin < end) {
      const std::size_t offset = begin & (kBlockSize - 1);
      const std::size_t n = static_cast<std::size_t>(
          end - begin < kBlockSize - offset ? end - begin : kBlockSize - offset);
      visit(blocks_[begin >> kBlockBits].get() + offset, n);
      begin += n;
    }
  }

  // Whether the bytes [a_begin, a_end) equal the bytes [b_begin, b_end).
  bool equal(Pos a_begin, Pos a_end, Pos b_begin, Pos b_end) const;

 private:
  void add_block();
  // append() for bytes that need a new block.
  Pos append_across(std::string_view bytes);

  std::vector<std::unique_ptr<char[]>> blocks_;
  Pos size_ = 0;
};

}  // namespace seqval
