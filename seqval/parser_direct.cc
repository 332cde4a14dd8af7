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
class direct_parser : term_parser {
 public:
  using term_parser::failure;
  using term_parser::stop;
  using term_parser::term_parser;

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

void direct_parser::atom() {
  const bool alone = term();
  if (tok_.kind == K::OP_EQ) {
    text_.append(literal(code_eq_spaced));
    next();
    term();
  } else if (!alone) {
    reject();
  }
}

void direct_parser::atom_list() {
  separated([this] { atom(); }, literal(code_comma_atoms));
}

template <class List>
void direct_parser::in_braces(literal_code opening, List list) {
  text_.append(literal(opening));
  next();
  expect(K::L_BRA);
  next();
  list();
  expect(K::R_BRA);
  text_.append(literal(code_brace_close));
  next();
}

void direct_parser::symbol(std::string& symbol) {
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
      reject();
  }
  text_.append(symbol);
  next();
}

void direct_parser::hterms() {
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
    term();
    expect(K::COMMA);
    text_.append(literal(code_comma_terms));
    next();
    symbol(side == 0 ? first : second);
    expect(K::R_PAR);
    if (side == 0) {
      next();
      middle = tok_.kind;
      if (middle == K::OP_INTER) {
        text_.append(literal(code_inter_hterms));
      } else if (middle == K::OP_NIN) {
        text_.append(literal(code_nin_hterms));
      } else {
        reject();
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
      reject();
    }
    next();
    expect(K::INT);
    if (tok_.text != "0") reject();
    text_.append(literal(closing));
  } else {
    text_.append(literal(code_par_close));
  }
  // The constraint is complete without a look at the next token, so its checks come first.
  if (first != second) reject();
}

void direct_parser::constraint() {
  if (tok_.kind == K::HTERMS) {
    hterms();
    next();
    return;
  }
  const bool alone = term();
  switch (tok_.kind) {
    case K::OP_EQU:
      text_.append(literal(code_equ));
      next();
      term();
      return;
    case K::OP_GT:
      in_braces(code_gt_open, [this] { term_list(); });
      return;
    case K::OP_EQ:
      text_.append(literal(code_eq_spaced));
      next();
      term();
      expect(K::OP_GEQ);
      in_braces(code_geq_open, [this] { atom_list(); });
      return;
    case K::OP_GEQ:
      if (!alone) reject();
      in_braces(code_geq_open, [this] { atom_list(); });
      return;
    default:
      reject();
  }
}

void direct_parser::clause() {
  next();
  if (tok_.kind == K::IMPL) {
    text_.append(literal(code_arrow_before));
    next();
    atom_list();
  } else {
    atom_list();
    if (tok_.kind == K::IMPL) {
      next();
      if (tok_.kind != K::EOL && tok_.kind != K::IF) {
        text_.append(literal(code_arrow_between));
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
      constraint();
      if (tok_.kind != K::AND) break;
      text_.append(literal(code_and));
      next();
    }
  }
  // The clause ends at its EOL; no token after it is asked for.
  expect(K::EOL);
}

}  // namespace

clause_kind parse_clause_direct(scan_buffer& buf, clause_text& text) {
  direct_parser parser(buf, text);
  parser.clause();
  return parser.failure();
}

clause_kind parse_clause_direct(scan_buffer& buf, clause_text& text, std::string_view& stop) {
  direct_parser parser(buf, text);
  parser.clause();
  stop = parser.stop();
  return parser.failure();
}

}  // namespace seqval
