// A set of operator ids that keeps its memory proportional to its members whether they are few
// and scattered or dense among the ids.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ordval/name_pool.h"

namespace ordval {

// A set of names, held in whichever of two forms takes less memory: an open-addressing table
// with linear probing, at most half full, or, once the members are dense among the ids (a
// top-down chain puts nearly every earlier name above each new one), a bitmap over the ids.
// The form changes only after the set has grown by a constant factor, so each change is paid
// for by the inserts before it, and memory stays proportional to the members.
class name_set {
 public:
  // False until the first insert.
  bool active() const { return !slots_.empty() || !bits_.empty(); }
  bool contains(name_id n) const {
    if (bits_.empty()) return contains_hashed(n);
    return n / 64 < bits_.size() && (bits_[n / 64] >> (n % 64) & 1) != 0;
  }
  // Adds n; does nothing when n is a member.
  void insert(name_id n);
  // Removes n; does nothing when n is not a member.
  void erase(name_id n);
  // The number of members.
  std::size_t size() const { return count_; }
  // Whether the set is held as a bitmap.
  bool dense() const { return !bits_.empty(); }
  // Calls f(n) for every member, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t w = 0; w < bits_.size(); ++w)
      for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1)
        f(static_cast<name_id>(64 * w + static_cast<std::size_t>(std::countr_zero(word))));
    for (name_id n : slots_)
      if (n != empty_slot) f(n);
  }

 private:
  static constexpr name_id empty_slot = 0xFFFFFFFF;
  std::size_t slot(name_id n) const {
    return static_cast<std::size_t>((std::uint64_t{n} * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  bool contains_hashed(name_id n) const;
  void insert_hashed(name_id n);
  void rehash(int bits);
  // Switches to the bitmap when it needs at most half the memory of the smallest table for
  // the members, and back when one more member would make it need four times that.
  static bool fits_bitmap(std::size_t words, std::size_t count) { return 2 * words <= count; }
  static bool outgrows_bitmap(std::size_t words, std::size_t count) { return words > 2 * count; }
  void to_bitmap();
  void to_table();

  std::vector<name_id> slots_;       // the table form; empty in the bitmap form
  std::vector<std::uint64_t> bits_;  // the bitmap form; empty in the table form
  int shift_ = 64;
  std::size_t count_ = 0;
  name_id max_ = 0;  // the largest member ever inserted in the table form
};

}  // namespace ordval
