// seqval on clauses far larger and deeper than any test table holds, generated here and
// streamed through the program, with the answer compared byte for byte as it comes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/expectations.h"

namespace {

const std::string program = SEQVAL_PROGRAM;

void expect_answer(test_support::byte_pattern input, test_support::byte_pattern expected) {
  test_support::expect_streamed_answer(program, std::move(input), std::move(expected));
}

// The first name is X and 25,000,000 copies of a four-byte piece, yet it prints as x1; y, met
// second, prints as x2.
TEST(Sizes, OneVariableNameOf100Megabytes) {
  expect_answer({{"p(X", 1}, {"a_Z9", 25'000'000}, {", y) => q\n", 1}}, {{"p(x1,x2) => q", 1}});
}

// The backslash and line feed on each side of the name vanish from the answer.
TEST(Sizes, OneOperatorNameOf100MegabytesBetweenLineContinuations) {
  expect_answer({{"p(\\\n", 1}, {"f", 100'000'000}, {"\\\n) => q", 1}},
                {{"p(", 1}, {"f", 100'000'000}, {") => q", 1}});
}

// Blanks around + are dropped but every parenthesis stays, so the answer repeats its group exactly
// as often as the input does.
TEST(Sizes, InfixChainsNestedAMillionDeep) {
  const std::size_t depth = 1'000'000;
  expect_answer({{"p(a + ", 1}, {"(a +", depth}, {" b", 1}, {")", depth}, {")\n", 1}},
                {{"=> p(a+", 1}, {"(a+", depth}, {"b", 1}, {")", depth}, {")", 1}});
}

TEST(Sizes, ApplicationsNestedTenMillionDeep) {
  const std::size_t depth = 10'000'000;
  expect_answer({{"p(", 1}, {"f(", depth}, {"X", 1}, {")", depth}, {")\n", 1}},
                {{"=> p(", 1}, {"f(", depth}, {"x1", 1}, {")", depth}, {")", 1}});
}

// Each repeat holds two prefix operators, two million in all; the lower-case x is a variable too
// and becomes x1.
TEST(Sizes, PrefixOperatorsAMillionDeep) {
  const std::size_t depth = 1'000'000;
  expect_answer({{"p(", 1}, {"- ~", depth}, {"x)", 1}}, {{"=> p(", 1}, {"-~", depth}, {"x1)", 1}});
}

// The names run down from Y999999 to Y0 while the numbers run up from x1, so no number can come
// from a name's digits.
TEST(Sizes, AMillionAtomsAndAMillionVariables) {
  const std::size_t n = 1'000'000;
  std::string in = "p(", out = "=> p(";
  for (std::size_t k = 1; k <= n; ++k) {
    in += "Y" + std::to_string(n - k) + (k < n ? ", " : ")");
    out += "x" + std::to_string(k) + (k < n ? "," : ")");
  }
  // Commas between arguments lose their blank, while those between atoms keep it.
  expect_answer({{in, 1}, {", q", n}, {"\n", 1}}, {{out, 1}, {", q", n}});
}

}  // namespace
