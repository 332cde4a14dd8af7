#include "ordval/diagnose.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "ordval/dico.h"
#include "ordval/fact_log.h"
#include "ordval/lexer_prec.h"
#include "ordval/line_reader.h"
#include "ordval/line_watch.h"
#include "ordval/parser_prec.h"
#include "ordval/run.h"

namespace ordval {
namespace {

struct located_token {
  prec_kind k;
  std::size_t offset;  // first byte in the line
  std::size_t size;    // bytes in the line (0 for the end of the line)
  std::string text;    // as the lexer returns it
};

struct lexed_line {
  std::vector<located_token> tokens;    // up to and including EOL, when no error
  std::optional<std::size_t> bad_byte;  // offset of the byte that begins no token
};

// Cuts one line into tokens with their places, with the program's own lexer, up to EOL or the
// first byte that begins no token.
lexed_line lex_line(std::string_view s) {
  lexed_line out;
  scan_buffer buf{s};
  for (;;) {
    // Blanks are skipped here too, so that the token's first byte is known.
    while (buf.pos < s.size() && (s[buf.pos] == ' ' || s[buf.pos] == '\t')) ++buf.pos;
    const std::size_t start = buf.pos;
    try {
      prec_token tok = token_prec(buf);
      out.tokens.push_back({tok.kind, start, buf.pos - start, std::move(tok.text)});
      if (tok.kind == prec_kind::EOL) return out;
    } catch (const Prec_Lex_Error&) {
      out.bad_byte = start;
      return out;
    }
  }
}

std::string hex_byte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

// Why the byte `c` begins no token.
std::string lexical_reason(unsigned char c) {
  if (c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z')
    return std::string("a name cannot begin with '") + static_cast<char>(c) +
           "': names beginning with x, y or z (in either case) stand for variables in clauses";
  if (c == '_') return "a name cannot begin with '_': a name begins with a letter or a digit";
  if (c == '\r')
    return "a carriage return (0x0D) begins no token: the line ends in CR LF; save the text "
           "with LF line ends";
  if (c >= 0x80)
    return "byte " + hex_byte(c) +
           " begins no token: only ASCII text (bytes up to 0x7F) can be read";
  if (c < 0x20 || c == 0x7F) return "control character " + hex_byte(c) + " begins no token";
  return std::string("'") + static_cast<char>(c) + "' begins no token";
}

std::string show(std::string_view line, const located_token& t) {
  if (t.k == prec_kind::EOL) return "end of line";
  std::string_view spelling = line.substr(t.offset, t.size);
  if (spelling.size() > 40) return "'" + std::string(spelling.substr(0, 37)) + "...'";
  return "'" + std::string(spelling) + "'";
}

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

std::string join_alternatives(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

// How a token of `line` at `offset`, `size` bytes long, is named in a reason.
std::string show(std::string_view line, std::size_t offset, std::size_t size) {
  return show(line, located_token{size == 0 ? prec_kind::EOL : prec_kind::OP, offset, size, {}});
}

// Why the parse of `line` stopped where `stop` says.
std::string syntax_reason(std::string_view line, const parse_stop& stop) {
  const unsigned bits = expected_after(line.substr(0, stop.token_offset));
  std::vector<std::string> expected;
  if (bits & expected_token::name) expected.push_back("a name");
  if (bits & expected_token::relation) expected.push_back("a relation symbol");
  const std::pair<unsigned, const char*> punctuation[] = {{expected_token::l_par, "("},
                                                          {expected_token::r_par, ")"},
                                                          {expected_token::l_cro, "["},
                                                          {expected_token::r_cro, "]"},
                                                          {expected_token::comma, ","}};
  for (const auto& [bit, tok] : punctuation)
    if (bits & bit) expected.push_back(quoted(tok));
  if (bits & expected_token::end_of_line) expected.push_back("the end of the line");
  const std::string where = stop.after_token
                                ? "after " + show(line, stop.previous_offset, stop.previous_size)
                                : "at the start of the line";
  std::string out = "unexpected " + show(line, stop.token_offset, stop.token_size);
  if (expected.empty()) return out + " " + where;
  return out + "; expected " + join_alternatives(expected) + " " + where;
}

// The index of the token of `t` that begins at `offset`, or t.size().
std::size_t token_at(const std::vector<located_token>& t, std::size_t offset) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].offset == offset) return i;
  return t.size();
}

// Fills in the column and reason of a syntax error. Where a mistake people make explains it, the
// column is where the mistake was made and the reason says what was likely meant; otherwise it
// is where the parse stopped, and what could have come there.
void explain_syntax_error(line_outcome& o, std::string_view line, const parse_stop& stop) {
  o.column = stop.token_offset + 1;
  o.reason = syntax_reason(line, stop);
  if (!stop.after_token) return;
  const lexed_line lexed = lex_line(line);
  const std::vector<located_token>& t = lexed.tokens;
  const std::size_t j = token_at(t, stop.token_offset);
  if (j < 2 || j >= t.size()) return;
  const located_token &before = t[j - 2], &previous = t[j - 1], &here = t[j];
  // A second relation symbol right after one begins a group, as a name, and a name cannot
  // follow it: ">>", ">=" or "=>" written for one relation.
  if (before.k == prec_kind::OPR && previous.k == prec_kind::OPR &&
      (here.k == prec_kind::OP || here.k == prec_kind::L_PAR)) {
    o.column = previous.offset + 1;
    o.reason = quoted(previous.text) + " right after the relation symbol " + quoted(before.text) +
               " is read as an operator name, and one relation symbol stands between two "
               "groups; did you mean " +
               quoted(before.text) +
               (previous.text == before.text ? "" : " or " + quoted(previous.text)) + "?";
    return;
  }
  // A comma that ends a group, where a name must follow it.
  if (previous.k == prec_kind::COMMA &&
      (here.k == prec_kind::R_CRO || here.k == prec_kind::R_PAR || here.k == prec_kind::EOL)) {
    o.column = previous.offset + 1;
    o.reason =
        "a comma separates two names of a group, and none follows this one; remove the "
        "',' or put a name after it";
  }
}

// The relation symbols of a line that parsed, by their offsets, in the order the parser hands
// their relations over: a relation goes when the element on its right is complete, so the
// relations inside a parenthesised element go before the one that has it on its right.
class relation_symbols {
 public:
  explicit relation_symbols(const std::vector<located_token>& t) : t_(t) { chain(); }
  const std::vector<std::size_t>& offsets() const { return offsets_; }

