// The precedence line grammar: parses one line and applies its relations as it goes.
#pragma once

#include <functional>
#include <vector>

#include "ordval/dico.h"
#include "ordval/lexer_prec.h"

namespace ordval {

// The syntax error signal: the line is not a line of the grammar.
struct Parse_error {};

// Receives each relation of a line (left names, right names, relation symbol) as soon as the
// grammar has recognised it.
using relation_fn = std::function<void(
    const std::vector<name_id>& left, const std::vector<name_id>& right, relation_symbol relation)>;

// Parses one line, interning its names into `names` and handing each relation to `apply` as
// soon as the element on its right is complete. Returns true for the end line "[]", false for
// a declaration. Throws Parse_error at the first token that cannot continue a line and lets
// Prec_Lex_Error through; relations handed over before either stay handed over. Never asks for
// a token after the line's EOL.
bool ePREC(name_pool& names, const relation_fn& apply, scan_buffer& buf);

// Parses one line, pulling tokens from token_prec one at a time, and applies each relation to
// dico.main_dict as soon as the element on its right is complete. Returns true for the end
// line "[]" and false for a declaration. Throws Parse_error at the first token that cannot
// continue a line, and lets Prec_Lex_Error through; relations applied before either stay
// applied. Never asks for a token after the line's EOL.
bool ePREC(Dico& dico, scan_buffer& buf);

}  // namespace ordval
