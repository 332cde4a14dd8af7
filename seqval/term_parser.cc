#include "seqval/term_parser.h"

#include "seqval/clause_literals.h"

namespace seqval {

using K = token_kind;

// The lexer is inlined here once and the parser calls this one copy, which writes the token in
// place: inlined at every call site it would swell the parser's loops, and called as a function
// it would hand the token back through memory.
template <bool Diagnosed>
[[gnu::noinline]] void term_parser<Diagnosed>::next() {
  // The diagnosis names the token before the one a parse stops at: its bytes stay in the buffer,
  // or, for a token longer than a message shows, the part it shows.
  if constexpr (Diagnosed) {
    long_previous_ = buf_->token_text().size() > shown_spelling;
    if (long_previous_) [[unlikely]]
      keep_long_previous();
    else
      buf_->keep_from_token();
  }
  tok_ = token_cl(*buf_);
}

template <bool Diagnosed>
void term_parser<Diagnosed>::reject(token_set expected) {
  if (outcome_ != clause_kind::accepted) return;
  outcome_ = tok_.kind == K::BAD ? clause_kind::lexical_error : clause_kind::syntax_error;
  if constexpr (Diagnosed) {
    note(expected);
    // The record holds its own copies: the rest of a long failed line is not kept for it.
    buf_->release_kept();
  } else {
    (void)expected;
  }
  buf_ = &stopped_;
}

template <bool Diagnosed>
[[gnu::noinline, gnu::cold]] void term_parser<Diagnosed>::keep_long_previous() {
  if constexpr (Diagnosed) {
    previous_spelling_ = kept_spelling(buf_->token_text());
    marks_.previous_at = here();
    buf_->release_kept();
  }
}

template <bool Diagnosed>
token_set term_parser<Diagnosed>::follow(term_context c, bool alone) const {
  token_set list = bit(K::COMMA);
  switch (list_context_) {
    case list_before_arrow:
      list |= bit(K::IMPL) | bit(K::IF) | bit(K::EOL);
      break;
    case list_after_arrow:
      list |= bit(K::IF) | bit(K::EOL);
      break;
    case list_in_braces:
      list |= bit(K::R_BRA);
      break;
  }
  switch (c) {
    case atom_first:
      return bit(K::OP_EQ) | (alone ? list : 0);
    case atom_second:
      return list;
    case list_item:
      return bit(K::COMMA) | bit(K::R_BRA);
    case hterms_term:
      return bit(K::COMMA);
    case constraint_first:
      return bit(K::OP_EQU) | bit(K::OP_GT) | bit(K::OP_EQ) | (alone ? bit(K::OP_GEQ) : 0);
    case constraint_equ:
    case after_constraint:
      return bit(K::AND) | bit(K::EOL);
    case constraint_eq:
      return bit(K::OP_GEQ);
  }
  return 0;
}

template <bool Diagnosed>
void term_parser<Diagnosed>::note(token_set expected) {
  if constexpr (Diagnosed) {
    rejection& r = *record_;
    r = rejection{};
    r.kind = outcome_;
    r.offset = buf_->token_offset();
    r.cause_offset = r.offset;
    const std::string_view bytes = buf_->token_text();
    r.end = r.offset + bytes.size();
    r.stop = tok_.kind;
    r.stop_spelling = kept_spelling(bytes);
    if (r.offset == instead_at_) expected |= instead_;
    r.expected = expected;
    r.at_start = r.offset == clause_start_;
    if (!r.at_start && long_previous_) {
      r.previous_spelling = previous_spelling_;
    } else if (!r.at_start) {
      // Where the token before begins, for a hint that blames it.
      const std::optional<text_position> at = buf_->kept_position();
      marks_.previous_at = {at ? r.offset - buf_->kept_to_token().size() : nowhere,
                            at.value_or(text_position{})};
      // The bytes from the token before to this one: that token, then blanks.
      scan_buffer before(buf_->kept_to_token());
      token_cl(before);
      r.previous_spelling = kept_spelling(before.token_text());
    }
    const text_position p = buf_->token_position();
    r.line = p.line;
    r.column = p.column;
    // A variable followed by "(" was meant as the name of a function or predicate.
    if (r.stop == K::L_PAR && r.kind == clause_kind::syntax_error && variable_before_stop())
      hint(slip::variable_as_name, marks_.previous_at);
  }
}

template <bool Diagnosed>
bool term_parser<Diagnosed>::ends_list_after_comma(bool in_arguments) const {
  if (in_arguments) return tok_.kind == K::R_PAR;
  if (context_ == list_item) return tok_.kind == K::R_BRA;
  if (context_ != atom_first) return false;
  switch (list_context_) {
    case list_before_arrow:
      return tok_.kind == K::IMPL || tok_.kind == K::EOL;
    case list_after_arrow:
      return tok_.kind == K::IF || tok_.kind == K::EOL;
    case list_in_braces:
      return tok_.kind == K::R_BRA;
  }
  return false;
}

template <bool Diagnosed>
bool term_parser<Diagnosed>::variable_before_stop() const {
  // Only a variable's spelling begins with x, y or z.
  if (record_->at_start) return false;
  switch (record_->previous_spelling[0]) {
    case 'x':
    case 'y':
    case 'z':
    case 'X':
    case 'Y':
    case 'Z':
      return true;
    default:
      return false;
  }
}

template <bool Diagnosed>
void term_parser<Diagnosed>::hint_after_term() {
  if constexpr (Diagnosed) {
    if (outcome_ != clause_kind::syntax_error) return;
    const token_set stop = bit(tok_.kind);
    // A variable alone, where an atom stands.
    const bool lone_variable =
        variable_before_stop() && marks_.previous_at.offset == marks_.term_at;
    switch (context_) {
      case atom_first:
        if (marks_.chain_first == ' ' && marks_.chain_operators == 1 && marks_.chain_of_atoms &&
            list_context_ == list_before_arrow &&
            (stop & (bit(K::EOL) | bit(K::IF) | bit(K::COMMA))))
          hint(slip::arrow_for_impl, marks_.chain_at);
        else if (lone_variable && (stop & follow(atom_first, true)))
          hint(slip::variable_as_name, marks_.previous_at);
        break;
      case constraint_first:
        if (lone_variable && tok_.kind == K::OP_GEQ)
          hint(slip::variable_as_name, marks_.previous_at);
        // "HTerms(t,f)" alone, which would be the start of an Hterms constraint.
        if (marks_.hterms_named && (stop & (bit(K::OP_NIN) | bit(K::OP_INTER))) &&
            (term_end_ & term_alone) && !(term_end_ & term_named) && marks_.top_arguments == 2 &&
            marks_.symbol_last) {
          hint(slip::hterms_as_name, marks_.hterms_named_at);
          record_->hint_spelling = marks_.hterms_spelling;
        }
        break;
      case constraint_eq:
        if (stop & (bit(K::EOL) | bit(K::AND))) hint(slip::eq_in_constraint, marks_.eq_at);
        break;
      default:
        break;
    }
  }
}

template <bool Diagnosed>
void term_parser<Diagnosed>::show_hint() {
  rejection& r = *record_;
  if (r.hint == slip::none) return;
  if (r.kind != clause_kind::syntax_error || r.mixed_chain || r.hterms_failed) {
    r.hint = slip::none;
    return;
  }
  r.cause_offset = r.hint_offset;
  r.line = r.hint_line;
  r.column = r.hint_column;
}

template <bool Diagnosed>
void term_parser<Diagnosed>::note_mixed(const operand_state& s) {
  record_->mixed_chain = true;
  record_->chain_operator = s.chain_op;
  record_->other_operator = s.other_op;
  // When the mixing alone stopped the parse, the place to show is the operator that mixed it.
  if (record_->expected & bit(record_->stop)) cause(mixed_at_);
}

template <bool Diagnosed>
void term_parser<Diagnosed>::cause(const place& p) {
  record_->cause_offset = p.offset;
  record_->line = p.at.line;
  record_->column = p.at.column;
}

template <bool Diagnosed>
void term_parser<Diagnosed>::reject_hterms(const std::string& first, const std::string& second,
                                           bool zero_wrong) {
  if (outcome_ != clause_kind::accepted) return;
  reject();
  if constexpr (Diagnosed) {
    // A symbol is spelled as its text, but for the arrow, whose text has a space on each side.
    const auto spelling = [](const std::string& symbol) {
      return kept_spelling(symbol == " -> " ? std::string_view("->") : std::string_view(symbol));
    };
    rejection& r = *record_;
    r.hterms_failed = true;
    r.symbols_differ = first != second;
    r.zero_wrong = zero_wrong;
    r.first_symbol = spelling(first);
    r.second_symbol = spelling(second);
    if (r.symbols_differ) cause(second_symbol_);
  }
}

template <bool Diagnosed>
bool term_parser<Diagnosed>::term() {
  const std::size_t base = open_.size();
  operand_state s;
  if constexpr (Diagnosed) {
    marks_.term_at = buf_->token_offset();
    marks_.chain_first = 0;
    marks_.chain_operators = 0;
    marks_.chain_of_atoms = true;
    marks_.top_arguments = 0;
  }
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
        if constexpr (Diagnosed) marks_.variable_last = false;
        text_.append(tok_.text);
        core = simple_core;
        next();
        break;
      case K::VAR:
        if constexpr (Diagnosed) marks_.variable_last = true;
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
          if constexpr (Diagnosed) open_marks_.push_back({mixed_at_, {}});
          s = operand_state{term_first};
          next();
          continue;
        }
        core = lone_name_core;
        break;
      case K::L_PAR:
        text_.append(literal(code_par_open));
        open_.push_back(s);
        if constexpr (Diagnosed) open_marks_.push_back({mixed_at_, here()});
        s = operand_state{group_first};
        next();
        continue;
      default:
        reject_in(
            s, [] { return operand_start; },
            [&] {
              if constexpr (Diagnosed) {
                if (outcome_ != clause_kind::syntax_error) return;
                // "p(a,)", "p, => q", "{ X, }": a comma that ends its list, where the token after
                // it could have followed the item before it.
                if (record_->previous_spelling == "," &&
                    ends_list_after_comma(open_.size() != base))
                  hint(slip::trailing_comma, marks_.previous_at);
                if (open_.size() != base) return;
                // "t > = {" in a constraint, for "t >>= {".
                // The term before ">>=" is an atom, or the second term of an equation.
                if (tok_.kind == K::OP_EQ && s.chain_op == '>' && !s.prefixed &&
                    marks_.chain_operators == 1 &&
                    ((context_ == constraint_first && marks_.chain_of_atoms) ||
                     context_ == constraint_eq))
                  hint(slip::split_geq, marks_.previous_at);
                // "p >= q" before the arrow, for "p => q".
                if (tok_.kind == K::OP_EQ && context_ == atom_first &&
                    list_context_ == list_before_arrow && s.chain_op == '>' && !s.prefixed &&
                    marks_.chain_of_atoms && marks_.chain_operators == 1)
                  hint(slip::gt_eq_for_impl, marks_.previous_at);
                // "p = > q" or "p =" at the end, for "p => q" or "p =>".
                if (context_ == atom_second && list_context_ == list_before_arrow &&
                    marks_.eq_after_atom && record_->offset == marks_.term_at &&
                    (tok_.kind == K::EOL || (tok_.kind == K::OP_F_INF && tok_.text == ">")))
                  hint(slip::eq_for_impl, marks_.eq_at);
              }
            });
        return false;
    }
    // The core is complete and the token after it is current. Postfix operators follow; then an
    // infix operator continues the chain, and anything else ends the operand and its chain,
    // which may close a parenthesis and so complete the core of the operand around it.
    for (;;) {
      bool postfixed = false;
      while (tok_.kind == K::OP_F_POS) {
        text_.append(tok_.text);
        postfixed = true;
        next();
      }
      if (tok_.kind == K::OP_F_INF || tok_.kind == K::OP_F_PREINF) {
        const char op = tok_.text[0];
        if constexpr (Diagnosed) {
          if (open_.size() == base) note_chain_operand(s.prefixed || postfixed, core);
          if (open_.size() == base) {
            ++marks_.chain_operators;
            // Only an arrow that begins the chain is ever blamed.
            if (marks_.chain_first == 0 && op == ' ') marks_.chain_at = here();
            if (marks_.chain_first == 0) marks_.chain_first = op;
          }
        }
        if (s.chain_op == 0) {
          s.chain_op = op;
        } else if (op != s.chain_op && !s.mixed()) {
          s.other_op = op;
          if constexpr (Diagnosed) mixed_at_ = here();
        }
        text_.append(tok_.text);
        if (s.role == term_first) s.role = term_chain;
        if (s.role == group_first) s.role = group_chain;
        s.prefixed = false;
        next();
        break;
      }
      const bool bare = !s.prefixed && !postfixed;
      // What the end of this operand allows: more postfix operators, an infix one, "(" after a
      // name, and `more`. Worked out only when a rejection is diagnosed.
      const auto after = [&](token_set more) {
        return operand_end | more |
               (core == lone_name_core && !postfixed ? bit(K::L_PAR) : token_set{0});
      };
      const auto alone = [&] {
        return s.role == term_first && bare && (core == lone_name_core || core == application_core);
      };
      switch (s.role) {
        case term_first:
          // A parenthesised chain is an operand, never a whole term.
          if (core == group_core && bare)
            reject_in(
                s, [] { return operand_end; },
                [&] {
                  if constexpr (Diagnosed) {
                    // Without the parentheses the chain would be the whole term, which may end
                    // at this token.
                    const token_set ends = open_.size() == base ? follow(context_, false)
                                                                : bit(K::COMMA) | bit(K::R_PAR);
                    if (ends & bit(tok_.kind)) hint(slip::group_around_term, marks_.closed_at);
                  }
                });
          [[fallthrough]];
        case term_chain:
          if (s.mixed())
            reject_in(s, [&] {
              return after(open_.size() == base ? follow(context_, alone())
                                                : bit(K::COMMA) | bit(K::R_PAR));
            });
          if (open_.size() == base) {
            if constexpr (Diagnosed) note_chain_operand(!bare, core);
            if constexpr (Diagnosed)
              term_end_ = static_cast<std::uint8_t>(
                  (core == lone_name_core && !postfixed ? term_named : 0) |
                  (alone() ? term_alone : 0));
            return alone();
          }
          if constexpr (Diagnosed) {
            if (open_.size() == base + 1) {
              ++marks_.top_arguments;
              marks_.symbol_last =
                  s.role == term_first && bare &&
                  (core == lone_name_core || (core == simple_core && !marks_.variable_last));
            }
          }
          if (tok_.kind == K::COMMA) {
            text_.append(literal(code_comma_terms));
            s = operand_state{term_first};
            next();
            goto operand;
          }
          if (tok_.kind != K::R_PAR)
            reject_in(s, [&] { return after(bit(K::COMMA) | bit(K::R_PAR)); });
          core = application_core;
          break;
        case group_first:
          // Without an infix operator the parenthesis holds a prefix application.
          if (!s.prefixed)
            reject_in(
                s, [&] { return after(0); },
                [&] {
                  if constexpr (Diagnosed)
                    if (tok_.kind == K::R_PAR)
                      hint(slip::group_around_operand, open_marks_.back().group_at);
                });
          if (tok_.kind != K::R_PAR) reject_in(s, [&] { return after(bit(K::R_PAR)); });
          core = group_prefix_core;
          break;
        case group_chain:
          if (s.mixed() || tok_.kind != K::R_PAR)
            reject_in(s, [&] { return after(bit(K::R_PAR)); });
          core = group_core;
          break;
      }
      text_.append(literal(code_par_close));
      s = open_.back();
      open_.pop_back();
      if constexpr (Diagnosed) {
        mixed_at_ = open_marks_.back().mixed_at;
        marks_.closed_at = open_marks_.back().group_at;
        open_marks_.pop_back();
      }
      next();
      // A parenthesis that holds a prefix application must be followed by a postfix operator.
      if (core == group_prefix_core && tok_.kind != K::OP_F_POS)
        reject_in(
            s, [] { return bit(K::OP_F_POS); },
            [&] {
              if constexpr (Diagnosed) {
                // Without the parentheses the prefix application would go on at this token: what
                // may follow an operand where it stands, in a term, the arguments of an
                // application or another parenthesis.
                const bool in_group = s.role == group_first || s.role == group_chain;
                const token_set goes_on =
                    operand_end | (open_.size() == base ? follow(context_, false)
                                   : in_group           ? bit(K::R_PAR)
                                                        : bit(K::COMMA) | bit(K::R_PAR));
                if (goes_on & bit(tok_.kind)) hint(slip::group_around_prefix, marks_.closed_at);
              }
            });
    }
  operand:;
  }
}

template <bool Diagnosed>
void term_parser<Diagnosed>::term_list() {
  separated(
      [this] {
        set_context(list_item);
        term();
      },
      literal(code_comma_terms));
}

template class term_parser<false>;
template class term_parser<true>;

}  // namespace seqval
