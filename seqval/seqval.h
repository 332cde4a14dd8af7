// The seqval check as a library, for callers that check many clauses in one process: the same
// run that the seqval program makes, with the same answer, byte for byte.
//
// Every call numbers the variables of its clause afresh and keeps nothing afterwards, so calls
// may follow one another in one process and may run at the same time in different threads.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace seqval {

// Exactly what the process would write to standard output and standard error, and its exit status.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// Reads up to n bytes from fd with the contract of read(2); the seam through which tests stand in
// for the system.
using ReadFn = ssize_t (*)(int fd, void* buf, size_t n);

// Validates the clause at the start of `input` and returns the answer the program would give for
// it on standard input. Keeps no state between calls.
Outcome check(std::string_view input);

// The program: validates the clause on `in_fd` (read on demand through `read_fn`), writes the
// answer to `out_fd` as soon as the clause has been parsed, and returns the exit status: 0, or 2
// after writing the fatal-error line to `err_fd` when reading or writing failed.
int run_fds(int in_fd, int out_fd, int err_fd, ReadFn read_fn = ::read);

// The version of this build, the same string as the package's and the programs'.
const char* version();

}  // namespace seqval
