// The seqval command line: the options, and the runs they ask for.
//
// Without arguments the program is the plain run (run_fds), byte for byte. Every option is
// opt-in: --each checks clause after clause, --explain adds diagnostics on standard error,
// --help and --version print and read nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "seqval/run.h"  // read_fn, the read seam
#include "seqval/seqval.h"

namespace seqval {

struct options {
  bool help = false;
  bool version = false;
  bool explain = false;
  bool each = false;
  std::optional<std::string> unknown;  // the first argument that is no option, if any
};

// Reads the arguments after the program name; stops at the first one it does not know.
options parse_options(int argc, const char* const* argv);

// What --help prints.
std::string usage_text();

// The one line printed, with status 2, for an argument that is no option.
std::string unknown_argument_line(std::string_view argument);

// The checks the options ask for, over in_fd, out_fd and err_fd, reading through `reader`.
// Returns the exit status: 0, or 2 on the fatal path (a read or write error, or no memory).
// explain: after each answer, one "<stdin>:LINE:COLUMN: error: REASON" line per failed clause
// on err_fd. each: every clause up to the end of the input, each answer ending in a line feed.
int run_checks(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader = ::read);

// The program: parses the arguments and acts on them. Returns the exit status.
int program_main(int argc, const char* const* argv, int in_fd, int out_fd, int err_fd);

}  // namespace seqval
