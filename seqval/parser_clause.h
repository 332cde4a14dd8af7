#pragma once

#include <exception>

#include "lexer_clause.h"
#include "render.h"

namespace seqval {

// Raised for a token that the clause grammar does not admit and for a failed context check
// (Same operator, Zero, Same symbol). Carries nothing.
struct Parse_error : std::exception {
  const char* what() const noexcept override { return "Parse_error"; }
};

// Where the parser takes its tokens from; token_cl in the program.
using Token_supplier = clause_token (*)(scan_buffer& buf);

// Parses one clause, up to its first EOL, taking tokens from `next` over `buf` one at a time and
// only when needed, and building the canonical text in `r`. Returns the text of the whole clause
// (expand it with r.write_clause). Throws Parse_error; lets Clause_Lex_Error and Sys_error from
// the supplier pass unchanged.
Text eCLAUSE(Token_supplier next, scan_buffer& buf, Renderer& r);

}  // namespace seqval
