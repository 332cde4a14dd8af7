#include "tests/seqval_reference/render.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "seqval/clause_literals.h"
#include "tests/seqval_reference/parser_clause.h"

namespace seqval {

namespace {

// Arena bytes below this are literal codes; token texts are printable ASCII and never reach it.
constexpr unsigned char first_text_byte = 0x20;

// Productions write the codes of the literals (clause_literals.h) into slots; a slot that keeps
// code_empty stands for no text.
static_assert(code_count <= first_text_byte);

// The lead slot sits before the first token: the rule "sequent: atom_list" writes there the arrow
// that a clause without IMPL is given in front.
constexpr arena_pos lead_slot = 0;

arena_pos first(text_span t) { return t.begin; }
arena_pos first(token_slot s) { return s.at; }
arena_pos last(text_span t) { return t.end; }
arena_pos last(token_slot s) { return s.at + 1; }

// The span of neighbouring pieces, first to last. Input order makes them neighbours; the assertion
// guards the grammar actions against passing pieces out of order.
template <class A>
text_span join(const A& a) {
  return {first(a), last(a)};
}
template <class A, class B, class... More>
text_span join(const A& a, const B& b, const More&... more) {
  assert(last(a) == first(b));
  return {first(a), join(b, more...).end};
}

void put_leb128(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out += static_cast<char>(0x80 | (n & 0x7f));
    n >>= 7;
  }
  out += static_cast<char>(n);
}

std::uint64_t get_leb128(const std::string& in, std::size_t& at) {
  std::uint64_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return n;
  }
}

// Writes the decimal digits of `n` at `out`; returns the end of what it wrote.
char* put_decimal(char* out, std::uint64_t n) {
  char digits[20];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (len > 0) *out++ = digits[--len];
  return out;
}

}  // namespace

// ---- renderer: intake and variables ----

renderer::renderer() { arena_.push_back(code_empty); }

text_span renderer::add_text(std::string_view text) {
  const arena_pos begin = arena_.append(text);
  return {begin, arena_.size()};
}

token_slot renderer::add_variable(std::string_view name) {
  pending_names_.append(name);
  pending_ends_.push_back(pending_names_.size());
  return add_slot();
}

token_slot renderer::add_slot() { return {arena_.push_back(code_empty)}; }

std::uint64_t renderer::find_var(std::string_view name) { return vars_.find_or_add(name); }

void renderer::var_reset() { vars_.clear(); }

text_span renderer::variable(token_slot var) {
  // VARs are reduced in input order, each before the next token is shifted, so the oldest
  // pending name is this slot's.
  const std::size_t begin = pending_first_ == 0 ? 0 : pending_ends_[pending_first_ - 1];
  const std::size_t end = pending_ends_[pending_first_++];
  const std::uint64_t number =
      find_var(std::string_view(pending_names_).substr(begin, end - begin));
  if (pending_first_ == pending_ends_.size()) {
    pending_names_.clear();
    pending_ends_.clear();
    pending_first_ = 0;
  }
  put_leb128(numbers_, number);
  fill(var, code_variable);
  return join(var);
}

// ---- Context checks ----

void renderer::check_same_symbol(text_span a, text_span b) const {
  // A symbol is one token's text, and the bare "=" is the only one held as a code, so equal
  // arena bytes mean equal symbol texts.
  if (!arena_.equal(a.begin, a.end, b.begin, b.end)) throw Parse_error();
}

void renderer::check_zero(text_span digits) const {
  if (digits.end - digits.begin != 1 || arena_[digits.begin] != '0') throw Parse_error();
}

// ---- Rules ----

text_span renderer::clause_if(text_span sequent, token_slot if_kw, text_span constraints) {
  return infix(sequent, if_kw, code_if, constraints);
}

text_span renderer::constraints_and(text_span constraints, token_slot and_kw,
                                    text_span constraint) {
  return infix(constraints, and_kw, code_and, constraint);
}

text_span renderer::term_equ(text_span left, token_slot equ, text_span right) {
  return infix(left, equ, code_equ, right);
}

text_span renderer::braced(text_span left, token_slot relation, unsigned char relation_code,
                           token_slot l_bra, text_span inner, token_slot r_bra) {
  fill(relation, relation_code);
  fill(r_bra, code_brace_close);
  return join(left, relation, l_bra, inner, r_bra);
}

text_span renderer::term_gt(text_span term, token_slot gt, token_slot l_bra, text_span terms,
                            token_slot r_bra) {
  return braced(term, gt, code_gt_open, l_bra, terms, r_bra);
}

text_span renderer::atom_geq(text_span atom, token_slot geq, token_slot l_bra, text_span atoms,
                             token_slot r_bra) {
  return braced(atom, geq, code_geq_open, l_bra, atoms, r_bra);
}

text_span renderer::infix(text_span left, token_slot middle, unsigned char middle_code,
                          text_span right) {
  fill(middle, middle_code);
  return join(left, middle, right);
}

