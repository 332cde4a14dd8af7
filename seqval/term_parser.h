// The terms of a clause, parsed by hand: operands with their prefix and postfix operators, infix
// chains of one operator, the parentheses the grammar admits around them, and applications with
// their argument lists. The clause parser builds on it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "seqval/clause_text.h"
#include "seqval/lexer_clause.h"
#include "seqval/seqval.h"
#include "seqval/var_table.h"

namespace seqval {

// The token being looked at, the text built so far, and the terms. Each parsing function starts
// at the current token and leaves the token after what it parsed current; a token that cannot
// continue the clause is rejected before the next one is asked for.
//
// A rejection throws nothing: a batch of clauses has many, and unwinding would cost more than the
// parse. reject() notes the failure and from then on takes the tokens from an empty buffer, whose
// only token is EOL, so the parsing functions run to their end without reading, adding only text
// that is thrown away. The first rejection decides the answer: a lexical error when the lexer's
// BAD token is current, else a syntax error. Every next() follows a check that the current token
// passed or a rejection, so a BAD token never reaches the real buffer's next token.
class term_parser {
 public:
  term_parser(scan_buffer& buf, clause_text& text) : buf_(&buf), text_(text) {}

  // accepted until the first rejection, then lexical_error or syntax_error.
  clause_kind failure() const { return failure_; }
  // After a rejection, the bytes of the token it was made at (of a BAD token, the bytes of it
  // consumed), as token_text() gave them then.
  std::string_view stop() const { return stop_; }

 protected:
  // Makes the next token current: after a rejection, EOL.
  void next();
  void reject() {
    if (failure_ != clause_kind::accepted) return;
    failure_ =
        tok_.kind == token_kind::BAD ? clause_kind::lexical_error : clause_kind::syntax_error;
    stop_ = buf_->token_text();
    buf_ = &stopped_;
  }
  void expect(token_kind kind) {
    if (tok_.kind != kind) reject();
  }
  // Items that `item` parses, separated by COMMA, which is written as `separator`.
  template <class Item>
  void separated(Item item, std::string_view separator) {
    for (;;) {
      item();
      if (tok_.kind != token_kind::COMMA) return;
      text_.append(separator);
      next();
    }
  }

  // A term. Returns whether it is a lone OP or OP(...), which can stand as an atom by itself.
  bool term();
  // Terms separated by COMMA, written with "," between them.
  void term_list();

  scan_buffer* buf_;  // the clause's buffer, or stopped_ after a rejection
  clause_text& text_;
  clause_token tok_;

 private:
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

  clause_kind failure_ = clause_kind::accepted;
  std::string_view stop_;
  scan_buffer stopped_{std::string_view{}};
  var_table vars_;
  std::vector<operand_state> open_;  // one entry per open parenthesis inside terms
};

}  // namespace seqval
