// Fuzz target for ordval's results as data (check_signature), from which --explain prints.
//
// Whatever the input, check_signature must agree with the run (check):
//   - accepted: the failed lines with their messages, then the table, written back in the
//     report's form, are the report byte for byte;
//   - fatal: the fatal line is the one the run writes, and no line read is the end line;
//   - lines are numbered 0, 1, ... and only the last of an accepted signature is the end line;
//   - every failed line has a reason and a column within its line (one past its end at most),
//     and no other line has either;
//   - consumed ends at a line feed or at the end of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ordval/ordval.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Diagnosis re-runs the check a few dozen times per failed line.
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ordval::outcome o = ordval::check(input);
  const ordval::signature_result r = ordval::check_signature(input);
  if (o.status != 0) {
    FUZZ_CHECK(r.kind == ordval::signature_kind::fatal && r.fatal + "\n" == o.err, input, r.fatal);
    FUZZ_CHECK(!r.reason.empty(), input, r.fatal);
  } else {
    FUZZ_CHECK(r.kind == ordval::signature_kind::accepted, input, r.fatal);
    std::string report = "{ {";
    for (const ordval::line_outcome& l : r.lines)
      if (!l.message.empty()) report += " { " + std::to_string(l.line_no) + " " + l.message + "}";
    report += "} {";
    for (const ordval::table_entry& e : r.table) {
      report += " { " + e.name + " {";
      for (const std::string& n : e.equivalents) report += " " + n;
      report += "} {";
      for (const std::string& n : e.lower) report += " " + n;
      report += "} }";
    }
    report += "} }\n";
    FUZZ_CHECK(report == o.out, input, report + " | " + o.out);
  }
  FUZZ_CHECK(r.consumed <= size, input, std::to_string(r.consumed));
  FUZZ_CHECK(r.consumed == size || (r.consumed > 0 && input[r.consumed - 1] == '\n'), input,
             std::to_string(r.consumed));
  std::size_t at = 0;
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const ordval::line_outcome& l = r.lines[i];
    FUZZ_CHECK(l.line_no == static_cast<long long>(i), input, std::to_string(l.line_no));
    const std::size_t lf = input.find('\n', at);
    const std::size_t length = (lf == std::string_view::npos ? size : lf) - at;
    at = lf == std::string_view::npos ? size : lf + 1;
    const bool failed = l.kind != ordval::line_kind::accepted && l.kind != ordval::line_kind::end;
    FUZZ_CHECK(failed == !l.message.empty() && failed == !l.reason.empty(), input, l.reason);
    // The reasons given when the diagnosis cannot find the place: its lexer disagrees.
    FUZZ_CHECK(l.reason != "the line is not a declaration" && l.reason != "a byte begins no token",
               input, l.reason);
    FUZZ_CHECK(failed ? l.column >= 1 && l.column <= length + 1 : l.column == 0, input,
               std::to_string(i) + ": " + std::to_string(l.column));
    const bool last = i + 1 == r.lines.size() && r.kind == ordval::signature_kind::accepted;
    FUZZ_CHECK((l.kind == ordval::line_kind::end) == last, input, std::to_string(i));
  }
  return 0;
}
