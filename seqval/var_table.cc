/*
 * Resets or doubles the variable table's storage, changing slots_ and shift_ together so that home
 * stays within the slots.
 */
#include "seqval/var_table.h"

namespace seqval {

void var_table::clear() {
  std::string().swap(names_);
  std::vector<std::uint64_t>().swap(ends_);
  std::vector<std::uint64_t>(initial_slots, 0).swap(slots_);
  shift_ = initial_shift;
}

void var_table::grow() {
  std::vector<std::uint64_t> old(2 * slots_.size(), 0);
  old.swap(slots_);
  --shift_;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    // A slot keeps only part of the hash, so it is computed again from the name.
    std::size_t i = home(hash(name_of(slot & number_mask)));
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }
}

}  // namespace seqval
