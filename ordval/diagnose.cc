#include "ordval/diagnose.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "ordval/dico.h"
#include "ordval/lexer_prec.h"
#include "ordval/line_reader.h"
#include "ordval/parser_prec.h"
#include "ordval/run.h"

namespace ordval {
namespace {

constexpr std::string_view minimality_message = "\"Operator \\\"=\\\" has to be strictly minimal\"";
constexpr std::string_view cycle_prefix = "\"Cycle with operator \\\"";
constexpr std::string_view cycle_suffix = "\\\"\"";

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

// Whether the parse of a line goes on past every token of `prefix`: with a byte that begins no
// token appended, such a line fails with the lexical error.
bool admits(std::string_view prefix) {
  return check(std::string(prefix) + " #\n[]\n").out.starts_with("{ { { 0 \"Lexicographical");
}

// Whether `prefix` is a whole line as far as the grammar goes.
bool completes(std::string_view prefix) {
  const outcome o = check(std::string(prefix) + "\n[]\n");
  return o.status == 0 && !o.out.starts_with("{ { { 0 \"Syntactical");
}

std::string join_alternatives(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

// Why the parse of `line` stopped at token `j`, whose predecessors it admitted.
std::string syntax_reason(std::string_view line, const std::vector<located_token>& t,
                          std::size_t j) {
  const std::string_view prefix = line.substr(0, j == 0 ? 0 : t[j - 1].offset + t[j - 1].size);
  const bool name = admits(std::string(prefix) + " a");
  // A relation symbol may stand as a name in a group; it is listed apart only where it can
  // relate two elements.
  const bool relation =
      admits(std::string(prefix) + " >") && (!name || admits(std::string(prefix) + " > a"));
  std::vector<std::string> expected;
  if (name) expected.push_back("a name");
  if (relation) expected.push_back("a relation symbol");
  for (const char* tok : {"(", ")", "[", "]", ","})
    if (admits(std::string(prefix) + " " + tok)) expected.push_back(quoted(tok));
  if (completes(prefix)) expected.push_back("the end of the line");
  const std::string where = j == 0 ? "at the start of the line" : "after " + show(line, t[j - 1]);
  std::string out = "unexpected " + show(line, t[j]);
  if (expected.empty()) return out + " " + where;
  return out + "; expected " + join_alternatives(expected) + " " + where;
}

// The relations of the lines kept so far, as a graph over operator names: an edge '>' from x to
// y for "x lies above y", and '=' edges both ways between equivalent operators.
class fact_graph {
 public:
  // Adds the relations of `line`, which parses; returns false if it does not.
  bool add_line(std::string_view line) {
    scan_buffer buf{line};
    try {
      ePREC(
          names_,
          [&](const std::vector<name_id>& left, const std::vector<name_id>& right,
              relation_symbol relation) {
            for (name_id x : left)
              for (name_id y : right) {
                switch (relation) {
                  case relation_symbol::below:
                    add(y, x, '>');
                    break;
                  case relation_symbol::above:
                    add(x, y, '>');
                    break;
                  case relation_symbol::equivalent:
                    add(x, y, '=');
                    add(y, x, '=');
                    break;
                }
              }
          },
          buf);
      return true;
    } catch (const Prec_Lex_Error&) {
    } catch (const Parse_error&) {
    }
    return false;
  }
  // How many edges there are; forget() drops the edges added after such a count.
  std::size_t mark() const { return log_.size(); }
  void forget(std::size_t mark) {
    while (log_.size() > mark) {
      edges_[log_.back()].pop_back();
      log_.pop_back();
    }
  }

  // One cycle through `name` as the steps taken (first the name itself), or empty when none.
  std::vector<std::pair<char, name_id>> cycle_through(std::string_view name) const {
    const name_id start = names_.lookup(name);
    if (start == name_pool::no_name || start >= edges_.size()) return {};
    // Breadth first over (operator, whether a '>' step was taken), to the operator itself
    // after a '>' step: the shortest cycle.
    const std::size_t n = edges_.size();
    std::vector<std::pair<std::size_t, char>> parent(2 * n, {SIZE_MAX, 0});
    std::vector<std::size_t> queue{2 * start};
    parent[2 * start] = {2 * start, 0};
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const std::size_t at = queue[q];
      for (const auto& [to, step] : edges_[at / 2]) {
        const std::size_t next = 2 * to + (at % 2 == 1 || step == '>' ? 1 : 0);
        if (parent[next].first != SIZE_MAX) continue;
        parent[next] = {at, step};
        if (next == 2 * start + 1) {
          std::vector<std::pair<char, name_id>> steps;
          for (std::size_t s = next; s != 2 * start; s = parent[s].first)
            steps.push_back({parent[s].second, static_cast<name_id>(s / 2)});
          steps.push_back({0, start});
          std::reverse(steps.begin(), steps.end());
          return steps;
        }
        queue.push_back(next);
      }
    }
    return {};
  }

  // An operator other than "=" that is equivalent to "=" or below it, with the step ('=' or '>').
  std::optional<std::pair<char, name_id>> next_to_equals() const {
    const name_id eq = names_.lookup("=");
    if (eq == name_pool::no_name || eq >= edges_.size()) return std::nullopt;
    for (const auto& [to, step] : edges_[eq])
      if (to != eq) return std::make_pair(step, to);
    return std::nullopt;
  }

  const std::string& text(name_id id) const { return names_.text(id); }

 private:
  void add(name_id from, name_id to, char step) {
    if (edges_.size() <= std::max(from, to)) edges_.resize(std::max(from, to) + 1);
    edges_[from].push_back({to, step});
    log_.push_back(from);
  }

  name_pool names_;
  std::vector<std::vector<std::pair<name_id, char>>> edges_;
  std::vector<name_id> log_;
};

// The column of the first token of `t` that names one of `names`, or 1.
std::size_t first_column_naming(const std::vector<located_token>& t,
                                const std::vector<std::string>& names) {
  for (const located_token& tok : t)
    if ((tok.k == prec_kind::OP || tok.k == prec_kind::OPR) &&
        std::find(names.begin(), names.end(), tok.text) != names.end())
      return tok.offset + 1;
  return 1;
}

// Fills in the column and reason of a line that failed one of the checks of the table.
void explain_table_failure(line_outcome& o, std::string_view line, fact_graph& facts) {
  const std::size_t mark = facts.mark();
  facts.add_line(line);
  const lexed_line lexed = lex_line(line);
  if (o.kind == line_kind::not_minimal) {
    if (const auto next = facts.next_to_equals()) {
      const std::string& name = facts.text(next->second);
      o.reason = "'=' has to stay strictly minimal, but this line makes " + quoted(name) +
                 (next->first == '>' ? " lie below it (= > " + name + ")"
                                     : " equivalent to it (= = " + name + ")");
      o.column = first_column_naming(lexed.tokens, {name});
    } else {
      o.reason = "'=' has to stay strictly minimal, but this line puts something below it";
      o.column = 1;
    }
  } else {
    const std::string_view m = o.message;
    const std::string_view name =
        m.substr(cycle_prefix.size(), m.size() - cycle_prefix.size() - cycle_suffix.size());
    const auto steps = facts.cycle_through(name);
    std::string path;
    std::vector<std::string> on_cycle;
    for (const auto& [step, id] : steps) {
      if (step != 0) path += step == '>' ? " > " : " = ";
      path += facts.text(id);
      on_cycle.push_back(facts.text(id));
    }
    if (path.empty()) path = std::string(name) + " > ... > " + std::string(name);
    o.reason = "this line closes the cycle " + path + "; an operator cannot lie below itself";
    o.column = first_column_naming(
        lexed.tokens, on_cycle.empty() ? std::vector<std::string>{std::string(name)} : on_cycle);
  }
  facts.forget(mark);
}

line_kind kind_of(std::string_view message) {
  if (message == lexical_message) return line_kind::lexical_error;
  if (message == syntax_message) return line_kind::syntax_error;
  if (message == minimality_message) return line_kind::not_minimal;
  return line_kind::cycle;
}

}  // namespace

text_position end_position(std::string_view input) {
  text_position p;
  for (char c : input) {
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

std::string crlf_note(std::string_view input) {
  if (input.find("\r\n") == std::string_view::npos && !input.ends_with('\r')) return {};
  return "the lines end in CR LF, and a line '[]' followed by a carriage return is no end line; "
         "save the text with LF line ends";
}

std::string end_of_input_reason(std::string_view input) {
  if (input.empty())
    return "the input is empty; give declarations one per line, ended by a line that holds "
           "only '[]'";
  return "the input ended before the end line '[]'; end the declarations with a line that holds "
         "only '[]'";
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

std::size_t bytes_of_lines(std::string_view text, std::size_t lines) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines && at < text.size(); ++i) {
    const std::size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return at;
}

std::vector<line_outcome> line_outcomes(std::string_view text,
                                        const std::vector<line_error>& errors,
                                        std::size_t lines_read, bool ended) {
  // The lines read, as the run cut them.
  std::vector<std::string_view> texts;
  std::size_t at = 0;
  while (texts.size() < lines_read && at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    texts.push_back(text.substr(at, end - at));
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }

  std::vector<line_outcome> lines;
  std::size_t next_error = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    line_outcome o;
    o.line_no = static_cast<long long>(i);
    if (next_error < errors.size() && errors[next_error].line_no == o.line_no) {
      o.message = errors[next_error++].message;
      o.kind = kind_of(o.message);
    } else if (ended && i + 1 == texts.size()) {
      o.kind = line_kind::end;
    }
    lines.push_back(std::move(o));
  }

  // Reasons, from the kept lines; the table checks need the relations of the lines kept before.
  const bool needs_facts = std::any_of(lines.begin(), lines.end(), [](const line_outcome& o) {
    return o.kind == line_kind::not_minimal || o.kind == line_kind::cycle;
  });
  fact_graph facts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    line_outcome& o = lines[i];
    const std::string_view line = texts[i];
    switch (o.kind) {
      case line_kind::accepted:
        if (needs_facts) facts.add_line(line);
        break;
      case line_kind::end:
        break;
      case line_kind::lexical_error: {
        const lexed_line lexed = lex_line(line);
        const std::size_t bad = lexed.bad_byte.value_or(0);
        o.column = bad + 1;
        o.reason = bad < line.size() ? lexical_reason(static_cast<unsigned char>(line[bad]))
                                     : "a byte begins no token";
        break;
      }
      case line_kind::syntax_error: {
        const lexed_line lexed = lex_line(line);
        const std::vector<located_token>& t = lexed.tokens;
        // The parse never asked for the token after the last one lexed (EOL, or a byte that
        // begins no token and would have made the line a lexical error).
        if (t.empty()) {
          o.column = 1;
          o.reason = "the line is not a declaration";
          break;
        }
        std::size_t lo = 0, hi = t.size() - 1;
        while (lo < hi) {
          const std::size_t mid = lo + (hi - lo) / 2;
          if (admits(line.substr(0, t[mid].offset + t[mid].size)))
            lo = mid + 1;
          else
            hi = mid;
        }
        o.column = t[lo].offset + 1;
        o.reason = syntax_reason(line, t, lo);
        break;
      }
      case line_kind::not_minimal:
      case line_kind::cycle:
        explain_table_failure(o, line, facts);
        break;
    }
  }
  return lines;
}

std::vector<table_entry> table_of(const Dico& dico) {
  std::vector<table_entry> table;
  // The table in the order the report prints it, without "=".
  const name_id eq = dico.names.lookup("=");
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    if (name == eq) return;
    table_entry t;
    t.name = dico.names.text(name);
    for (name_id n : equivalents(dico.lists, name, e)) t.equivalents.push_back(dico.names.text(n));
    for (name_id n : dico.lists.to_vector(e.lower)) t.lower.push_back(dico.names.text(n));
    table.push_back(std::move(t));
  });
  return table;
}

