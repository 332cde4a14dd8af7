#include "seqval/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace seqval {
namespace {

// Fails every other call with EINTR, starting with the first. The descriptor's close-on-exec flag
// remembers whether an interruption is due, so the reader itself keeps no state.
ssize_t read_interrupted_every_other_call(int fd, void* buf, size_t n) {
  const int flags = ::fcntl(fd, F_GETFD);
  if ((flags & FD_CLOEXEC) != 0) {
    ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
    errno = EINTR;
    return -1;
  }
  ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return ::read(fd, buf, n < 3 ? n : 3);
}

ssize_t read_failing(int, void*, size_t) {
  errno = EIO;
  return -1;
}

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

struct pipe_run {
  int status = -1;
  std::string out, err;
};

// Runs the program over a pipe holding `input`. The writer is closed unless `keep_open`, in which
// case the reading end does not block, so that a read beyond the input fails with EAGAIN.
// `out_fd` replaces the output pipe when it is not -2.
pipe_run run_over_pipe(const std::string& input, ReadFn read_fn, bool keep_open = false,
                  int out_fd = -2) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  if (keep_open) {
    ::fcntl(in[0], F_SETFL, O_NONBLOCK);
  } else {
    ::close(in[1]);
  }
  if (read_fn == read_interrupted_every_other_call) ::fcntl(in[0], F_SETFD, FD_CLOEXEC);
  pipe_run r;
  r.status = run_fds(in[0], out_fd == -2 ? out[1] : out_fd, err[1], read_fn);
  ::close(out[1]);
  ::close(err[1]);
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  for (int fd : {in[0], out[0], err[0]}) ::close(fd);
  if (keep_open) ::close(in[1]);
  return r;
}

TEST(RunFds, RepeatsInterruptedReads) {
  const pipe_run r = run_over_pipe("p(X, y) => q(X)  IF  X == y\n", read_interrupted_every_other_call);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "p(x1,x2) => q(x1)  IF  x1 == x2");
  EXPECT_EQ(r.err, "");
}

TEST(RunFds, AnswersWhileInputStaysOpen) {
  const pipe_run r = run_over_pipe("p(X) => q(X)\n", ::read, /*keep_open=*/true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "p(x1) => q(x1)");
}

TEST(RunFds, FailuresTakeTheFatalPath) {
  struct test_case {
    ReadFn read_fn;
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
    const pipe_run r = run_over_pipe("p\n", c.read_fn, false, c.out_fd);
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
    const pipe_run r = run_over_pipe(input, ::read);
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
