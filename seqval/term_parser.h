// The terms of a clause, parsed by hand: operands with their prefix and postfix operators, infix
// chains of one operator, the parentheses the grammar admits around them, and applications with
// their argument lists. The clause parser builds on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "seqval/clause_text.h"
#include "seqval/lexer_clause.h"
#include "seqval/rejection.h"
#include "seqval/seqval.h"
#include "seqval/var_table.h"

namespace seqval {

// What may follow a term, by the place of the term: the first or second term of an atom, an
// item of a term list, the term of an Hterms, the first term of a constraint, the second of
// "==" or of "= ... >>=". after_constraint: no term, a constraint ended by a brace or an
// Hterms, before AND or the end.
enum term_context : std::uint8_t {
  atom_first,
  atom_second,
  list_item,
  hterms_term,
  constraint_first,
  constraint_equ,
  constraint_eq,
  after_constraint,
};
// What may follow an atom list: the one before the arrow, one after it, one in braces.
enum list_context : std::uint8_t { list_before_arrow, list_after_arrow, list_in_braces };
// Kinds that begin an operand, and that may follow a complete operand.
inline constexpr token_set operand_start = bit(token_kind::INT) | bit(token_kind::OP) |
                                           bit(token_kind::VAR) | bit(token_kind::OP_F_PREINF) |
                                           bit(token_kind::OP_F_PRE) | bit(token_kind::L_PAR);
inline constexpr token_set operand_end =
    bit(token_kind::OP_F_POS) | bit(token_kind::OP_F_INF) | bit(token_kind::OP_F_PREINF);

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
//
// Diagnosed: the parser also fills a rejection record, given to it, when it rejects. Each
// rejection says which tokens it would have taken; where that hangs on what may follow a term,
// the caller of term() has said so beforehand (context_), and term() leaves what its end allows
// (term_end_). The parser that only answers is compiled without any of this.
template <bool Diagnosed>
class term_parser {
 public:
  term_parser(scan_buffer& buf, clause_text& text, rejection* record = nullptr)
      : buf_(&buf), text_(text), record_(record) {}

  // accepted until the first rejection, then lexical_error or syntax_error.
  clause_kind outcome() const { return outcome_; }

 protected:
  // Makes the next token current: after a rejection, EOL.
  void next();
  // Rejects the current token, where the tokens of `expected` could have stood. Out of line and
  // cold: the parser's loops keep their registers for the clauses that read well.
  [[gnu::noinline, gnu::cold]] void reject(token_set expected = 0);
  void expect(token_kind kind) {
    if (tok_.kind != kind) reject(bit(kind));
  }
  // Rejects the token right after a complete term (or a constraint, by context_).
  void reject_after_term() {
    if constexpr (Diagnosed) {
      if (outcome_ == clause_kind::accepted) {
        token_set e = follow(context_, term_end_ & term_alone);
        if (context_ != after_constraint) {
          e |= operand_end;
          if (term_end_ & term_named) e |= bit(token_kind::L_PAR);
        }
        reject(e);
        hint_after_term();
      }
    } else {
      reject();
    }
  }
  // Rejects the current token where the symbol of an Hterms stands.
  void reject_symbol() {
    const bool first = outcome_ == clause_kind::accepted;
    reject(bit(token_kind::OP_EQ) | bit(token_kind::INT) | bit(token_kind::OP) |
           bit(token_kind::OP_F_INF) | bit(token_kind::OP_F_PREINF) | bit(token_kind::OP_F_PRE) |
           bit(token_kind::OP_F_POS));
    if constexpr (Diagnosed)
      if (first && tok_.kind == token_kind::VAR)
        hint(slip::variable_as_name, {record_->offset, {record_->line, record_->column}});
  }
  // Rejects the current token because a completed Hterms constraint fails its check: its
  // symbols `first` and `second` differ, or the number compared with it is not 0.
  void reject_hterms(const std::string& first, const std::string& second, bool zero_wrong);
  // Diagnosed: the place and kind of the term about to be parsed, and of the atom list.
  void set_context(term_context c) {
    if constexpr (Diagnosed) context_ = c;
  }
  void set_list_context(list_context c) {
    if constexpr (Diagnosed) list_context_ = c;
  }
  // Diagnosed: the current token may also be one of `extra` in place of the term that begins
  // with it, and it is the first token of the clause when `first`.
  void allow_instead(token_set extra, bool first = false) {
    if constexpr (Diagnosed) {
      instead_ = extra;
      instead_at_ = buf_->token_offset();
      if (first) clause_start_ = instead_at_;
    }
  }
  // Diagnosed: the second symbol of an Hterms constraint begins at the current token.
  void note_second_symbol() {
    if constexpr (Diagnosed) second_symbol_ = here();
  }
  // Diagnosed: the current token is an '=' that may turn out to stand for "==" or "=>", after a
  // term that can stand as an atom by itself when `after_atom`.
  void note_eq(bool after_atom = false) {
    if constexpr (Diagnosed) {
      marks_.eq_at = here();
      marks_.eq_after_atom = after_atom;
    }
  }
  // Diagnosed: a constraint begins at the current token, which may be Hterms miscapitalised.
  void note_constraint_start() {
    if constexpr (Diagnosed) {
      marks_.hterms_named = false;
      if (tok_.kind != token_kind::OP || tok_.text.size() != 6) return;
      std::string lower(tok_.text);
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      marks_.hterms_named = lower == "hterms";
      if (marks_.hterms_named) {
        marks_.hterms_named_at = here();
        marks_.hterms_spelling = tok_.text;
      }
    }
  }
  // Diagnosed: the parse is over; the buffer need not keep bytes for it any longer, and the
  // likely mistake noted at the rejection, if any, is where it is shown.
  void finish() {
    if constexpr (Diagnosed) {
      buf_->release_kept();
      show_hint();
    }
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
  // space. `other_op`, the first byte of the first operator that differs from it (0 while none
  // does), records that the chain mixes operators; the check fails only when the chain ends.
  struct operand_state {
    operand_role role = term_first;
    bool prefixed = false;
    char chain_op = 0;
    char other_op = 0;
    bool mixed() const { return other_op != 0; }
  };

  // What a term's end allows: a name right before the current token, which "(" could follow;
  // a term that can stand as an atom by itself.
  enum : std::uint8_t { term_named = 1, term_alone = 2 };

  // What may follow a complete term in context `c`, by whether it is `alone`.
  token_set follow(term_context c, bool alone) const;
  // Rejects the current token inside a term whose current chain is in state `s`, where the
  // tokens that `expected()` gives could have stood; it is called only then.
  // `hint()`, called after the rejection is noted, may note the likely mistake behind it.
  template <class Expected, class Hint = void (*)()>
  void reject_in(
      const operand_state& s, Expected expected, Hint hint = [] {}) {
    if constexpr (Diagnosed) {
      if (outcome_ != clause_kind::accepted) return;
      reject(expected());
      hint();
      if (s.mixed()) note_mixed(s);
    } else {
      reject();
    }
  }
  void note_mixed(const operand_state& s);
  // Where a token that may turn out to cause a rejection begins, kept when it is read: the bytes
  // before the stop may be gone from the buffer by then. Asked only for tokens in the order read.
  struct place {
    std::size_t offset = 0;
    text_position at;
  };
  place here() { return {buf_->token_offset(), buf_->token_position()}; }
  // The offset of a place that is not known.
  static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);
  // Shows the rejection just recorded at `p`, where its fault began.
  void cause(const place& p);
  // Diagnosed: an operand of the term's outermost chain is complete, with a prefix or postfix
  // operator when `operated`, on `core`.
  void note_chain_operand(bool operated, operand_core core) {
    if constexpr (Diagnosed)
      if (operated || (core != lone_name_core && core != application_core))
        marks_.chain_of_atoms = false;
  }
  // Notes that the rejection just recorded is likely the mistake `kind`, made at `p`.
  void hint(slip kind, const place& p) {
    if (p.offset == nowhere) return;
    record_->hint = kind;
    record_->hint_offset = p.offset;
    record_->hint_line = p.at.line;
    record_->hint_column = p.at.column;
  }
  // The likely mistake behind a rejection right after a complete term, if any, noted.
  void hint_after_term();
  // Whether the token before the stop just recorded is a variable.
  bool variable_before_stop() const;
  // Whether the current token, right after a comma, is one that may end the list the comma is in:
  // the arguments of an application when `in_arguments`, else the list the context says.
  bool ends_list_after_comma(bool in_arguments) const;
  // Shows the rejection at its likely mistake, unless a context check failed, which tells more.
  void show_hint();
  // Keeps the part a message shows of the current token, which is longer than that.
  void keep_long_previous();
  // Fills the record at a rejection of the current token.
  void note(token_set expected);

