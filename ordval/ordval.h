// The ordval check as a library, for callers that check many inputs in one process: the same
// run that the ordval program makes, with the same answer, byte for byte.
//
// Every call builds its own operator table and keeps nothing afterwards, so calls may follow
// one another in one process and may run at the same time in different threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/version.h"  // ORDVAL_VERSION, the same string as version()

// Marks what the shared library exports; everything else in it stays hidden.
#ifndef ORDVAL_API
#define ORDVAL_API __attribute__((visibility("default")))
#endif

namespace ordval {

// What one run writes and its exit status: `out` is the report (line feed included) and `err`
// is empty with status 0; or `out` is empty, `err` is the one fatal line and status is 2.
struct outcome {
  int status = 0;
  std::string out;
  std::string err;
};
using Outcome [[deprecated("use ordval::outcome")]] = outcome;

// One whole run over input bytes held in memory, with its own state.
ORDVAL_API outcome check(std::string_view input);

// One whole run over file descriptors: reads in_fd, writes the report to out_fd or the fatal
// line to err_fd, and returns the exit status (0, or 2 on the fatal path).
ORDVAL_API int run_fds(int in_fd, int out_fd, int err_fd);

// The version of this build, the same string as the package's and the programs'.
ORDVAL_API const char* version();

// The same check as data, so that no caller parses the report.

// What became of one line.
enum class line_kind { accepted, end, lexical_error, syntax_error, not_minimal, cycle };

struct line_outcome {
  long long line_no = 0;  // from 0, as in the report
  line_kind kind = line_kind::accepted;
  // Failed lines: column from 1, in bytes, of the byte or token that causes the failure; lines
  // with a note: the note's column; else 0.
  std::size_t column = 0;
  std::string message;  // failed lines: the message as the report shows it, quotes included
  std::string reason;   // failed lines: what went wrong, as --explain prints it
  std::string note;     // accepted lines that declare no relation: the note --explain prints
};

// One binding of the final table, in report order.
struct table_entry {
  std::string name;
  std::vector<std::string> equivalents;  // in report order
  std::vector<std::string> lower;        // in report order
};

enum class signature_kind { accepted, fatal };

struct signature_result {
  signature_kind kind = signature_kind::accepted;
  std::vector<line_outcome> lines;  // every line read, end line included
  std::vector<table_entry> table;   // the final table as the report prints it ("=" removed)
  std::string fatal;                // fatal: the fatal line without its line feed
  std::string reason;               // fatal: what the caller can do, as --explain prints it
  std::size_t consumed = 0;         // bytes read, up to and including the end line's line feed
};

// Checks the signature at the start of `input`, as the program would on standard input: the
// same lines fail with the same messages and the table is the one the report prints. A fatal
// result (the input ended before the end line) has no table. Keeps no state between calls.
ORDVAL_API signature_result check_signature(std::string_view input);

}  // namespace ordval
