// Helpers shared by the fuzz targets: a property check that reports the input it failed on, the
// bytes that neither program reads as text, a read(2) stand-in that hands the input over in uneven
// pieces with interrupted reads between them, and capture of what a run over file descriptors
// writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Prints the failed property, a detail and the input (escaped), then aborts so that the fuzzer
// keeps the input as a crash.
[[noreturn]] void fail(const char* property, std::string_view input, std::string_view detail);

#define FUZZ_CHECK(cond, input, detail)                  \
  do {                                                   \
    if (!(cond)) ::fuzz::fail(#cond, (input), (detail)); \
  } while (0)

// Control bytes other than tab and line feed, DEL and every byte above ASCII: neither program
// begins a token with one. Each target adds the bytes its own lexical rules leave out.
inline bool is_control_or_non_ascii(unsigned char c) {
  return c <= 0x08 || (c >= 0x0b && c <= 0x1f) || c >= 0x7f;
}

// What a run over file descriptors produced.
struct captured_run {
  int status = -1;
  std::string out;
  std::string err;
};

// The read seam of the programs' run_fds: read(2) or a stand-in with state of its own.
using read_fn = std::function<ssize_t(int fd, void* buf, std::size_t n)>;

// Arranges for `input` to be read through a stand-in for read(2) from the descriptor handed to
// `run` as its input, in pieces whose sizes follow `seed`, with a read interrupted by a signal
// (EINTR) before the first piece and then now and again; runs
// `run(in_fd, out_fd, err_fd, stand_in)` and returns the status and what it wrote.
using run_fds_fn = int (*)(int in_fd, int out_fd, int err_fd, read_fn reader);
captured_run run_piecewise(run_fds_fn run, std::string_view input, std::uint32_t seed);

// A program's entry over descriptors, as both programs' program_main.
using main_fn = int (*)(int argc, const char* const* argv, int in_fd, int out_fd, int err_fd);

// Runs `main` with the arguments `argv` (the program's name first) over `input`, each standard
// stream a file in memory; returns the status and what it wrote.
captured_run run_main(main_fn main, const std::vector<const char*>& argv, std::string_view input);

// A small, well-mixed hash of the input, used to vary piece sizes from input to input while
// keeping every run reproducible.
std::uint32_t seed_of(std::string_view input);

}  // namespace fuzz
