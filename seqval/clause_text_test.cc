/*
 * Checks that many small appends and one huge one come back whole and in order, after the leading
 * arrow.
 */
#include "seqval/clause_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace seqval {
namespace {

TEST(ClauseText, KeepsTextAcrossBlocks) {
  clause_text text;
  std::string expected = "=> ";
  text.add_leading_arrow();
  for (int i = 0; i < 3000; ++i) {
    const std::string piece(static_cast<std::size_t>(i % 997), static_cast<char>('a' + i % 26));
    text.append(piece);
    // The numbers vary in length: 0 has one digit, 7919 four, and 15838 already needs the digit
    // buffer.
    text.append_variable(static_cast<std::uint64_t>(i) * 7919);
    expected += piece + "x" + std::to_string(static_cast<std::uint64_t>(i) * 7919);
  }
  // Larger than the largest block, so one append spans several.
  const std::string big(3u << 20, 'z');
  text.append(big);
  expected += big;
  std::string got;
  std::size_t pieces = 0;
  text.write([&](std::string_view piece) {
    got.append(piece);
    ++pieces;
  });
  EXPECT_EQ(got, expected);
  EXPECT_GT(pieces, 3u);
}

}  // namespace
}  // namespace seqval
