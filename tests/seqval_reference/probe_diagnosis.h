// The diagnosis of a rejected clause worked out by probing, for tests only: the clause is parsed
// once for its answer and the token it stopped at, re-lexed to place every token, and the check
// is run again on the prefix before that token followed by each candidate token, to learn which
// tokens could have stood there. Slow, but built from answers alone, so it checks the diagnosis
// that the parser records as it rejects.
#pragma once

#include <string>
#include <string_view>

#include "seqval/lexer_clause.h"  // text_position
#include "seqval/seqval.h"

namespace seqval {

// Line (from 1) and column (from 1, in bytes) of byte `offset` of `text`.
text_position position_of(std::string_view text, std::size_t offset);

// The result that check_clause gives for `input`, its place and reason found by probing.
clause_result probe_check_clause(std::string_view input);

// Whether `probed`, the probing result for `input`, is one that probing is known to get wrong.
// Probing reads the tokens around the stop, not the parse: a ')' right after "Hterms(" and a
// term looks to it like the end of a "<>>" constraint whose symbols it compares, the term's last
// token (or the ',' when the symbol is left out) standing for the second symbol; but the parse
// stopped there for want of the ',' and the symbol, of the rest of the term or of the symbol,
// which is what the parser's record tells.
bool probe_misreads_hterms(std::string_view input, const clause_result& probed);

// Probing places every syntax error where the parse stopped; a check that failed for a token read
// earlier is placed at that token instead: the operator that mixes a chain, when the mixing alone
// stopped the parse, or the second of two Hterms symbols that differ. Returns that token as
// `reason` names it (a spelling cut short in the reason, only the part shown), or "" when the
// reason blames the token at the stop.
std::string token_blamed_before_stop(const std::string& reason);

// Probing gives no hints on likely mistakes; the product appends one to a syntax error's reason
// ("; did you mean '=='?" and the like) and places the error at the token the hint blames.
// Whether `got`, the product's result for `input`, is `probed`, probing's, with a hint appended.
bool hinted(const clause_result& got, const clause_result& probed);

// For a `got` that is hinted: "" when the hint holds, else what is wrong with it. It holds when
// the place is that of the token the hint blames, at or before the stop, spelled as the hint
// names it, and the fix that the hint suggests, made there, lets the parse go past the token it
// stopped at: the fixed clause is accepted, or stops further on.
std::string hint_problem(std::string_view input, const clause_result& got,
                         const clause_result& probed);

}  // namespace seqval
