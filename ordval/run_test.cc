#include "ordval/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ordval/relations_testing.h"
#include "ordval/run_testing.h"
#include "tests/support/descriptors.h"
#include "tests/support/scripted_read.h"

namespace ordval {
namespace {

using test_support::drain;
using test_support::scripted_read;
using step = test_support::read_step;

TEST(CheckTable, MinimalityWinsOverCycles) {
  // The problem found, as the report's message, or "" when there is none.
  const auto found = [](const Dico& dico) {
    const table_problem p = check_table(dico);
    return p ? problem_message(dico, p) : std::string();
  };
  Dico dico;
  EXPECT_EQ(found(dico), "");
  dico.snapshot();
  traiter_prec(dico, {"a"}, {"b"}, relation_symbol::above);
  EXPECT_EQ(found(dico), "");
  dico.snapshot();
  traiter_prec(dico, {"b"}, {"a"}, relation_symbol::above);
  EXPECT_EQ(check_table(dico).kind, line_kind::cycle);
  EXPECT_EQ(found(dico), "\"Cycle with operator \\\"a\\\"\"");
  traiter_prec(dico, {"="}, {"c"}, relation_symbol::above);
  EXPECT_EQ(check_table(dico).kind, line_kind::not_minimal);
  EXPECT_EQ(found(dico), "\"Operator \\\"=\\\" has to be strictly minimal\"");
  dico.rollback();
  EXPECT_EQ(found(dico), "");
}

TEST(Check, ReportsAndRollsBack) {
  const outcome o = check("[a > b]\n[b > a]\n[= > a]\n[a > c] c\n[a # b]\n[]\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "{ { { 1 \"Cycle with operator \\\"a\\\"\"} { 2 \"Operator \\\"=\\\" has to be "
            "strictly minimal\"} { 3 \"Syntactical error!\"} { 4 \"Lexicographical error!\"}} { "
            "{ a {} { b} }} }\n");
}

// Lists far longer than the part the report gathers ahead, shared by two operators.
TEST(Check, ReportsLongSharedListsWhole) {
  std::string input = "[a >", names;
  for (int i = 0; i < 5000; ++i) input += " n" + std::to_string(i);
  for (int i = 5000; i-- > 0;) names += " n" + std::to_string(i);
  input += "]\n[b = a]\n[]\n";
  EXPECT_EQ(check(input).out, "{ {} { { a { b} {" + names + "} } { b { a} {" + names + "} }} }\n");
}

TEST(Check, TwoRunsInOneProcessAreIndependent) {
  EXPECT_EQ(check("[a > b]\n[]\n").out, "{ {} { { a {} { b} }} }\n");
  EXPECT_EQ(check("[]\n").out, "{ {} {} }\n");
}

TEST(Check, InputEndingBeforeTheEndLineIsFatal) {
  for (const char* input : {"", "[a > b]\n", "[]\r\n", "[a > b]"}) {
    const outcome o = check(input);
    EXPECT_EQ(o.status, 2) << input;
    EXPECT_EQ(o.out, "") << input;
    EXPECT_EQ(o.err, "Fatal error: exception End_of_file\n") << input;
  }
  // A default view holds a null pointer: it is read as no bytes, never copied from.
  const outcome none = check(std::string_view{});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "Fatal error: exception End_of_file\n");
}

// Lines that each fail after changing a table with a class of 100: every one makes hundreds of
// list nodes that nothing holds once it is undone.
std::string failing_lines_on_a_class(int lines) {
  std::string in = "[a =";
  for (int i = 0; i < 100; ++i) in += " g" + std::to_string(i);
  in += "]\n";
  for (int i = 0; i < lines; ++i) in += "[a = f] ]\n";
  return in + "[]\n";
}

TEST(Check, ListsThatNothingHoldsAreGivenBack) {
  Dico dico;
  const std::string input = failing_lines_on_a_class(20000);
  line_reader lines(memory_source(input));
  const std::vector<line_error> errors = check_line(dico, lines).errors;
  EXPECT_EQ(errors.size(), 20000u);
  // The lines make some 4 million nodes in all, the table holds a few hundred; the garbage is
  // moved out once it reaches a million nodes or twice what is in use.
  EXPECT_LT(dico.lists.size(), std::size_t{3} << 19);
}

// A run that would need more names or list nodes than its limits ends as out of memory, with
// nothing on standard output; the same run within its limits answers as without them. The list
// limit counts the nodes in use, not those made over the run.
TEST(Check, RunsBeyondTheirLimitsEndAsOutOfMemory) {
  const std::string fatal = "Fatal error: exception Out_of_memory\n";
  struct row {
    std::string input;
    dico_limits limits;
    bool fits;
  };
  const std::string chain = "[a > b]\n[b > c]\n[c > d]\n[d > e]\n[]\n";
  const std::string failing = failing_lines_on_a_class(10000);
  const row rows[] = {
      {chain, {.names = 6, .list_nodes = 1000}, true},  // a to e, and ">"
      {chain, {.names = 5, .list_nodes = 1000}, false},
      {chain, {.names = 6, .list_nodes = 8}, false},
      {failing, {.names = 1000, .list_nodes = std::size_t{3} << 19}, true},
      {failing, {.names = 1000, .list_nodes = 80}, false},
  };
  for (const row& r : rows) {
    const outcome o = check(r.input, r.limits);
    if (r.fits) {
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.out, check(r.input).out);
    } else {
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err, fatal);
    }
  }
}

TEST(RunFds, RepeatsAnInterruptedReadAndReportsReadErrors) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  // Each run's first read is interrupted; in the second run, the read after it fails.
  const scripted_read serving{{{step::fail, "", EINTR}, {step::data, "[a > b]\n[]\n"}}};
  const scripted_read failing{{{step::fail, "", EINTR}, {step::fail, "", EIO}}};
  EXPECT_EQ(run_fds(0, out[1], err[1], serving), 0);
  EXPECT_EQ(run_fds(0, out[1], err[1], failing), 2);
  close(out[1]);
  close(err[1]);
  EXPECT_EQ(drain(out[0]), "{ {} { { a {} { b} }} }\n");
  EXPECT_EQ(drain(err[0]),
            std::string("Fatal error: exception Sys_error(\"") + std::strerror(EIO) + "\")\n");
  close(out[0]);
  close(err[0]);
}

// An unnamed temporary file holding `bytes`, read from its start; larger than a pipe holds.
int temp_file(const std::string& bytes) {
  char path[] = "/tmp/ordval_run_test_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return fd;
  unlink(path);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A report many times the output buffer, with a name longer than the buffer and failed lines,
// goes out through run_fds exactly as check() returns it; into a full device it ends on the
// fatal path with nothing else on standard error.
TEST(RunFds, StreamsALargeReportAndReportsWriteErrors) {
  std::string input =
      "[" + std::string(70000, 'n') + " > b]\n[b > " + std::string(70000, 'n') + "]\n[a # b]\n";
  for (int i = 1; i < 300; ++i)
    input += "[c" + std::to_string(i) + " > c" + std::to_string(i + 1) + "]\n";
  input += "[]\n";
  const outcome expected = check(input);
  ASSERT_EQ(expected.status, 0);
  ASSERT_GT(expected.out.size(), 4u << 16);
  const std::string n(70000, 'n');
  EXPECT_EQ(expected.out.rfind("{ { { 1 \"Cycle with operator \\\"" + n +
                                   "\\\"\"} { 2 \"Lexicographical error!\"}} {",
                               0),
            0u);
  EXPECT_NE(expected.out.find(" { " + n + " {} { b} }"), std::string::npos);
  EXPECT_NE(expected.out.find(" { c1 {} { c300 c299 c298 "), std::string::npos);
  EXPECT_EQ(expected.out.substr(expected.out.size() - 4), "} }\n");

  int in = temp_file(input), out = temp_file(""), err[2];
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  ASSERT_EQ(pipe(err), 0);
  EXPECT_EQ(run_fds(in, out, err[1]), 0);
  ASSERT_EQ(lseek(out, 0, SEEK_SET), 0);
  EXPECT_EQ(drain(out), expected.out);
  close(out);

  ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(run_fds(in, full, err[1]), 2);
  close(in);
  close(full);
  close(err[1]);
  EXPECT_EQ(drain(err[0]),
            std::string("Fatal error: exception Sys_error(\"") + std::strerror(ENOSPC) + "\")\n");
  close(err[0]);
}

}  // namespace
}  // namespace ordval
