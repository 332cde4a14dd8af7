#include "seqval/parser_direct.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seqval/clause_literals.h"
#include "seqval/parse_error.h"
#include "seqval/var_table.h"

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
//   order of checks that fail together, ends the same way: Parse_error after the same tokens.

namespace seqval {

namespace {

using K = token_kind;

// Where an operand stands: the first operand of a term or one after an infix operator of its
// chain, the first operand inside a parenthesis opened where an operand begins, or one after an
// infix operator inside it.
enum operand_role : std::uint8_t { term_first, term_chain, group_first, group_chain };

// What an operand is built on, after its prefix operators: a lone INT, VAR or OP, an application
// OP(...), a parenthesised chain, or a parenthesised prefix application (which a postfix
// operator must follow).
enum operand_core : std::uint8_t {
  simple_core,
  lone_name_core,
  application_core,
  group_core,
  group_prefix_core
};

// The state of the operand being parsed and of the chain it belongs to, saved across a
// parenthesis. `chain_op` is the first byte of the chain's first operator (0 before one): the
// operators' texts differ in their first bytes, the arrow " -> " being the one starting with a
// space. `mixed` records operators that differ; the check fails only when the chain ends.
struct operand_state {
  operand_role role = term_first;
  bool prefixed = false;
  bool mixed = false;
  char chain_op = 0;
};

class direct_parser {
 public:
  direct_parser(scan_buffer& buf, clause_text& text) : buf_(buf), text_(text) {}

  void clause();

 private:
  // Makes the next token current.
  void next();
  [[noreturn]] static void reject() { throw Parse_error(); }
  void expect(K kind) const {
    if (tok_.kind != kind) reject();
  }

  // A term starting at the current token, leaving the token after it current. Returns whether
  // the term is a lone OP or OP(...), which can stand as an atom by itself.
  bool term();
  void atom();
  // Items that `item` parses, separated by COMMA, which is written as `separator`.
  template <class Item>
  void separated(Item item, std::string_view separator) {
    for (;;) {
      item();
      if (tok_.kind != K::COMMA) return;
      text_.append(separator);
      next();
    }
  }
  void atom_list();
  void term_list();
  void constraint();
  // The Hterms constraint, from HTERMS to its last token, which stays current.
  void hterms();
  // The symbol of an Hterms(term,symbol), appended and kept in `symbol`; reads the next token.
  void symbol(std::string& symbol);
  // `opening` (the relation and the brace), the list that `list` parses between L_BRA and R_BRA,
  // and " }", after the term or atom of a constraint; reads the token after the brace.
  void in_braces(literal_code opening, void (direct_parser::*list)());

  scan_buffer& buf_;
  clause_text& text_;
  clause_token tok_;
  var_table vars_;
  std::vector<operand_state> open_;  // one entry per open parenthesis inside terms
};

// The lexer is inlined here once and the parser calls this one copy, which writes the token in
// place: inlined at every call site it would swell the parser's loops, and called as a function
// it would hand the token back through memory.
[[gnu::noinline]] void direct_parser::next() { tok_ = token_cl(buf_); }

bool direct_parser::term() {
  const std::size_t base = open_.size();
  operand_state s;
  for (;;) {
    // An operand begins: its prefix operators, then its core. An opening parenthesis saves the
    // operand's state and starts the operand inside it.
    operand_core core;
    switch (tok_.kind) {
      case K::OP_F_PREINF:
      case K::OP_F_PRE:
        text_.append(tok_.text);
        s.prefixed = true;
        next();
        continue;
      case K::INT:
        text_.append(tok_.text);
        core = simple_core;
        next();
        break;
      case K::VAR:
        text_.append_variable(vars_.find_or_add(tok_.text));
        core = simple_core;
        next();
        break;
      case K::OP:
        text_.append(tok_.text);
        next();
        if (tok_.kind == K::L_PAR) {
          text_.append(literal(code_par_open));
          open_.push_back(s);
          s = operand_state{term_first};
          next();
          continue;
        }
        core = lone_name_core;
        break;
      case K::L_PAR:
        text_.append(literal(code_par_open));
        open_.push_back(s);
        s = operand_state{group_first};
        next();
        continue;
      default:
        reject();
    }
    // The core is complete and the token after it is current. Postfix operators follow; then an
    // infix operator continues the chain, and anything else ends the operand and its chain,
    // which may close a parenthesis and so complete the core of the operand around it.
    for (;;) {
      if (core == group_prefix_core && tok_.kind != K::OP_F_POS) reject();
      bool postfixed = false;
      while (tok_.kind == K::OP_F_POS) {
        text_.append(tok_.text);
        postfixed = true;
        next();
      }
      if (tok_.kind == K::OP_F_INF || tok_.kind == K::OP_F_PREINF) {
        const char op = tok_.text[0];
        if (s.chain_op == 0) {
          s.chain_op = op;
        } else if (op != s.chain_op) {
          s.mixed = true;
        }
        text_.append(tok_.text);
        if (s.role == term_first) s.role = term_chain;
        if (s.role == group_first) s.role = group_chain;
        s.prefixed = false;
        next();
        break;
      }
      const bool bare = !s.prefixed && !postfixed;
      switch (s.role) {
        case term_first:
          // A parenthesised chain is an operand, never a whole term.
          if (core == group_core && bare) reject();
          [[fallthrough]];
        case term_chain:
          if (s.mixed) reject();
          if (open_.size() == base)
            return s.role == term_first && bare &&
                   (core == lone_name_core || core == application_core);
          if (tok_.kind == K::COMMA) {
            text_.append(literal(code_comma_terms));
            s = operand_state{term_first};
            next();
            goto operand;
          }
          expect(K::R_PAR);
          core = application_core;
          break;
        case group_first:
          // Without an infix operator the parenthesis holds a prefix application.
          if (!s.prefixed) reject();
          expect(K::R_PAR);
          core = group_prefix_core;
          break;
        case group_chain:
          if (s.mixed) reject();
          expect(K::R_PAR);
          core = group_core;
          break;
      }
      text_.append(literal(code_par_close));
      s = open_.back();
      open_.pop_back();
      next();
    }
  operand:;
  }
}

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

void direct_parser::term_list() {
  separated([this] { term(); }, literal(code_comma_terms));
}

void direct_parser::in_braces(literal_code opening, void (direct_parser::*list)()) {
  text_.append(literal(opening));
  next();
  expect(K::L_BRA);
  next();
  (this->*list)();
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
      in_braces(code_gt_open, &direct_parser::term_list);
      return;
    case K::OP_EQ:
      text_.append(literal(code_eq_spaced));
      next();
      term();
      expect(K::OP_GEQ);
      in_braces(code_geq_open, &direct_parser::atom_list);
      return;
    case K::OP_GEQ:
      if (!alone) reject();
      in_braces(code_geq_open, &direct_parser::atom_list);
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

void parse_clause_direct(scan_buffer& buf, clause_text& text) { direct_parser(buf, text).clause(); }

}  // namespace seqval
