// What the parser knows about a clause at the moment it rejects it, kept for the diagnosis.
//
// The parser fills it only when asked (a pointer it is given), and only on the way out of a
// rejection, so the run that only answers keeps nothing of it. Everything a reason prints is in
// it: the place, the token there and the one before it (their spellings cut to what a message
// shows), the kinds of token the parser would have taken in that place, and the facts of the two
// context checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "seqval/lexer_clause.h"
#include "seqval/seqval.h"

namespace seqval {

// A mistake that people often make and that a rejection may point to. Each is told as a hint
// after the reason, at the token where the mistake was made.
enum class slip : std::uint8_t {
  none,
  split_geq,             // "t > = {": '>' then '=' in a constraint, for ">>="
  gt_eq_for_impl,        // "p > = q" or "p >= q" before the arrow, for "=>"
  eq_in_constraint,      // a constraint "t = u" ended without ">>=": '=' for "=="
  arrow_for_impl,        // atoms joined by the infix arrow "->", for "=>"
  eq_for_impl,           // a lone '=' at the start, before '>' or at the end of the atoms, for "=>"
  group_around_term,     // parentheses around a whole term
  group_around_operand,  // parentheses around one operand
  group_around_prefix,   // parentheses around a prefix application that no postfix follows
  hterms_as_name,        // "HTerms(t,f)" and the like, read as an application, for Hterms
  variable_as_name,      // a variable spelling where a name of a predicate, function or symbol is
                         // needed
  trailing_comma,        // a comma that ends its list: "p(a,)", "p, => q"
};

// A set of token kinds, one bit per kind (BAD excluded).
using token_set = std::uint32_t;
constexpr token_set bit(token_kind kind) { return token_set{1} << static_cast<unsigned>(kind); }

// A message shows a token's spelling up to this many bytes; a longer one is cut. The record keeps
// one byte more, so that the cut is still seen.
inline constexpr std::size_t shown_spelling = 40;

// The first `shown_spelling` + 1 bytes of `bytes`.
inline std::string kept_spelling(std::string_view bytes) {
  return std::string(bytes.substr(0, shown_spelling + 1));
}

struct rejection {
  clause_kind kind = clause_kind::accepted;  // lexical_error or syntax_error once filled
  std::size_t offset = 0;                    // first byte of the token at which the parse stopped,
                                             // or of the bytes that begin no token
  std::size_t end = 0;                       // just past that token's bytes (consumed ones for a
                                             // lexical error)
  std::size_t line = 1, column = 1;          // of `cause_offset`, from 1; the column in bytes
  token_kind stop = token_kind::EOL;         // BAD for a lexical error
  std::string stop_spelling;                 // its bytes, kept_spelling
  bool at_start = true;                      // no token of the clause came before it
  std::string previous_spelling;             // else the bytes of the one before, kept_spelling
  token_set expected = 0;                    // what the parser would have taken in its place

  // The infix chain that ends right before the stop mixes operators: the first bytes of the texts
  // of its first operator and of the first one that differs (' ' for the arrow, whose text is
  // " -> "). The parse stopped for the mixing alone when the stop is in `expected`.
  bool mixed_chain = false;
  char chain_operator = 0;
  char other_operator = 0;

  // An Hterms constraint that the token at the stop completes fails its check: its two symbols
  // (spellings, kept_spelling) differ, or the number it is compared with is not 0 (the number is
  // the stop).
  bool hterms_failed = false;
  bool symbols_differ = false;
  bool zero_wrong = false;
  std::string first_symbol, second_symbol;

  // Where the fault began, when it lies before the stop: the differing operator of a chain whose
  // mixing alone stopped the parse, the second symbol of an Hterms check that failed for its
  // symbols. Equal to `offset` otherwise (a wrong number is the stop itself).
  std::size_t cause_offset = 0;

  // The likely mistake behind the rejection, and the place of the token where it was made. The
  // parser notes it at the rejection and, when no context check failed, shows the rejection
  // there (`cause_offset`, `line`, `column`).
  slip hint = slip::none;
  std::size_t hint_offset = 0;
  std::size_t hint_line = 1, hint_column = 1;
  std::string hint_spelling;  // for hterms_as_name, the name as written, kept_spelling
};

}  // namespace seqval
