#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

// xorshift32: cheap and deterministic; zero would be a fixed point, so it is never used.
struct Rng {
  std::uint32_t s = 1;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

Rng rng;
unsigned reads = 0;

ssize_t piecewise_read(int fd, void* buf, std::size_t n) {
  // The first read is always interrupted so that every run takes the retry path once.
  if (reads++ == 0 || rng.next() % 8 == 0) {
    errno = EINTR;
    return -1;
  }
  std::size_t piece;
  switch (rng.next() % 4) {
    case 0: piece = 1; break;
    case 1: piece = 1 + rng.next() % 8; break;
    case 2: piece = 1 + rng.next() % 600; break;
    default: piece = n; break;
  }
  return ::read(fd, buf, piece < n ? piece : n);
}

int memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  return fd;
}

void reset(int fd) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    std::perror("reset");
    std::abort();
  }
}

std::string contents(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) std::abort();
  std::string s(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < s.size()) {
    const ssize_t r = pread(fd, s.data() + got, s.size() - got, static_cast<off_t>(got));
    if (r <= 0) std::abort();
    got += static_cast<std::size_t>(r);
  }
  return s;
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string r;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      r += "\\\\";
    } else if (c == '\n') {
      r += "\\n";
    } else if (c >= 0x20 && c < 0x7f) {
      r += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      r += b;
    }
  }
  return r;
}

void fail(const char* property, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "\nproperty failed: %s\n  detail: %s\n  input (%zu bytes): %s\n",
               property, escaped(detail).c_str(), input.size(), escaped(input).c_str());
  std::abort();
}

std::uint32_t seed_of(std::string_view input) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : input) h = (h ^ c) * 16777619u;
  return h ? h : 1;
}

Captured run_piecewise(RunFds run, std::string_view input, std::uint32_t seed) {
  static const int in = memory_file("fuzz-in");
  static const int out = memory_file("fuzz-out");
  static const int err = memory_file("fuzz-err");
  reset(in);
  for (std::size_t put = 0; put < input.size();) {
    const ssize_t w = write(in, input.data() + put, input.size() - put);
    if (w <= 0) std::abort();
    put += static_cast<std::size_t>(w);
  }
  if (lseek(in, 0, SEEK_SET) != 0) std::abort();
  reset(out);
  reset(err);
  rng.s = seed ? seed : 1;
  reads = 0;
  Captured c;
  c.status = run(in, out, err, piecewise_read);
  c.out = contents(out);
  c.err = contents(err);
  return c;
}

}  // namespace fuzz
