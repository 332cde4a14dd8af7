#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/support/case_table.h"
#include "tests/support/descriptors.h"

namespace fuzz {
namespace {

// A stand-in for read(2) that hands the input over in pieces of random sizes and is interrupted
// now and again, the first time always, so that every run takes the retry path once. The random
// sequence is xorshift32 from the seed: cheap and reproducible; zero would be a fixed point, so it
// is never used.
struct piecewise_read {
  std::uint32_t state = 1;
  unsigned reads = 0;

  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }

  ssize_t operator()(int fd, void* buf, std::size_t n) {
    if (reads++ == 0 || next() % 8 == 0) {
      errno = EINTR;
      return -1;
    }
    std::size_t piece;
    switch (next() % 4) {
      case 0:
        piece = 1;
        break;
      case 1:
        piece = 1 + next() % 8;
        break;
      case 2:
        piece = 1 + next() % 600;
        break;
      default:
        piece = n;
        break;
    }
    return ::read(fd, buf, piece < n ? piece : n);
  }
};

}  // namespace

void fail(const char* property, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "\nproperty failed: %s\n  detail: %s\n  input (%zu bytes): %s\n", property,
               test_support::escaped(detail).c_str(), input.size(),
               test_support::escaped(input).c_str());
  std::abort();
}

std::uint32_t seed_of(std::string_view input) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : input) h = (h ^ c) * 16777619u;
  return h ? h : 1;
}

namespace {

// Standard streams in memory for a run, made once: a fuzzer runs this millions of times.
struct memory_streams {
  int in = test_support::memory_file("fuzz-in");
  int out = test_support::memory_file("fuzz-out");
  int err = test_support::memory_file("fuzz-err");

  // Empties the three and puts `input` in the first, ready to be read.
  void reset(std::string_view input) const {
    test_support::empty_file(in);
    for (std::size_t put = 0; put < input.size();) {
      const ssize_t w = write(in, input.data() + put, input.size() - put);
      if (w <= 0) std::abort();
      put += static_cast<std::size_t>(w);
    }
    if (lseek(in, 0, SEEK_SET) != 0) std::abort();
    test_support::empty_file(out);
    test_support::empty_file(err);
  }
  captured_run captured(int status) const {
    return {status, test_support::contents(out), test_support::contents(err)};
  }
};

const memory_streams& streams() {
  static const memory_streams s;
  return s;
}

}  // namespace

captured_run run_piecewise(run_fds_fn run, std::string_view input, std::uint32_t seed) {
  const memory_streams& s = streams();
  s.reset(input);
  return s.captured(run(s.in, s.out, s.err, piecewise_read{seed ? seed : 1}));
}

captured_run run_main(main_fn main, const std::vector<const char*>& argv, std::string_view input) {
  const memory_streams& s = streams();
  s.reset(input);
  return s.captured(main(static_cast<int>(argv.size()), argv.data(), s.in, s.out, s.err));
}

}  // namespace fuzz
