// Fuzz target for the whole ordval run: bytes in, report (or fatal line) out.
//
// Every input is run in memory (check) and through file descriptors (run_fds) with the input
// read in uneven pieces and interrupted reads; both must agree. Then, whatever the input, the
// answer must have one of the two allowed shapes, and the report must parse back into an error
// list and an operator table that keep the rules below. An input without an end line is run a
// second time with "[]" appended, so that its lines get a report to check as well.
//
// Properties of a report over lines 0 .. end-1 (end = the end line's number):
//   - the error line numbers are strictly increasing and below end;
//   - each message is one of the four forms, a cycle naming a valid operator name;
//   - a line that is empty or blank, or starts with a byte that begins no token, or whose first
//     token is not "[", has the matching error; a line without any byte that can be a
//     lexical error is not a lexical error;
//   - the table binds each operator at most once and never "="; no operator is in its own
//     lists, no list repeats a name, "=" is nobody's equivalent, nothing is both equivalent to
//     and below an operator; equivalence is symmetric with one lower list per class, and the
//     lower lists are closed under "below" and "equivalent";
//   - every bound name occurs in the input;
//   - replaying only the lines that were accepted gives no error and the same bindings (a
//     failing line leaves no trace in the table; only the order of the bindings may differ);
//   - lines after the end line are never examined;
//   - each line parses, through the shortcut for plain lines, as the grammar alone parses it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ordval/ordval.h"
#include "ordval/parser_prec_testing.h"
#include "ordval/run.h"  // run_fds with its read seam
#include "tests/support/ordval_families.h"

namespace {

const std::string end_of_file_line = "Fatal error: exception End_of_file\n";
const std::string lexical_message = "\"Lexicographical error!\"";
const std::string syntax_message = "\"Syntactical error!\"";
const std::string minimality_message = "\"Operator \\\"=\\\" has to be strictly minimal\"";
const std::string cycle_head = "\"Cycle with operator \\\"";
const std::string cycle_tail = "\\\"\"";

// Bytes at which a token can never begin; '_' and the variable initials may continue a name.
bool never_starts_token(unsigned char c) {
  return fuzz::is_control_or_non_ascii(c) ||
         std::string_view("\"#$:;\\_XYZxyz").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_name(char c) { return (c >= 'A' && c <= 'W') || (c >= 'a' && c <= 'w'); }
bool continues_name(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}
bool is_symbol(char c) {
  return std::string_view("!%&'*+-./?@^`|~").find(c) != std::string_view::npos;
}
bool is_relation(char c) { return c == '<' || c == '=' || c == '>'; }

std::vector<std::string_view> split_lines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (!input.empty()) {
    const std::size_t nl = input.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(input);
      break;
    }
    lines.push_back(input.substr(0, nl));
    input.remove_prefix(nl + 1);
  }
  return lines;
}

// The end line is "[" and "]" with nothing but blanks around and between them.
bool is_end_line(std::string_view line) {
  std::string kept;
  for (char c : line)
    if (!is_blank(c)) kept += c;
  return kept == "[]";
}

struct report_entry {
  std::vector<std::string> equivalents, lower;
};

struct parsed_report {
  std::vector<std::pair<long long, std::string>> errors;
  std::vector<std::pair<std::string, report_entry>> table;  // in printed order
};

// Reads a report back; every deviation from the format is a failed property.
class report_reader {
 public:
  report_reader(std::string_view text, std::string_view input) : s_(text), input_(input) {}

  parsed_report parse() {
    parsed_report r;
    expect("{ {");
    while (take(" { ")) {
      const long long no = number();
      expect(" ");
      r.errors.emplace_back(no, message());
      expect("}");
    }
    expect("} {");
    while (take(" { ")) {
      std::string name = operator_name();
      report_entry e;
      expect(" {");
      e.equivalents = names();
      expect("} {");
      e.lower = names();
      expect("} }");
      r.table.emplace_back(std::move(name), std::move(e));
    }
    expect("} }\n");
    FUZZ_CHECK(i_ == s_.size(), input_, s_);
    return r;
  }

 private:
  bool take(std::string_view lit) {
    if (s_.substr(i_, lit.size()) != lit) return false;
    i_ += lit.size();
    return true;
  }
  void expect(std::string_view lit) {
    const bool found = take(lit);
    FUZZ_CHECK(found, input_,
               std::string(s_.substr(0, i_)) + " <here> " + std::string(s_.substr(i_)));
  }
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

  long long number() {
    const std::size_t start = i_;
    while (is_digit(peek())) ++i_;
    const std::string_view digits = s_.substr(start, i_ - start);
    FUZZ_CHECK(!digits.empty() && digits.size() <= 18, input_, s_);
    FUZZ_CHECK(digits == "0" || digits[0] != '0', input_, s_);
    return std::stoll(std::string(digits));
  }

