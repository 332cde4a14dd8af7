/*
 * Checks what a run reports as data: the outcome of a line with its kind, column and reason, the
 * final table, the bytes consumed, and the fatal answer when the input ends before its end line.
 * Inputs are short strings passed to check_signature, and the results are compared with literal
 * values or, for the report, with the text that check gives for the same input. Lines are numbered
 * from 0 in the outcomes, while columns count bytes from 1. One test goes below check_signature
 * and drives check_line itself, because the position of an early end is read from the exception it
 * throws.
 */
#include "ordval/diagnose.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ordval/line_reader.h"
#include "ordval/ordval.h"
#include "ordval/run.h"
#include "tests/support/file_contents.h"

namespace ordval {
namespace {

// The report, written back from the data alone.
std::string report_from(const signature_result& r) {
  // Spacing and braces must match check's text byte for byte. With no failed line and one entry a
  // that has b below it, the pieces join to "{ {} { { a {} { b} }} }" and a newline.
  std::string out = "{ {";
  // A line without a message leaves no trace in the report, so an accepted line shows up only
  // through the table.
  for (const line_outcome& l : r.lines)
    if (!l.message.empty()) out += " { " + std::to_string(l.line_no) + " " + l.message + "}";
  out += "} {";
  for (const table_entry& e : r.table) {
    out += " { " + e.name + " {";
    for (const std::string& n : e.equivalents) out += " " + n;
    out += "} {";
    for (const std::string& n : e.lower) out += " " + n;
    out += "} }";
  }
  return out + "} }\n";
}

// The data hold everything the report shows, in its order: written back, it is the report.
TEST(CheckSignature, DataGiveTheReport) {
  std::vector<std::string> inputs = {
      "[a > b]\n[b > a]\n[= > a]\n[a > c] c\n[a # b]\n[]\n",
      "[-> > a]\n[]\n",
      "[a > =]\n[]\n",
      "[e > a = b]\n[c = a]\n[]\n",
      "[a = c]\n[b = d]\n[b > a]\n[]\n",
      "[]\n",
  };
  // The directory comes from a macro the build must define. Its iteration order is unspecified,
  // which does no harm because every input is checked on its own.
  for (const auto& entry : std::filesystem::directory_iterator(ORDVAL_EXAMPLES_DIR))
    if (entry.path().extension() == ".in")
      inputs.push_back(test_support::file_contents(entry.path()));
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 200));
    const signature_result r = check_signature(input);
    // An example without an end line would be fatal and stop the test here, so the .in files must
    // each contain one.
    ASSERT_EQ(r.kind, signature_kind::accepted);
    EXPECT_EQ(report_from(r), check(input).out);
  }
}

TEST(CheckSignature, TheArrowIsOneName) {
  const signature_result r = check_signature("[-> > a]\n[]\n");
  // Must be an ASSERT: the next lines index entry 0.
  ASSERT_EQ(r.table.size(), 1u);
  // The spaces on both sides belong to the name itself, so report_from prints them without adding
  // any for this case.
  EXPECT_EQ(r.table[0].name, " -> ");
  EXPECT_EQ(r.table[0].lower, std::vector<std::string>{"a"});
}

struct line_case {
  const char* input;  // a failing first line, then the end line
  line_kind kind;
  std::size_t column;
  const char* reason_part;
};

