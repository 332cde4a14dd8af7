// Runs a table of end-to-end cases against one program and compares stdout, stderr and the exit
// status byte for byte. The table format is the one tests/support/case_table.h reads. Flags
// (comma separated, "-" for none):
//   open          keep stdin open after writing it, until the program has exited
//   trickle       write stdin one byte at a time with short pauses
//   stdin=dir     stdin is a directory (nothing is written)
//   stdin=closed  stdin is closed
//   stdout=full   stdout is /dev/full
//   stdout=closed stdout is closed
//   arg=TEXT      pass TEXT as the next command-line argument (repeat for more)
//   file=NAME:TEXT  the program runs in a scratch directory that holds the file NAME with
//                 the bytes TEXT (repeat for more)
//   dir=NAME      the scratch directory holds the directory NAME
//
// With --same-stdout-with ARG before PROGRAM, every case runs a second time with ARG added
// before its own arguments, and that run must give the same stdout and status as the table
// says (its stderr is not compared): an option that only adds to stderr is checked on every
// case of a table.
// A program that has not exited 20 s after it was started counts as hung.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_table.h"
#include "tests/support/child_process.h"

namespace {

using test_support::child_stdin;
using test_support::child_stdout;
using test_support::escaped;
using test_support::table_case;

// The flags of `flags`, in order.
std::vector<std::string> flag_list(const std::string& flags) {
  std::vector<std::string> list;
  std::stringstream ss(flags);
  std::string item;
  while (std::getline(ss, item, ',')) list.push_back(item);
  return list;
}

struct run_outcome {
  std::string out;
  test_support::child_result result;
};

// A directory of its own for one case's files, removed afterwards.
class scratch_dir {
 public:
  ~scratch_dir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() {
    if (path_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "e2e-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
      path_ = pattern;
    }
    return path_;
  }

 private:
  std::string path_;
};

run_outcome run(const std::string& program, const table_case& c,
                const std::vector<std::string>& extra) {
  std::vector<std::string> args;
  test_support::child_streams streams;
  scratch_dir scratch;
  for (const std::string& flag : flag_list(c.flags)) {
    if (flag.rfind("arg=", 0) == 0)
      args.push_back(flag.substr(4));
    else if (flag.rfind("file=", 0) == 0) {
      const std::size_t colon = flag.find(':');
      std::ofstream(scratch.path() + "/" + flag.substr(5, colon - 5), std::ios::binary)
          << flag.substr(colon + 1);
      streams.cwd = scratch.path();
    } else if (flag.rfind("dir=", 0) == 0) {
      std::filesystem::create_directory(scratch.path() + "/" + flag.substr(4));
      streams.cwd = scratch.path();
    } else if (flag == "open")
      streams.in = child_stdin::held_open_pipe;
    else if (flag == "trickle")
      streams.trickle = true;
    else if (flag == "stdin=dir")
      streams.in = child_stdin::directory;
    else if (flag == "stdin=closed")
      streams.in = child_stdin::closed;
    else if (flag == "stdout=full")
      streams.out = child_stdout::full;
    else if (flag == "stdout=closed")
      streams.out = child_stdout::closed;
  }
  // Before the case's own arguments, so that a "--" among them leaves it an option.
  args.insert(args.begin(), extra.begin(), extra.end());
  test_support::byte_pattern in{{c.in, 1}};
  run_outcome o;
  o.result = test_support::run_child(
      program, args, streams, in, [&](std::string_view b) { o.out.append(b); }, 20);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> extra;
  if (argc == 5 && std::string(argv[1]) == "--same-stdout-with") {
    extra.push_back(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [--same-stdout-with ARG] PROGRAM TABLE\n", argv[0]);
    return 2;
  }
  std::vector<table_case> cases;
  std::string error;
  if (!test_support::read_case_table(argv[2], cases, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // Cases with files run in a directory of their own.
  const std::string program = std::filesystem::absolute(argv[1]).string();
  int passed = 0, failed = 0;
  for (const table_case& c : cases) {
    run_outcome o = run(program, c, extra);
    const int status = o.result.shell_status();
    // With an added argument only stdout and the status are the table's to say.
    if (!extra.empty()) o.result.err = c.err;
    if (!o.result.hung && o.out == c.out && o.result.err == c.err && status == c.status) {
      ++passed;
      continue;
    }
    ++failed;
    std::printf("FAIL %s:%d %s%s\n", argv[2], c.line, c.name.c_str(),
                o.result.hung ? " (hung)" : "");
    if (o.out != c.out)
      std::printf("  stdout expected: %s\n  stdout got:      %s\n", escaped(c.out).c_str(),
                  escaped(o.out).c_str());
    if (o.result.err != c.err)
      std::printf("  stderr expected: %s\n  stderr got:      %s\n", escaped(c.err).c_str(),
                  escaped(o.result.err).c_str());
    if (status != c.status) std::printf("  status expected %d, got %d\n", c.status, status);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
