// The seqval check as a library, for callers that check many clauses in one process: the same
// run that the seqval program makes, with the same answer, byte for byte.
//
// Every call numbers the variables of its clause afresh and keeps nothing afterwards, so calls
// may follow one another in one process and may run at the same time in different threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/version.h"  // SEQVAL_VERSION, the same string as version()

// Marks what the shared library exports; everything else in it stays hidden.
#ifndef SEQVAL_API
#define SEQVAL_API __attribute__((visibility("default")))
#endif

namespace seqval {

// Exactly what the process would write to standard output and standard error, and its exit status.
struct outcome {
  int status = 0;
  std::string out;
  std::string err;
};
using Outcome [[deprecated("use seqval::outcome")]] = outcome;

// Validates the clause at the start of `input` and returns the answer the program would give for
// it on standard input. Keeps no state between calls.
SEQVAL_API outcome check(std::string_view input);

// The program: validates the clause on `in_fd` (read on demand), writes the answer to `out_fd` as
// soon as the clause has been parsed, and returns the exit status: 0, or 2 after writing the
// fatal-error line to `err_fd` when reading or writing failed.
SEQVAL_API int run_fds(int in_fd, int out_fd, int err_fd);

// The version of this build, the same string as the package's and the programs'.
SEQVAL_API const char* version();

// The same check as data, so that no caller compares answer texts.

enum class clause_kind { accepted, lexical_error, syntax_error, fatal };

struct clause_result {
  clause_kind kind = clause_kind::accepted;
  std::string text;          // accepted: the canonical clause; lexical/syntax: the message the
                             // program prints; fatal: the fatal line without its line feed
  std::size_t consumed = 0;  // bytes of the clause, up to and including the line feed that ends
                             // it; after an error, up to and including the first line feed that
                             // no backslash continues, as --each skips them
  std::size_t offset = 0;    // errors: byte offset (from 0) of the offending byte or token
  std::size_t line = 0;      // errors: line from 1 ...
  std::size_t column = 0;    // ... and column from 1, in bytes; both 0 when accepted
  std::string reason;        // errors: what went wrong, as --explain prints it after "error: "
};

// Checks the clause at the start of `input`, as the program would on standard input. Keeps no
// state between calls.
SEQVAL_API clause_result check_clause(std::string_view input);

}  // namespace seqval
