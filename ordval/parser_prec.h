// The precedence line grammar: parses one line and hands its relations over, for the line loop
// to hold until the whole line has parsed.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "ordval/dico.h"
#include "ordval/lexer_prec.h"
#include "ordval/list_arena.h"

namespace ordval {

// The tokens a line could have gone on with where its parse stopped, one bit each.
namespace expected_token {
inline constexpr unsigned name = 1u << 0;      // an operator name
inline constexpr unsigned relation = 1u << 1;  // a relation symbol standing between two elements
inline constexpr unsigned l_par = 1u << 2;
inline constexpr unsigned r_par = 1u << 3;
inline constexpr unsigned l_cro = 1u << 4;
inline constexpr unsigned r_cro = 1u << 5;
inline constexpr unsigned comma = 1u << 6;
inline constexpr unsigned end_of_line = 1u << 7;
}  // namespace expected_token

// Where the parse of a line stopped: the token it could not take and the one before it (byte
// offsets in the line; the end of the line is an empty token at its size).
struct parse_stop {
  std::size_t token_offset = 0, token_size = 0;
  bool after_token = false;  // false at the start of the line
  std::size_t previous_offset = 0, previous_size = 0;
};

// The tokens (expected_token bits) the grammar can take right after `prefix`, the start of a
// line whose parse reached its end: what a line that stopped there could have gone on with.
// Throws Prec_Lex_Error if `prefix` does not lex.
unsigned expected_after(std::string_view prefix);

// The syntax error signal: the line is not a line of the grammar.
struct Parse_error {
  parse_stop stop;
};

// Receives each relation of a line (left names, right names, relation symbol) as soon as the
// grammar has recognised it.
using relation_fn = std::function<void(
    const std::vector<name_id>& left, const std::vector<name_id>& right, relation_symbol relation)>;

// Parses one line, interning its names into `names` and handing each relation to `on_relation`:
// as soon as the element on its right is complete, or, for a line of plain groups and relation
// symbols, all of them once the line has read well. Returns true for the end line "[]", false
// for a declaration. Throws Parse_error at the first token that cannot continue a line and lets
// Prec_Lex_Error through; relations handed over before either stay handed over. Never asks for
// a token after the line's EOL.
bool ePREC(name_pool& names, const relation_fn& on_relation, scan_buffer& buf);

// What the parse of one line needs beyond its tokens, kept from line to line so that a run of
// many short lines allocates for the first of them only.
struct parse_scratch {
  list_arena lists;
  std::vector<name_id> left, right;
  // The groups and relation symbols of a line read without the parser.
  std::vector<name_id> flat;
  std::vector<std::size_t> ends;
  std::vector<relation_symbol> relations;
};

// ePREC, parsing in the memory of `scratch`; the vectors handed to `on_relation` live in it.
bool ePREC(name_pool& names, const relation_fn& on_relation, scan_buffer& buf,
           parse_scratch& scratch);

}  // namespace ordval
