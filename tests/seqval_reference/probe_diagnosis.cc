#include "tests/seqval_reference/probe_diagnosis.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "seqval/clause_text.h"
#include "seqval/diagnose.h"
#include "seqval/lexer_clause.h"
#include "seqval/messages.h"
#include "seqval/parser_direct.h"

namespace seqval {

text_position position_of(std::string_view text, std::size_t offset) {
  text_position p;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}
namespace {

using kind = token_kind;

struct located_token {
  kind k;
  std::size_t offset;     // first byte
  std::size_t size;       // bytes in the input (0 for the end of input)
  std::string_view text;  // the text the token carries, " -> " for the arrow
};

struct lexed_clause {
  std::vector<located_token> tokens;    // up to and including the first EOL, when no error
  std::optional<std::size_t> bad_byte;  // offset of the byte that begins no token
};

// Cuts the clause at the start of `s` into tokens with their places, up to its first EOL or the
// first byte that begins no token, with the program's own lexer.
lexed_clause lex_clause(std::string_view s) {
  lexed_clause out;
  scan_buffer buf(s);
  const auto offset = [&] { return static_cast<std::size_t>(buf.token_text().data() - s.data()); };
  for (;;) {
    const clause_token t = token_cl(buf);
    if (t.kind == kind::BAD) {
      out.bad_byte = offset();
      return out;
    }
    const std::string_view bytes = buf.token_text();
    // Symbols are compared by text, and "=" is one.
    std::string_view text = t.kind == kind::OP_EQ ? "=" : t.text;
    if (t.kind == kind::AND || t.kind == kind::IF || t.kind == kind::HTERMS) text = bytes;
    out.tokens.push_back({t.kind, offset(), bytes.size(), text});
    if (t.kind == kind::EOL) return out;
  }
}

std::string hex_byte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

// Why the byte `c` (followed by `next`, -1 at the end) begins no token.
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
std::string show(std::string_view input, const located_token& t) {
  if (t.k == kind::EOL) return t.size == 0 ? "end of input" : "end of line";
  std::string_view spelling = input.substr(t.offset, t.size);
  if (spelling.size() > 40) return "'" + std::string(spelling.substr(0, 37)) + "...'";
  return "'" + std::string(spelling) + "'";
}

// Whether the parse goes on past every token of `prefix`: with a byte that begins no token
// appended, a prefix that the grammar admits ends in the lexical error.
bool admits(const std::string& prefix) { return check(prefix + " #").out == lexical_message; }

// Whether `prefix` followed by a line feed is a whole clause.
bool completes(const std::string& prefix) {
  const outcome o = check(prefix + "\n");
  return o.status == 0 && o.out != syntax_message && o.out != lexical_message;
}

struct candidate {
  const char* label;
  const char* spelling;  // nullptr for the end of the line
};

// One spelling stands for each kind of token; the infix chain check only judges whole chains,
// so a lone '+' stands for every infix operator.
constexpr candidate candidates[] = {
    {"a name", "f"},
    {"a variable", "x"},
    {"a number", "0"},
    {"'-'", "-"},
    {"a prefix operator", "~"},
    {"a postfix operator", "%"},
    {"an infix operator", "+"},
    {"'('", "("},
    {"')'", ")"},
    {"','", ","},
    {"'=>'", "=>"},
    {"'='", "="},
    {"'=='", "=="},
    {"'>>'", ">>"},
    {"'>>='", ">>="},
    {"'<>'", "<>"},
    {"'<>>'", "<>>"},
    {"'/\\'", "/\\"},
    {"'{'", "{"},
    {"'}'", "}"},
    {"IF", "IF"},
    {"AND", "AND"},
    {"Hterms", "Hterms"},
    {"the end of the line", nullptr},
};

std::string join_alternatives(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

bool ends_operand(kind k) {
  return k == kind::INT || k == kind::OP || k == kind::VAR || k == kind::R_PAR ||
         k == kind::OP_F_POS;
}

// The infix operators of the chain that ends right before token `j`, outermost level only.
std::vector<std::size_t> chain_operators(const std::vector<located_token>& t, std::size_t j) {
  std::vector<std::size_t> ops;
  int depth = 0;
  for (std::size_t i = j; i-- > 0;) {
    const kind k = t[i].k;
    if (k == kind::R_PAR) {
      ++depth;
      continue;
    }
    if (k == kind::L_PAR) {
      if (depth == 0) break;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (k == kind::OP_F_INF || k == kind::OP_F_PREINF) {
      if (i > 0 && ends_operand(t[i - 1].k)) ops.push_back(i);
      continue;
    }
    if (k != kind::INT && k != kind::OP && k != kind::VAR && k != kind::OP_F_PRE &&
        k != kind::OP_F_POS)
      break;
  }
  std::reverse(ops.begin(), ops.end());
  return ops;
}

// The index of the L_PAR that the R_PAR at `r` closes, or nullopt.
std::optional<std::size_t> opening_of(const std::vector<located_token>& t, std::size_t r) {
  int depth = 0;
  for (std::size_t i = r + 1; i-- > 0;) {
    if (t[i].k == kind::R_PAR) ++depth;
    if (t[i].k == kind::L_PAR && --depth == 0) return i;
  }
  return std::nullopt;
}

// The reason of a failed Hterms check when token `j` completes an Hterms constraint: the two
// symbols differ, or an intersection is compared with something other than 0.
std::optional<std::string> hterms_reason(std::string_view input,
                                         const std::vector<located_token>& t, std::size_t j) {
  std::size_t r2;
  std::optional<std::string> zero;
  if (t[j].k == kind::INT && j >= 2 && (t[j - 1].k == kind::OP_EQ || t[j - 1].k == kind::OP_NEQ) &&
      t[j - 2].k == kind::R_PAR) {
    r2 = j - 2;
    if (t[j].text != "0")
      zero = "an Hterms intersection is compared with 0 only, written as the one digit 0, not " +
             show(input, t[j]);
  } else if (t[j].k == kind::R_PAR) {
    r2 = j;
  } else {
    return std::nullopt;
  }
  const auto l2 = opening_of(t, r2);
  if (!l2 || *l2 < 3 || t[*l2 - 1].k != kind::HTERMS) return std::nullopt;
  const kind op = t[*l2 - 2].k;
  if (op != (r2 == j ? kind::OP_NIN : kind::OP_INTER) || t[*l2 - 3].k != kind::R_PAR)
    return std::nullopt;
  const std::size_t r1 = *l2 - 3;
  if (r1 == 0 || r2 == 0) return std::nullopt;
  const located_token& s1 = t[r1 - 1];
  const located_token& s2 = t[r2 - 1];
  std::vector<std::string> problems;
  if (s1.text != s2.text)
    problems.push_back("the two Hterms name different symbols, " + show(input, s1) + " and " +
                       show(input, s2));
  if (zero) problems.push_back(*zero);
  if (problems.empty()) return std::nullopt;
  std::string out = problems[0];
  for (std::size_t i = 1; i < problems.size(); ++i) out += "; " + problems[i];
  return out;
}

// A chain that mixes infix operators right before token `j`: its first two operators, and the
// bytes up to the end of token `j` with every operator of the chain spelled as the first one.
struct mixed_chain {
  std::size_t first, other;
  std::string uniform;
};

std::optional<mixed_chain> find_mixed_chain(std::string_view input,
                                            const std::vector<located_token>& t, std::size_t j) {
  const std::vector<std::size_t> ops = chain_operators(t, j);
  for (std::size_t i = 1; i < ops.size(); ++i) {
    if (t[ops[i]].text == t[ops[0]].text) continue;
    mixed_chain m{ops[0], ops[i], {}};
    const std::string_view first = input.substr(t[ops[0]].offset, t[ops[0]].size);
    std::size_t from = 0;
    for (std::size_t op : ops) {
      m.uniform.append(input.substr(from, t[op].offset - from));
      m.uniform += " ";
      m.uniform.append(first);
      m.uniform += " ";
      from = t[op].offset + t[op].size;
    }
    m.uniform.append(input.substr(from, t[j].offset - from));
    return m;
  }
  return std::nullopt;
}

// Why the parse stopped at token `j`, whose predecessors it admitted.
std::string syntax_reason(std::string_view input, const std::vector<located_token>& t,
                          std::size_t j) {
  if (auto r = hterms_reason(input, t, j)) return *r;
  std::string prefix(input.substr(0, j == 0 ? 0 : t[j - 1].offset + t[j - 1].size));
  std::string also;
  // The chain check waits for the token after the chain: when the chain alone stopped the
  // parse, that is the whole story; otherwise it is told besides what could have come.
  if (const auto m = find_mixed_chain(input, t, j)) {
    const std::string mix = "the infix operators " + show(input, t[m->first]) + " and " +
                            show(input, t[m->other]) + " are mixed in one chain";
    const std::string_view here = input.substr(t[j].offset, t[j].size);
    const bool goes_on =
        t[j].k == kind::EOL ? completes(m->uniform) : admits(m->uniform + std::string(here));
    if (goes_on)
      return mix + "; put parentheses around one part, as in (a" + std::string(t[m->first].text) +
             "b)" + std::string(t[m->other].text) + "c";
    prefix = m->uniform;
    also = "; besides, " + mix;
  }
  std::vector<std::string> expected;
  for (const candidate& c : candidates) {
    const bool ok = c.spelling == nullptr ? completes(prefix) : admits(prefix + " " + c.spelling);
    if (ok) expected.push_back(c.label);
  }
  std::string where = j == 0 ? "at the start of the clause" : "after " + show(input, t[j - 1]);
  std::string out = "unexpected " + show(input, t[j]);
  if (expected.empty()) return out + " " + where + also;
  return out + "; expected " + join_alternatives(expected) + " " + where + also;
}

}  // namespace

clause_result probe_check_clause(std::string_view input) {
  clause_result r;
  // The one parse of the clause gives the answer and the token it stopped at; what the
  // diagnosis probes beyond that is what could have come in that token's place.
  rejection stopped;
  try {
    scan_buffer buf(input);
    clause_text text;
    r.kind = parse_clause_direct(buf, text, stopped);
    if (r.kind == clause_kind::accepted)
      text.write([&](std::string_view piece) { r.text.append(piece); });
  } catch (const std::bad_alloc&) {
    r = clause_result{};
    r.kind = clause_kind::fatal;
    const std::string line = fatal_error_line(out_of_memory_failure);
    r.text = line.substr(0, line.size() - 1);
    r.reason = "the check ran out of memory; give the clause more memory or split it";
    return r;
  }
  const lexed_clause lexed = lex_clause(input);
  if (r.kind != clause_kind::accepted) r.text = rejection_message(r.kind);
  const std::vector<located_token>& t = lexed.tokens;
  auto stopped_at = t.end();
  if (r.kind == clause_kind::syntax_error) {
    const std::size_t stop_offset = stopped.offset;
    stopped_at = std::lower_bound(
        t.begin(), t.end(), stop_offset,
        [](const located_token& token, std::size_t offset) { return token.offset < offset; });
    if (stopped_at != t.end() && stopped_at->offset != stop_offset) stopped_at = t.end();
  }
  if (r.kind == clause_kind::lexical_error && lexed.bad_byte) {
    r.offset = *lexed.bad_byte;
    r.reason = lexical_reason(static_cast<unsigned char>(input[r.offset]));
    r.consumed = skip_rest_of_clause(input, r.offset + 1);
  } else if (stopped_at != t.end()) {
    // The parse stops at the first token that it does not admit; every shorter prefix goes on.
    const std::size_t lo = static_cast<std::size_t>(stopped_at - t.begin());
    r.offset = t[lo].offset;
    r.reason = syntax_reason(input, t, lo);
    r.consumed = t[lo].k == kind::EOL ? t[lo].offset + t[lo].size
                                      : skip_rest_of_clause(input, t[lo].offset + t[lo].size);
  } else {
    // Accepted, or a stop that the tokens do not show: then the answer stands alone.
    const located_token* eol = lexed.bad_byte ? nullptr : &lexed.tokens.back();
    r.consumed = eol ? eol->offset + eol->size : skip_rest_of_clause(input, 0);
    if (r.kind == clause_kind::accepted) return r;
    r.offset = 0;
    r.reason = "the clause is not valid";
  }
  const text_position p = position_of(input, r.offset);
  r.line = p.line;
  r.column = p.column;
  return r;
}

bool probe_misreads_hterms(std::string_view input, const clause_result& probed) {
  if (!probed.reason.starts_with("the two Hterms")) return false;
  const std::size_t at = probed.offset;
  if (at == 0 || at >= input.size() || input[at] != ')') return false;
  // A ',' right before the ')' leaves the symbol out: no Hterms end.
  const std::size_t last = input.find_last_not_of(" \t", at - 1);
  if (last != std::string_view::npos && input[last] == ',') return true;
  // The parenthesis that the ')' closes holds no ',' of its own: no symbol, no Hterms end.
  int depth = 0;
  for (std::size_t i = at; i-- > 0;) {
    if (input[i] == ')') ++depth;
    if (input[i] == '(' && depth-- == 0) return true;
    if (input[i] == ',' && depth == 0) return false;
  }
  return false;
}

bool hinted(const clause_result& got, const clause_result& probed) {
  return got.kind == clause_kind::syntax_error && probed.kind == clause_kind::syntax_error &&
         got.reason.size() > probed.reason.size() + 2 &&
         got.reason.starts_with(probed.reason + "; ");
}

std::string hint_problem(std::string_view input, const clause_result& got,
                         const clause_result& probed) {
  const std::string hint = got.reason.substr(probed.reason.size() + 2);
  const std::size_t at = got.offset, stop = probed.offset;
  if (at > stop) return "the hint is placed after the stop";
  // The first quoted spelling of the hint.
  const auto quoted = [&]() -> std::string {
    const std::size_t open = hint.find('\'');
    const std::size_t close = hint.find('\'', open + 1);
    if (open == std::string::npos || close == std::string::npos) return "";
    // A spelling cut short shows its first bytes.
    std::string spelling = hint.substr(open + 1, close - open - 1);
    if (spelling.ends_with("...")) spelling.resize(spelling.size() - 3);
    return spelling;
  };
  // The fix: bytes [from, to) of the input replaced by `with`, and for parentheses the closing
  // one too.
  std::size_t from = at, to = at;
  std::string with, blamed;
  std::optional<std::size_t> closing;
  if (hint.starts_with("'>' and '=' apart are")) {
    blamed = ">";
    if (stop >= input.size() || input[stop] != '=') return "no '=' at the stop";
    to = stop + 1;
    with = hint.ends_with("did you mean '=>'?") ? "=>" : ">>=";
  } else if (hint.starts_with("a constraint with '='")) {
    blamed = "=";
    to = at + 1;
    with = "==";
  } else if (hint.starts_with("'->' is an infix operator")) {
    blamed = "->";
    to = at + 2;
    with = "=>";
  } else if (hint.starts_with("'=' stands between two terms")) {
    blamed = "=";
    to = at + 1;
    // "= >" with blanks between is one arrow.
    if (stop > at && stop < input.size() && input[stop] == '>') to = stop + 1;
    with = "=>";
  } else if (hint.starts_with("parentheses around ")) {
    // Blanks in their place, so that the tokens around them stay apart.
    blamed = "(";
    to = at + 1;
    with = " ";
    int depth = 0;
    for (std::size_t i = at; i < input.size() && !closing; ++i) {
      if (input[i] == '(') ++depth;
      if (input[i] == ')' && --depth == 0) closing = i;
    }
  } else if (hint.starts_with("a comma separates two items")) {
    blamed = ",";
    to = at + 1;
    with = " ";
  } else if (hint.find(" is read as a variable") != std::string::npos) {
    blamed = quoted();
    to = at + 1;
    with = "f";
  } else if (hint.find(" is read as a name, for a keyword") != std::string::npos) {
    blamed = quoted();
    to = at + blamed.size();
    const std::size_t mean = hint.rfind("did you mean ");
    if (mean == std::string::npos || !hint.ends_with("?")) return "no keyword in the hint";
    with = hint.substr(mean + 13, hint.size() - mean - 14);
  } else {
    return "a hint of no known kind: " + hint;
  }
  if (blamed.empty() || input.substr(at, blamed.size()) != blamed)
    return "the hint blames '" + blamed + "', which is not at the place";
  std::string fixed(input.substr(0, from));
  fixed += with;
  if (closing && *closing >= to) {
    fixed.append(input.substr(to, *closing - to));
    fixed += ' ';
    fixed.append(input.substr(*closing + 1));
  } else {
    fixed.append(input.substr(to));
  }
  // The fixed clause is accepted, or stops past the end of the token the original stopped at.
  const clause_result after = probe_check_clause(fixed);
  if (after.kind == clause_kind::accepted) return "";
  scan_buffer rest(input.substr(stop));
  const clause_token t = token_cl(rest);
  if (t.kind == kind::EOL) return "the fixed clause " + fixed + " still stops";
  std::size_t stop_end = stop + rest.token_text().size();
  // Where that end lies in the fixed clause.
  stop_end = stop_end + with.size() - (to - from);
  if (after.offset < stop_end) return "the fixed clause " + fixed + " stops no further on";
  return "";
}

std::string token_blamed_before_stop(const std::string& reason) {
  // The second quoted spelling after `from`; it may hold a quote itself, so it ends at the quote
  // that ends the reason or comes before a blank or a ';'.
  const auto second_quoted = [&](std::size_t from) {
    const std::size_t open = reason.find(" and '", from) + 5;
    std::size_t close = open + 1;
    for (;; ++close) {
      close = reason.find('\'', close);
      if (close == std::string::npos || close + 1 >= reason.size() || reason[close + 1] == ' ' ||
          reason[close + 1] == ';')
        break;
    }
    std::string token = reason.substr(open + 1, close - open - 1);
    if (token.ends_with("...")) token.resize(token.size() - 3);
    return token;
  };
  if (reason.starts_with("the two Hterms name different symbols, ")) return second_quoted(0);
  if (reason.starts_with("the infix operators ") &&
      reason.find("; put parentheses") != std::string::npos)
    return second_quoted(0);
  return "";
}

}  // namespace seqval