TEST(CheckSignature, EachFailureHasItsKindColumnAndReason) {
  // Columns can be counted off the input: in "[a > Y]" the bracket is 1, 'a' 2, '>' 4 and 'Y' 6.
  // In "[b > a > (c > b)]" the relation in parentheses is applied before the '>' at column 8, so
  // that one closes the cycle.
  const std::vector<line_case> cases = {
      {"[xor > and]\n[]\n", line_kind::lexical_error, 2, "cannot begin with 'x'"},
      {"[a > Y]\n[]\n", line_kind::lexical_error, 6, "cannot begin with 'Y'"},
      {"[a > _b]\n[]\n", line_kind::lexical_error, 6, "cannot begin with '_'"},
      {"[a > b]\r\n[]\n", line_kind::lexical_error, 8, "carriage return"},
      {"[\xc3\xa9]\n[]\n", line_kind::lexical_error, 2, "byte 0xC3"},
      {"[a # b]\n[]\n", line_kind::lexical_error, 4, "'#' begins no token"},
      {"[a > ]\n[]\n", line_kind::syntax_error, 6,
       "unexpected ']'; expected a name or '(' after '>'"},
      {"\n[]\n", line_kind::syntax_error, 1, "expected '[' at the start of the line"},
      {"[a > b\n[]\n", line_kind::syntax_error, 7, "unexpected end of line"},
      {"[a (b)]\n[]\n", line_kind::syntax_error, 4, "unexpected '('"},
      {"[a > c] c\n[]\n", line_kind::syntax_error, 9, "expected the end of the line after ']'"},
      // A syntax error before a byte that begins no token: the parse never reached the byte.
      {"]#\n[]\n", line_kind::syntax_error, 1, "unexpected ']'; expected '['"},
      {"[a > b) #\n[]\n", line_kind::syntax_error, 7, "unexpected ')'"},
      // Hints: where the mistake was made, and what was likely meant.
      {"[a >> b]\n[]\n", line_kind::syntax_error, 5, "did you mean '>'?"},
      {"[a => (b)]\n[]\n", line_kind::syntax_error, 5, "did you mean '=' or '>'?"},
      {"[a > > b]\n[]\n", line_kind::syntax_error, 6, "read as an operator name"},
      {"[a, b,]\n[]\n", line_kind::syntax_error, 6, "remove the ','"},
      {"[(a,) > b]\n[]\n", line_kind::syntax_error, 4, "remove the ','"},
      // Not a hint: a relation symbol after a comma is a name, and two commas are no group.
      {"[a,,b]\n[]\n", line_kind::syntax_error, 4, "unexpected ','; expected a name after ','"},
      // The checks of the table: at the relation that completes what fails, in the order the
      // relations are applied.
      {"[a > a]\n[]\n", line_kind::cycle, 4, "the cycle a > a;"},
      {"[= > a]\n[]\n", line_kind::not_minimal, 4, "'a' lie below it (= > a)"},
      {"[a = =]\n[]\n", line_kind::not_minimal, 4, "'a' equivalent to it (= = a)"},
      {"[b > (a = =)]\n[]\n", line_kind::not_minimal, 9, "'a' equivalent to it (= = a)"},
      {"[b > a > (c > b)]\n[]\n", line_kind::cycle, 8, "this relation closes the cycle"},
      {"[a < b < c < a]\n[]\n", line_kind::cycle, 12, ""},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.input);
    const signature_result r = check_signature(c.input);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].kind, c.kind);
    EXPECT_EQ(r.lines[0].column, c.column);
    // The reason need only contain the given part. An empty part is found in every string, so the
    // last row checks just kind and column.
    EXPECT_NE(r.lines[0].reason.find(c.reason_part), std::string::npos) << r.lines[0].reason;
    EXPECT_EQ(r.lines[1].kind, line_kind::end);
  }
}

// A cycle is traced through the relations of the lines kept, in order, equivalences included;
// lines that were rolled back take no part.
TEST(CheckSignature, CycleIsNamedInOrder) {
  // In the fourth case "[b > a]" fails and is undone, so only a > b and b > c remain when c > a
  // arrives, and the path must run c > a > b > c.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[a > b]\n[b > a]\n[]\n", "a > b > a"},
      {"[a > b]\n[b > c]\n[c > d]\n[d > a]\n[]\n", "c > d > a > b > c"},
      {"[c > d]\n[a b > c]\n[d = a]\n[]\n", "c > d = a > c"},
      {"[a > b]\n[b > a]\n[b > c]\n[c > a]\n[]\n", "c > a > b > c"},
      {"[a > b]\n[a = b]\n[]\n", "b = a > b"},
  };
  for (const auto& [input, path] : cases) {
    SCOPED_TRACE(input);
    const signature_result r = check_signature(input);
    // The end line has the last outcome, so the failing line just before it is at size() - 2.
    const line_outcome& last = r.lines[r.lines.size() - 2];
    EXPECT_EQ(last.kind, line_kind::cycle);
    // The words before the path and the semicolon after it pin both ends, so a longer path that
    // merely contains this one does not match.
    EXPECT_NE(last.reason.find("the cycle " + path + ";"), std::string::npos) << last.reason;
  }
}