  // One operator name as the lexer makes them: the arrow (with its spaces), a digit run, a
  // name, a symbol character or a relation character.
  std::string operator_name() {
    const std::size_t start = i_;
    if (take(" -> ")) return " -> ";
    const char c = peek();
    if (is_digit(c)) {
      while (is_digit(peek())) ++i_;
    } else if (starts_name(c)) {
      while (continues_name(peek())) ++i_;
    } else if (is_symbol(c) || is_relation(c)) {
      ++i_;
    }
    FUZZ_CHECK(i_ > start, input_, std::string(s_.substr(0, i_)) + " <no name here>");
    // A name ends where the report's own punctuation begins.
    const char after = peek();
    FUZZ_CHECK(after == ' ' || after == '}' || after == '\\', input_, s_.substr(start));
    return std::string(s_.substr(start, i_ - start));
  }

  std::vector<std::string> names() {
    std::vector<std::string> l;
    while (peek() == ' ') {
      ++i_;
      l.push_back(operator_name());
    }
    return l;
  }

  std::string message() {
    for (const std::string* fixed : {&lexical_message, &syntax_message, &minimality_message})
      if (take(*fixed)) return *fixed;
    expect(cycle_head);
    const std::string name = operator_name();
    expect(cycle_tail);
    return cycle_head + name + cycle_tail;
  }

  std::string_view s_;
  std::string_view input_;
  std::size_t i_ = 0;
};

bool holds(const std::vector<std::string>& l, const std::string& n) {
  for (const std::string& x : l)
    if (x == n) return true;
  return false;
}

std::set<std::string> as_set(const std::vector<std::string>& l) { return {l.begin(), l.end()}; }

// Where the input has the name: the arrow is written "->" and named " -> ".
bool written_in(std::string_view input, const std::string& name) {
  return input.find(name == " -> " ? std::string("->") : name) != std::string_view::npos;
}

