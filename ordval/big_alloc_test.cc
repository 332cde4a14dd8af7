#include "ordval/big_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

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

// An array grown by pushes and by resizes, from a small block through mapped blocks moved
// several times, keeps every element, sets new ones to the value asked for, and its mapped
// blocks start on a huge page; moving and swapping arrays carries their elements along.
TEST(BigArray, KeepsElementsAsItGrowsAndMoves) {
  struct pair {
    std::uint32_t a;
    std::uint64_t b;
  };
  big_array<pair> v;
  const std::size_t count = 5 * big_alloc_bytes / sizeof(pair);
  const auto at = [](std::size_t i) {
    return pair{static_cast<std::uint32_t>(i), i * 2654435761u};
  };
  for (std::size_t i = 0; i < count / 2; ++i) {
    v.push_back(at(i));
    if (v.size() * sizeof(pair) > big_alloc_bytes) {
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % big_alloc_bytes, 0u) << i;
    }
  }
  // Growth by resize, with a value that is not all zero bytes.
  v.resize(count, pair{7, 9});
  for (std::size_t i = 0; i < count; ++i) {
    const pair want = i < count / 2 ? at(i) : pair{7, 9};
    ASSERT_EQ(v[i].a, want.a) << i;
    ASSERT_EQ(v[i].b, want.b) << i;
  }
  // Each element may be pushed from the array itself, even when that moves its block.
  big_array<std::uint64_t> w;
  w.push_back(1);
  for (std::size_t i = 1; i < big_alloc_bytes; ++i) {
    w.push_back(w.back());
    w.back() += 1;
  }
  EXPECT_EQ(w.back(), big_alloc_bytes);
  big_array<std::uint64_t> moved(std::move(w)), other(3, 5);
  EXPECT_TRUE(w.empty());
  moved.swap(other);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[2], 5u);
  EXPECT_EQ(other.size(), big_alloc_bytes);
  EXPECT_EQ(other[big_alloc_bytes - 1], big_alloc_bytes);
  other.assign(4, 2);
  EXPECT_EQ(other.size(), 4u);
  EXPECT_EQ(other[3], 2u);
}

}  // namespace
}  // namespace ordval
