// Faults for seqval: every byte value where a token begins, inside a name and after the
// clause, reads that are interrupted, fail or find no data yet, and standard streams that fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "seqval/run_testing.h"  // run_fds with its read seam
#include "seqval/seqval.h"
#include "tests/support/expectations.h"

namespace {

const std::string program = SEQVAL_PROGRAM;
const std::string lexical = "Lexicographical error!";
const std::string sys_error = "Fatal error: exception Sys_error(\"";

// Bytes at which no token can begin, written out from the lexical rules: control characters
// other than the tab and the line feed, delete and everything above, " # $ : ; [ ] _, and the
// backslash (unless a line feed follows it, which never happens in these tables).
bool no_token_starts_at(unsigned c) {
  if (c <= 0x08 || (c >= 0x0b && c <= 0x1f) || c >= 0x7f) return true;
  return std::string_view("\"#$:;[]_\\").find(static_cast<char>(c)) != std::string_view::npos;
}

TEST(ByteClasses, EveryByteWhereATokenBeginsInsideANameAndAfterTheClause) {
  test_support::for_every_byte(
      {
          {"where a token begins", "p(", "a)", no_token_starts_at},
          {"inside a name", "p(ab", "c)",
           [](unsigned c) { return no_token_starts_at(c) && c != '_'; }},
          {"inside a variable", "p(Xb", "c)",
           [](unsigned c) { return no_token_starts_at(c) && c != '_'; }},
          {"inside a digit run", "p(12", "3)", no_token_starts_at},
          {"last in the input", "p => q ", "", no_token_starts_at},
          {"after the clause's line feed", "p => q\n", "", [](unsigned) { return false; }},
      },
      [](const std::string& input, bool is_lexical) {
        const seqval::outcome o = seqval::check(input);
        ASSERT_EQ(o.status, 0) << o.err;
        if (is_lexical)
          EXPECT_EQ(o.out, lexical);
        else
          EXPECT_NE(o.out, lexical);
      });
  // After the line feed nothing is examined: the answer is the clause itself, whatever follows.
  for (unsigned c = 0; c < 256; ++c)
    EXPECT_EQ(seqval::check(std::string("p => q\n") + static_cast<char>(c) + "#").out, "p => q");
}

TEST(ByteClasses, NulBytes) {
  const struct {
    std::string input, answer;
  } cases[] = {
      {test_support::literal_bytes("\0"), lexical},
      {test_support::literal_bytes("p\0"), lexical},
      {test_support::literal_bytes("p => q\0\n"), lexical},
      {test_support::literal_bytes("p \\\n\0"), lexical},
      {test_support::literal_bytes("p\n\0"), "=> p"},
      {test_support::literal_bytes(")\0"), "Syntactical error!"},
  };
  for (const auto& c : cases) EXPECT_EQ(seqval::check(c.input).out, c.answer) << c.input.size();
}

// ---- reads through the run_fds seam ------------------------------------------------------

TEST(ReadSeam, InterruptedFailingAndSlowReads) {
  using step = test_support::read_step;
  test_support::expect_read_seam_cases(
      [](int in, int out, int err, test_support::scripted_read read) {
        return seqval::run_fds(in, out, err, read);
      },
      {
          {"interrupted once, first",
           {{{step::fail, "", EINTR}, {step::data, "p(X) => q(X)\n"}}},
           0,
           "p(x1) => q(x1)",
           ""},
          {"one byte per read, every other read interrupted",
           {{{step::data, "p(X) => q(X)\n"}}, 1, 2},
           0,
           "p(x1) => q(x1)",
           ""},
          {"interrupted in a line continuation",
           {{{step::data, "p \\"}, {step::fail, "", EINTR}, {step::data, "\n=> q"}}},
           0,
           "p => q",
           ""},
          {"interrupted before the end of input",
           {{{step::data, "p"}, {step::fail, "", EINTR}}},
           0,
           "=> p",
           ""},
          // The clause ends at its line feed, so the failing read after it is never made.
          {"read error after the clause",
           {{{step::data, "p\n"}, {step::fail, "", EIO}}, 1},
           0,
           "=> p",
           ""},
          {"read error inside the clause",
           {{{step::data, "p(X"}, {step::fail, "", EIO}}, 1},
           2,
           "",
           sys_error + "Input/output error\")\n"},
          {"no data yet on a non-blocking input, then the rest of the clause",
           {{{step::data, "p"}, {step::fail, "", EAGAIN}, {step::data, "(X)\n"}}},
           0,
           "=> p(x1)",
           ""},
      });
}

// ---- the program with failing standard streams ---------------------------------------------

TEST(Streams, FailingStandardStreams) {
  using test_support::child_stdin;
  using test_support::child_stdout;
  std::vector<test_support::stream_case> cases = test_support::common_stream_cases("p\n", "=> p");
  cases.push_back({"stdin a directory, stdout full",
                   {child_stdin::directory, child_stdout::full},
                   "",
                   true,
                   2,
                   "",
                   sys_error + "Is a directory\")\n"});
  cases.push_back({"stdin closed, stdout closed",
                   {child_stdin::closed, child_stdout::closed},
                   "",
                   true,
                   2,
                   "",
                   sys_error + "Bad file descriptor\")\n"});
  test_support::expect_stream_cases(program, cases);
}

// ---- memory running out --------------------------------------------------------------------

TEST(Memory, RunningOutOfMemoryTakesTheFailurePath) {
  test_support::expect_out_of_memory_fatal(program, {{"p(X", 1}, {"v", 200'000'000}, {")\n", 1}});
}

}  // namespace
