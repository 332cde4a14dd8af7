// A stand-in for read(2) that follows a script: bytes handed over in pieces, failures with a
// given errno, reads passed on to the real descriptor, and interrupted calls now and again. It
// keeps its state in itself, so a test hands a copy (or std::ref of one) to a program's read seam.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

// One step of the script.
struct read_step {
  enum step_kind {
    data,     // hands over `bytes`, at most the reader's piece size a call
    fail,     // one call fails with `error`
    from_fd,  // every further call reads the descriptor itself, at most a piece a call
  } kind;
  std::string bytes{};
  int error = 0;
};

// Once the script has run out, every call finds the end of input.
struct scripted_read {
  std::vector<read_step> steps{};
  std::size_t piece = 1 << 16;
  // The calls numbered k with k % eintr_every == eintr_phase (counting from 1) fail with EINTR
  // before the script is looked at; 0: never.
  int eintr_every = 0;
  int eintr_phase = 0;
  // The state: the step in progress and the calls made so far.
  std::size_t next = 0;
  int calls = 0;

  ssize_t operator()(int fd, void* buf, std::size_t n);
};

}  // namespace test_support

namespace test_support {

// A stand-in for read(2) that reads the descriptor itself, at most `piece` bytes a call, and
// before the call numbered `noting_call` (from 1) takes what has been written to `output_fd` so
// far, without waiting, into `seen`: it shows whether a program wrote an answer before it read
// again. Hand it over with std::ref to look at `seen` afterwards.
struct read_noting_output {
  int output_fd = -1;
  std::size_t piece = 1;
  int noting_call = 2;
  std::string seen{};
  int calls = 0;

  ssize_t operator()(int fd, void* buf, std::size_t n);
};

}  // namespace test_support
