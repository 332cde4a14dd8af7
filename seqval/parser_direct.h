// The clause parser that the program runs, coded by hand: it builds the canonical text as it goes.
#pragma once

#include "seqval/clause_text.h"
#include "seqval/lexer_clause.h"
#include "seqval/parse_error.h"

namespace seqval {

// Parses one clause from `buf` up to its first EOL and builds its canonical text in `text`. Asks
// for a token only when the clause so far needs the next one, never after EOL; raises Parse_error
// at the first token that no clause can continue with, runs the Hterms checks before the token
// after the constraint is asked for and the Same operator check after the token that follows the
// chain. So the bytes read and the error raised (Clause_Lex_Error, Parse_error, or Sys_error from
// reading) are the grammar's own. Nesting is held on the heap, so depth is limited by memory only.
void parse_clause_direct(scan_buffer& buf, clause_text& text);

}  // namespace seqval
