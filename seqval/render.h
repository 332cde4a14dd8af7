#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "arena.h"

namespace seqval {

// The canonical text of a grammar symbol: the arena bytes [begin, end) as write_clause expands
// them. The arena holds every token in input order, so the text of a production is the span from
// its first symbol's begin to its last symbol's end, and concatenation costs nothing.
struct Text {
  Pos begin;
  Pos end;
};

// The one arena byte that a constant token or a variable holds. The production that consumes the
// token writes there the code of its literal; a slot left alone stands for no text.
struct Slot {
  Pos at;
};

// One "Hterms(term,symbol)" of an Hterms constraint: its texts and the slots of its tokens.
struct Hterms_side {
  Slot hterms;
  Slot l_par;
  Text term;
  Slot comma;
  Text symbol;
  Slot r_par;
};

// Receives the canonical text in pieces, in order.
using Sink = std::function<void(std::string_view)>;

// Variable names with their numbers, 1 for the first name added. Open addressing over numbers,
// with the names stored once, end to end: a clause may hold millions of distinct variables.
class Var_table {
 public:
  // The number of `name`, after adding it with the next number if it is new.
  std::uint64_t find_or_add(std::string_view name);
  // Forgets every name; the next new name gets 1 again.
  void clear();

 private:
  std::string_view name_of(std::uint64_t number) const;
  void rehash(std::size_t slot_count);

  std::string names_;
  std::vector<std::uint64_t> ends_;   // ends_[k - 1]: where name k ends in names_
  std::vector<std::uint64_t> slots_;  // 0 when free, else a number; size a power of two
};

// Builds the canonical clause text while the parser reduces. Tokens enter the arena in input
// order through the add_* functions; each production function then writes the literals of its
// constant tokens into their slots, runs its context checks (throwing Parse_error) and returns its
// span. One Renderer serves one parse.
class Renderer {
 public:
  Renderer();

  // Token intake, in input order.
  // A token with a text (INT, OP, OP_F_*): the text itself.
  Text add_text(std::string_view text);
  // A VAR: a slot for its number; the name waits for the reduction of the VAR.
  Slot add_variable(std::string_view name);
  // A constant token: a slot for its literal.
  Slot add_slot();

  // The number of variable `name`, numbering it next if it is new.
  std::uint64_t find_var(std::string_view name);
  // Production 3: empties the variable table and restarts the numbering at 1.
  void var_reset();

  // Production texts. Each writes the literals of its constant tokens into their slots, runs the
  // checks it names (throwing Parse_error) and returns the span of the whole production; the
  // trailing comment gives the numbers of the clause-grammar productions it serves.
  Text clause_if(Text sequent, Slot if_kw, Text constraints);              // 2
  Text constraints_and(Text constraints, Slot and_kw, Text constraint);    // 5
  Text term_equ(Text left, Slot equ, Text right);                          // 6
  Text term_gt(Text term, Slot gt, Slot l_bra, Text terms, Slot r_bra);    // 7
  Text atom_geq(Text atom, Slot geq, Slot l_bra, Text atoms, Slot r_bra);  // 8
  // 9: Zero and Same symbol checks.
  Text hterms_zero(const Hterms_side& a, Slot inter, const Hterms_side& b, Slot eq, Text zero);
  // 10: Zero and Same symbol checks.
  Text hterms_nonzero(const Hterms_side& a, Slot inter, const Hterms_side& b, Slot neq, Text zero);
  // 11: Same symbol check.
  Text hterms_disjoint(const Hterms_side& a, Slot nin, const Hterms_side& b);
  Text sequent_implicit(Text atoms);                             // 12
  Text sequent_right(Slot impl, Text atoms);                     // 13
  Text sequent_left(Text atoms, Slot impl);                      // 14
  Text sequent_both(Text left, Slot impl, Text right);           // 15
  Text atoms(Text atom, Slot comma, Text rest);                  // 17
  Text application(Text op, Slot l_par, Text args, Slot r_par);  // 19, 26, 34, 42
  Text equation(Text left, Slot eq, Text right);                 // 20
  Text terms(Text term, Slot comma, Text rest);                  // 22
  Text variable(Slot var);                                       // 25, 33, 41
  Text chain(Text operand, Text tail);                           // 27, and inside 35, 43
  Text prefix(Text op, Text operand);                            // 28, 29, 36, 37, inside 44, 45
  Text postfix(Text base, Text op);                              // 30, 38, 46
  Text group(Slot l_par, Text inner, Slot r_par);                // 35, 43, 44, 45
  Text tail(Text op, Text operand);                              // 47, 48
  Text tail(Text op, Text operand, Text rest);                   // 49, 50: Same operator check
  Text symbol_eq(Slot eq);                                       // 53

  // Hands the canonical text of `clause`, the value of the whole clause, to `sink` in pieces of
  // bounded size. Call once, after the parse has succeeded.
  void write_clause(Text clause, const Sink& sink) const;
  // The canonical text of `clause` as one string; same conditions as write_clause.
  std::string clause_string(Text clause) const;

 private:
  // Writes the literal `code` into `slot`.
  void fill(Slot slot, unsigned char code) { arena_[slot.at] = static_cast<char>(code); }
  // Throws Parse_error unless the two symbols have the same text.
  void check_same_symbol(Text a, Text b) const;
  // Throws Parse_error unless `digits` is exactly "0".
  void check_zero(Text digits) const;
  // The two sides of an Hterms constraint and the token between them, after the Same symbol
  // check; `middle_code` and `closing_code` are the literals of the two closing parentheses.
  Text hterms(const Hterms_side& a, Slot middle, unsigned char middle_code, const Hterms_side& b,
              unsigned char closing_code);

  Byte_arena arena_;
  Var_table vars_;
  // Names of the VARs lexed and not yet reduced, end to end, oldest first;
  // a VAR is reduced once the token after it is read, so they are never more than a few.
  std::string pending_names_;
  std::vector<std::size_t> pending_ends_;
  std::size_t pending_first_ = 0;  // index in pending_ends_ of the oldest pending name
  std::string numbers_;                    // numbers of reduced VARs in input order, LEB128
};

}  // namespace seqval
