// The ordval command line: the options, and the runs they ask for.
//
// Without arguments the program is the plain run (run_fds), byte for byte. Every option is
// opt-in: --each reads signature after signature, --explain adds diagnostics on standard error,
// --help and --version print and read nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ordval/ordval.h"
#include "ordval/run.h"  // read_fn, the read seam

namespace ordval {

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
// Returns the exit status: 0, or 2 on the fatal path (the input ended before an end line, a
// read or write error, no memory). explain: after each report, one "<stdin>:LINE:COLUMN: error:
// REASON" line per failed line on err_fd, and on the fatal path what the caller can do. each:
// one report per signature (each ended by its end line) until the end of the input.
int run_checks(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader = ::read);

// The program: parses the arguments and acts on them. Returns the exit status.
int program_main(int argc, const char* const* argv, int in_fd, int out_fd, int err_fd);

}  // namespace ordval
