// Storage for the large arrays of a run (the name index, the per-name slots of the table and of
// the above-index), in memory the kernel may back with huge pages: a run that names hundreds of
// thousands of operators touches every page of those arrays in random order, and with small
// pages it spends much of its time taking page faults and missing the TLB.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace ordval {

// Allocations of at least this many bytes are mapped whole, aligned to and rounded up to huge
// pages; smaller ones come from operator new, so small runs and small arrays cost no more than
// before.
inline constexpr std::size_t big_alloc_bytes = std::size_t{2} << 20;

// `bytes` (at least big_alloc_bytes) of zeroed memory aligned to a huge page; throws
// std::bad_alloc when the system refuses.
void* big_map(std::size_t bytes);
// Gives back what big_map(bytes) returned.
void big_unmap(void* p, std::size_t bytes) noexcept;

// The allocator of the large arrays: big_map for large blocks, operator new for the others.
template <class T>
struct big_allocator {
  using value_type = T;
  big_allocator() = default;
  template <class U>
  big_allocator(const big_allocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < big_alloc_bytes) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(big_map(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < big_alloc_bytes)
      ::operator delete(p);
    else
      big_unmap(p, bytes);
  }
  template <class U>
  bool operator==(const big_allocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using big_vector = std::vector<T, big_allocator<T>>;

}  // namespace ordval
