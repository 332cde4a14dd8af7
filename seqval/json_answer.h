// The answers as JSON Lines, for tools that take the findings as data: one object a line, each
// drawn from what became of the clause, never from the text of the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/seqval.h"

namespace seqval {

// Appends `s` to `out` as a JSON string, quotes included. Bytes that do not form UTF-8 (a file
// name may hold any) are written as U+FFFD, so that the line stays valid JSON.
void append_json_string(std::string& out, std::string_view s);

// The name of an answer's kind in the JSON answer: "accepted", "lexical_error", ...
std::string_view kind_name(clause_kind kind);

// The object of one clause read from `input`, line feed included. `answer.text` is the
// canonical clause or the message; for an error, line (from 1, in the input), column and
// reason say where and why.
std::string json_clause(std::string_view input, const clause_result& answer);

// The object of an input that gave no answer, line feed included: `error` is "read_error" or
// "out_of_memory", `message` the line written to standard error (without its line feed) and
// `reason` what the caller can do.
std::string json_fatal(std::string_view input, std::string_view error, std::string_view message,
                       std::string_view reason);

}  // namespace seqval
