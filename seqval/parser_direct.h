// The clause parser that the program runs, coded by hand: it builds the canonical text as it goes.
#pragma once

#include "seqval/clause_text.h"
#include "seqval/lexer_clause.h"
#include "seqval/rejection.h"
#include "seqval/seqval.h"

namespace seqval {

// Parses one clause from `buf` up to its first EOL and builds its canonical text in `text`, which
// is complete when it returns accepted. Asks for a token only when the clause so far needs the
// next one, never after EOL; stops at the first token that no clause can continue with (a syntax
// error) or at a byte that begins no token (a lexical error), runs the Hterms checks before the
// token after the constraint is asked for and the Same operator check after the token that follows
// the chain. So the bytes read and the answer are the grammar's own. Errors in the clause are
// returned, not thrown; only a failed read (Sys_error) and a lack of memory throw. Nesting is held
// on the heap, so depth is limited by memory only.
clause_kind parse_clause_direct(scan_buffer& buf, clause_text& text);

// The same, and when the clause is rejected fills `record` with what the diagnosis needs, as the
// parse rejects: one parse gives both the answer and the reason. Keeps the bytes of the token
// before the current one in `buf` while it parses.
clause_kind parse_clause_direct(scan_buffer& buf, clause_text& text, rejection& record);

}  // namespace seqval
