// Where and why a clause failed: positions and reasons worked out after the answer is known.
//
// Nothing here runs on the way to an answer. The diagnosis parses the clause once, which gives
// the answer and the token at which the parse stopped, re-reads the clause's bytes with the
// program's lexer, noting where each token lies, and asks the check which tokens could have stood
// there, so it never disagrees with the answer and the hot lexer and parser keep no positions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/seqval.h"

namespace seqval {

// Line (from 1) and column (from 1, in bytes) of byte `offset` of `text`.
struct text_position {
  std::size_t line = 1;
  std::size_t column = 1;
};
text_position position_of(std::string_view text, std::size_t offset);

// Where the next clause begins when the clause at the start of `input` failed at a token that
// ends at `from`: after the first line feed at or after `from` that no backslash continues, or
// at the end of the input.
std::size_t skip_rest_of_clause(std::string_view input, std::size_t from);

// The reason printed when standard input cannot be read, from the system's text for the error
// (for example "Is a directory").
std::string read_failure_reason(std::string_view system_text);

// The reason given when the named file `name` cannot be opened or read, from the system's text
// for the error.
std::string file_failure_reason(std::string_view name, std::string_view system_text);

// The reason printed when the answer cannot be written, from the system's text for the error.
std::string write_failure_reason(std::string_view system_text);

}  // namespace seqval
