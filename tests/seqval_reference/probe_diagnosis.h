// The diagnosis of a rejected clause worked out by probing, for tests only: the clause is parsed
// once for its answer and the token it stopped at, re-lexed to place every token, and the check
// is run again on the prefix before that token followed by each candidate token, to learn which
// tokens could have stood there. Slow, but built from answers alone, so it checks the diagnosis
// that the parser records as it rejects.
#pragma once

#include <string_view>

#include "seqval/seqval.h"

namespace seqval {

// The result that check_clause gives for `input`, its place and reason found by probing.
clause_result probe_check_clause(std::string_view input);

}  // namespace seqval
