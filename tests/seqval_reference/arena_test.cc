/*
 * Exercises the arena around block ends, where appends split and where reads and comparisons must
 * move to the next block.
 */
#include "tests/seqval_reference/arena.h"

#include <gtest/gtest.h>

#include <string>

namespace seqval {
namespace {

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // 65536 % 23 is 9, so neighbouring blocks start on different letters and a read from the wrong
  // block shows.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

std::string read_back(const byte_arena& a, arena_pos begin, arena_pos end) {
  std::string s;
  a.for_each_piece(begin, end, [&](const char* p, std::size_t n) { s.append(p, n); });
  return s;
}

TEST(ByteArena, AppendsAcrossBlocksAndReadsBackAnyWindow) {
  const std::size_t block = byte_arena::block_size;
  const std::string text = pattern(3 * block + 5);
  byte_arena a;
  EXPECT_EQ(a.push_back('#'), 0u);
  // Starting at offset 1, this puts 65535 bytes in the first block, fills two more and leaves 6 in
  // a fourth.
  EXPECT_EQ(a.append(text), 1u);
  EXPECT_EQ(a.size(), text.size() + 1);
  const std::pair<arena_pos, arena_pos> windows[] = {
      {0, 1}, {1, text.size() + 1}, {block - 3, block + 3}, {block, 2 * block}, {5, 5}};
  for (const auto& [begin, end] : windows) {
    // Position p holds text[p - 1] because of the leading '#'.
    const std::string expected = begin == 0 ? std::string("#").append(text, 0, end - 1)
                                            : text.substr(begin - 1, end - begin);
    EXPECT_EQ(read_back(a, begin, end), expected) << begin << ".." << end;
  }
  a[block] = '!';
  EXPECT_EQ(a[block], '!');
}

TEST(ByteArena, EqualComparesSpansAcrossBlocks) {
  byte_arena a;
  const std::string word = pattern(100);
  // Leaves 50 bytes free, so the first word splits 50/50 and the second lies wholly in the next
  // block.
  a.append(std::string(byte_arena::block_size - 50, '.'));
  const arena_pos first = a.append(word);  // crosses into the second block
  const arena_pos second = a.append(word);
  // Differs from the word in its last byte only.
  const arena_pos other = a.append(pattern(99) + "?");
  EXPECT_TRUE(a.equal(first, first + 100, second, second + 100));
  EXPECT_FALSE(a.equal(first, first + 100, other, other + 100));
  EXPECT_FALSE(a.equal(first, first + 100, second, second + 99));
}

}  // namespace
}  // namespace seqval