void check_line_classes(std::string_view input, const std::vector<std::string_view>& lines,
                        std::size_t end, const std::map<long long, std::string>& errors) {
  for (std::size_t no = 0; no < end; ++no) {
    const std::string_view line = lines[no];
    const auto found = errors.find(static_cast<long long>(no));
    const std::string got = found == errors.end() ? "accepted" : found->second;
    const std::string detail = "line " + std::to_string(no) + ": " + got;
    std::size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    if (first == line.size()) {
      FUZZ_CHECK(got == syntax_message, input, detail);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(line[first]);
    if (never_starts_token(c))
      FUZZ_CHECK(got == lexical_message, input, detail);
    else if (c != '[')
      FUZZ_CHECK(got == syntax_message, input, detail);
    bool clean = true;
    for (char b : line) clean = clean && !never_starts_token(static_cast<unsigned char>(b));
    if (clean) FUZZ_CHECK(got != lexical_message, input, detail);
  }
}

void check_table(std::string_view input, const parsed_report& r) {
  std::map<std::string, report_entry> bound;
  for (const auto& [name, e] : r.table) {
    FUZZ_CHECK(bound.emplace(name, e).second, input, "bound twice: " + name);
    FUZZ_CHECK(name != "=", input, "\"=\" still bound");
    FUZZ_CHECK(written_in(input, name), input, "name not in the input: " + name);
  }
  // Each list as a set once, so that a large report is checked in about its own size.
  std::map<std::string, std::set<std::string>> lower_of, class_of;
  for (const auto& [name, e] : bound) {
    lower_of[name] = as_set(e.lower);
    class_of[name] = as_set(e.equivalents);
    class_of[name].insert(name);
  }
  // Transitivity costs a lower list per name below: past this many lookups it is checked no
  // further, so that the fuzzer's time goes to new inputs.
  long closure_budget = 1000000;
  for (const auto& [name, e] : bound) {
    const std::string what = "operator " + name;
    const std::set<std::string>& lower = lower_of[name];
    const std::set<std::string>& cls = class_of[name];
    FUZZ_CHECK(cls.size() == e.equivalents.size() + 1, input, what);
    FUZZ_CHECK(lower.size() == e.lower.size(), input, what);
    FUZZ_CHECK(!lower.count(name), input, what + " below itself");
    FUZZ_CHECK(!holds(e.equivalents, name), input, what + " equivalent to itself");
    FUZZ_CHECK(!cls.count("="), input, what + " equivalent to \"=\"");
    for (const std::string& q : e.equivalents) {
      FUZZ_CHECK(!lower.count(q), input, what + " has " + q + " equivalent and below");
      const auto other = bound.find(q);
      FUZZ_CHECK(other != bound.end(), input, what + ": equivalent " + q + " unbound");
      // Every member has the others as equivalents and the same lower list: sizes and
      // membership here, whole sets against the first member.
      FUZZ_CHECK(class_of[q].count(name) && class_of[q].size() == cls.size(), input,
                 what + ": class differs from that of " + q);
      FUZZ_CHECK(lower_of[q].size() == lower.size(), input,
                 what + ": lower list differs from that of " + q);
    }
    if (!e.equivalents.empty()) {
      const std::string& first = e.equivalents.front();
      FUZZ_CHECK(class_of[first] == cls, input, what + ": class differs from that of " + first);
      FUZZ_CHECK(lower_of[first] == lower, input,
                 what + ": lower list differs from that of " + first);
    }
    for (const std::string& low : e.lower) {
      const auto below = bound.find(low);
      if (below == bound.end() || closure_budget < 0) continue;
      closure_budget -=
          static_cast<long>(below->second.lower.size() + below->second.equivalents.size());
      for (const std::string& m : below->second.lower)
        FUZZ_CHECK(lower.count(m), input, what + " lacks " + m + " (below " + low + ")");
      for (const std::string& m : below->second.equivalents)
        FUZZ_CHECK(lower.count(m), input, what + " lacks " + m + " (equivalent to " + low + ")");
    }
  }
}

std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> bindings(
    const parsed_report& r) {
  std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> m;
  for (const auto& [name, e] : r.table) m[name] = {e.equivalents, e.lower};
  return m;
}

// Checks a status-0 outcome of `input`, whose end line has number `end`.
void check_report(std::string_view input, const ordval::outcome& o, std::size_t end) {
  FUZZ_CHECK(o.status == 0, input, o.err);
  FUZZ_CHECK(o.err.empty(), input, o.err);
  const parsed_report r = report_reader(o.out, input).parse();
  std::map<long long, std::string> errors;
  long long last = -1;
  for (const auto& [no, message] : r.errors) {
    FUZZ_CHECK(no > last, input, "line numbers not increasing: " + std::to_string(no));
    FUZZ_CHECK(no < static_cast<long long>(end), input, "error at or after the end line");
    last = no;
    errors[no] = message;
  }
  const std::vector<std::string_view> lines = split_lines(input);
  check_line_classes(input, lines, end, errors);
  check_table(input, r);

  std::string accepted;
  for (std::size_t no = 0; no < end; ++no) {
    if (errors.count(static_cast<long long>(no))) continue;
    accepted += lines[no];
    accepted += '\n';
  }
  accepted += "[]\n";
  const ordval::outcome again = ordval::check(accepted);
  FUZZ_CHECK(again.status == 0, input, again.err);
  const parsed_report r2 = report_reader(again.out, accepted).parse();
  FUZZ_CHECK(r2.errors.empty(), input, "replay of the accepted lines failed: " + again.out);
  FUZZ_CHECK(bindings(r2) == bindings(r), input,
             "replay of the accepted lines: " + again.out + " vs " + o.out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ordval::outcome o = ordval::check(input);

  const fuzz::captured_run fds = fuzz::run_piecewise(ordval::run_fds, input, fuzz::seed_of(input));
  FUZZ_CHECK(fds.status == o.status && fds.out == o.out && fds.err == o.err, input,
             "check: " + std::to_string(o.status) + " " + o.out + o.err +
                 " | run_fds: " + std::to_string(fds.status) + " " + fds.out + fds.err);

  const std::vector<std::string_view> lines = split_lines(input);
  // Each line parses as the grammar alone parses it, though plain lines take a shortcut.
  for (std::size_t i = 0; i < lines.size() && i < 64; ++i)
    FUZZ_CHECK(ordval::parse_trace(lines[i], false) == ordval::parse_trace(lines[i], true), input,
               ordval::parse_trace(lines[i], false) +
                   " | grammar: " + ordval::parse_trace(lines[i], true));
  std::size_t end = 0;
  while (end < lines.size() && !is_end_line(lines[end])) ++end;

  if (end == lines.size()) {
    FUZZ_CHECK(o.status == 2 && o.out.empty() && o.err == end_of_file_line, input, o.out + o.err);
    std::string closed(input);
    if (!closed.empty() && closed.back() != '\n') closed += '\n';
    closed += "[]\n";
    check_report(closed, ordval::check(closed), lines.size());
    return 0;
  }

  check_report(input, o, end);
  // Whatever follows the end line is never examined.
  static constexpr char garbage[] = "\n\xff#\0[a > b\r\n[";
  std::string trailing(input);
  trailing.append(garbage, sizeof garbage - 1);
  const ordval::outcome t = ordval::check(trailing);
  FUZZ_CHECK(t.status == o.status && t.out == o.out && t.err == o.err, input, t.out + t.err);
  return 0;
}

#ifdef ORDSEQVAL_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Most mutations are libFuzzer's own. One in four writes an input of the shape families, at a
// random size up to the one the cost check takes, and half of those keep the mutated
// input's lines after it, so that the fuzzer reaches the shapes whose reports grow fastest and
// the lines that fail on them.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
  std::minstd_rand rng(seed);
  if (rng() % 4 != 0) return LLVMFuzzerMutate(data, size, max_size);
  const auto& families = test_support::ordval_families::all();
  const auto& family = families[rng() % families.size()];
  std::string text = family.make(2 + static_cast<int>(rng() % family.size));
  if (rng() % 2 == 0 && size > 0) {
    text.resize(text.size() - 3);  // its end line
    text.append(reinterpret_cast<const char*>(data), size);
  }
  if (text.size() > max_size) text.resize(max_size);
  std::memcpy(data, text.data(), text.size());
  return text.size();
}
#endif
