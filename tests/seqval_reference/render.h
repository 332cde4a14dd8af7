// The renderer: builds the canonical text of a clause in a byte arena as the generated parser
// reduces, one function per grammar rule, with the context checks of those rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "seqval/clause_text.h"
#include "seqval/var_table.h"
#include "tests/seqval_reference/arena.h"

namespace seqval {

// The canonical text of a grammar symbol: the arena bytes [begin, end) as write_clause expands
// them. The arena holds every token in input order, so the text of a production is the span from
// its first symbol's begin to its last symbol's end, and concatenation costs nothing.
struct text_span {
  arena_pos begin;
  arena_pos end;
};

// The one arena byte that a constant token or a variable holds. The production that consumes the
// token writes there the code of its literal; a slot left alone stands for no text.
struct token_slot {
  arena_pos at;
};

// One "Hterms(term,symbol)" of an Hterms constraint: its texts and the slots of its tokens.
struct hterms_side {
  token_slot hterms;
  token_slot l_par;
  text_span term;
  token_slot comma;
  text_span symbol;
  token_slot r_par;
};

// Builds the canonical clause text while the parser reduces. Tokens enter the arena in input
// order through the add_* functions; each production function then writes the literals of its
// constant tokens into their slots, runs its context checks (throwing Parse_error) and returns its
// span. One renderer serves one parse.
class renderer {
 public:
  renderer();

  // Token intake, in input order.
  // A token with a text (INT, OP, OP_F_*): the text itself.
  text_span add_text(std::string_view text);
  // A VAR: a slot for its number; the name waits for the reduction of the VAR.
  token_slot add_variable(std::string_view name);
  // A constant token: a slot for its literal.
  token_slot add_slot();

  // The number of variable `name`, numbering it next if it is new.
  std::uint64_t find_var(std::string_view name);
  // The rule var_reset (empty): empties the variable table and restarts the numbering at 1.
  void var_reset();

  // Rule texts. Each writes the literals of its constant tokens into their slots, runs the checks
  // it names (throwing Parse_error) and returns the span of the whole rule; the comment above each
  // names the clause-grammar rules it serves, as "left side: right side".

  // eCLAUSE: var_reset sequent IF constraints EOL var_reset.
  text_span clause_if(text_span sequent, token_slot if_kw, text_span constraints);
  // constraints: constraints AND constraint.
  text_span constraints_and(text_span constraints, token_slot and_kw, text_span constraint);
  // constraint: term OP_EQU term.
  text_span term_equ(text_span left, token_slot equ, text_span right);
  // constraint: term OP_GT L_BRA term_list R_BRA.
  text_span term_gt(text_span term, token_slot gt, token_slot l_bra, text_span terms,
                    token_slot r_bra);
  // constraint: atom OP_GEQ L_BRA atom_list R_BRA.
  text_span atom_geq(text_span atom, token_slot geq, token_slot l_bra, text_span atoms,
                     token_slot r_bra);
  // constraint: the two Hterms sides joined by OP_INTER, then OP_EQ INT; Zero and Same symbol
  // checks.
  text_span hterms_zero(const hterms_side& a, token_slot inter, const hterms_side& b, token_slot eq,
                        text_span zero);
  // constraint: the two Hterms sides joined by OP_INTER, then OP_NEQ INT; Zero and Same symbol
  // checks.
  text_span hterms_nonzero(const hterms_side& a, token_slot inter, const hterms_side& b,
                           token_slot neq, text_span zero);
  // constraint: the two Hterms sides joined by OP_NIN; Same symbol check.
  text_span hterms_disjoint(const hterms_side& a, token_slot nin, const hterms_side& b);
  // sequent: atom_list (the arrow goes in front).
  text_span sequent_implicit(text_span atoms);
  // sequent: IMPL atom_list.
  text_span sequent_right(token_slot impl, text_span atoms);
  // sequent: atom_list IMPL.
  text_span sequent_left(text_span atoms, token_slot impl);
  // sequent: atom_list IMPL atom_list.
  text_span sequent_both(text_span left, token_slot impl, text_span right);
  // atom_list: atom COMMA atom_list.
  text_span atoms(text_span atom, token_slot comma, text_span rest);
  // atom, term, operand and postfix_base: OP L_PAR term_list R_PAR.
  text_span application(text_span op, token_slot l_par, text_span args, token_slot r_par);
  // atom: term OP_EQ term.
  text_span equation(text_span left, token_slot eq, text_span right);
  // term_list: term COMMA term_list.
  text_span terms(text_span term, token_slot comma, text_span rest);
  // term, operand and postfix_base: VAR.
  text_span variable(token_slot var);
  // term: operand infix_tail; also the operand infix_tail inside the parenthesised operand and
  // postfix_base.
  text_span chain(text_span operand, text_span tail);
  // term and operand: OP_F_PREINF operand and OP_F_PRE operand; also inside the parenthesised
  // prefix postfix_base.
  text_span prefix(text_span op, text_span operand);
  // term, operand and postfix_base: postfix_base OP_F_POS.
  text_span postfix(text_span base, text_span op);
  // operand and postfix_base: L_PAR ... R_PAR around a chain or a prefix application.
  text_span group(token_slot l_par, text_span inner, token_slot r_par);
  // infix_tail: OP_F_PREINF operand and OP_F_INF operand.
  text_span tail(text_span op, text_span operand);
  // infix_tail: OP_F_PREINF operand infix_tail and OP_F_INF operand infix_tail; Same operator
  // check.
  text_span tail(text_span op, text_span operand, text_span rest);
  // symbol: OP_EQ.
  text_span symbol_eq(token_slot eq);

