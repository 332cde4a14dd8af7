#include "seqval/diagnose.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "seqval/clause_text.h"
#include "seqval/lexer_clause.h"
#include "seqval/messages.h"
#include "seqval/parser_direct.h"

namespace seqval {
namespace {

std::string hex_byte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

// Why the byte `c` begins no token.
std::string lexical_reason(unsigned char c) {
  if (c == '_') return "'_' begins no token: a name begins with a letter, not with an underscore";
  if (c == '\r')
    return "a carriage return (0x0D) begins no token: the line ends in CR LF; save the text "
           "with LF line ends";
  if (c >= 0x80)
    return "byte " + hex_byte(c) +
           " begins no token: only ASCII text (bytes up to 0x7F) can be read";
  if (c == '\\')
    return "a backslash begins no token unless a line feed follows it directly (a line "
           "continuation)";
  if (c < 0x20 || c == 0x7F) return "control character " + hex_byte(c) + " begins no token";
  return std::string("'") + static_cast<char>(c) + "' begins no token";
}

// How a token is named in a reason: its spelling in quotes, or the end it stands for.
std::string show(token_kind kind, std::string_view spelling) {
  if (kind == token_kind::EOL) return spelling.empty() ? "end of input" : "end of line";
  if (spelling.size() > shown_spelling) return "'" + std::string(spelling.substr(0, 37)) + "...'";
  return "'" + std::string(spelling) + "'";
}
std::string show(std::string_view spelling) { return show(token_kind::OP, spelling); }

// Appends show(kind, spelling) to `out`: a batch may diagnose a quarter of its clauses, and each
// piece built apart would cost an allocation.
void append_shown(std::string& out, token_kind kind, std::string_view spelling) {
  if (kind == token_kind::EOL) {
    out += spelling.empty() ? "end of input" : "end of line";
    return;
  }
  out += '\'';
  if (spelling.size() > shown_spelling) {
    out.append(spelling.substr(0, 37));
    out += "...";
  } else {
    out.append(spelling);
  }
  out += '\'';
}

// How each kind of token is named in a list of what could have come, in the order listed.
struct expected_label {
  token_kind kind;
  const char* label;
};
constexpr expected_label expected_labels[] = {
    {token_kind::OP, "a name"},
    {token_kind::VAR, "a variable"},
    {token_kind::INT, "a number"},
    {token_kind::OP_F_PREINF, "'-'"},
    {token_kind::OP_F_PRE, "a prefix operator"},
    {token_kind::OP_F_POS, "a postfix operator"},
    {token_kind::OP_F_INF, "an infix operator"},
    {token_kind::L_PAR, "'('"},
    {token_kind::R_PAR, "')'"},
    {token_kind::COMMA, "','"},
    {token_kind::IMPL, "'=>'"},
    {token_kind::OP_EQ, "'='"},
    {token_kind::OP_EQU, "'=='"},
    {token_kind::OP_GT, "'>>'"},
    {token_kind::OP_GEQ, "'>>='"},
    {token_kind::OP_NEQ, "'<>'"},
    {token_kind::OP_NIN, "'<>>'"},
    {token_kind::OP_INTER, "'/\\'"},
    {token_kind::L_BRA, "'{'"},
    {token_kind::R_BRA, "'}'"},
    {token_kind::IF, "IF"},
    {token_kind::AND, "AND"},
    {token_kind::HTERMS, "Hterms"},
    {token_kind::EOL, "the end of the line"},
};

// An infix operator of a chain, by the first byte of its text: its spelling, and its text.
std::string operator_spelling(char first) { return first == ' ' ? "->" : std::string(1, first); }
std::string operator_text(char first) { return first == ' ' ? " -> " : std::string(1, first); }

std::string hterms_reason(const rejection& r) {
  std::vector<std::string> problems;
  if (r.symbols_differ)
    problems.push_back("the two Hterms name different symbols, " + show(r.first_symbol) + " and " +
                       show(r.second_symbol));
  if (r.zero_wrong)
    problems.push_back(
        "an Hterms intersection is compared with 0 only, written as the one digit 0, not " +
        show(r.stop_spelling));
  std::string out = problems.empty() ? std::string() : problems[0];
  for (std::size_t i = 1; i < problems.size(); ++i) out += "; " + problems[i];
  return out;
}

// A name spelled like a keyword in a capitalisation that the keyword does not take, for a place
// where the keyword could have stood: the keyword as it is written.
const char* miscased_keyword(const rejection& r) {
  if (r.stop != token_kind::OP) return nullptr;
  std::string lower = r.stop_spelling;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "if" && (r.expected & bit(token_kind::IF))) return "IF";
  if (lower == "and" && (r.expected & bit(token_kind::AND))) return "AND";
  if (lower == "hterms" && (r.expected & bit(token_kind::HTERMS))) return "Hterms";
  return nullptr;
}

// The hint on a keyword that `spelling` stands for in a capitalisation that makes it a name.
void append_keyword_hint(std::string& out, std::string_view spelling, const char* keyword) {
  out += "; ";
  append_shown(out, token_kind::OP, spelling);
  out +=
      " is read as a name, for a keyword is written in lower case, with a capital initial or "
      "in capitals; did you mean ";
  out += keyword;
  out += '?';
}

// The hint on the likely mistake behind a syntax error, appended to its reason after "; ".
void append_hint(std::string& out, const rejection& r) {
  // A chain that mixes operators is the fault told first; the parser noted no hint then.
  if (r.mixed_chain) return;
  slip hint = r.hint;
  // A clause cannot begin with '=', but with "=>" it can.
  if (hint == slip::none && r.at_start && r.stop == token_kind::OP_EQ) hint = slip::eq_for_impl;
  switch (hint) {
    case slip::none:
      if (const char* keyword = miscased_keyword(r))
        append_keyword_hint(out, r.stop_spelling, keyword);
      return;
    case slip::split_geq:
      out += "; '>' and '=' apart are an infix operator and an equation; did you mean '>>='?";
      return;
    case slip::gt_eq_for_impl:
      out += "; '>' and '=' apart are an infix operator and an equation; did you mean '=>'?";
      return;
    case slip::eq_in_constraint:
      out +=
          "; a constraint with '=' is an atom, which '>>=' and a brace list must follow; did "
          "you mean '=='?";
      return;
    case slip::arrow_for_impl:
      out +=
          "; '->' is an infix operator, which makes one term of the atoms around it; did you "
          "mean '=>'?";
      return;
    case slip::eq_for_impl:
      out += "; '=' stands between two terms as an equation; did you mean '=>'?";
      return;
    case slip::group_around_term:
      out +=
          "; parentheses around a whole term change no grouping and are not allowed: remove "
          "them";
      return;
    case slip::group_around_operand:
      out +=
          "; parentheses around a single operand change no grouping and are not allowed: "
          "remove them";
      return;
    case slip::group_around_prefix:
      out +=
          "; parentheses around a prefix application are allowed only before a postfix "
          "operator, as in (-a)%: remove them";
      return;
    case slip::hterms_as_name:
      append_keyword_hint(out, r.hint_spelling, "Hterms");
      return;
    case slip::trailing_comma:
      out += "; a comma separates two items of a list, and none follows this one; remove the ','";
      return;
    case slip::variable_as_name:
      out += "; ";
      append_shown(out, token_kind::VAR,
                   r.hint_offset == r.offset ? r.stop_spelling : r.previous_spelling);
      out +=
          " is read as a variable, as is every name that begins with x, y or z: a name of a "
          "predicate, function or symbol begins with another letter";
      return;
  }
}

std::string syntax_reason(const rejection& r) {
  if (r.hterms_failed) return hterms_reason(r);
  std::string also;
  // The chain check waits for the token after the chain: when the chain alone stopped the
  // parse, that is the whole story; otherwise it is told besides what could have come.
  if (r.mixed_chain) {
    const std::string mix = "the infix operators " + show(operator_spelling(r.chain_operator)) +
                            " and " + show(operator_spelling(r.other_operator)) +
                            " are mixed in one chain";
    if (r.expected & bit(r.stop))
      return mix + "; put parentheses around one part, as in (a" + operator_text(r.chain_operator) +
             "b)" + operator_text(r.other_operator) + "c";
    also = "; besides, " + mix;
  }
  std::string out;
  out.reserve(160 + also.size());
  out += "unexpected ";
  append_shown(out, r.stop, r.stop_spelling);
  // The labels of what could have come, as "a, b or c".
  std::size_t labels = 0, listed = 0;
  for (const expected_label& l : expected_labels) labels += (r.expected & bit(l.kind)) != 0;
  for (const expected_label& l : expected_labels) {
    if ((r.expected & bit(l.kind)) == 0) continue;
    out += listed == 0 ? "; expected " : listed + 1 == labels ? " or " : ", ";
    out += l.label;
    ++listed;
  }
  if (r.at_start) {
    out += " at the start of the clause";
  } else {
    out += " after ";
    append_shown(out, token_kind::OP, r.previous_spelling);
  }
  out += also;
  append_hint(out, r);
  return out;
}

}  // namespace

