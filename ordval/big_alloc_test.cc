#include "ordval/big_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ordval {
namespace {

// An array that grows from small blocks into mapped ones keeps every element, and the mapped
// blocks start on a huge page.
TEST(BigAlloc, KeepsElementsAcrossSmallAndMappedBlocks) {
  big_vector<std::uint64_t> v;
  constexpr std::uint64_t count = 3 * big_alloc_bytes / sizeof(std::uint64_t);
  for (std::uint64_t i = 0; i < count; ++i) {
    v.push_back(i * 2654435761u);
    if (v.capacity() * sizeof(std::uint64_t) >= big_alloc_bytes) {
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % big_alloc_bytes, 0u) << i;
    }
  }
  for (std::uint64_t i = 0; i < count; ++i) ASSERT_EQ(v[i], i * 2654435761u) << i;
  v.resize(10);
  v.shrink_to_fit();
  EXPECT_EQ(v[9], std::uint64_t{9} * 2654435761u);
}

// A mapped block is zeroed and writable to its last byte, its size not a multiple of a page.
TEST(BigAlloc, MapsWholeOddSizes) {
  const std::size_t bytes = big_alloc_bytes + 12345;
  auto* p = static_cast<unsigned char*>(big_map(bytes));
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[bytes - 1], 0);
  p[bytes - 1] = 7;
  EXPECT_EQ(p[bytes - 1], 7);
  big_unmap(p, bytes);
}

}  // namespace
}  // namespace ordval
