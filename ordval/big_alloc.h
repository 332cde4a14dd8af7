// Storage for the large arrays of a run (the name index, the per-name slots of the table and of
// the above-index), in memory the kernel may back with huge pages: a run that names hundreds of
// thousands of operators touches every page of those arrays in random order, and with small
// pages it spends much of its time taking page faults and missing the TLB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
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

// Grows the block `p` of `bytes`, which big_map made, to `new_bytes`: its pages are moved to the
// start of a new block, not copied, and keep what they hold; the rest is zeroed. Returns the new
// block, or throws std::bad_alloc leaving `p` as it was.
void* big_remap(void* p, std::size_t bytes, std::size_t new_bytes);

// A growable array of trivially copyable elements for the large per-name arrays. Small ones live
// in operator new's memory; a large one is mapped, and grows by moving its pages into a larger
// block: growth copies no element and clears no page that is in use, where a vector that doubles
// would clear and copy every page again.
template <class T>
class big_array {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  big_array() = default;
  big_array(std::size_t n, const T& value) { assign(n, value); }
  big_array(const big_array&) = delete;
  big_array& operator=(const big_array&) = delete;
  big_array(big_array&& o) noexcept { swap(o); }
  big_array& operator=(big_array&& o) noexcept {
    big_array(std::move(o)).swap(*this);
    return *this;
  }
  ~big_array() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) {
      const T copy = value;  // value may lie in the block that moves
      reserve(std::max<std::size_t>(16, 2 * capacity_));
      data_[size_++] = copy;
      return;
    }
    data_[size_++] = value;
  }
  // Grows or shrinks to n elements, the new ones set to `value`.
  void resize(std::size_t n, const T& value = T{}) {
    if (n > capacity_) reserve(std::max(n, 2 * capacity_));
    for (std::size_t i = size_; i < n; ++i) data_[i] = value;
    size_ = n;
  }
  // n elements, each `value`.
  void assign(std::size_t n, const T& value) {
    size_ = 0;
    resize(n, value);
  }
  void clear() { size_ = 0; }
  void swap(big_array& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }
  // Room for n elements.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T), old_bytes = capacity_ * sizeof(T);
    if (old_bytes >= big_alloc_bytes) {
      data_ = static_cast<T*>(big_remap(data_, old_bytes, bytes));
    } else {
      T* const grown = big_allocator<T>().allocate(n);
      if (size_ > 0) std::memcpy(static_cast<void*>(grown), data_, size_ * sizeof(T));
      release();
      data_ = grown;
    }
    capacity_ = n;
  }

 private:
  void release() noexcept {
    if (data_ != nullptr) big_allocator<T>().deallocate(data_, capacity_);
    data_ = nullptr;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace ordval
