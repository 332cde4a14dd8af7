// Fuzz target for the whole seqval run: bytes in, answer out.
//
// Every input is run in memory (check) and through file descriptors (run_fds) with the input
// read in uneven pieces and interrupted reads; both must agree. The answer must be one of the
// two messages or a canonical clause, never hold a line feed, and the run must exit with
// status 0. Further properties:
//   - an input whose first token would begin at a byte that begins no token is a lexical error;
//     an input without any byte that can be a lexical error is not one; an input that is empty
//     or blank up to its first line feed is a syntax error;
//   - nothing after the clause's end is examined: appending a line feed and garbage changes
//     nothing (unless the input ends with a backslash, which the line feed would turn into a
//     line continuation);
//   - a canonical clause is printable ASCII with one "=>", its variables are x1, x2, ... in
//     order of first appearance, and a digit run is never glued to a name;
//   - the canonical clause is a fixed point: fed back, it gives itself, and so does any other
//     spelling of the same tokens (blanks widened into tabs and line continuations, keywords in
//     their other accepted forms).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/seqval_bytes.h"
#include "seqval/run_testing.h"  // run_fds with its read seam
#include "seqval/seqval.h"

namespace {

const std::string lexical_message = "Lexicographical error!";
const std::string syntax_message = "Syntactical error!";

bool is_word(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The same clause spelled differently but cut into the same tokens.
std::string respelled(const std::string& clause) {
  std::string s = replace_all(clause, "  IF  ", " if\t");
  s = replace_all(s, "  AND  ", "\\\nAnd ");
  // "Hterms(" is the keyword only where no name runs into it.
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 7, "Hterms(") == 0 && (i == 0 || !is_word(s[i - 1]))) {
      r += "HTERMS\t(";
      i += 6;
    } else if (s[i] == ' ') {
      r += " \t\\\n ";
    } else {
      r += s[i];
    }
  }
  return r;
}

void check_canonical(std::string_view input, const std::string& clause) {
  std::size_t arrows = 0;
  for (std::size_t at = clause.find("=>"); at != std::string::npos; at = clause.find("=>", at + 1))
    ++arrows;
  FUZZ_CHECK(arrows == 1, input, clause);
  for (unsigned char c : clause) FUZZ_CHECK(c >= 0x20 && c < 0x7f, input, clause);

  unsigned long long next = 1;
  for (std::size_t i = 0; i < clause.size();) {
    if (!is_word(clause[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < clause.size() && is_word(clause[j])) ++j;
    const std::string_view word(clause.data() + i, j - i);
    if (is_digit(word[0])) {
      for (char c : word) FUZZ_CHECK(is_digit(c), input, "digits glued to a name: " + clause);
    } else if (std::string_view("xyzXYZ").find(word[0]) != std::string_view::npos) {
      FUZZ_CHECK(word[0] == 'x' && word.size() > 1 && word[1] != '0', input, clause);
      unsigned long long n = 0;
      for (char c : word.substr(1)) {
        FUZZ_CHECK(is_digit(c), input, clause);
        n = n * 10 + static_cast<unsigned>(c - '0');
      }
      FUZZ_CHECK(n <= next, input, "variable numbered out of order: " + clause);
      if (n == next) ++next;
    }
    i = j;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const seqval::outcome o = seqval::check(input);
  FUZZ_CHECK(o.status == 0 && o.err.empty(), input, o.err);
  FUZZ_CHECK(o.out.find('\n') == std::string::npos, input, o.out);

  const fuzz::captured_run fds = fuzz::run_piecewise(seqval::run_fds, input, fuzz::seed_of(input));
  FUZZ_CHECK(fds.status == o.status && fds.out == o.out && fds.err == o.err, input,
             "check: " + o.out + o.err + " | run_fds: " + fds.out + fds.err);

  std::size_t first = 0;
  while (first < input.size() && (input[first] == ' ' || input[first] == '\t')) ++first;
  if (first == input.size() || input[first] == '\n')
    FUZZ_CHECK(o.out == syntax_message, input, o.out);
  else if (fuzz::seqval_never_starts_token(static_cast<unsigned char>(input[first])))
    FUZZ_CHECK(o.out == lexical_message, input, o.out);
  bool clean = true;
  for (char c : input)
    clean = clean && c != '\\' && !fuzz::seqval_never_starts_token(static_cast<unsigned char>(c));
  if (clean) FUZZ_CHECK(o.out != lexical_message, input, o.out);

  if (input.empty() || input.back() != '\\') {
    static constexpr char garbage[] = "\n\xff#\0[p => q\r\n";
    std::string longer(input);
    longer.append(garbage, sizeof garbage - 1);
    const seqval::outcome t = seqval::check(longer);
    FUZZ_CHECK(t.status == 0 && t.out == o.out, input, "with garbage after it: " + t.out);
  }

  if (o.out == lexical_message || o.out == syntax_message) return 0;
  check_canonical(input, o.out);
  const seqval::outcome again = seqval::check(o.out);
  FUZZ_CHECK(again.status == 0 && again.out == o.out, input,
             o.out + " fed back gives " + again.out);
  const std::string other = respelled(o.out);
  const seqval::outcome spelled = seqval::check(other);
  FUZZ_CHECK(spelled.status == 0 && spelled.out == o.out, input,
             other + " gives " + spelled.out + ", not " + o.out);
  return 0;
}
