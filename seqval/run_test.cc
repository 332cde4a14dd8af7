#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "seqval/run_testing.h"
#include "tests/support/descriptors.h"
#include "tests/support/scripted_read.h"

namespace seqval {
namespace {

using test_support::fd_outcome;
using step = test_support::read_step;

// Fails every other call with EINTR, starting with the first, and reads at most 3 bytes a call.
test_support::scripted_read read_interrupted_every_other_call() {
  return {{{step::from_fd}}, 3, 2, 1};
}

ssize_t read_failing(int, void*, size_t) {
  errno = EIO;
  return -1;
}

// Runs the program over a pipe holding `input`. The writer is closed unless `keep_open`, in which
// case the reading end does not block, so that a read beyond the input fails with EAGAIN.
// `out_fd` replaces the output pipe when it is not -2.
fd_outcome run_over_pipe(const std::string& input, read_fn reader, bool keep_open = false,
                         int out_fd = -2) {
  return test_support::run_over_pipes(
      input,
      [&](int in, int out, int err) {
        return run_fds(in, out_fd == -2 ? out : out_fd, err, std::move(reader));
      },
      keep_open);
}

TEST(RunFds, RepeatsInterruptedReads) {
  const fd_outcome r =
      run_over_pipe("p(X, y) => q(X)  IF  X == y\n", read_interrupted_every_other_call());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "p(x1,x2) => q(x1)  IF  x1 == x2");
  EXPECT_EQ(r.err, "");
}

TEST(RunFds, AnswersWhileInputStaysOpen) {
  const fd_outcome r = run_over_pipe("p(X) => q(X)\n", ::read, /*keep_open=*/true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "p(x1) => q(x1)");
}

TEST(RunFds, FailuresTakeTheFatalPath) {
  struct test_case {
    read_fn reader;
    int out_fd;  // -2: a working pipe
    std::string err;
  };
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const std::vector<test_case> cases = {
      {read_failing, -2, "Fatal error: exception Sys_error(\"Input/output error\")\n"},
      {::read, full, "Fatal error: exception Sys_error(\"No space left on device\")\n"},
      {::read, -1, "Fatal error: exception Sys_error(\"Bad file descriptor\")\n"},
  };
  for (const test_case& c : cases) {
    const fd_outcome r = run_over_pipe("p\n", c.reader, false, c.out_fd);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  ::close(full);
}

TEST(FatalErrorLine, CutsTheFailureTextAfter255Characters) {
  EXPECT_EQ(fatal_error_line("End_of_file"), "Fatal error: exception End_of_file\n");
  const std::string long_text = "Sys_error(\"" + std::string(300, 'e') + "\")";
  EXPECT_EQ(fatal_error_line(long_text),
            "Fatal error: exception " + long_text.substr(0, 255) + "\n");
}

TEST(Check, AnswersLikeTheProgram) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"p(x) => q(x)", "p(x1) => q(x1)"},
      {"p[x]", "Lexicographical error!"},
      {"p(x", "Syntactical error!"},
  };
  for (const auto& [input, out] : cases) {
    const outcome o = check(input);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, out);
    EXPECT_EQ(o.err, "");
    const fd_outcome r = run_over_pipe(input, ::read);
    EXPECT_EQ(r.out, o.out);
    EXPECT_EQ(r.status, o.status);
  }
}

TEST(Check, ConcurrentChecksAreIndependent) {
  // Two clauses that number their variables differently, checked many times at once.
  const std::string a = "p(x, y, z)", b = "p(z, y, x, w(z))";
  const std::string ea = check(a).out, eb = check(b).out;
  EXPECT_EQ(ea, "=> p(x1,x2,x3)");
  EXPECT_EQ(eb, "=> p(x1,x2,x3,w(x1))");
  std::vector<std::string> ra(200), rb(200);
  std::thread ta([&] {
    for (auto& s : ra) s = check(a).out;
  });
  std::thread tb([&] {
    for (auto& s : rb) s = check(b).out;
  });
  ta.join();
  tb.join();
  for (const auto& s : ra) EXPECT_EQ(s, ea);
  for (const auto& s : rb) EXPECT_EQ(s, eb);
}

}  // namespace
}  // namespace seqval