  clause_kind outcome_ = clause_kind::accepted;
  scan_buffer stopped_{std::string_view{}};
  rejection* record_;
  term_context context_ = atom_first;
  list_context list_context_ = list_before_arrow;
  std::uint8_t term_end_ = 0;
  token_set instead_ = 0;
  std::size_t instead_at_ = 0;
  std::size_t clause_start_ = 0;
  place second_symbol_;  // where the second symbol of an Hterms begins
  // Where the first operator that differs from its chain's first one begins, for the current
  // chain and, one entry per open parenthesis, for the chains around it (read only while that
  // chain is mixed).
  place mixed_at_;
  // For each open parenthesis: mixed_at_ of the chain around it, and where it stands when it
  // groups (for an application, nothing).
  struct open_marks {
    place mixed_at;
    place group_at;
  };
  std::vector<open_marks> open_marks_;
  // For the hints on likely mistakes, kept by the diagnosing parser only: where the term being
  // read began; the first byte of the first operator of the term's outermost chain (0 while the
  // term has none), how many operators that chain has, and where its first one stands when it
  // is an arrow; the last '=' that may stand for "==" or "=>"; the '(' of the group last closed;
  // the token before the stop, found at the rejection (or when that token is read, when it is
  // longer than shown).
  struct hint_marks {
    std::size_t term_at = 0;
    char chain_first = 0;
    std::size_t chain_operators = 0;
    place chain_at, eq_at, closed_at, previous_at;
    bool chain_of_atoms = true;  // every operand of that chain so far a bare name or application
    bool eq_after_atom = false;  // the term before that '=' can stand as an atom
    // The constraint being read begins with Hterms in a capitalisation that makes it a name; the
    // arguments of the applications right inside the term, and whether the last one read is a
    // lone name or number, as the symbol of an Hterms is; whether the last lone operand read is
    // a variable.
    bool hterms_named = false;
    std::size_t top_arguments = 0;
    bool symbol_last = false;
    bool variable_last = false;
    place hterms_named_at;
    std::string hterms_spelling;
  };
  struct no_marks {};
  [[no_unique_address]] std::conditional_t<Diagnosed, hint_marks, no_marks> marks_;
  bool long_previous_ = false;     // the token before the current one is longer than shown,
  std::string previous_spelling_;  // and this is the part of it shown
  var_table vars_;
  std::vector<operand_state> open_;  // one entry per open parenthesis inside terms
};

}  // namespace seqval
