/*
 * Describes a long byte sequence as pieces with repeat counts, so that it can be produced or
 * checked without being held whole. Reading and matching advance the same cursor, so one object
 * should serve as either source or checker. Parts are added first, and the verdict is asked for
 * after the last chunk.
 */
#include "tests/support/byte_pattern.h"

#include <algorithm>
#include <cstring>

namespace test_support {

void byte_pattern::add(const std::string& piece, std::size_t times) {
  if (piece.empty() || times == 0) return;
  // A short piece repeated millions of times is copied and compared in blocks of many copies.
  const std::size_t per_block =
      std::max<std::size_t>(1, std::min(times, (1u << 16) / piece.size()));
  // For a 3-byte piece repeated 100000 times, a block holds 21845 copies; 4 blocks are stored,
  // then the remaining 12620 copies as single pieces. A piece over 64 KiB gives 1 and is stored as
  // it is.
  if (per_block > 1) {
    std::string block;
    for (std::size_t i = 0; i < per_block; ++i) block += piece;
    parts_.emplace_back(std::move(block), times / per_block);
    times %= per_block;
  }
  if (times > 0) parts_.emplace_back(piece, times);
}

std::size_t byte_pattern::size() const {
  std::size_t n = 0;
  for (const auto& [piece, times] : parts_) n += piece.size() * times;
  return n;
}

// Returns less than `cap` only when the pattern runs out; the cursor stays put between calls, even
// in the middle of a piece.
std::size_t byte_pattern::read(char* buf, std::size_t cap) {
  std::size_t got = 0;
  while (got < cap && part_ < parts_.size()) {
    const auto& [piece, times] = parts_[part_];
    if (repeat_ == times || piece.empty()) {
      ++part_;
      repeat_ = offset_ = 0;
      continue;
    }
    const std::size_t n = std::min(cap - got, piece.size() - offset_);
    std::memcpy(buf + got, piece.data() + offset_, n);
    got += n;
    offset_ += n;
    if (offset_ == piece.size()) {
      offset_ = 0;
      ++repeat_;
    }
  }
  return got;
}

void byte_pattern::match(std::string_view chunk) {
  char expected[1 << 16];
  while (!chunk.empty()) {
    const std::size_t n = read(expected, std::min(chunk.size(), sizeof expected));
    if (!differs_) {
      for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != chunk[i]) {
          differs_ = true;
          // consumed_ does not yet include this round's bytes, so the sum is the offset in the
          // whole stream.
          differs_at_ = consumed_ + i;
          seen_around_ = std::string(chunk.substr(i, 40));
          break;
        }
      }
      if (n < chunk.size() && !differs_) {
        differs_ = true;
        differs_at_ = consumed_ + n;
        seen_around_ = "more bytes than expected: " + std::string(chunk.substr(n, 40));
      }
    }
    consumed_ += n;
    // The pattern is used up; without this exit the chunk would never shrink.
    if (n == 0) break;
    chunk.remove_prefix(n);
  }
}

bool byte_pattern::matched_all(std::string* where) const {
  const std::size_t total = size();
  if (differs_) {
    *where = "differs at byte " + std::to_string(differs_at_) + ", got \"" + seen_around_ + "\"";
    return false;
  }
  // Catches output that matched but ended early, such as 7 bytes of 10.
  if (consumed_ != total) {
    *where = "got " + std::to_string(consumed_) + " of " + std::to_string(total) + " bytes";
    return false;
  }
  return true;
}

}  // namespace test_support
