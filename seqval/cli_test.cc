#include "cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "diagnose.h"
#include "seqval.h"
#include "seqval/version.h"
#include "tests/support/descriptors.h"
#include "tests/support/scripted_read.h"

namespace seqval {
namespace {

using test_support::drain;
using test_support::fd_outcome;

// Runs the program on `input` (in a pipe, so small inputs only) with `args`.
fd_outcome run(std::vector<const char*> args, const std::string& input) {
  args.insert(args.begin(), "seqval");
  return test_support::run_over_pipes(input, [&](int in, int out, int err) {
    return program_main(static_cast<int>(args.size()), args.data(), in, out, err);
  });
}

TEST(Options, ParsesEveryOptionAndStopsAtAnUnknownOne) {
  const char* all[] = {"seqval", "--each", "--explain", "--help", "--version"};
  const options o = parse_options(5, all);
  EXPECT_TRUE(o.each && o.explain && o.help && o.version);
  EXPECT_FALSE(o.unknown);
  for (const char* bad : {"", "-", "-h", "--EACH", "--each=1", "explain"}) {
    const char* argv[] = {"seqval", "--each", bad, "--bogus"};
    const options u = parse_options(4, argv);
    ASSERT_TRUE(u.unknown) << bad;
    EXPECT_EQ(*u.unknown, bad);
  }
}

// --help and --version read nothing: standard input is a descriptor that cannot be read.
TEST(Program, HelpAndVersionReadNothing) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const char* help[] = {"seqval", "--help"};
  EXPECT_EQ(program_main(2, help, -1, out[1], 2), 0);
  const char* version[] = {"seqval", "--version"};
  EXPECT_EQ(program_main(2, version, -1, out[1], 2), 0);
  ::close(out[1]);
  const std::string text = drain(out[0]);
  ::close(out[0]);
  EXPECT_EQ(text, usage_text() + "seqval " SEQVAL_VERSION "\n");
  EXPECT_EQ(std::string(seqval::version()), SEQVAL_VERSION);
}

TEST(Program, HelpNamesEveryOptionTheExitStatusesAndAnExample) {
  const std::string help = usage_text();
  for (const char* piece : {"--each", "--explain", "--help", "--version", "141", "SIGPIPE",
                            "<stdin>:LINE:COLUMN: error:", "echo 'p(X) => q(X)' | seqval"})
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
  const std::vector<std::string> clauses = {"p(X, Y) => q(Y)", "p(#)", "", "p => q => r",
                                            "x = a+b&c", "p(a,\\\nb)", "p IF a == b AND c == d"};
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
  const std::vector<std::string> clauses = {"p", "q(#) junk", "r,\\\n s)", "", "t(a+b&c)"};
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
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // One clause per read, as a caller would write them.
  test_support::read_noting_output read{out[0], 2};
  const int in = test_support::pipe_holding("p\nq\n");
  options o;
  o.each = true;
  EXPECT_EQ(run_checks(o, in, out[1], 2, std::ref(read)), 0);
  ::close(in);
  ::close(out[1]);
  EXPECT_EQ(read.seen, "=> p\n");
  ::fcntl(out[0], F_SETFL, 0);
  EXPECT_EQ(drain(out[0]), "=> q\n");
  ::close(out[0]);
}

TEST(Program, ReadFailureIsFatalAndExplained) {
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  options o;
  o.explain = true;
  o.each = true;
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  EXPECT_EQ(run_checks(o, dir, 1, err[1]), 2);
  ::close(dir);
  ::close(err[1]);
  EXPECT_EQ(drain(err[0]), "Fatal error: exception Sys_error(\"Is a directory\")\n<stdin>: error: " +
                               read_failure_reason("Is a directory") + "\n");
  ::close(err[0]);
}

}  // namespace
}  // namespace seqval
