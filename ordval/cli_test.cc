#include "ordval/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ordval/cli_testing.h"
#include "ordval/diagnose.h"
#include "ordval/ordval.h"
#include "ordval/version.h"
#include "tests/support/cli_expectations.h"

namespace ordval {
namespace {

using test_support::fd_outcome;

// Runs the program on `input` (in a pipe, so small inputs only) with `args`.
fd_outcome run(std::vector<const char*> args, const std::string& input) {
  return test_support::run_program(program_main, "ordval", std::move(args), input);
}

TEST(Options, ParsesEveryOptionAndStopsAtAnUnknownOne) {
  test_support::expect_options_parsed(
      parse_options, "ordval", {"-h", "--EXPLAIN", "--each=1", "--format=xml", "--exit-code=1"});
}

// --help and --version read nothing: standard input is a descriptor that cannot be read.
TEST(Program, HelpAndVersionReadNothing) {
  test_support::expect_help_and_version_read_nothing(program_main, "ordval",
                                                     usage_text() + "ordval " ORDVAL_VERSION "\n");
  EXPECT_EQ(std::string(ordval::version()), ORDVAL_VERSION);
}

TEST(Program, HelpNamesEveryOptionTheExitStatusesAndAnExample) {
  const std::string help = usage_text();
  for (const char* piece :
       {"--each", "--explain", "--help", "--version", "--exit-code", "--format=json", "141",
        "SIGPIPE", "FILE:LINE:COLUMN: error:", "printf '[a > b]\\n[]\\n' | ordval"})
    EXPECT_NE(help.find(piece), std::string::npos) << piece;
}

TEST(Program, UnknownArgumentIsNamedWithStatus2) {
  const fd_outcome r = run({"--explain", "--fast"}, "[]\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, unknown_argument_line("--fast"));
  EXPECT_NE(r.err.find("'--fast'"), std::string::npos);
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);  // one line
}

const std::vector<std::string> signatures = {"[a > b]\n[b > a]\n[]\n", "[]\n", "[a\n[x]\n\n[ ]\n",
                                             "[-> > a]\n[= > a]\n[a = =]\n[]\n",
                                             "[c > d]\n[a b > c]\n[d = a]\n[]\n"};

// Each report of a batch is the report of its signature alone, tables kept apart.
TEST(Program, EachReportsEverySignatureAsAloneRun) {
  std::string input, expected;
  for (const std::string& s : signatures) {
    input += s;
    expected += check(s).out;
  }
  const fd_outcome r = run({"--each"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

// With --explain, every failed line of a batch gets the diagnosis check_signature gives it
// alone, moved to its line in the whole input.
TEST(Program, EachExplainAgreesWithCheckSignature) {
  std::string input, expected;
  std::size_t first_line = 1;
  for (const std::string& s : signatures) {
    const signature_result alone = check_signature(s);
    for (const line_outcome& l : alone.lines)
      if (!l.reason.empty())
        expected += "<stdin>:" + std::to_string(first_line + static_cast<std::size_t>(l.line_no)) +
                    ":" + std::to_string(l.column) + ": error: " + l.reason + "\n";
    input += s;
    first_line += alone.lines.size();
  }
  const fd_outcome r = run({"--each", "--explain"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, expected);
}

TEST(Program, ExplainLeavesTheReportAsItIs) {
  for (const char* input : {"[a > b]\n[]\n", "[a\n[]\n", "[a > b]\n", "", "[]\r\n"}) {
    const fd_outcome plain = run({}, input);
    const fd_outcome explained = run({"--explain"}, input);
    EXPECT_EQ(explained.out, plain.out) << input;
    EXPECT_EQ(explained.status, plain.status) << input;
    EXPECT_TRUE(explained.err.starts_with(plain.err)) << input;
  }
}

TEST(Program, EachStopsAtTheEndOfInputBetweenSignatures) {
  EXPECT_EQ(run({"--each"}, "").status, 0);
  EXPECT_EQ(run({"--each"}, "").out, "");
  const fd_outcome cut = run({"--each"}, "[]\n[a > b]\n");
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.out, check("[]\n").out);
  EXPECT_EQ(cut.err, "Fatal error: exception End_of_file\n");
}

// A batch caller writes a signature and waits for its report: the report must be out before
// the program reads again.
TEST(Program, EachWritesAReportBeforeReadingAgain) {
  // One signature per read, as a caller would write them.
  test_support::expect_answer_before_next_read<options>(run_checks_reading, "[]\n[]\n", 3,
                                                        "{ {} {} }\n", "{ {} {} }\n");
}

TEST(Program, ReadFailureIsFatalAndExplained) {
  test_support::expect_read_failure_fatal<options>(
      run_checks_reading, "Fatal error: exception Sys_error(\"Is a directory\")\n<stdin>: error: " +
                              read_failure_reason("Is a directory") + "\n");
}

TEST(Program, FileReadFailureIsNamedAndTheNextFileChecked) {
  test_support::expect_file_read_failure_named<options>(
      run_checks_reading, "ordval", "[a > b]\n[]\n", "{ {} { { a {} { b} }} }\n");
}

}  // namespace
}  // namespace ordval
