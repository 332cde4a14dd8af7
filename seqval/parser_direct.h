// The direct-coded clause parser that the program runs: it builds the canonical text as it goes and
// accepts, rejects and reads exactly as the generated parser does.
#pragma once

#include "seqval/clause_text.h"
#include "seqval/lexer_clause.h"
#include "seqval/parse_error.h"

namespace seqval {

// Parses one clause from `buf` up to its first EOL, as eCLAUSE does with token_cl, and builds its
// canonical text in `text`. Asks for each token exactly where eCLAUSE does and runs each context
// check between the same two token requests, so that it reads the same bytes and raises the same
// error: Clause_Lex_Error, Parse_error, or Sys_error from reading. Nesting is held on the heap, so
// depth is limited by memory only.
void parse_clause_direct(scan_buffer& buf, clause_text& text);

}  // namespace seqval
