// The seqval command line: the options, the inputs they name, and the runs they ask for.
//
// Without arguments the program is the plain run (run_fds), byte for byte. Everything else is
// opt-in: file operands, --each, --explain, --exit-code and --format=json; --help and
// --version print and read nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seqval/seqval.h"

namespace seqval {

enum class answer_format { text, json };

struct options {
  bool help = false;
  bool version = false;
  bool explain = false;
  bool each = false;
  bool exit_code = false;
  answer_format format = answer_format::text;
  // The inputs in the order given: a file name, or "-" for standard input. None means
  // standard input.
  std::vector<std::string> files;
  std::optional<std::string> unknown;  // the first argument that is no option, if any
};

// Reads the arguments after the program name. Options may stand before and after the
// operands, up to "--", after which every argument is an operand. Stops at the first option
// it does not know.
options parse_options(int argc, const char* const* argv);

// What --help prints.
std::string usage_text();

// The one line printed, with status 2, for an argument that is no option.
std::string unknown_argument_line(std::string_view argument);

// The name diagnostics and JSON answers give standard input.
inline constexpr std::string_view stdin_name = "<stdin>";

// The checks the options ask for, over every input of o.files (standard input when there is
// none), writing to out_fd and err_fd; standard input is in_fd. Returns the exit status: 2 when
// any input took the fatal path (it could not be read, memory ran out) or standard output failed,
// which ends the run; otherwise, with exit_code, 1 when any clause was rejected; otherwise 0.
// explain: after each answer, one "NAME:LINE:COLUMN: error: REASON" line per failed clause on
// err_fd. each: every clause up to the end of the input, blank lines between them skipped. Under
// each, and with more than one input, every answer ends in a line feed. format json: one JSON
// object a line in place of each answer.
int run_checks(const options& o, int in_fd, int out_fd, int err_fd);

// The program: parses the arguments and acts on them. Returns the exit status.
int program_main(int argc, const char* const* argv, int in_fd, int out_fd, int err_fd);

}  // namespace seqval
