// Fuzz target for ordval's results as data (check_signature), from which --explain prints.
//
// Whatever the input, check_signature must agree with the run (check):
//   - accepted: the failed lines with their messages, then the table, written back in the
//     report's form, are the report byte for byte;
//   - fatal: the fatal line is the one the run writes, and no line read is the end line;
//   - lines are numbered 0, 1, ... and only the last of an accepted signature is the end line;
//   - every failed line has a reason and a column within its line (one past its end at most),
//     an accepted line may have a note and then a column, and no other line has either;
//   - consumed ends at a line feed or at the end of the input;
//   - the program's JSON answer is one object on one line that a real parser reads, the report
//     rebuilt from it is the report, and its failed lines are those of check_signature.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ordval/cli.h"
#include "ordval/ordval.h"

namespace {

// The report a JSON answer stands for; empty for a fatal one.
std::string report_of(const nlohmann::json& a) {
  if (a.at("outcome") == "fatal") return "";
  std::string report = "{ {";
  for (const auto& l : a.at("failed"))
    report += " { " + std::to_string(l.at("line_no").get<long long>()) + " " +
              l.at("message").get<std::string>() + "}";
  report += "} {";
  for (const auto& e : a.at("table")) {
    report += " { " + e.at("name").get<std::string>() + " {";
    for (const auto& n : e.at("equivalents")) report += " " + n.get<std::string>();
    report += "} {";
    for (const auto& n : e.at("lower")) report += " " + n.get<std::string>();
    report += "} }";
  }
  return report + "} }\n";
}

// The JSON answer of the program agrees with the run `o` and with `r`.
void check_json_answer(std::string_view input, const ordval::outcome& o,
                       const ordval::signature_result& r) {
  const fuzz::captured_run j =
      fuzz::run_main(ordval::program_main, {"ordval", "--format=json"}, input);
  FUZZ_CHECK(j.status == o.status && j.err == o.err, input, j.err);
  FUZZ_CHECK(!j.out.empty() && j.out.find('\n') == j.out.size() - 1, input, j.out);
  const nlohmann::json a = nlohmann::json::parse(j.out, nullptr, false);
  FUZZ_CHECK(!a.is_discarded() && a.is_object(), input, j.out);
  try {
    FUZZ_CHECK(report_of(a) == o.out, input, j.out);
    std::size_t failed = 0;
    for (const ordval::line_outcome& l : r.lines) {
      if (l.message.empty()) continue;
      FUZZ_CHECK(failed < a.at("failed").size(), input, j.out);
      const auto& f = a.at("failed")[failed++];
      FUZZ_CHECK(f.at("line").get<long long>() == l.line_no + 1 && f.at("column") == l.column &&
                     f.at("reason") == l.reason,
                 input, j.out);
    }
    FUZZ_CHECK(failed == a.at("failed").size(), input, j.out);
  } catch (const nlohmann::json::exception& e) {
    fuzz::fail("the JSON answer has the fields of its kind", input, e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input runs the check, the data API and the program; small inputs keep the rate up.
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
  check_json_answer(input, o, r);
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
    // Only an accepted line has a note, and only a failed line or one with a note a column.
    FUZZ_CHECK(l.note.empty() || l.kind == ordval::line_kind::accepted, input, l.note);
    const bool told = failed || !l.note.empty();
    FUZZ_CHECK(told ? l.column >= 1 && l.column <= length + 1 : l.column == 0, input,
               std::to_string(i) + ": " + std::to_string(l.column));
    const bool last = i + 1 == r.lines.size() && r.kind == ordval::signature_kind::accepted;
    FUZZ_CHECK((l.kind == ordval::line_kind::end) == last, input, std::to_string(i));
  }
  return 0;
}