std::size_t skip_rest_of_clause(std::string_view input, std::size_t from) {
  std::size_t i = from;
  while (i < input.size()) {
    const char c = input[i++];
    if (c == '\n') return i;
    if (c == '\\' && i < input.size() && input[i] == '\n') ++i;
  }
  return input.size();
}

std::string read_failure_reason(std::string_view system_text) {
  if (system_text == "Is a directory")
    return "standard input is a directory; give the clause on standard input, for example "
           "'seqval < FILE' or 'echo CLAUSE | seqval'";
  return "reading standard input failed (" + std::string(system_text) +
         "); give the clause through a pipe or a readable file";
}

std::string file_failure_reason(std::string_view name, std::string_view system_text) {
  if (system_text == "Is a directory")
    return "'" + std::string(name) + "' is a directory; name a file of clauses";
  return "reading '" + std::string(name) + "' failed (" + std::string(system_text) +
         "); name a readable file of clauses";
}

std::string rejection_reason(const rejection& r) {
  if (r.kind == clause_kind::lexical_error)
    return lexical_reason(static_cast<unsigned char>(r.stop_spelling[0]));
  return syntax_reason(r);
}

std::string write_failure_reason(std::string_view system_text) {
  return "writing the answer to standard output failed (" + std::string(system_text) +
         "); make sure standard output can be written (a full disk, a closed pipe or file)";
}

}  // namespace seqval
