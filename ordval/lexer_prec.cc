#include "ordval/lexer_prec.h"

#include <array>

namespace ordval {
namespace {

// What each byte may do in a token, one bit each, so that a name is read with one load per byte.
enum : unsigned char { blank = 1, digit = 2, name_start = 4, name_rest = 8, symbol = 16 };

constexpr std::array<unsigned char, 256> byte_classes = [] {
  std::array<unsigned char, 256> c{};
  c[' '] = c['\t'] = blank;
  for (int b = '0'; b <= '9'; ++b) c[b] = digit | name_rest;
  // X, Y, Z and their lower-case forms are left out of the first byte: names beginning with them
  // are variables in the clause language, so an operator name may not begin with one.
  for (int b = 'A'; b <= 'Z'; ++b) c[b] = (b <= 'W' ? name_start : 0) | name_rest;
  for (int b = 'a'; b <= 'z'; ++b) c[b] = (b <= 'w' ? name_start : 0) | name_rest;
  c['_'] = name_rest;
  for (unsigned char b : std::string_view("!%&'*+-./?@^`|~")) c[b] = symbol;
  return c;
}();

bool is(unsigned char c, unsigned char kind) { return (byte_classes[c] & kind) != 0; }

}  // namespace

std::string_view relation_text(relation_symbol relation) {
  switch (relation) {
    case relation_symbol::below:
      return "<";
    case relation_symbol::equivalent:
      return "=";
    case relation_symbol::above:
      break;
  }
  return ">";
}

prec_token_view scan_token(scan_buffer& buf) {
  const std::string_view s = buf.text;
  std::size_t& i = buf.pos;
  while (i < s.size() && is(static_cast<unsigned char>(s[i]), blank)) ++i;
  if (i == s.size()) return {prec_kind::EOL, {}};

  const std::size_t start = i;
  const unsigned char c = static_cast<unsigned char>(s[i]);
  auto run = [&](unsigned char more) {
    ++i;
    while (i < s.size() && is(static_cast<unsigned char>(s[i]), more)) ++i;
    return prec_token_view{prec_kind::OP, s.substr(start, i - start)};
  };
  if (is(c, name_start)) return run(name_rest);
  if (is(c, digit)) return run(digit);
  // The arrow beats the lone hyphen by the longest match; its name carries the spaces.
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
    i += 2;
    return {prec_kind::OP, " -> "};
  }
  ++i;
  if (is(c, symbol)) return {prec_kind::OP, s.substr(start, 1)};
  switch (c) {
    case '<':
      return {prec_kind::OPR, "<", relation_symbol::below};
    case '=':
      return {prec_kind::OPR, "=", relation_symbol::equivalent};
    case '>':
      return {prec_kind::OPR, ">", relation_symbol::above};
    case '(':
    case '{':
      return {prec_kind::L_PAR, {}};
    case ')':
    case '}':
      return {prec_kind::R_PAR, {}};
    case '[':
      return {prec_kind::L_CRO, {}};
    case ']':
      return {prec_kind::R_CRO, {}};
    case ',':
      return {prec_kind::COMMA, {}};
    default:
      i = start;
      throw Prec_Lex_Error{};
  }
}

prec_token token_prec(scan_buffer& buf) {
  const prec_token_view t = scan_token(buf);
  return {t.kind, std::string(t.text), t.relation};
}

}  // namespace ordval
