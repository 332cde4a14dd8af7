/*
 * Builds each JSON object by appending to one string. Names and text values pass through
 * append_json_string, which does the quoting and escaping, so no byte of an input name or message
 * can end a string or a line early. The field helpers write no commas; json_clause and json_fatal
 * place them.
 */
#include "seqval/json_answer.h"

namespace seqval {
namespace {

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is none (overlong forms,
// surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Reads the first byte unchecked, so `s` must not be empty.
  const unsigned char c = byte(0);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could begin only overlong forms, so
  // two-byte sequences start at 0xC2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // A smaller second byte after 0xE0 would be overlong; a larger one after 0xED would be a
    // surrogate.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off by the end of `s` is never read past it.
  if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}

void append_field(std::string& out, std::string_view name, std::string_view value) {
  append_json_string(out, name);
  out += ':';
  append_json_string(out, value);
}

void append_number(std::string& out, std::string_view name, std::size_t value) {
  append_json_string(out, name);
  out += ':';
  out += std::to_string(value);
}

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
        out += "\\ufffd";
        // Only one byte is skipped, and the next is judged afresh: E2 82 41 gives two replacements
        // and then "A".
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

std::string_view kind_name(clause_kind kind) {
  switch (kind) {
    case clause_kind::accepted:
      return "accepted";
    case clause_kind::lexical_error:
      return "lexical_error";
    case clause_kind::syntax_error:
      return "syntax_error";
    case clause_kind::fatal:
      return "fatal";
  }
  // Reached only by a value that is none of the enumerators.
  return "fatal";
}

std::string json_clause(std::string_view input, const clause_result& answer) {
  std::string out = "{";
  append_field(out, "input", input);
  out += ',';
  append_field(out, "outcome", kind_name(answer.kind));
  out += ',';
  // Every kind but accepted takes the second branch, fatal included, and there the same text goes
  // under "message".
  if (answer.kind == clause_kind::accepted) {
    append_field(out, "text", answer.text);
  } else {
    append_field(out, "message", answer.text);
    out += ',';
    append_number(out, "line", answer.line);
    out += ',';
    append_number(out, "column", answer.column);
    out += ',';
    append_field(out, "reason", answer.reason);
  }
  out += "}\n";
  return out;
}

// All four parameters have one type, so the compiler will not notice swapped arguments.
std::string json_fatal(std::string_view input, std::string_view error, std::string_view message,
                       std::string_view reason) {
  std::string out = "{";
  append_field(out, "input", input);
  out += ',';
  append_field(out, "outcome", "fatal");
  out += ',';
  append_field(out, "error", error);
  out += ',';
  append_field(out, "message", message);
  out += ',';
  append_field(out, "reason", reason);
  out += "}\n";
  return out;
}

}  // namespace seqval