signature_result check_signature(std::string_view input) {
  signature_result r;
  std::vector<line_error> errors;
  std::size_t lines_read = 0;
  try {
    try {
      Dico dico;
      line_reader lines(memory_source(input));
      checked_lines checked = check_line(dico, lines);
      errors = std::move(checked.errors);
      lines_read = static_cast<std::size_t>(checked.lines_read);
      r.table = table_of(dico);
    } catch (const End_of_file&) {
      // The failed lines are those of the same input ended by an end line of its own.
      r.kind = signature_kind::fatal;
      r.fatal = "Fatal error: exception End_of_file";
      r.reason = end_of_input_reason(input);
      if (const std::string note = crlf_note(input); !note.empty()) r.reason += "; " + note;
      std::string ended(input);
      if (!ended.empty() && !ended.ends_with('\n')) ended += '\n';
      ended += "[]\n";
      Dico dico;
      line_reader lines(memory_source(ended));
      checked_lines checked = check_line(dico, lines);
      errors = std::move(checked.errors);
      // The end line is not part of the input.
      lines_read = static_cast<std::size_t>(checked.lines_read) - 1;
    }
    r.consumed = r.kind == signature_kind::fatal ? input.size() : bytes_of_lines(input, lines_read);
    r.lines = line_outcomes(input, errors, lines_read, r.kind == signature_kind::accepted);
  } catch (const std::bad_alloc&) {
    signature_result oom;
    oom.kind = signature_kind::fatal;
    oom.fatal = "Fatal error: exception Out_of_memory";
    oom.reason = "the check ran out of memory; give it more memory or check fewer declarations";
    return oom;
  }
  return r;
}

}  // namespace ordval
