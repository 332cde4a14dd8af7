// GoogleTest expectations that the tests of both programs share (header only, so that the rest
// of the support library needs no GoogleTest): a program run as a child process over inputs and
// answers far larger than a test table holds, over failing standard streams and short of memory,
// and a run over descriptors whose reads follow a script.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/byte_pattern.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptors.h"
#include "tests/support/scripted_read.h"

namespace test_support {

// A place in an input where every byte value is tried: `before`, the byte, `after`. `lexical`
// tells the bytes with which the input is a lexical error.
struct byte_place {
  const char* what;
  std::string before, after;
  bool (*lexical)(unsigned);
};

// Calls `check(input, lexical)` for every place and byte value, traced with both.
inline void for_every_byte(
    const std::vector<byte_place>& places,
    const std::function<void(const std::string& input, bool lexical)>& check) {
  for (const byte_place& p : places) {
    for (unsigned c = 0; c < 256; ++c) {
      SCOPED_TRACE(std::string(p.what) + ", byte " + std::to_string(c));
      check(p.before + static_cast<char>(c) + p.after, p.lexical(c));
    }
  }
}

// Runs `program` on `input` and checks that it answers `expected` with status 0.
inline void expect_streamed_answer(const std::string& program, byte_pattern input,
                                   byte_pattern expected) {
  const child_result r =
      run_child(program, {}, {}, input, [&](std::string_view b) { expected.match(b); });
  ASSERT_FALSE(r.hung);
  EXPECT_TRUE(r.exited && r.status == 0) << r.describe();
  std::string where;
  EXPECT_TRUE(expected.matched_all(&where)) << where;
}

// A run of the program with its standard streams set up as `streams` asks.
struct stream_case {
  const char* name;
  child_streams streams;
  std::string input;
  bool exited;           // else killed by a signal
  int status_or_signal;  // the exit status, or the signal
  std::string out, err;
};

// The cases in which both programs fail alike: the reader of standard output gone, with
// SIGPIPE as it comes and ignored; standard output and standard error full; standard input with
// no data yet, which is waited on. `input` is one the program answers with status 0, as `answer`.
inline std::vector<stream_case> common_stream_cases(const std::string& input,
                                                    const std::string& answer) {
  const std::string sys_error = "Fatal error: exception Sys_error(\"";
  return {
      {"reader of stdout gone, SIGPIPE default",
       {child_stdin::pipe, child_stdout::reader_gone},
       input,
       false,
       SIGPIPE,
       "",
       ""},
      {"reader of stdout gone, SIGPIPE ignored",
       {child_stdin::pipe, child_stdout::reader_gone, child_stderr::pipe, true},
       input,
       true,
       2,
       "",
       sys_error + "Broken pipe\")\n"},
      {"stdout and stderr full",
       {child_stdin::pipe, child_stdout::full, child_stderr::full},
       input,
       true,
       2,
       "",
       ""},
      // A caller may leave its end of the pipe non-blocking: reads that find no data yet are
      // waited on, and the answer is the usual one.
      {"stdin non-blocking, written a byte at a time",
       {child_stdin::nonblocking_open_pipe, child_stdout::pipe, child_stderr::pipe, false, 0, true},
       input,
       true,
       0,
       answer,
       ""},
  };
}

inline void expect_stream_cases(const std::string& program, const std::vector<stream_case>& cases) {
  for (const stream_case& c : cases) {
    SCOPED_TRACE(c.name);
    byte_pattern in{{c.input, 1}};
    std::string out;
    const child_result r =
        run_child(program, {}, c.streams, in, [&](std::string_view b) { out.append(b); });
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exited, c.exited) << r.describe();
    EXPECT_EQ(r.exited ? r.status : r.signal, c.status_or_signal) << r.describe();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// An input that needs more memory than the process may have: the run ends on the failure path,
// one fatal line and status 2, never with a crash.
inline void expect_out_of_memory_fatal(const std::string& program, byte_pattern input) {
  if (built_with_asan) GTEST_SKIP() << "AddressSanitizer needs more address space";
  std::string out;
  const child_result r = run_short_of_memory(program, input, out);
  ASSERT_FALSE(r.hung);
  EXPECT_TRUE(r.exited && r.status == 2) << r.describe();
  EXPECT_EQ(out, "");
  EXPECT_EQ(r.err, "Fatal error: exception Out_of_memory\n");
}

// A run over descriptors whose reads follow `read`; what it must return and write.
struct read_seam_case {
  const char* name;
  scripted_read read;
  int status;
  std::string out, err;
};

// Runs `run_fds(0, out_fd, err_fd, read)` for each case over memory files.
inline void expect_read_seam_cases(
    const std::function<int(int in_fd, int out_fd, int err_fd, scripted_read read)>& run_fds,
    const std::vector<read_seam_case>& cases) {
  for (const read_seam_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script stands in for reads of /dev/null, which a program may wait on with poll(2) and
    // never has to wait for.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    const fd_outcome o =
        run_into_memory_files([&](int out, int err) { return run_fds(in, out, err, c.read); });
    ::close(in);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace test_support
