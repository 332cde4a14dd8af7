#include "seqval/term_parser.h"

#include "seqval/clause_literals.h"

namespace seqval {

using K = token_kind;

// The lexer is inlined here once and the parser calls this one copy, which writes the token in
// place: inlined at every call site it would swell the parser's loops, and called as a function
// it would hand the token back through memory.
[[gnu::noinline]] void term_parser::next() { tok_ = token_cl(*buf_); }

bool term_parser::term() {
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
        return false;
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

void term_parser::term_list() {
  separated([this] { term(); }, literal(code_comma_terms));
}

}  // namespace seqval
