// The ordval check as a library, for callers that check many inputs in one process: the same
// run that the ordval program makes, with the same answer, byte for byte.
//
// Every call builds its own operator table and keeps nothing afterwards, so calls may follow
// one another in one process and may run at the same time in different threads.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ordval {

// What one run writes and its exit status: `out` is the report (line feed included) and `err`
// is empty with status 0; or `out` is empty, `err` is the one fatal line and status is 2.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// One whole run over input bytes held in memory, with its own state.
Outcome check(std::string_view input);

// Signature of read(2); a seam for tests.
using ReadFn = ssize_t (*)(int fd, void* buf, std::size_t n);

// One whole run over file descriptors: reads in_fd, writes the report to out_fd or the fatal
// line to err_fd, and returns the exit status (0, or 2 on the fatal path).
int run_fds(int in_fd, int out_fd, int err_fd, ReadFn read_fn = ::read);

// The version of this build, the same string as the package's and the programs'.
const char* version();

}  // namespace ordval
