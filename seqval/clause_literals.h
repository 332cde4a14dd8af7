// The fixed pieces of the canonical clause text, written once for everything that renders a clause.
#pragma once

#include <iterator>
#include <string_view>

namespace seqval {

// The pieces by code. code_empty and code_variable spell nothing themselves: the first stands for a
// token whose text is part of a neighbouring piece ("Hterms(" stands for two tokens), the second
// for "x" and the variable's number.
enum literal_code : unsigned char {
  code_empty,
  code_variable,
  code_arrow_before,
  code_arrow_after,
  code_arrow_between,
  code_if,
  code_and,
  code_equ,
  code_gt_open,
  code_geq_open,
  code_brace_close,
  code_hterms_open,
  code_inter_hterms,
  code_zero_close,
  code_nonzero_close,
  code_nin_hterms,
  code_par_open,
  code_par_close,
  code_comma_atoms,
  code_comma_terms,
  code_eq_spaced,
  code_eq_bare,
  code_count
};

inline constexpr std::string_view literal_text[] = {
    "",               // code_empty
    "",               // code_variable
    "=> ",            // code_arrow_before
    " =>",            // code_arrow_after
    " => ",           // code_arrow_between
    "  IF  ",         // code_if
    "  AND  ",        // code_and
    " == ",           // code_equ
    " >> { ",         // code_gt_open
    " >>= { ",        // code_geq_open
    " }",             // code_brace_close
    "Hterms(",        // code_hterms_open
    ") /\\ Hterms(",  // code_inter_hterms
    ") = 0",          // code_zero_close
    ") <> 0",         // code_nonzero_close
    ") <>> Hterms(",  // code_nin_hterms
    "(",              // code_par_open
    ")",              // code_par_close
    ", ",             // code_comma_atoms
    ",",              // code_comma_terms
    " = ",            // code_eq_spaced
    "=",              // code_eq_bare
};
static_assert(std::size(literal_text) == code_count);

// The text of the piece `code`.
constexpr std::string_view literal(literal_code code) { return literal_text[code]; }

}  // namespace seqval