 private:
  prec_kind kind() const { return at_ < t_.size() ? t_[at_].k : prec_kind::EOL; }
  void chain() {
    element();
    while (kind() == prec_kind::OPR) {
      const std::size_t symbol = t_[at_++].offset;
      element();
      offsets_.push_back(symbol);
    }
  }
  void element() {
    if (kind() == prec_kind::L_PAR) {
      ++at_;
      chain();
      ++at_;  // its R_PAR
      return;
    }
    // A group: names side by side or after commas; a relation symbol is a name only first or
    // after a comma, and then ends the group unless a comma follows it.
    for (;;) {
      const bool symbol = kind() == prec_kind::OPR;
      ++at_;
      if (kind() == prec_kind::COMMA) {
        ++at_;
        continue;
      }
      if (symbol || kind() != prec_kind::OP) return;
    }
  }
  const std::vector<located_token>& t_;
  std::size_t at_ = 1;  // after L_CRO
  std::vector<std::size_t> offsets_;
};

// The column of the relation symbol whose relation, among those a line that parsed hands over,
// makes the last of `steps` that the line makes; 0 when the line makes none of them.
std::size_t closing_relation_column(const std::vector<located_token>& t,
                                    const std::vector<relation_step>& steps) {
  int last = -1;
  for (const relation_step& s : steps) last = std::max(last, s.relation);
  if (last < 0) return 0;
  const std::vector<std::size_t> offsets = relation_symbols(t).offsets();
  const auto i = static_cast<std::size_t>(last);
  return i < offsets.size() ? offsets[i] + 1 : 0;
}

// The column of the first token of `t` that names one of `names`, or 1.
std::size_t first_column_naming(const std::vector<located_token>& t,
                                const std::vector<std::string>& names) {
  for (const located_token& tok : t)
    if ((tok.k == prec_kind::OP || tok.k == prec_kind::OPR) &&
        std::find(names.begin(), names.end(), tok.text) != names.end())
      return tok.offset + 1;
  return 1;
}

// Fills in the column and reason of a line that failed one of the checks of the table, from the
// steps the line loop found: the column of the relation that completes them.
void explain_table_failure(line_outcome& o, std::string_view line, const failure_detail& d,
                           const name_pool& names) {
  const lexed_line lexed = lex_line(line);
  if (o.kind == line_kind::not_minimal) {
    if (d.steps.size() == 2) {
      const relation_step next = d.steps[1];
      const std::string& name = names.text(next.name);
      o.reason = "'=' has to stay strictly minimal, but this relation makes " + quoted(name) +
                 (next.step == '>' ? " lie below it (= > " + name + ")"
                                   : " equivalent to it (= = " + name + ")");
      o.column = closing_relation_column(lexed.tokens, d.steps);
      if (o.column == 0) o.column = first_column_naming(lexed.tokens, {name});
    } else {
      o.reason = "'=' has to stay strictly minimal, but this line puts something below it";
      o.column = 1;
    }
    return;
  }
  const std::string& name = names.text(d.problem.name);
  std::string path;
  std::vector<std::string> on_cycle;
  for (const relation_step& s : d.steps) {
    if (s.step != 0) path += s.step == '>' ? " > " : " = ";
    path += names.text(s.name);
    on_cycle.push_back(names.text(s.name));
  }
  if (path.empty()) path = name + " > ... > " + name;
  o.reason = "this relation closes the cycle " + path + "; an operator cannot lie below itself";
  o.column = closing_relation_column(lexed.tokens, d.steps);
  if (o.column == 0)
    o.column = first_column_naming(lexed.tokens,
                                   on_cycle.empty() ? std::vector<std::string>{name} : on_cycle);
}

}  // namespace

