/*
 * Keeps a set of name ids in one of two forms: an open-addressing table with linear probing, or a
 * bitmap with one bit per id. A non-empty bits_ means the bitmap is in use. insert switches form
 * according to the range of the ids and their count, while erase stays in the form it finds.
 * count_ is kept up in both forms, max_ only in the table form.
 */
#include "ordval/name_set.h"

#include <algorithm>

namespace ordval {

bool name_set::contains_hashed(name_id n) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = slot(n);; i = (i + 1) & mask) {
    if (slots_[i] == n) return true;
    if (slots_[i] == empty_slot) return false;
  }
}

void name_set::insert(name_id n) {
  if (!bits_.empty()) {
    const std::size_t word = n / 64;
    if (word >= bits_.size()) {
      // n lies past the last word, so it is surely new and count_ + 1 is the exact size after the
      // insertion.
      if (outgrows_bitmap(word + 1, count_ + 1)) {
        to_table();
        insert(n);
        return;
      }
      bits_.resize(word + 1, 0);
    }
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if ((bits_[word] & bit) == 0) ++count_;
    bits_[word] |= bit;
    return;
  }
  insert_hashed(n);
  max_ = std::max(max_, n);
  if (fits_bitmap(std::size_t{max_} / 64 + 1, count_)) to_bitmap();
}

void name_set::insert_hashed(name_id n) {
  // At most half the slots are filled, so every probe reaches an empty one and ends. With 32
  // slots, the 17th name doubles the table to 64.
  if (2 * (count_ + 1) > slots_.size()) rehash(slots_.empty() ? 5 : 64 - shift_ + 1);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot(n);
  while (slots_[i] != empty_slot) {
    if (slots_[i] == n) return;
    i = (i + 1) & mask;
  }
  slots_[i] = n;
  ++count_;
}

void name_set::erase(name_id n) {
  if (!bits_.empty()) {
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if (n / 64 < bits_.size() && (bits_[n / 64] & bit) != 0) {
      bits_[n / 64] &= ~bit;
      --count_;
    }
    return;
  }
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot(n);
  while (slots_[i] != n) {
    if (slots_[i] == empty_slot) return;
    i = (i + 1) & mask;
  }
  // Backward-shift deletion keeps every probe sequence unbroken without tombstones.
  for (std::size_t j = (i + 1) & mask; slots_[j] != empty_slot; j = (j + 1) & mask) {
    const std::size_t home = slot(slots_[j]);
    // The test allows for wrapping: with 8 slots and the hole at 6, an entry in slot 0 stays if
    // its home is 7 and moves if its home is 6.
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (between) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = empty_slot;
  --count_;
}

void name_set::rehash(int bits) {
  std::vector<name_id> old = std::move(slots_);
  slots_.assign(std::size_t{1} << bits, empty_slot);
  shift_ = 64 - bits;
  // insert_hashed counts each name again.
  count_ = 0;
  for (name_id n : old)
    if (n != empty_slot) insert_hashed(n);
}

void name_set::to_bitmap() {
  bits_.assign(std::size_t{max_} / 64 + 1, 0);
  for (name_id n : slots_)
    if (n != empty_slot) bits_[n / 64] |= std::uint64_t{1} << (n % 64);
  std::vector<name_id>().swap(slots_);
  shift_ = 64;
}

void name_set::to_table() {
  std::vector<std::uint64_t> bits = std::move(bits_);
  bits_.clear();
  count_ = 0;
  max_ = 0;
  for (std::size_t w = 0; w < bits.size(); ++w)
    for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
      // Bit 3 of word 1 gives id 67.
      const auto n =
          static_cast<name_id>(64 * w + static_cast<std::size_t>(std::countr_zero(word)));
      insert_hashed(n);
      max_ = std::max(max_, n);
    }
}

}  // namespace ordval
