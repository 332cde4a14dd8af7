#include "render.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "parser_clause.h"

namespace seqval {

namespace {

// Arena bytes below this are literal codes; token texts are printable ASCII and never reach it.
constexpr unsigned char kFirstTextByte = 0x20;

// Codes of the literals that productions write into slots. A slot that keeps kEmpty belongs to a
// token whose text is part of a neighbour's literal ("Hterms(" stands for two tokens).
enum Code : unsigned char {
  kEmpty,
  kVariable,  // "x" followed by the variable's number
  kArrowBefore,
  kArrowAfter,
  kArrowBetween,
  kIf,
  kAnd,
  kEqu,
  kGtOpen,
  kGeqOpen,
  kBraceClose,
  kHtermsOpen,
  kInterHterms,
  kZeroClose,
  kNonzeroClose,
  kNinHterms,
  kParOpen,
  kParClose,
  kCommaAtoms,
  kCommaTerms,
  kEqSpaced,
  kEqBare,
  kCodeCount
};

constexpr std::string_view kLiteral[] = {
    "",               // kEmpty
    "",               // kVariable: written by write_clause
    "=> ",            // kArrowBefore
    " =>",            // kArrowAfter
    " => ",           // kArrowBetween
    "  IF  ",         // kIf
    "  AND  ",        // kAnd
    " == ",           // kEqu
    " >> { ",         // kGtOpen
    " >>= { ",        // kGeqOpen
    " }",             // kBraceClose
    "Hterms(",        // kHtermsOpen
    ") /\\ Hterms(",  // kInterHterms
    ") = 0",          // kZeroClose
    ") <> 0",         // kNonzeroClose
    ") <>> Hterms(",  // kNinHterms
    "(",              // kParOpen
    ")",              // kParClose
    ", ",             // kCommaAtoms
    ",",              // kCommaTerms
    " = ",            // kEqSpaced
    "=",              // kEqBare
};
static_assert(std::size(kLiteral) == kCodeCount && kCodeCount <= kFirstTextByte);

// The lead slot sits before the first token: production 12 writes there the arrow that a clause
// without IMPL is given in front.
constexpr Pos kLeadSlot = 0;

Pos first(Text t) { return t.begin; }
Pos first(Slot s) { return s.at; }
Pos last(Text t) { return t.end; }
Pos last(Slot s) { return s.at + 1; }

// The span of neighbouring pieces, first to last. Input order makes them neighbours; the assertion
// guards the grammar actions against passing pieces out of order.
template <class A>
Text join(const A& a) {
  return {first(a), last(a)};
}
template <class A, class B, class... More>
Text join(const A& a, const B& b, const More&... more) {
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

// ---- Var_table ----

std::string_view Var_table::name_of(std::uint64_t number) const {
  const std::uint64_t begin = number == 1 ? 0 : ends_[number - 2];
  return std::string_view(names_).substr(begin, ends_[number - 1] - begin);
}

void Var_table::rehash(std::size_t slot_count) {
  slots_.assign(slot_count, 0);
  const std::size_t mask = slot_count - 1;
  for (std::uint64_t number = 1; number <= ends_.size(); ++number) {
    std::size_t i = std::hash<std::string_view>{}(name_of(number)) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = number;
  }
}

std::uint64_t Var_table::find_or_add(std::string_view name) {
  if (slots_.empty()) rehash(16);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = std::hash<std::string_view>{}(name)&mask;
  for (; slots_[i] != 0; i = (i + 1) & mask)
    if (name_of(slots_[i]) == name) return slots_[i];
  names_.append(name);
  ends_.push_back(names_.size());
  const std::uint64_t number = ends_.size();
  slots_[i] = number;
  if (2 * ends_.size() > slots_.size()) rehash(2 * slots_.size());
  return number;
}

void Var_table::clear() {
  std::string().swap(names_);
  std::vector<std::uint64_t>().swap(ends_);
  std::vector<std::uint64_t>().swap(slots_);
}

// ---- Renderer: intake and variables ----

Renderer::Renderer() { arena_.push_back(kEmpty); }

Text Renderer::add_text(std::string_view text) {
  const Pos begin = arena_.append(text);
  return {begin, arena_.size()};
}

Slot Renderer::add_variable(std::string_view name) {
  pending_names_.append(name);
  pending_ends_.push_back(pending_names_.size());
  return add_slot();
}

Slot Renderer::add_slot() { return {arena_.push_back(kEmpty)}; }

std::uint64_t Renderer::find_var(std::string_view name) { return vars_.find_or_add(name); }

void Renderer::var_reset() { vars_.clear(); }

Text Renderer::variable(Slot var) {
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
  fill(var, kVariable);
  return join(var);
}

// ---- Context checks ----

void Renderer::check_same_symbol(Text a, Text b) const {
  // A symbol is one token's text, and the bare "=" is the only one held as a code, so equal
  // arena bytes mean equal symbol texts.
  if (!arena_.equal(a.begin, a.end, b.begin, b.end)) throw Parse_error();
}

void Renderer::check_zero(Text digits) const {
  if (digits.end - digits.begin != 1 || arena_[digits.begin] != '0') throw Parse_error();
}

// ---- Productions ----

Text Renderer::clause_if(Text sequent, Slot if_kw, Text constraints) {
  fill(if_kw, kIf);
  return join(sequent, if_kw, constraints);
}

Text Renderer::constraints_and(Text constraints, Slot and_kw, Text constraint) {
  fill(and_kw, kAnd);
  return join(constraints, and_kw, constraint);
}

Text Renderer::term_equ(Text left, Slot equ, Text right) {
  fill(equ, kEqu);
  return join(left, equ, right);
}

Text Renderer::term_gt(Text term, Slot gt, Slot l_bra, Text terms, Slot r_bra) {
  fill(gt, kGtOpen);
  fill(r_bra, kBraceClose);
  return join(term, gt, l_bra, terms, r_bra);
}

Text Renderer::atom_geq(Text atom, Slot geq, Slot l_bra, Text atoms, Slot r_bra) {
  fill(geq, kGeqOpen);
  fill(r_bra, kBraceClose);
  return join(atom, geq, l_bra, atoms, r_bra);
}

Text Renderer::hterms(const Hterms_side& a, Slot middle, unsigned char middle_code,
                      const Hterms_side& b, unsigned char closing_code) {
  check_same_symbol(a.symbol, b.symbol);
  fill(a.hterms, kHtermsOpen);
  fill(a.comma, kCommaTerms);
  fill(a.r_par, middle_code);
  fill(b.comma, kCommaTerms);
  fill(b.r_par, closing_code);
  return join(a.hterms, a.l_par, a.term, a.comma, a.symbol, a.r_par, middle, b.hterms, b.l_par,
              b.term, b.comma, b.symbol, b.r_par);
}

Text Renderer::hterms_zero(const Hterms_side& a, Slot inter, const Hterms_side& b, Slot eq,
                           Text zero) {
  check_zero(zero);
  const Text sides = hterms(a, inter, kInterHterms, b, kZeroClose);
  // The closing literal ") = 0" already holds the zero, so the digit itself must vanish.
  arena_[zero.begin] = static_cast<char>(kEmpty);
  return join(sides, eq, zero);
}

Text Renderer::hterms_nonzero(const Hterms_side& a, Slot inter, const Hterms_side& b, Slot neq,
                              Text zero) {
  check_zero(zero);
  const Text sides = hterms(a, inter, kInterHterms, b, kNonzeroClose);
  arena_[zero.begin] = static_cast<char>(kEmpty);
  return join(sides, neq, zero);
}

Text Renderer::hterms_disjoint(const Hterms_side& a, Slot nin, const Hterms_side& b) {
  return hterms(a, nin, kNinHterms, b, kParClose);
}

Text Renderer::sequent_implicit(Text atoms) {
  fill(Slot{kLeadSlot}, kArrowBefore);
  return join(Slot{kLeadSlot}, atoms);
}

Text Renderer::sequent_right(Slot impl, Text atoms) {
  fill(impl, kArrowBefore);
  return join(impl, atoms);
}

Text Renderer::sequent_left(Text atoms, Slot impl) {
  fill(impl, kArrowAfter);
  return join(atoms, impl);
}

Text Renderer::sequent_both(Text left, Slot impl, Text right) {
  fill(impl, kArrowBetween);
  return join(left, impl, right);
}

Text Renderer::atoms(Text atom, Slot comma, Text rest) {
  fill(comma, kCommaAtoms);
  return join(atom, comma, rest);
}

Text Renderer::application(Text op, Slot l_par, Text args, Slot r_par) {
  fill(l_par, kParOpen);
  fill(r_par, kParClose);
  return join(op, l_par, args, r_par);
}

Text Renderer::equation(Text left, Slot eq, Text right) {
  fill(eq, kEqSpaced);
  return join(left, eq, right);
}

Text Renderer::terms(Text term, Slot comma, Text rest) {
  fill(comma, kCommaTerms);
  return join(term, comma, rest);
}

Text Renderer::chain(Text operand, Text tail) { return join(operand, tail); }

Text Renderer::prefix(Text op, Text operand) { return join(op, operand); }

Text Renderer::postfix(Text base, Text op) { return join(base, op); }

Text Renderer::group(Slot l_par, Text inner, Slot r_par) {
  fill(l_par, kParOpen);
  fill(r_par, kParClose);
  return join(l_par, inner, r_par);
}

Text Renderer::tail(Text op, Text operand) { return join(op, operand); }

Text Renderer::tail(Text op, Text operand, Text rest) {
  // A tail starts with its operator's text, and operator texts differ in their first byte: one
  // symbol character each, the arrow " -> " being the only one that starts with a space.
  if (arena_[op.begin] != arena_[rest.begin]) throw Parse_error();
  return join(op, operand, rest);
}

Text Renderer::symbol_eq(Slot eq) {
  fill(eq, kEqBare);
  return join(eq);
}

// ---- Expansion ----

void Renderer::write_clause(Text clause, const Sink& sink) const {
  constexpr std::size_t kChunk = std::size_t{64} << 10;
  // A step adds at most one literal, or "x" and the 20 digits of a number.
  constexpr std::size_t kMaxStep = 32;
  static_assert([] {
    for (std::string_view literal : kLiteral)
      if (literal.size() > kMaxStep) return false;
    return true;
  }());
  const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk + kMaxStep);
  char* const begin = chunk.get();
  char* out = begin;
  std::size_t next_number = 0;
  arena_.for_each_piece(clause.begin, clause.end, [&](const char* p, std::size_t n) {
    for (const char* const end = p + n; p < end; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte >= kFirstTextByte) {
        *out++ = static_cast<char>(byte);
      } else if (byte == kVariable) {
        *out++ = 'x';
        out = put_decimal(out, get_leb128(numbers_, next_number));
      } else {
        const std::string_view literal = kLiteral[byte];
        std::memcpy(out, literal.data(), literal.size());
        out += literal.size();
      }
      if (static_cast<std::size_t>(out - begin) >= kChunk) {
        sink({begin, static_cast<std::size_t>(out - begin)});
        out = begin;
      }
    }
  });
  if (out != begin) sink({begin, static_cast<std::size_t>(out - begin)});
}

std::string Renderer::clause_string(Text clause) const {
  std::string text;
  write_clause(clause, [&](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace seqval
