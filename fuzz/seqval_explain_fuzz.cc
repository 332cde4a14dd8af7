// Fuzz target for seqval's results as data (check_clause), from which --explain prints.
//
// Whatever the input, check_clause must agree with the answer (check) and describe it sanely:
//   - the text is the answer, and the kind is the one the answer names;
//   - an error has a reason, found at its place, an offset within the input and the line and
//     column of that offset; an accepted clause has neither;
//   - a lexical error lies at a byte that begins no token (a backslash only when no line feed
//     follows it);
//   - consumed lies past the offending byte or token and within the input, and ends at a line
//     feed or at the end of the input;
//   - a syntax error lies at the first token that the parse does not take, or, for a check that
//     failed for a token read before it, at that token, spelled as the reason names it;
//   - kind, place, reason and consumed are those that probing finds (the reference diagnosis,
//     which runs the check again for each token that could have come), but where probing is
//     known to misread the clause, and but for the place of a token blamed before the stop;
//   - a hint on a likely mistake is probing's reason with the hint appended, placed at the token
//     the hint blames, and the fix it suggests takes the parse past the token it stopped at;
//   - the program's JSON answer is one object on one line that a real parser reads, the answer
//     rebuilt from it is the answer, and its place and reason are those of check_clause.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/seqval_bytes.h"
#include "seqval/cli.h"
#include "seqval/lexer_clause.h"
#include "seqval/seqval.h"
#include "tests/seqval_reference/probe_diagnosis.h"

namespace {

// The JSON answer of the program agrees with the run `o` and with `r`.
void check_json_answer(std::string_view input, const seqval::outcome& o,
                       const seqval::clause_result& r) {
  const fuzz::captured_run j =
      fuzz::run_main(seqval::program_main, {"seqval", "--format=json"}, input);
  FUZZ_CHECK(j.status == o.status && j.err == o.err, input, j.err);
  FUZZ_CHECK(!j.out.empty() && j.out.find('\n') == j.out.size() - 1, input, j.out);
  const nlohmann::json a = nlohmann::json::parse(j.out, nullptr, false);
  FUZZ_CHECK(!a.is_discarded() && a.is_object(), input, j.out);
  try {
    const bool accepted = a.at("outcome") == "accepted";
    FUZZ_CHECK(accepted == (r.kind == seqval::clause_kind::accepted), input, j.out);
    FUZZ_CHECK(a.at(accepted ? "text" : "message") == o.out, input, j.out);
    if (!accepted)
      FUZZ_CHECK(a.at("line") == r.line && a.at("column") == r.column && a.at("reason") == r.reason,
                 input, j.out);
  } catch (const nlohmann::json::exception& e) {
    fuzz::fail("the JSON answer has the fields of its kind", input, e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reference diagnosis re-runs the check a few dozen times; long inputs add time, not paths.
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const seqval::outcome o = seqval::check(input);
  const seqval::clause_result r = seqval::check_clause(input);
  FUZZ_CHECK(r.text == o.out, input, r.text + " | " + o.out);
  const seqval::clause_kind kind =
      o.out == "Lexicographical error!" ? seqval::clause_kind::lexical_error
      : o.out == "Syntactical error!"   ? seqval::clause_kind::syntax_error
                                        : seqval::clause_kind::accepted;
  FUZZ_CHECK(r.kind == kind, input, r.text);
  check_json_answer(input, o, r);
  const seqval::clause_result probed = seqval::probe_check_clause(input);
  const std::string blamed = seqval::token_blamed_before_stop(r.reason);
  // A hint on a likely mistake: the reason is probing's with the hint appended, placed at the
  // token the hint blames, and the fix it suggests takes the parse past its stop.
  const bool hinted = seqval::hinted(r, probed);
  if (hinted) {
    const std::string problem = seqval::hint_problem(input, r, probed);
    FUZZ_CHECK(problem.empty(), input, r.reason + " | " + problem);
  }
  // Where the parse stopped: probing's place, or the place given when it blames no earlier token.
  const std::size_t stop = blamed.empty() && !hinted ? r.offset : probed.offset;
  FUZZ_CHECK(
      r.kind == probed.kind && r.consumed == probed.consumed &&
          (!blamed.empty() || hinted ||
           (r.offset == probed.offset && r.line == probed.line && r.column == probed.column)),
      input, std::to_string(r.offset) + " | " + std::to_string(probed.offset));
  FUZZ_CHECK(hinted || blamed.empty() ||
                 (r.offset < probed.offset && input.substr(r.offset, blamed.size()) == blamed),
             input, std::to_string(r.offset) + " | " + blamed);
  FUZZ_CHECK(hinted || r.reason == probed.reason || seqval::probe_misreads_hterms(input, probed),
             input, r.reason + " | " + probed.reason);
  FUZZ_CHECK(r.consumed <= size, input, std::to_string(r.consumed));
  FUZZ_CHECK(r.consumed == size || (r.consumed > 0 && input[r.consumed - 1] == '\n'), input,
             std::to_string(r.consumed));
  if (kind == seqval::clause_kind::accepted) {
    FUZZ_CHECK(r.line == 0 && r.column == 0 && r.reason.empty(), input, r.reason);
    return 0;
  }
  FUZZ_CHECK(!r.reason.empty() && r.offset <= size, input, std::to_string(r.offset));
  // The reason given when the diagnosis cannot find the place: its lexer disagrees.
  FUZZ_CHECK(r.reason != "the clause is not valid", input, r.text);
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < r.offset; ++i) {
    if (input[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  FUZZ_CHECK(r.line == line && r.column == column, input,
             std::to_string(r.line) + ":" + std::to_string(r.column));
  if (kind == seqval::clause_kind::lexical_error) {
    FUZZ_CHECK(r.offset < size, input, r.reason);
    const unsigned char c = static_cast<unsigned char>(input[r.offset]);
    const bool bad = fuzz::seqval_never_starts_token(c) ||
                     (c == '\\' && (r.offset + 1 == size || input[r.offset + 1] != '\n'));
    FUZZ_CHECK(bad, input, r.reason);
    FUZZ_CHECK(r.consumed > r.offset, input, r.reason);
  } else {
    FUZZ_CHECK(r.consumed >= stop, input, r.reason);
    // The parse stopped there: every token before it is taken, so a byte that begins no token
    // put right before it makes the answer a lexical error.
    const std::string before = std::string(input.substr(0, stop)) + " #";
    FUZZ_CHECK(seqval::check(before).out == "Lexicographical error!", input, std::to_string(stop));
    // ... and the token there is not: the parse ends on it, before a byte after it is read.
    seqval::scan_buffer rest(input.substr(stop));
    if (seqval::token_cl(rest).kind != seqval::token_kind::EOL) {
      const std::size_t end = stop + rest.token_text().size();
      FUZZ_CHECK(
          seqval::check(std::string(input.substr(0, end)) + " #").out != "Lexicographical error!",
          input, std::to_string(stop));
    }
  }
  return 0;
}
