// GoogleTest expectations on the command line that both programs keep alike (header only, as
// expectations.h): parsing the options, --help and --version reading nothing, batch answers
// written before the next read, and a read failure on the fatal path. Each program's cli_test
// passes its own entry points and texts.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/descriptors.h"
#include "tests/support/scripted_read.h"

namespace test_support {

// A program's entry point over descriptors, as both programs' program_main.
using program_main_fn = int (*)(int argc, const char* const* argv, int in_fd, int out_fd,
                                int err_fd);

// Runs `main` as the program `name` with `args` on `input` (in a pipe, so small inputs only).
inline fd_outcome run_program(program_main_fn main, const char* name, std::vector<const char*> args,
                              const std::string& input) {
  args.insert(args.begin(), name);
  return run_over_pipes(input, [&](int in, int out, int err) {
    return main(static_cast<int>(args.size()), args.data(), in, out, err);
  });
}

// `parse_options(argc, argv)` sets every option, before and after the operands, keeps the
// operands in order ("-" among them, and after "--" whatever they look like), and stops at the
// first argument of `unknown` that follows a known one, naming it.
template <class Parse_options>
void expect_options_parsed(Parse_options parse_options, const char* name,
                           std::initializer_list<const char*> unknown) {
  const char* all[] = {
      name,          "--each",        "a",  "--explain", "--help", "-", "--version",
      "--exit-code", "--format=json", "--", "--each",    "-x",     ""};
  const auto o = parse_options(13, all);
  EXPECT_TRUE(o.each && o.explain && o.help && o.version && o.exit_code);
  EXPECT_TRUE(o.format == decltype(o.format)::json);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a", "-", "--each", "-x", ""}));
  EXPECT_FALSE(o.unknown);
  const char* spelled_apart[] = {name, "--format=json", "--format", "text"};
  const auto t = parse_options(4, spelled_apart);
  EXPECT_TRUE(t.format == decltype(t.format)::text);
  EXPECT_TRUE(t.files.empty());
  for (const char* bad : unknown) {
    const char* argv[] = {name, "--each", bad, "--bogus"};
    const auto u = parse_options(4, argv);
    ASSERT_TRUE(u.unknown) << bad;
    EXPECT_EQ(*u.unknown, bad);
  }
}

// --help then --version write `expected` and read nothing: standard input is a descriptor that
// cannot be read.
inline void expect_help_and_version_read_nothing(program_main_fn main, const char* name,
                                                 const std::string& expected) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const char* help[] = {name, "--help"};
  EXPECT_EQ(main(2, help, -1, out[1], 2), 0);
  const char* version[] = {name, "--version"};
  EXPECT_EQ(main(2, version, -1, out[1], 2), 0);
  ::close(out[1]);
  const std::string text = drain(out[0]);
  ::close(out[0]);
  EXPECT_EQ(text, expected);
}

// A batch caller writes one input and waits for its answer: `run_checks` with the option each,
// over `input` read `piece` bytes at a time (one input a read), must have written `first` before
// its second read, and `second` after it.
template <class Options, class Run_checks>
void expect_answer_before_next_read(Run_checks run_checks, const std::string& input,
                                    std::size_t piece, const std::string& first,
                                    const std::string& second) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  read_noting_output read{out[0], piece};
  const int in = pipe_holding(input);
  Options o;
  o.each = true;
  EXPECT_EQ(run_checks(o, in, out[1], 2, std::ref(read)), 0);
  ::close(in);
  ::close(out[1]);
  EXPECT_EQ(read.seen, first);
  ::fcntl(out[0], F_SETFL, 0);
  EXPECT_EQ(drain(out[0]), second);
  ::close(out[0]);
}

// `run_checks` with the options each and explain, over a directory as its input, ends with
// status 2 and writes `expected_err`.
template <class Options, class Run_checks>
void expect_read_failure_fatal(Run_checks run_checks, const std::string& expected_err) {
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  Options o;
  o.explain = true;
  o.each = true;
  EXPECT_EQ(run_checks(o, dir, 1, err[1], ::read), 2);
  ::close(dir);
  ::close(err[1]);
  EXPECT_EQ(drain(err[0]), expected_err);
  ::close(err[0]);
}

// A FILE whose reading fails is named with the system's reason on standard error, nothing is
// written for it, the FILE after it is still checked, and the status is 2: `run_checks` over two
// files that hold `input`, the first read of all failing with EIO, must write `answer` (the
// second file's) and name `program`'s first file.
template <class Options, class Run_checks>
void expect_file_read_failure_named(Run_checks run_checks, const char* program,
                                    const std::string& input, const std::string& answer) {
  char dir[] = "/tmp/cli-test-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string first = std::string(dir) + "/first", second = std::string(dir) + "/second";
  for (const std::string& path : {first, second}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fd);
  }
  Options o;
  o.files = {first, second};
  int calls = 0;
  const auto failing_first = [&calls](int fd, void* buf, std::size_t n) -> ssize_t {
    if (calls++ == 0) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, buf, n);
  };
  const fd_outcome r = run_into_memory_files(
      [&](int out, int err) { return run_checks(o, -1, out, err, failing_first); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, answer);
  EXPECT_EQ(r.err, std::string(program) + ": " + first + ": Input/output error\n");
  ::unlink(first.c_str());
  ::unlink(second.c_str());
  ::rmdir(dir);
}

}  // namespace test_support
