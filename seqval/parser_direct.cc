#include "seqval/parser_direct.h"

#include <string>
#include <string_view>

#include "seqval/clause_literals.h"
#include "seqval/term_parser.h"

// How this parser keeps step with the generated one (tests/seqval_reference/parser_clause.yy):
// - Both detect a token the grammar does not admit on that token, before asking for another: an
//   LR parser never shifts a token that cannot continue the clause, and this parser checks each
//   token against what may follow the clause so far before it asks for the next.
// - The generated parser reduces without a lookahead only in states whose sole action is one
//   reduction. The context checks sit on two kinds of reductions: an Hterms constraint (a state
//   of its own after its last token, so checked before the next token is read) and a pair of an
//   infix chain (reduced from the end of the chain once the token after its last operand is
//   read, so checked after that token). The functions below check at the same two points.
// - Every other difference between the two, reductions made before an error is found or the
//   order of checks that fail together, ends the same way: a syntax error after the same tokens.

namespace seqval {

namespace {

using K = token_kind;

// The clause around its terms: the sequent with its atoms, and the constraints.
template <bool Diagnosed>
class direct_parser : term_parser<Diagnosed> {
  using base = term_parser<Diagnosed>;
  using base::allow_instead;
  using base::buf_;
  using base::expect;
  using base::next;
  using base::note_constraint_start;
  using base::note_eq;
  using base::note_second_symbol;
  using base::reject;
  using base::reject_after_term;
  using base::reject_hterms;
  using base::reject_symbol;
  using base::separated;
  using base::set_context;
  using base::set_list_context;
  using base::term;
  using base::term_list;
  using base::text_;
  using base::tok_;

 public:
  using base::finish;
  using base::outcome;
  using base::term_parser;

  void clause();

