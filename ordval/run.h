// The ordval run: reads declarations up to the end line and produces the one-line report.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"
#include "ordval/line_reader.h"
#include "ordval/line_watch.h"
#include "ordval/ordval.h"

namespace ordval {

// run_fds of the public header, reading in_fd through `reader` (the read seam of line_reader.h).
int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader);

// The messages of the report, quotes included: a line that fails to lex, to parse, or to keep
// "=" strictly minimal; and, around the operator's name, one that puts an operator below itself.
inline constexpr std::string_view lexical_message = "\"Lexicographical error!\"";
inline constexpr std::string_view syntax_message = "\"Syntactical error!\"";
inline constexpr std::string_view minimality_message =
    "\"Operator \\\"=\\\" has to be strictly minimal\"";
inline constexpr std::string_view cycle_message_prefix = "\"Cycle with operator \\\"";
inline constexpr std::string_view cycle_message_suffix = "\\\"\"";

// The report's message for a line that failed the checks of the table.
std::string problem_message(const Dico& dico, const table_problem& problem);

// The line loop found the input ended before the end line, after `lines_read` lines of the
// signature, of which `errors` failed. The input ended just past byte `end_column` - 1 of line
// `end_line` (both from 1, lines of the signature).
struct End_of_file {
  long long lines_read = 0;
  std::vector<line_error> errors;
  std::size_t end_line = 1, end_column = 1;
};

// Checks the table after a line that parsed: nothing when it passes, otherwise "=" not being
// strictly minimal, which wins, or the first operator in iteration order that lies below itself.
table_problem check_table(const Dico& dico);

// What the line loop leaves: one entry per failing line, in input order, and how many lines
// it read, the end line included.
struct checked_lines {
  std::vector<line_error> errors;
  long long lines_read = 0;
};

// The line loop: numbers, snapshots, parses and checks every line, rolling failing lines back,
// until the end line; the lines after it are never parsed (though the reader may have read them
// ahead). With `watch`, it also logs the relations of every line kept in the watch's facts, and
// tells the watch of each failed line, with where and why it failed, and of each line that
// declares nothing. Throws End_of_file when the input ends first, Sys_error on a read error.
checked_lines check_line(Dico& dico, line_reader& lines, line_watch* watch = nullptr);

// The line printed on the fatal path for an uncaught failure, given as its name with its
// argument text (already formatted, parentheses included) when it has one.
std::string fatal_line(std::string failure);

// Writes all of `bytes` to `fd`, resuming after partial writes and interrupted calls; returns
// errno, or 0 when everything was written.
int write_all(int fd, std::string_view bytes);

}  // namespace ordval
