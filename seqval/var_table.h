// The variable table: variable names with their numbers, 1 for the first name met, as both
// parsers number the VARs of a clause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seqval {

// Open addressing over numbers, with the names stored once, end to end: a clause may hold
// millions of distinct variables. A slot holds a number with some bits of its name's hash above
// it, so that a probe compares names only when those bits agree.
class var_table {
 public:
  // The number of `name`, after numbering it next if it is new. Always inline: the parser calls
  // it for every VAR, and left to itself the compiler keeps it out of the parser's term loop.
  [[gnu::always_inline]] std::uint64_t find_or_add(std::string_view name) {
    const std::uint64_t h = hash(name);
    const std::uint64_t tag = h << number_bits;
    std::size_t i = home(h);
    for (;; i = (i + 1) & (slots_.size() - 1)) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) break;
      if ((slot & ~number_mask) == tag && name_of(slot & number_mask) == name)
        return slot & number_mask;
    }
    names_.append(name);
    ends_.push_back(names_.size());
    const std::uint64_t number = ends_.size();
    slots_[i] = tag | number;
    if (2 * ends_.size() > slots_.size()) grow();
    return number;
  }

  // Forgets every name and releases the storage; the next new name gets 1 again.
  void clear();

 private:
  static constexpr unsigned number_bits = 40;
  static constexpr std::uint64_t number_mask = (std::uint64_t{1} << number_bits) - 1;
  static constexpr std::size_t initial_slots = 64;
  static constexpr unsigned initial_shift = 64 - 6;  // 64 - log2 of initial_slots

  static std::uint64_t hash(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h;
  }
  // The slot where the probe for hash `h` starts: its top bits, spread by a Fibonacci multiply.
  std::size_t home(std::uint64_t h) const {
    return static_cast<std::size_t>((h * 0x9e3779b97f4a7c15u) >> shift_);
  }
  std::string_view name_of(std::uint64_t number) const {
    const std::uint64_t begin = number == 1 ? 0 : ends_[number - 2];
    return std::string_view(names_).substr(begin, ends_[number - 1] - begin);
  }
  // Doubles the slots and places every number again.
  void grow();

  std::string names_;
  std::vector<std::uint64_t> ends_;  // ends_[k - 1]: where name k ends in names_
  std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(initial_slots, 0);
  unsigned shift_ = initial_shift;  // 64 - log2 of the slot count, a power of two
};

}  // namespace seqval
