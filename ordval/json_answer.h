// The answers as JSON Lines, for tools that take the findings as data: one object a line, each
// drawn from the checked lines and the table, never from the text of the report.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/dico.h"
#include "ordval/ordval.h"

namespace ordval {

// Appends `s` to `out` as a JSON string, quotes included. Bytes that do not form UTF-8 (a file
// name may hold any) are written as U+FFFD, so that the line stays valid JSON.
void append_json_string(std::string& out, std::string_view s);

// The name of a line's kind in the JSON answer: "lexical_error", "cycle", ...
std::string_view kind_name(line_kind kind);

// Writes, through `put`, the object of a signature that reached its end line, line feed
// included: `input` names where it was read from, `lines` are its failed lines (others are
// skipped) as failed_outcome() gives them, line_no 0 being line `first_line` (from 1) of that
// input, and `dico` holds its final table, printed in report order without "=".
void put_json_signature(std::string_view input, const std::vector<line_outcome>& lines,
                        std::size_t first_line, const Dico& dico,
                        const std::function<void(std::string_view)>& put);

// An input that gave no report, and why.
struct fatal_answer {
  std::string_view error;  // "end_of_file", "read_error" or "out_of_memory"
  std::string message;     // the line written to standard error, without its line feed
  std::string reason;      // what the caller can do
  std::size_t line = 0;    // end_of_file: where the input ended (from 1); 0 otherwise
  std::size_t column = 0;
  // end_of_file: the failed lines read before the input ended, as failed_outcome() gives them,
  // line_no 0 being line `first_line` of the input.
  std::vector<line_outcome> lines;
  std::size_t first_line = 1;
};

// The object of an input that gave no report, line feed included.
std::string json_fatal(std::string_view input, const fatal_answer& fatal);

}  // namespace ordval
