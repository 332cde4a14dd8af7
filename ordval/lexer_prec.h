// Cuts the text of one ordval line into precedence tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ordval {

// Token kinds, in declaration order.
enum class prec_kind { OP, OPR, L_PAR, R_PAR, L_CRO, R_CRO, COMMA, EOL };

// What a relation symbol says of the element on its left against the one on its right: "<"
// below it, "=" equivalent to it, ">" above it.
enum class relation_symbol : unsigned char { below, equivalent, above };

// The symbol's text: "<", "=" or ">".
std::string_view relation_text(relation_symbol relation);

// A token; `text` is set for OP (the name) and OPR (the relation symbol) only, `relation` for
// OPR only.
struct prec_token {
  prec_kind kind;
  std::string text;
  relation_symbol relation = relation_symbol::equivalent;
};

// The lexical error signal: a byte at which no token can begin.
struct Prec_Lex_Error {};

// Scanning state over the text of one line (without its line feed). The buffer does not own
// the text.
struct scan_buffer {
  std::string_view text;
  std::size_t pos = 0;  // next unread byte
};

// A token whose text is a view of the line, or of a constant for the arrow and the relation
// symbols: what token_prec returns, without a string of its own.
struct prec_token_view {
  prec_kind kind;
  std::string_view text;
  relation_symbol relation = relation_symbol::equivalent;
};

// token_prec, with the token's text left in place.
prec_token_view scan_token(scan_buffer& buf);

// Skips blanks and returns the next token, moving the buffer past it. At the end of the text
// returns EOL, again on every further call. Throws Prec_Lex_Error when the next byte begins no
// token; the tokens returned before stay returned.
prec_token token_prec(scan_buffer& buf);

}  // namespace ordval
