#include "seqval/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "seqval/cli_testing.h"
#include "seqval/diagnose.h"
#include "seqval/seqval.h"
#include "seqval/version.h"
#include "tests/support/cli_expectations.h"
#include "tests/support/descriptors.h"

namespace seqval {
namespace {

using test_support::fd_outcome;

// Runs the program on `input` (in a pipe, so small inputs only) with `args`.
fd_outcome run(std::vector<const char*> args, const std::string& input) {
  return test_support::run_program(program_main, "seqval", std::move(args), input);
}

TEST(Options, ParsesEveryOptionAndStopsAtAnUnknownOne) {
  test_support::expect_options_parsed(parse_options, "seqval",
                                      {"-h", "--EACH", "--each=1", "--format=JSON", "--format"});
}

// --help and --version read nothing: standard input is a descriptor that cannot be read.
TEST(Program, HelpAndVersionReadNothing) {
  test_support::expect_help_and_version_read_nothing(program_main, "seqval",
                                                     usage_text() + "seqval " SEQVAL_VERSION "\n");
  EXPECT_EQ(std::string(seqval::version()), SEQVAL_VERSION);
}

TEST(Program, HelpNamesEveryOptionTheExitStatusesAndAnExample) {
  const std::string help = usage_text();
  for (const char* piece :
       {"--each", "--explain", "--help", "--version", "--exit-code", "--format=json", "141",
        "SIGPIPE", "FILE:LINE:COLUMN: error:", "echo 'p(X) => q(X)' | seqval"})
    EXPECT_NE(help.find(piece), std::string::npos) << piece;
}

TEST(Program, UnknownArgumentIsNamedWithStatus2) {
  const fd_outcome r = run({"--explain", "--fast"}, "p\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, unknown_argument_line("--fast"));
  EXPECT_NE(r.err.find("'--fast'"), std::string::npos);
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);  // one line
}

// Each answer of a batch is the answer of its clause alone, followed by a line feed.
TEST(Program, EachAnswersEveryClauseAsAloneRun) {
  const std::vector<std::string> clauses = {"p(X, Y) => q(Y)",       "p(#)",      " (",
                                            "p => q => r",           "x = a+b&c", "p(a,\\\nb)",
                                            "p IF a == b AND c == d"};
  std::string input, expected;
  for (const std::string& c : clauses) {
    input += c + "\n";
    expected += check(c).out + "\n";
  }
  const fd_outcome r = run({"--each"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

// With --explain, every failed clause of a batch gets the diagnosis check_clause gives it
// alone, moved to its line in the whole input.
TEST(Program, EachExplainAgreesWithCheckClause) {
  const std::vector<std::string> clauses = {"p", "q(#) junk", "r,\\\n s)", " )", "t(a+b&c)"};
  std::string input, expected;
  std::size_t line = 1;
  for (const std::string& c : clauses) {
    const clause_result alone = check_clause(c + "\n");
    if (alone.kind != clause_kind::accepted)
      expected += "<stdin>:" + std::to_string(line + alone.line - 1) + ":" +
                  std::to_string(alone.column) + ": error: " + alone.reason + "\n";
    input += c + "\n";
    for (char ch : c + "\n") line += ch == '\n';
  }
  const fd_outcome r = run({"--each", "--explain"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, expected);
}

// The contents of the open file `f`, from its start.
std::string contents(std::FILE* f) {
  std::string out;
  std::rewind(f);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  return out;
}

// Places stay right however the input is cut into reads and however long its lines: the
// reader drops what it has scanned and counts the lines as they go. Each failed clause gets the
// place and reason that check_clause gives the input from its line on.
TEST(Program, EachExplainPlacesHoldAcrossReadsAndLongLines) {
  const std::string long_name(70000, 'n');  // longer than a read
  const std::vector<std::string> clauses = {"p(" + long_name + " q)",
                                            "r(a,\
 b,\
 c d)",
                                            long_name + "(x) => y",
                                            "   s(" + long_name + ") => )",
                                            "t(a+b&c)",
                                            "u(\
" + long_name + "#)",
                                            "v => w IF Hterms(a,f) <>> Hterms(b,g)"};
  std::string input;
  for (int round = 0; round < 2; ++round)
    for (const std::string& c : clauses) input += c + "\n\n";
  std::string expected;
  std::size_t line = 1;
  for (std::size_t at = 0; at < input.size();) {
    const clause_result r = check_clause(std::string_view(input).substr(at));
    if (r.kind != clause_kind::accepted)
      expected += "<stdin>:" + std::to_string(line + r.line - 1) + ":" + std::to_string(r.column) +
                  ": error: " + r.reason + "\n";
    line += static_cast<std::size_t>(
        std::count(input.begin() + static_cast<std::ptrdiff_t>(at),
                   input.begin() + static_cast<std::ptrdiff_t>(at + r.consumed + 1), '\n'));
    at += r.consumed + 1;  // and the blank line after it
  }
  for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(piece);
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(in && out && err);
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);
    options o;
    o.each = true;
    o.explain = true;
    const int status = run_checks_reading(
        o, fileno(in), fileno(out), fileno(err),
        [piece](int fd, void* buf, std::size_t n) { return ::read(fd, buf, std::min(n, piece)); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(err), expected);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
  }
}

// Diagnostics are held back with the answers when the two streams are different files, and
// written right after their answers when both are one file: there each follows its own answer.
TEST(Program, EachExplainOnOneFileWritesEachDiagnosticAfterItsAnswer) {
  const std::string input = "p(#)\nq\nr => s => t\nu\n";
  const fd_outcome apart = run({"--each", "--explain"}, input);
  ASSERT_EQ(apart.out, "Lexicographical error!\n=> q\nSyntactical error!\n=> u\n");
  const std::size_t first_end = apart.err.find('\n') + 1;
  ASSERT_EQ(std::count(apart.err.begin(), apart.err.end(), '\n'), 2);
  const fd_outcome together = test_support::run_over_pipes(input, [](int in, int out, int) {
    const char* args[] = {"seqval", "--each", "--explain"};
    return program_main(3, args, in, out, out);
  });
  EXPECT_EQ(together.status, 0);
  EXPECT_EQ(together.out, "Lexicographical error!\n" + apart.err.substr(0, first_end) +
                              "=> q\nSyntactical error!\n" + apart.err.substr(first_end) +
                              "=> u\n");
}

// Lines that hold only blanks separate the clauses of a batch and end it; they count as lines
// for the diagnostics.
TEST(Program, EachSkipsBlankLinesBetweenClauses) {
  const fd_outcome r = run({"--each", "--explain"}, "p\n\n \t\nq(#)\n\t\n\nr\n \n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "=> p\nLexicographical error!\n=> r\n");
  EXPECT_EQ(r.err, "<stdin>:4:3: error: '#' begins no token\n");
  // The first clause is a clause even when it is blank, as in a run without --each.
  EXPECT_EQ(run({"--each"}, "\np\n").out, check("\n").out + "\n=> p\n");
}

TEST(Program, ExplainLeavesTheAnswerAsItIs) {
  for (const char* input : {"p(X) => q(X)", "p(#)", "p => => q", "p\n#", ""}) {
    const fd_outcome plain = run({}, input);
    const fd_outcome explained = run({"--explain"}, input);
    EXPECT_EQ(explained.out, plain.out) << input;
    EXPECT_EQ(explained.status, plain.status) << input;
  }
}

// A batch caller writes a clause and waits for its answer: the answer must be out before the
// program reads again.
TEST(Program, EachWritesAnAnswerBeforeReadingAgain) {
  // One clause per read, as a caller would write them.
  test_support::expect_answer_before_next_read<options>(run_checks_reading, "p\nq\n", 2, "=> p\n",
                                                        "=> q\n");
}

// A failed clause's diagnostic goes out with its answer, before the rest of its line is read:
// a caller that writes a very long bad line gets both at once, and the line is not kept for them.
TEST(Program, EachExplainWritesTheDiagnosticBeforeReadingTheRestOfTheLine) {
  const std::string input = std::string("\x01") + std::string(100000, 'a') + "\np\n";
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  ASSERT_EQ(::fcntl(err[0], F_SETFL, O_NONBLOCK), 0);
  const int in = ::open("/dev/null", O_RDONLY);
  std::size_t at = 0, reads = 0;
  std::string err_seen_at_second_read;
  options o;
  o.each = o.explain = true;
  const int status = run_checks_reading(o, in, ::open("/dev/null", O_WRONLY), err[1],
                                        [&](int, void* to, std::size_t n) -> ssize_t {
                                          if (++reads == 2)
                                            err_seen_at_second_read = test_support::drain(err[0]);
                                          n = std::min<std::size_t>(n, 4096);
                                          n = std::min(n, input.size() - at);
                                          std::memcpy(to, input.data() + at, n);
                                          at += n;
                                          return static_cast<ssize_t>(n);
                                        });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err_seen_at_second_read,
            "<stdin>:1:1: error: control character 0x01 begins no token\n");
  ::close(err[1]);
  ::close(err[0]);
  ::close(in);
}

TEST(Program, ReadFailureIsFatalAndExplained) {
  test_support::expect_read_failure_fatal<options>(
      run_checks_reading, "Fatal error: exception Sys_error(\"Is a directory\")\n<stdin>: error: " +
                              read_failure_reason("Is a directory") + "\n");
}

TEST(Program, FileReadFailureIsNamedAndTheNextFileChecked) {
  test_support::expect_file_read_failure_named<options>(run_checks_reading, "seqval", "p(X)\n",
                                                        "=> p(x1)\n");
}

}  // namespace
}  // namespace seqval
