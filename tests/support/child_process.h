// Runs a program as a child process with its standard streams set up as a test asks (pipes,
// closed, a directory, a full device, a reader that has gone), feeds its standard input from a
// byte pattern and hands its standard output to a consumer as it comes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/byte_pattern.h"

namespace test_support {

enum class child_stdin {
  pipe,                   // receives the input, then is closed
  held_open_pipe,         // receives the input, then stays open until the child has exited
  nonblocking_open_pipe,  // like held_open_pipe, and the child's end does not block
  closed,
  directory,
};
enum class child_stdout { pipe, full, closed, reader_gone };
enum class child_stderr { pipe, full };

struct child_streams {
  child_stdin in = child_stdin::pipe;
  child_stdout out = child_stdout::pipe;
  child_stderr err = child_stderr::pipe;
  bool ignore_sigpipe = false;          // the child starts with SIGPIPE ignored
  std::size_t address_space_limit = 0;  // RLIMIT_AS of the child in bytes, 0 for none
  bool trickle = false;                 // the input is written a byte at a time, with pauses
  std::string cwd{};                    // the child's working directory; empty: the parent's
};

struct child_result {
  bool hung = false;
  bool exited = false;
  int status = -1;  // exit status when exited
  int signal = 0;   // terminating signal otherwise
  std::string err;  // standard error
  // "exit 2, stderr ..." or "killed by signal ..." or "hung", for a failed expectation.
  std::string describe() const;
  // The exit status, or 128 + the signal as a shell shows it; -1 when hung.
  int shell_status() const;
};

// Runs `program` with `args`. Standard input receives what `input` yields (for the pipe kinds);
// standard output goes to `on_out` in chunks (for child_stdout::pipe). A child still running
// `hang_guard_seconds` after it was started is killed and counts as hung.
child_result run_child(const std::string& program, const std::vector<std::string>& args,
                       const child_streams& streams, byte_pattern& input,
                       const std::function<void(std::string_view)>& on_out,
                       int hang_guard_seconds = 600);

// Runs `program` without arguments on `input` with an address space of 128 MiB, far less than
// the input needs; what it writes to standard output goes to `out`.
child_result run_short_of_memory(const std::string& program, byte_pattern& input, std::string& out);

// Whether this build runs under AddressSanitizer, whose shadow memory alone needs far more
// address space than run_short_of_memory allows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool built_with_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool built_with_asan = true;
#else
inline constexpr bool built_with_asan = false;
#endif
#else
inline constexpr bool built_with_asan = false;
#endif

}  // namespace test_support
