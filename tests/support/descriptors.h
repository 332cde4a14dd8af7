// Memory files and pipes through which a test runs code that works on file descriptors, and
// reading back what that code wrote.
#pragma once

#include <functional>
#include <string>

namespace test_support {

// A new unnamed file in memory, closed on exec; aborts when none can be made.
int memory_file(const char* name);
// Empties the file behind `fd` and moves its offset back to the start.
void empty_file(int fd);
// The whole of the file behind `fd`, read without moving its offset; aborts on a read error.
std::string contents(int fd);
// Everything that can still be read from `fd` (a pipe whose writers are closed).
std::string drain(int fd);

// The reading end of a pipe holding `input` (a small one: it must fit), its writing end closed.
int pipe_holding(const std::string& input);

// What code run over descriptors returned and wrote.
struct fd_outcome {
  int status = -1;
  std::string out, err;
};

// Runs `body(out_fd, err_fd)` over two memory files, so that output of any size fits.
fd_outcome run_into_memory_files(const std::function<int(int out_fd, int err_fd)>& body);

// Runs `body(in_fd, out_fd, err_fd)` over three pipes, the input one holding `input` (small
// inputs and outputs only: each must fit in a pipe). The input's writing end is closed first
// unless `keep_input_open`, in which case the reading end does not block, so that a read beyond
// the input fails with EAGAIN.
fd_outcome run_over_pipes(const std::string& input,
                          const std::function<int(int in_fd, int out_fd, int err_fd)>& body,
                          bool keep_input_open = false);

}  // namespace test_support
