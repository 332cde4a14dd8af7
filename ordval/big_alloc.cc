#include "ordval/big_alloc.h"

#include <sys/mman.h>

#include <cstdint>

namespace ordval {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) & ~(huge_page - 1); }

}  // namespace

void* big_map(std::size_t bytes) {
  const std::size_t size = rounded(bytes);
  if (size < bytes) throw std::bad_alloc();
  // Mapped a huge page larger, then trimmed to an aligned block: the kernel backs only aligned
  // huge pages with huge pages.
  void* raw =
      ::mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + huge_page - 1) & ~std::uintptr_t{huge_page - 1};
  if (aligned > start) ::munmap(raw, aligned - start);
  if (const std::size_t tail = start + huge_page - aligned; tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* p = reinterpret_cast<void*>(aligned);
  // Advice only: where huge pages are unavailable the block works with small ones.
#ifdef MADV_HUGEPAGE
  ::madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

void big_unmap(void* p, std::size_t bytes) noexcept { ::munmap(p, rounded(bytes)); }

void* big_remap(void* p, std::size_t bytes, std::size_t new_bytes) {
  const std::size_t size = rounded(bytes);
  if (rounded(new_bytes) == size) return p;
  void* const grown = big_map(new_bytes);
  // Over the start of the new block, which nothing has touched: the pages change place in the
  // page tables, and both blocks start on a huge page, so huge pages stay whole.
  if (::mremap(p, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
    big_unmap(grown, new_bytes);
    throw std::bad_alloc();
  }
  return grown;
}

}  // namespace ordval
