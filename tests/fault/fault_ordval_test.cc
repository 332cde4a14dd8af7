// Faults for ordval: every byte value where a token begins and inside a name, reads that are
// interrupted, fail or find no data yet, and standard streams that fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/ordval.h"
#include "ordval/run.h"  // run_fds with its read seam
#include "tests/support/expectations.h"

namespace {

const std::string program = ORDVAL_PROGRAM;
const std::string end_of_file = "Fatal error: exception End_of_file\n";
const std::string sys_error = "Fatal error: exception Sys_error(\"";

// Bytes at which no token can begin, written out from the lexical rules: control characters
// other than the tab (the line feed never reaches the lexer), delete and everything above, and
// " # $ : ; \ _ X Y Z x y z.
bool no_token_starts_at(unsigned c) {
  if (c <= 0x08 || (c >= 0x0b && c <= 0x1f) || c >= 0x7f) return true;
  return std::string_view("\"#$:;\\_XYZxyz").find(static_cast<char>(c)) != std::string_view::npos;
}

// Of those, the ones that may continue a name once it has begun.
bool continues_a_name(unsigned c) {
  return std::string_view("_XYZxyz").find(static_cast<char>(c)) != std::string_view::npos;
}

const std::string lexical_on_line_0 = "{ { { 0 \"Lexicographical error!\"}} {} }\n";

TEST(ByteClasses, EveryByteWhereATokenBeginsAndInsideAName) {
  test_support::for_every_byte(
      {
          {"where a token begins", "[", "a > c]\n[]\n", no_token_starts_at},
          {"after a relation", "[a > ", "]\n[]\n", no_token_starts_at},
          {"inside a name", "[ab", "c > d]\n[]\n",
           [](unsigned c) { return no_token_starts_at(c) && !continues_a_name(c); }},
          {"inside a digit run", "[12", "3 > d]\n[]\n",
           [](unsigned c) { return no_token_starts_at(c); }},
      },
      [](const std::string& input, bool is_lexical) {
        const ordval::outcome o = ordval::check(input);
        ASSERT_EQ(o.status, 0) << o.err;
        if (is_lexical) {
          EXPECT_EQ(o.out, lexical_on_line_0);
        } else {
          EXPECT_EQ(o.out.find("Lexicographical"), std::string::npos) << o.out;
        }
      });
}

TEST(ByteClasses, NulBytesAnywhereOnALine) {
  // A NUL is an ordinary bad byte: it neither ends the line nor the input.
  const struct {
    std::string input, report;
  } cases[] = {
      {test_support::literal_bytes("\0\n[]\n"), lexical_on_line_0},
      {test_support::literal_bytes("[a > b]\0\n[]\n"), lexical_on_line_0},
      {test_support::literal_bytes("[a\0 > b]\n[]\n"), lexical_on_line_0},
      {test_support::literal_bytes("[]\0\n[]\n"), lexical_on_line_0},
      {test_support::literal_bytes("[a > b] \0\n[a > b]\n[]\n"),
       "{ { { 0 \"Lexicographical error!\"}} { { a {} { b} }} }\n"},
      {test_support::literal_bytes("]\0\n[]\n"), "{ { { 0 \"Syntactical error!\"}} {} }\n"},
      {test_support::literal_bytes("[]\n\0\0\0"), "{ {} {} }\n"},
  };
  for (const auto& c : cases) {
    const ordval::outcome o = ordval::check(c.input);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.report) << c.input.size() << " bytes";
  }
}

// ---- reads through the run_fds seam ------------------------------------------------------

TEST(ReadSeam, InterruptedFailingAndSlowReads) {
  using step = test_support::read_step;
  const std::string input = "[a > b]\n[b > a]\n[]\n";
  const std::string report = "{ { { 1 \"Cycle with operator \\\"a\\\"\"}} { { a {} { b} }} }\n";
  test_support::expect_read_seam_cases(
      [](int in, int out, int err, test_support::scripted_read read) {
        return ordval::run_fds(in, out, err, read);
      },
      {
          {"interrupted once, first",
           {{{step::fail, "", EINTR}, {step::data, input}}},
           0,
           report,
           ""},
          {"interrupted between pieces",
           {{{step::data, "[a > b]\n[b"}, {step::fail, "", EINTR}, {step::data, " > a]\n[]\n"}}},
           0,
           report,
           ""},
          {"one byte per read, every other read interrupted",
           {{{step::data, input}}, 1, 2},
           0,
           report,
           ""},
          {"interrupted at the end of input",
           {{{step::data, "[a > b]\n"}, {step::fail, "", EINTR}}},
           2,
           "",
           end_of_file},
          {"read error in the middle of a line",
           {{{step::data, "[a > b]\n[b"}, {step::fail, "", EIO}}, 3},
           2,
           "",
           sys_error + "Input/output error\")\n"},
          {"no data yet on a non-blocking input, then the signature",
           {{{step::fail, "", EAGAIN},
             {step::data, "[a > b]\n"},
             {step::fail, "", EAGAIN},
             {step::data, "[]\n"}}},
           0,
           "{ {} { { a {} { b} }} }\n",
           ""},
          {"read error after the end line was read whole",
           {{{step::data, "[]\n"}, {step::fail, "", EIO}}},
           0,
           "{ {} {} }\n",
           ""},
      });
}

// ---- the program with failing standard streams ---------------------------------------------

TEST(Streams, FailingStandardStreams) {
  using test_support::child_stderr;
  using test_support::child_stdin;
  using test_support::child_stdout;
  std::vector<test_support::stream_case> cases =
      test_support::common_stream_cases("[]\n", "{ {} {} }\n");
  cases.push_back({"stderr full on the fatal path",
                   {child_stdin::pipe, child_stdout::pipe, child_stderr::full},
                   "[a > b]\n",
                   true,
                   2,
                   "",
                   ""});
  cases.push_back({"stdin a directory, stdout closed",
                   {child_stdin::directory, child_stdout::closed},
                   "",
                   true,
                   2,
                   "",
                   sys_error + "Is a directory\")\n"});
  test_support::expect_stream_cases(program, cases);
}

// ---- memory running out --------------------------------------------------------------------

TEST(Memory, RunningOutOfMemoryTakesTheFailurePath) {
  test_support::expect_out_of_memory_fatal(program,
                                           {{"[", 1}, {"v", 200'000'000}, {" > b]\n[]\n", 1}});
}

}  // namespace