 private:
  void atom();
  void atom_list();
  void constraint();
  // The Hterms constraint, from HTERMS to its last token, which stays current.
  void hterms();
  // The symbol of an Hterms(term,symbol), appended and kept in `symbol`; reads the next token.
  void symbol(std::string& symbol);
  // `opening` (the relation and the brace), the list that `list` parses between L_BRA and R_BRA,
  // and " }", after the term or atom of a constraint; reads the token after the brace.
  template <class List>
  void in_braces(literal_code opening, List list);
};

template <bool Diagnosed>
void direct_parser<Diagnosed>::atom() {
  set_context(atom_first);
  const bool alone = term();
  if (tok_.kind == K::OP_EQ) {
    note_eq(alone);
    text_.append(literal(code_eq_spaced));
    next();
    set_context(atom_second);
    term();
  } else if (!alone) {
    reject_after_term();
  }
}

template <bool Diagnosed>
void direct_parser<Diagnosed>::atom_list() {
  separated([this] { atom(); }, literal(code_comma_atoms));
}

template <bool Diagnosed>
template <class List>
void direct_parser<Diagnosed>::in_braces(literal_code opening, List list) {
  text_.append(literal(opening));
  next();
  expect(K::L_BRA);
  next();
  list();
  if (tok_.kind != K::R_BRA) reject_after_term();
  text_.append(literal(code_brace_close));
  next();
  set_context(after_constraint);
}

template <bool Diagnosed>
void direct_parser<Diagnosed>::symbol(std::string& symbol) {
  switch (tok_.kind) {
    case K::OP_EQ:
      symbol = literal(code_eq_bare);
      break;
    case K::INT:
    case K::OP:
    case K::OP_F_INF:
    case K::OP_F_PREINF:
    case K::OP_F_PRE:
    case K::OP_F_POS:
      symbol = tok_.text;
      break;
    default:
      reject_symbol();
  }
  text_.append(symbol);
  next();
}

template <bool Diagnosed>
void direct_parser<Diagnosed>::hterms() {
  std::string first, second;
  text_.append(literal(code_hterms_open));
  K middle = K::EOL;
  for (int side = 0; side < 2; ++side) {
    if (side == 1) {
      expect(K::HTERMS);
    }
    next();
    expect(K::L_PAR);
    next();
    set_context(hterms_term);
    term();
    if (tok_.kind != K::COMMA) reject_after_term();
    text_.append(literal(code_comma_terms));
    next();
    if (side == 1) note_second_symbol();
    symbol(side == 0 ? first : second);
    if (tok_.kind != K::R_PAR) {
      // The parenthesis that would complete a "<>>" constraint fails its check when the symbols
      // differ, so it is no way on.
      const bool completes = side == 1 && middle == K::OP_NIN;
      reject(completes && first != second ? 0 : bit(K::R_PAR));
    }
    if (side == 0) {
      next();
      middle = tok_.kind;
      if (middle == K::OP_INTER) {
        text_.append(literal(code_inter_hterms));
      } else if (middle == K::OP_NIN) {
        text_.append(literal(code_nin_hterms));
      } else {
        reject(bit(K::OP_INTER) | bit(K::OP_NIN));
      }
      next();
    }
  }
  if (middle == K::OP_INTER) {
    next();
    literal_code closing = code_zero_close;
    if (tok_.kind == K::OP_NEQ) {
      closing = code_nonzero_close;
    } else if (tok_.kind != K::OP_EQ) {
      reject(bit(K::OP_NEQ) | bit(K::OP_EQ));
    }
    next();
    // So does the number, the same way.
    if (tok_.kind != K::INT) reject(first != second ? 0 : bit(K::INT));
    if (tok_.text != "0") reject_hterms(first, second, true);
    text_.append(literal(closing));
  } else {
    text_.append(literal(code_par_close));
  }
  // The constraint is complete without a look at the next token, so its checks come first.
  if (first != second) reject_hterms(first, second, false);
}

template <bool Diagnosed>
void direct_parser<Diagnosed>::constraint() {
  if (tok_.kind == K::HTERMS) {
    hterms();
    next();
    set_context(after_constraint);
    return;
  }
  set_context(constraint_first);
  note_constraint_start();
  const bool alone = term();
  const auto atoms_in_braces = [this] {
    set_list_context(list_in_braces);
    atom_list();
  };
  switch (tok_.kind) {
    case K::OP_EQU:
      text_.append(literal(code_equ));
      next();
      set_context(constraint_equ);
      term();
      return;
    case K::OP_GT:
      in_braces(code_gt_open, [this] { term_list(); });
      return;
    case K::OP_EQ:
      note_eq();
      text_.append(literal(code_eq_spaced));
      next();
      set_context(constraint_eq);
      term();
      if (tok_.kind != K::OP_GEQ) reject_after_term();
      in_braces(code_geq_open, atoms_in_braces);
      return;
    case K::OP_GEQ:
      if (!alone) reject_after_term();
      in_braces(code_geq_open, atoms_in_braces);
      return;
    default:
      reject_after_term();
  }
}

template <bool Diagnosed>
void direct_parser<Diagnosed>::clause() {
  next();
  allow_instead(bit(K::IMPL), true);
  if (tok_.kind == K::IMPL) {
    text_.append(literal(code_arrow_before));
    next();
    set_list_context(list_after_arrow);
    atom_list();
  } else {
    set_list_context(list_before_arrow);
    atom_list();
    if (tok_.kind == K::IMPL) {
      next();
      if (tok_.kind != K::EOL && tok_.kind != K::IF) {
        text_.append(literal(code_arrow_between));
        allow_instead(bit(K::EOL) | bit(K::IF));
        set_list_context(list_after_arrow);
        atom_list();
      } else {
        text_.append(literal(code_arrow_after));
      }
    } else {
      text_.add_leading_arrow();
    }
  }
  if (tok_.kind == K::IF) {
    text_.append(literal(code_if));
    next();
    for (;;) {
      allow_instead(bit(K::HTERMS));
      constraint();
      if (tok_.kind != K::AND) break;
      text_.append(literal(code_and));
      next();
    }
  }
  // The clause ends at its EOL; no token after it is asked for.
  if (tok_.kind != K::EOL) reject_after_term();
}

}  // namespace

clause_kind parse_clause_direct(scan_buffer& buf, clause_text& text) {
  direct_parser<false> parser(buf, text);
  parser.clause();
  return parser.outcome();
}

clause_kind parse_clause_direct(scan_buffer& buf, clause_text& text, rejection& record) {
  direct_parser<true> parser(buf, text, &record);
  parser.clause();
  parser.finish();
  return parser.outcome();
}

}  // namespace seqval