text_span renderer::hterms(const hterms_side& a, token_slot middle, unsigned char middle_code,
                           const hterms_side& b, unsigned char closing_code) {
  check_same_symbol(a.symbol, b.symbol);
  fill(a.hterms, code_hterms_open);
  fill(a.comma, code_comma_terms);
  fill(a.r_par, middle_code);
  fill(b.comma, code_comma_terms);
  fill(b.r_par, closing_code);
  return join(a.hterms, a.l_par, a.term, a.comma, a.symbol, a.r_par, middle, b.hterms, b.l_par,
              b.term, b.comma, b.symbol, b.r_par);
}

text_span renderer::hterms_against_zero(const hterms_side& a, token_slot inter,
                                        const hterms_side& b, token_slot relation, text_span zero,
                                        unsigned char closing_code) {
  check_zero(zero);
  const text_span sides = hterms(a, inter, code_inter_hterms, b, closing_code);
  // The closing literal (") = 0" or ") <> 0") already holds the zero, so the digit itself must
  // vanish.
  arena_[zero.begin] = static_cast<char>(code_empty);
  return join(sides, relation, zero);
}

text_span renderer::hterms_zero(const hterms_side& a, token_slot inter, const hterms_side& b,
                                token_slot eq, text_span zero) {
  return hterms_against_zero(a, inter, b, eq, zero, code_zero_close);
}

text_span renderer::hterms_nonzero(const hterms_side& a, token_slot inter, const hterms_side& b,
                                   token_slot neq, text_span zero) {
  return hterms_against_zero(a, inter, b, neq, zero, code_nonzero_close);
}

text_span renderer::hterms_disjoint(const hterms_side& a, token_slot nin, const hterms_side& b) {
  return hterms(a, nin, code_nin_hterms, b, code_par_close);
}

text_span renderer::sequent_implicit(text_span atoms) {
  fill(token_slot{lead_slot}, code_arrow_before);
  return join(token_slot{lead_slot}, atoms);
}

text_span renderer::sequent_right(token_slot impl, text_span atoms) {
  fill(impl, code_arrow_before);
  return join(impl, atoms);
}

text_span renderer::sequent_left(text_span atoms, token_slot impl) {
  fill(impl, code_arrow_after);
  return join(atoms, impl);
}

text_span renderer::sequent_both(text_span left, token_slot impl, text_span right) {
  return infix(left, impl, code_arrow_between, right);
}

text_span renderer::atoms(text_span atom, token_slot comma, text_span rest) {
  return infix(atom, comma, code_comma_atoms, rest);
}

text_span renderer::application(text_span op, token_slot l_par, text_span args, token_slot r_par) {
  return join(op, group(l_par, args, r_par));
}

text_span renderer::equation(text_span left, token_slot eq, text_span right) {
  return infix(left, eq, code_eq_spaced, right);
}

text_span renderer::terms(text_span term, token_slot comma, text_span rest) {
  return infix(term, comma, code_comma_terms, rest);
}

text_span renderer::chain(text_span operand, text_span tail) { return join(operand, tail); }

text_span renderer::prefix(text_span op, text_span operand) { return join(op, operand); }

text_span renderer::postfix(text_span base, text_span op) { return join(base, op); }

text_span renderer::group(token_slot l_par, text_span inner, token_slot r_par) {
  fill(l_par, code_par_open);
  fill(r_par, code_par_close);
  return join(l_par, inner, r_par);
}

text_span renderer::tail(text_span op, text_span operand) { return join(op, operand); }

text_span renderer::tail(text_span op, text_span operand, text_span rest) {
  // A tail starts with its operator's text, and operator texts differ in their first byte: one
  // symbol character each, the arrow " -> " being the only one that starts with a space.
  if (arena_[op.begin] != arena_[rest.begin]) throw Parse_error();
  return join(op, operand, rest);
}

text_span renderer::symbol_eq(token_slot eq) {
  fill(eq, code_eq_bare);
  return join(eq);
}

// ---- Expansion ----

void renderer::write_clause(text_span clause, const text_sink& sink) const {
  constexpr std::size_t chunk_size = std::size_t{64} << 10;
  // A step adds at most one literal, or "x" and the 20 digits of a number.
  constexpr std::size_t max_step = 32;
  static_assert([] {
    for (std::string_view literal : literal_text)
      if (literal.size() > max_step) return false;
    return true;
  }());
  const auto chunk = std::make_unique_for_overwrite<char[]>(chunk_size + max_step);
  char* const begin = chunk.get();
  char* out = begin;
  std::size_t next_number = 0;
  arena_.for_each_piece(clause.begin, clause.end, [&](const char* p, std::size_t n) {
    for (const char* const end = p + n; p < end; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte >= first_text_byte) {
        *out++ = static_cast<char>(byte);
      } else if (byte == code_variable) {
        *out++ = 'x';
        out = put_decimal(out, get_leb128(numbers_, next_number));
      } else {
        const std::string_view literal = literal_text[byte];
        std::memcpy(out, literal.data(), literal.size());
        out += literal.size();
      }
      if (static_cast<std::size_t>(out - begin) >= chunk_size) {
        sink({begin, static_cast<std::size_t>(out - begin)});
        out = begin;
      }
    }
  });
  if (out != begin) sink({begin, static_cast<std::size_t>(out - begin)});
}

std::string renderer::clause_string(text_span clause) const {
  std::string text;
  write_clause(clause, [&](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace seqval
