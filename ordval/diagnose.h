// Where and why a line failed: columns and reasons, and the notes on lines that declare nothing.
//
// The report never depends on anything here. The line loop finds, for each failed line, its kind,
// where the lexer or the parser stopped and, when it logs facts, the relations that make a table
// check fail; the reasons are rendered from that and the failed line's bytes while the loop still
// holds them, so they never disagree with the report and no input is kept for them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"
#include "ordval/ordval.h"

namespace ordval {

// The note added when the input ended before the end line and its lines end in CR LF.
inline constexpr std::string_view crlf_note =
    "the lines end in CR LF, and a line '[]' followed by a carriage return is no end line; save "
    "the text with LF line ends";

// The reason printed when the input ended before the end line; `input_empty`: it held nothing.
std::string end_of_input_reason(bool input_empty);

// The same reason with the note on CR LF line ends appended when `crlf` (a line ends in a
// carriage return): the reason of a fatal answer.
std::string end_of_input_reason_with_note(bool input_empty, bool crlf);

// The reason printed when standard input cannot be read, from the system's text for the error
// (for example "Is a directory").
std::string read_failure_reason(std::string_view system_text);

// The reason given when the named file `name` cannot be opened or read, from the system's text
// for the error.
std::string file_failure_reason(std::string_view name, std::string_view system_text);

// The reason printed when the report cannot be written, from the system's text for the error.
std::string write_failure_reason(std::string_view system_text);

// The outcome of the failed line `line`, which failed as `e` and `detail` say: its kind, message,
// column and reason (names from `names`, the run's pool).
line_outcome failed_outcome(std::string_view line, const line_error& e,
                            const failure_detail& detail, const name_pool& names);

// The outcome of line `line_no`, whose bytes are `line`, which parsed and was kept but declares
// no relation: accepted, with the note that says where and why it may not say what was meant.
line_outcome noted_outcome(std::string_view line, long long line_no);

}  // namespace ordval
