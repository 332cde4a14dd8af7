// Where and why a clause failed, told from what the parser recorded as it rejected the clause
// (rejection.h): the one parse gives the answer, the place and the reason, so they never
// disagree, and the parser that only answers records nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/lexer_clause.h"
#include "seqval/rejection.h"
#include "seqval/seqval.h"

namespace seqval {

// The reason --explain prints for a rejected clause, from the parser's record of it.
std::string rejection_reason(const rejection& r);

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
