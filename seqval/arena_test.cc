/*
 * Checks that positions, windows and comparisons hold where spans cross block borders.
 */
#include "arena.h"

#include <gtest/gtest.h>

#include <string>

namespace seqval {
namespace {

// The period of 23 does not divide the block size (65536 = 23 * 2849 + 9), so bytes one block
// apart differ and a read from the wrong block shows up.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

std::string read_back(const Byte_arena& a, Pos begin, Pos end) {
  std::string s;
  a.for_each_piece(begin, end, [&](const char* p, std::size_t n) { s.append(p, n); });
  return s;
}

TEST(ByteArena, AppendsAcrossBlocksAndReadsBackAnyWindow) {
  const std::size_t block = Byte_arena::kBlockSize;
  const std::string text = pattern(3 * block + 5);
  Byte_arena a;
  EXPECT_EQ(a.push_back('#'), 0u);
  EXPECT_EQ(a.append(text), 1u);
  EXPECT_EQ(a.size(), text.size() + 1);
  const std::pair<Pos, Pos> windows[] = {
      {0, 1}, {1, text.size() + 1}, {block - 3, block + 3}, {block, 2 * block}, {5, 5}};
  for (const auto& [begin, end] : windows) {
    // The '#' shifts the text by one: position p holds text[p - 1], and a window from 0 has to
    // supply the '#' itself.
    const std::string expected = begin == 0 ? std::string("#").append(text, 0, end - 1)
                                            : text.substr(begin - 1, end - begin);
    EXPECT_EQ(read_back(a, begin, end), expected) << begin << ".." << end;
  }
  a[block] = '!';
  EXPECT_EQ(a[block], '!');
}

TEST(ByteArena, EqualComparesSpansAcrossBlocks) {
  Byte_arena a;
  const std::string word = pattern(100);
  a.append(std::string(Byte_arena::kBlockSize - 50, '.'));
  const Pos first = a.append(word);  // crosses into the second block
  const Pos second = a.append(word);
  // Differs from word in the last byte alone, '?' against 'h' (99 % 23 = 7), so the comparison
  // must reach the end.
  const Pos other = a.append(pattern(99) + "?");
  EXPECT_TRUE(a.equal(first, first + 100, second, second + 100));
  EXPECT_FALSE(a.equal(first, first + 100, other, other + 100));
  EXPECT_FALSE(a.equal(first, first + 100, second, second + 99));
}

}  // namespace
}  // namespace seqval