  // Hands the canonical text of `clause`, the value of the whole clause, to `sink` in pieces of
  // bounded size. Call once, after the parse has succeeded.
  void write_clause(text_span clause, const text_sink& sink) const;
  // The canonical text of `clause` as one string; same conditions as write_clause.
  std::string clause_string(text_span clause) const;

 private:
  // Writes the literal `code` into `slot`.
  void fill(token_slot slot, unsigned char code) { arena_[slot.at] = static_cast<char>(code); }
  // Throws Parse_error unless the two symbols have the same text.
  void check_same_symbol(text_span a, text_span b) const;
  // Throws Parse_error unless `digits` is exactly "0".
  void check_zero(text_span digits) const;
  // `left`, `middle` and `right` side by side, with the literal `middle_code` in `middle`.
  text_span infix(text_span left, token_slot middle, unsigned char middle_code, text_span right);
  // `left`, a relation with the literal `relation_code`, and `inner` between braces.
  text_span braced(text_span left, token_slot relation, unsigned char relation_code,
                   token_slot l_bra, text_span inner, token_slot r_bra);
  // An Hterms constraint compared with zero: the Zero check on `zero`, then the two sides with
  // the closing literal `closing_code`, which spells the relation and the zero.
  text_span hterms_against_zero(const hterms_side& a, token_slot inter, const hterms_side& b,
                                token_slot relation, text_span zero, unsigned char closing_code);
  // The two sides of an Hterms constraint and the token between them, after the Same symbol
  // check; `middle_code` and `closing_code` are the literals of the two closing parentheses.
  text_span hterms(const hterms_side& a, token_slot middle, unsigned char middle_code,
                   const hterms_side& b, unsigned char closing_code);

  byte_arena arena_;
  var_table vars_;
  // Names of the VARs lexed and not yet reduced, end to end, oldest first;
  // a VAR is reduced once the token after it is read, so they are never more than a few.
  std::string pending_names_;
  std::vector<std::size_t> pending_ends_;
  std::size_t pending_first_ = 0;  // index in pending_ends_ of the oldest pending name
  std::string numbers_;            // numbers of reduced VARs in input order, LEB128
};

}  // namespace seqval