std::string end_of_input_reason(bool input_empty) {
  if (input_empty)
    return "the input is empty; give declarations one per line, ended by a line that holds "
           "only '[]'";
  return "the input ended before the end line '[]'; end the declarations with a line that holds "
         "only '[]'";
}

std::string end_of_input_reason_with_note(bool input_empty, bool crlf) {
  std::string reason = end_of_input_reason(input_empty);
  if (crlf) reason += "; " + std::string(crlf_note);
  return reason;
}

std::string read_failure_reason(std::string_view system_text) {
  if (system_text == "Is a directory")
    return "standard input is a directory; give the declarations on standard input, for "
           "example 'ordval < FILE'";
  return "reading standard input failed (" + std::string(system_text) +
         "); give the declarations through a pipe or a readable file";
}

std::string file_failure_reason(std::string_view name, std::string_view system_text) {
  if (system_text == "Is a directory")
    return "'" + std::string(name) + "' is a directory; name a file of declarations";
  return "reading '" + std::string(name) + "' failed (" + std::string(system_text) +
         "); name a readable file of declarations";
}

std::string write_failure_reason(std::string_view system_text) {
  return "writing the report to standard output failed (" + std::string(system_text) +
         "); make sure standard output can be written (a full disk, a closed pipe or file)";
}

line_outcome failed_outcome(std::string_view line, const line_error& e, const failure_detail& d,
                            const name_pool& names) {
  line_outcome o;
  o.line_no = e.line_no;
  o.message = e.message;
  o.kind = e.kind;
  switch (e.kind) {
    case line_kind::accepted:
    case line_kind::end:
      break;
    case line_kind::lexical_error: {
      const std::size_t bad = d.stop.token_offset;
      o.column = bad + 1;
      o.reason = bad < line.size() ? lexical_reason(static_cast<unsigned char>(line[bad]))
                                   : "a byte begins no token";
      break;
    }
    case line_kind::syntax_error:
      explain_syntax_error(o, line, d.stop);
      break;
    case line_kind::not_minimal:
    case line_kind::cycle:
      explain_table_failure(o, line, d, names);
      break;
  }
  return o;
}

line_outcome noted_outcome(std::string_view line, long long line_no) {
  line_outcome o;
  o.line_no = line_no;
  o.column = 1;
  o.note =
      "this line declares no relation and leaves the table as it is: its names form one group; "
      "put '<', '=' or '>' between two groups to relate them";
  const lexed_line lexed = lex_line(line);
  for (const located_token& t : lexed.tokens)
    if (t.k == prec_kind::OP && t.text == " -> ") {
      o.column = t.offset + 1;
      o.note =
          "this line declares no relation: '->' is an operator name, and the line holds one "
          "group of names; did you mean '>'?";
      break;
    }
  return o;
}

}  // namespace ordval
