// ordval on inputs far larger than any test table holds, generated here and streamed through
// the program, with the report compared byte for byte as it comes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/expectations.h"

namespace {

const std::string program = ORDVAL_PROGRAM;

void expect_report(test_support::byte_pattern input, test_support::byte_pattern expected) {
  test_support::expect_streamed_answer(program, std::move(input), std::move(expected));
}

TEST(Sizes, OneNameOf200Megabytes) {
  const std::size_t n = 200'000'000;
  expect_report({{"[", 1}, {"v", 1}, {"Z_9", (n - 8) / 3}, {" > b]\n[]\n", 1}},
                {{"{ {} { { v", 1}, {"Z_9", (n - 8) / 3}, {" {} { b} }} }\n", 1}});
}

TEST(Sizes, OneLineOf200MegabytesOfBlanksAndNames) {
  // A thousand names on one line, each followed by 200 kB of blanks.
  std::string name_and_blanks = "a";
  for (int i = 0; name_and_blanks.size() < 200'000; ++i) name_and_blanks += i % 7 ? ' ' : '\t';
  expect_report({{"[", 1}, {name_and_blanks, 1000}, {"> b]\n[]\n", 1}},
                {{"{ {} { { a {} { b} }} }\n", 1}});
}

TEST(Sizes, ParenthesesNestedAMillionDeep) {
  // The parenthesised chain takes part with its last group, b.
  const std::size_t depth = 1'000'000;
  expect_report({{"[c > ", 1}, {"(", depth}, {"a > b", 1}, {"}", depth}, {"]\n[]\n", 1}},
                {{"{ {} { { c {} { b} } { a {} { b} }} }\n", 1}});
}

TEST(Sizes, AMillionLines) {
  // Lines 4k to 4k+3: an accepted declaration, a cycle, a lexical error, an empty line.
  const std::size_t lines = 1'000'000;
  std::string input, report = "{ {";
  for (std::size_t k = 0; k < lines; ++k) {
    switch (k % 4) {
      case 0:
        input += "[a > b]\n";
        break;
      case 1:
        input += "[b > a]\n";
        report += " { " + std::to_string(k) + " \"Cycle with operator \\\"a\\\"\"}";
        break;
      case 2:
        input += "[x]\n";
        report += " { " + std::to_string(k) + " \"Lexicographical error!\"}";
        break;
      default:
        input += "\n";
        report += " { " + std::to_string(k) + " \"Syntactical error!\"}";
        break;
    }
  }
  report += "} { { a {} { b} }} }\n";
  expect_report({{input, 1}, {"[]", 1}}, {{report, 1}});
}

}  // namespace
