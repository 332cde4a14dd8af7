#include "seqval/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "seqval/diagnose.h"
#include "seqval/seqval.h"
#include "seqval/version.h"

namespace seqval {
namespace {

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

// A pipe holding `input`, its writing end closed.
int input_fd(const std::string& input) {
  int p[2];
  EXPECT_EQ(::pipe(p), 0);
  EXPECT_EQ(::write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(p[1]);
  return p[0];
}

struct run_outcome {
  int status;
  std::string out, err;
};

// Runs the program on `input` (in a pipe, so small inputs only) with `args`.
run_outcome run(std::vector<const char*> args, const std::string& input) {
  args.insert(args.begin(), "seqval");
  int out[2], err[2];
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const int in = input_fd(input);
  run_outcome r;
  r.status = program_main(static_cast<int>(args.size()), args.data(), in, out[1], err[1]);
  ::close(in);
  ::close(out[1]);
  ::close(err[1]);
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  return r;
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
  const run_outcome r = run({"--explain", "--fast"}, "p\n");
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
  const run_outcome r = run({"--each"}, input);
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
  const run_outcome r = run({"--each", "--explain"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, expected);
}

TEST(Program, ExplainLeavesTheAnswerAsItIs) {
  for (const char* input : {"p(X) => q(X)", "p(#)", "p => => q", "p\n#", ""}) {
    const run_outcome plain = run({}, input);
    const run_outcome explained = run({"--explain"}, input);
    EXPECT_EQ(explained.out, plain.out) << input;
    EXPECT_EQ(explained.status, plain.status) << input;
  }
}

// A batch caller writes a clause and waits for its answer: the answer must be out before the
// program reads again.
int answers_out = -1;
std::string seen_before_second_read;
int reads = 0;
ssize_t read_noting_answers(int fd, void* buf, size_t n) {
  if (++reads == 2) {
    ::fcntl(answers_out, F_SETFL, O_NONBLOCK);
    char tmp[256];
    const ssize_t got = ::read(answers_out, tmp, sizeof tmp);
    if (got > 0) seen_before_second_read.assign(tmp, static_cast<std::size_t>(got));
  }
  // One clause per read, as a caller would write them.
  return ::read(fd, buf, n < 2 ? n : 2);
}

TEST(Program, EachWritesAnAnswerBeforeReadingAgain) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  answers_out = out[0];
  const int in = input_fd("p\nq\n");
  options o;
  o.each = true;
  EXPECT_EQ(run_checks(o, in, out[1], 2, read_noting_answers), 0);
  ::close(in);
  ::close(out[1]);
  EXPECT_EQ(seen_before_second_read, "=> p\n");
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
