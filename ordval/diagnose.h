// Where and why a line failed: columns and reasons rendered after the report is decided.
//
// Nothing here runs on the way to a report. The line loop records, for each failed line, its
// kind, where the lexer or the parser stopped and what the parser could have taken there, and,
// when it logs facts, the relations that make a table check fail; the reasons are rendered from
// that record and the failed line's kept bytes, so they never disagree with the report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"
#include "ordval/ordval.h"

namespace ordval {

// Line (from 1) and column (from 1, in bytes) just past the last byte of `input`: where an
// input that ended too early ended.
struct text_position {
  std::size_t line = 1;
  std::size_t column = 1;
};
text_position end_position(std::string_view input);

// The note added when the input ended before the end line and its lines end in CR LF; empty
// when no line does.
std::string crlf_note(std::string_view input);

// The reason printed when the input ended before the end line.
std::string end_of_input_reason(std::string_view input);

// The same reason with the note on CR LF line ends appended when there is one: the reason of a
// fatal answer.
std::string end_of_input_reason_with_note(std::string_view input);

// The reason printed when standard input cannot be read, from the system's text for the error
// (for example "Is a directory").
std::string read_failure_reason(std::string_view system_text);

// The reason given when the named file `name` cannot be opened or read, from the system's text
// for the error.
std::string file_failure_reason(std::string_view name, std::string_view system_text);

// The reason printed when the report cannot be written, from the system's text for the error.
std::string write_failure_reason(std::string_view system_text);

// How many bytes the first `lines` lines of `text` take, line feeds included.
std::size_t bytes_of_lines(std::string_view text, std::size_t lines);

// What became of each of the first `lines_read` lines of `text`, which the line loop has just
// checked and which failed as `errors` says: the kind, and for a failed line its message,
// column and reason, rendered from what the loop found (names from `names`, the run's pool).
// `ended`: the last of those lines was the end line.
std::vector<line_outcome> line_outcomes(std::string_view text,
                                        const std::vector<line_error>& errors,
                                        std::size_t lines_read, bool ended, const name_pool& names);

// line_outcomes() of the failed lines alone, in input order: what diagnostics and JSON answers
// show, without an entry for every line that passed.
std::vector<line_outcome> failed_line_outcomes(std::string_view text,
                                               const std::vector<line_error>& errors,
                                               const name_pool& names);

// The final table of `dico` as the report prints it: report order, without "=".
std::vector<table_entry> table_of(const Dico& dico);

}  // namespace ordval
