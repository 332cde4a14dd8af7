#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tests/seqval_reference/parser_clause.h"

namespace seqval {
namespace {

TEST(ParseStack, GrowsKeepingItsEntriesAndRefusesSizesBeyondMemory) {
  parse_stack stack;
  unsigned char initial_states[2] = {7, 9};
  text_span initial_values[2] = {{1, 2}, {3, 4}};
  unsigned char* states = initial_states;
  text_span* values = initial_values;
  std::ptrdiff_t size = 2;
  // The first growth leaves the parser's own arrays; later ones grow the copies.
  for (std::ptrdiff_t expected : {4, 8, 16}) {
    ASSERT_TRUE(stack.grow(&states, 2, &values, 2 * sizeof(text_span), &size));
    EXPECT_EQ(size, expected);
    EXPECT_NE(states, initial_states);
    EXPECT_EQ(states[1], 9);
    EXPECT_EQ(values[1].end, 4u);
  }
  states[15] = 1;  // the whole new capacity is writable
  std::ptrdiff_t beyond = PTRDIFF_MAX / 4;
  EXPECT_FALSE(stack.grow(&states, 2, &values, 2 * sizeof(text_span), &beyond));
  EXPECT_EQ(states[1], 9);
  EXPECT_EQ(values[0].begin, 1u);
}

}  // namespace
}  // namespace seqval
