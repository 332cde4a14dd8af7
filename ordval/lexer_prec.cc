#include "ordval/lexer_prec.h"

namespace ordval {
namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// X, Y, Z and their lower-case forms are left out: names beginning with them are variables
// in the clause language, so an operator name may not begin with one.
bool starts_name(unsigned char c) { return (c >= 'A' && c <= 'W') || (c >= 'a' && c <= 'w'); }

bool continues_name(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}

bool is_symbol(unsigned char c) {
  switch (c) {
    case '!':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
    case '?':
    case '@':
    case '^':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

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
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size()) return {prec_kind::EOL, {}};

  const std::size_t start = i;
  const unsigned char c = static_cast<unsigned char>(s[i]);
  auto run = [&](auto&& more) {
    ++i;
    while (i < s.size() && more(static_cast<unsigned char>(s[i]))) ++i;
    return prec_token_view{prec_kind::OP, s.substr(start, i - start)};
  };
  if (is_digit(c)) return run(is_digit);
  if (starts_name(c)) return run(continues_name);
  // The arrow beats the lone hyphen by the longest match; its name carries the spaces.
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
    i += 2;
    return {prec_kind::OP, " -> "};
  }
  ++i;
  if (is_symbol(c)) return {prec_kind::OP, s.substr(start, 1)};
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
