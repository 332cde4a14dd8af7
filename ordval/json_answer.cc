/*
 * Builds the JSON answer for one input: the outcome, the failed lines and the operator table, or a
 * single fatal object. Everything is appended to one string, and text from outside goes through
 * append_json_string, which escapes it and replaces bytes that aren't UTF-8. For a table,
 * put_json_signature writes the head into that string and then lets table_walker drive
 * json_table_writer, which goes on in the same string and hands it to the callback whenever it
 * grows past piece_size. The fatal answer is returned whole instead.
 */
#include "ordval/json_answer.h"

#include <string>

#include "ordval/list_arena.h"
#include "ordval/op_table.h"
#include "ordval/table_walk.h"

namespace ordval {
namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t piece_size = std::size_t{1} << 16;

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is none (overlong forms,
// surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view s) {
  // The cast matters where char is signed: a byte such as 0xE2 would otherwise compare as
  // negative. `s` must not be empty, since byte(0) is read before any size check.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // A narrower second byte shuts out the bad forms: E0 80 80 would be overlong, and ED 9F BF
    // (U+D7FF) is the last sequence before the surrogates.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first, so that a sequence cut off at the end of the text is not read past
  // its end.
  if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}

void append_field(std::string& out, std::string_view name) {
  append_json_string(out, name);
  out += ':';
}

// ,"name":"value" and ,"name":number: the fields after an object's first.
void append_string_field(std::string& out, std::string_view name, std::string_view value) {
  out += ',';
  append_field(out, name);
  append_json_string(out, value);
}
void append_number_field(std::string& out, std::string_view name, long long value) {
  out += ',';
  append_field(out, name);
  out += std::to_string(value);
}

// The "failed" array: every failed line with its place in the input.
void append_failed(std::string& out, const std::vector<line_outcome>& lines,
                   std::size_t first_line) {
  append_field(out, "failed");
  out += '[';
  bool first = true;
  for (const line_outcome& l : lines) {
    // The same test as in any_failed, so the outcome is "failed" exactly when this array has an
    // entry.
    if (l.kind == line_kind::accepted || l.kind == line_kind::end) continue;
    if (!first) out += ',';
    first = false;
    out += '{';
    append_field(out, "line_no");
    out += std::to_string(l.line_no);
    append_number_field(out, "line", static_cast<long long>(first_line) + l.line_no);
    append_number_field(out, "column", static_cast<long long>(l.column));
    append_string_field(out, "kind", kind_name(l.kind));
    append_string_field(out, "message", l.message);
    append_string_field(out, "reason", l.reason);
    out += '}';
  }
  out += ']';
}

bool any_failed(const std::vector<line_outcome>& lines) {
  for (const line_outcome& l : lines)
    if (l.kind != line_kind::accepted && l.kind != line_kind::end) return true;
  return false;
}

// The table as the JSON answer writes it: {"name":NAME,"equivalents":[...],"lower":[...]},
// handed on in pieces. Each name is quoted once, comma first, and copied whole wherever it
// stands: a table's lists hold far more names than the table has operators.
class json_table_writer {
 public:
  json_table_writer(const Dico& dico, std::string& out,
                    const std::function<void(std::string_view)>& put)
      : dico_(dico), out_(out), put_(put), quoted_(dico.names.size()) {}
  // Leaves the object open; end_binding closes it after the lists.
  void binding(name_id name) {
    if (!first_binding_) out_ += ',';
    first_binding_ = false;
    out_ += "{\"name\":";
    append_json_string(out_, dico_.names.text(name));
  }
  void list(int which) {
    out_ += which == 0 ? ",\"equivalents\":[" : ",\"lower\":[";
    first_name_ = true;
  }
  void name(name_id n) {
    std::string& q = quoted_[n];
    // Operator names hold printable ASCII other than '"' and '\\' only.
    if (q.empty()) q = ",\"" + dico_.names.text(n) + "\"";
    // Starting at position 1 drops the stored comma for the first name of a list.
    out_.append(q, first_name_ ? 1 : 0);
    first_name_ = false;
    // Checked after each name, so that one very long list is also split into pieces.
    if (out_.size() >= piece_size) hand_on();
  }
  void end_list(int) { out_ += ']'; }
  void end_binding() {
    out_ += '}';
    if (out_.size() >= piece_size) hand_on();
  }

 private:
  // The view passed on is valid only during the call, as the buffer is cleared right after.
  void hand_on() {
    put_(out_);
    out_.clear();
  }

  const Dico& dico_;
  std::string& out_;
  const std::function<void(std::string_view)>& put_;
  // Indexed by name_id and sized at construction, so names must not be added during the walk. An
  // empty entry means not quoted yet; a filled one holds at least its comma and quotes.
  std::vector<std::string> quoted_;
  bool first_binding_ = true;
  bool first_name_ = true;
};

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_length(s.substr(i));
      if (n == 0) {
        // Only one byte is skipped, so decoding resumes at the next: E2 82 41 gives two
        // replacements and then "A".
        out += "\\ufffd";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string_view kind_name(line_kind kind) {
  switch (kind) {
    case line_kind::accepted:
      return "accepted";
    case line_kind::end:
      return "end";
    case line_kind::lexical_error:
      return "lexical_error";
    case line_kind::syntax_error:
      return "syntax_error";
    case line_kind::not_minimal:
      return "not_minimal";
    case line_kind::cycle:
      return "cycle";
  }
  // Reached only by a value outside the enumerators handled above.
  return "accepted";
}

void put_json_signature(std::string_view input, const std::vector<line_outcome>& lines,
                        std::size_t first_line, const Dico& dico,
                        const std::function<void(std::string_view)>& put) {
  std::string out = "{";
  append_field(out, "input");
  append_json_string(out, input);
  append_string_field(out, "outcome", any_failed(lines) ? "failed" : "passed");
  out += ',';
  append_failed(out, lines, first_line);
  out += ',';
  append_field(out, "table");
  out += '[';
  table_walker walker(dico);
  // The writer shares `out`, so the head written so far leaves with the first piece.
  json_table_writer w(dico, out, put);
  walker.walk(w);
  out += "]}\n";
  // Hands on what is left, which holds at least the closing brackets.
  put(out);
}

std::string json_fatal(std::string_view input, const fatal_answer& fatal) {
  std::string out = "{";
  append_field(out, "input");
  append_json_string(out, input);
  append_string_field(out, "outcome", "fatal");
  append_string_field(out, "error", fatal.error);
  append_string_field(out, "message", fatal.message);
  append_string_field(out, "reason", fatal.reason);
  if (fatal.line != 0) {
    append_number_field(out, "line", static_cast<long long>(fatal.line));
    append_number_field(out, "column", static_cast<long long>(fatal.column));
    out += ',';
    append_failed(out, fatal.lines, fatal.first_line);
  }
  out += "}\n";
  return out;
}

}  // namespace ordval