TEST(CheckSignature, LinesAndConsumed) {
  const signature_result r = check_signature("[a > b]\n\n[]\n[c]\n");
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0].kind, line_kind::accepted);
  EXPECT_EQ(r.lines[1].kind, line_kind::syntax_error);
  EXPECT_EQ(r.lines[1].message, "\"Syntactical error!\"");
  EXPECT_EQ(r.lines[2].kind, line_kind::end);
  for (std::size_t i = 0; i < r.lines.size(); ++i)
    EXPECT_EQ(r.lines[i].line_no, static_cast<long long>(i));
  // 8 bytes for the first line, 1 for the empty one and 3 for "[]" with its line feed make 12;
  // "[c]" after the end line is not consumed.
  EXPECT_EQ(r.consumed, 12u);
  // An end line counts even without a line feed after it.
  EXPECT_EQ(check_signature("[]").consumed, 2u);
}

TEST(CheckSignature, InputEndedEarlyIsFatalWithTheFailedLines) {
  const signature_result r = check_signature("[a > b]\r\n[]\r\n");
  EXPECT_EQ(r.kind, signature_kind::fatal);
  EXPECT_EQ(r.fatal, "Fatal error: exception End_of_file");
  EXPECT_NE(r.reason.find("before the end line"), std::string::npos);
  EXPECT_NE(r.reason.find("CR LF"), std::string::npos);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].kind, line_kind::lexical_error);
  // The carriage return keeps "[]" from being the end line, so it fails like the line before it
  // and the input runs out.
  EXPECT_EQ(r.lines[1].kind, line_kind::lexical_error);
  EXPECT_TRUE(r.table.empty());
  // All of the input: 9 bytes for the first line and 4 for the second, carriage returns and line
  // feeds included.
  EXPECT_EQ(r.consumed, 13u);

  const signature_result empty = check_signature("");
  EXPECT_EQ(empty.kind, signature_kind::fatal);
  EXPECT_TRUE(empty.lines.empty());
  // With no line at all there is none that ends in a carriage return, so the note stays out.
  EXPECT_EQ(empty.reason.find("CR LF"), std::string::npos);
}

// Where the line loop says an input that ended too early ended: just past its last byte.
TEST(EndOfInput, IsJustPastTheLastByte) {
  const struct {
    const char* input;
    std::size_t line, column;
  } cases[] = {{"", 1, 1}, {"[a]", 1, 4}, {"[a]\n", 2, 1}, {"[a]\n\n[b]", 3, 4}, {"[a]\r\n", 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Dico dico;
    line_reader lines(memory_source(c.input));
    try {
      // A single call has to reach the end of the input, even past several lines as in the third
      // case; returning normally is the failure.
      check_line(dico, lines);
      ADD_FAILURE() << "no end of input";
    } catch (const End_of_file& e) {
      EXPECT_EQ(e.end_line, c.line);
      EXPECT_EQ(e.end_column, c.column);
    }
  }
}

TEST(EndOfInput, NotesCrLfOnlyWhenALineEndsInACarriageReturn) {
  const struct {
    const char* input;
    bool crlf;
  } cases[] = {{"[a]\n[]x\n", false}, {"[a]\r\n", true}, {"[]\r", true}, {"[a]\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const signature_result r = check_signature(c.input);
    ASSERT_EQ(r.kind, signature_kind::fatal);
    EXPECT_EQ(r.reason.find("CR LF") != std::string::npos, c.crlf) << r.reason;
  }
}

}  // namespace
}  // namespace ordval
