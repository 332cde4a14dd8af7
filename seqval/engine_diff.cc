#include "seqval/engine_diff.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace seqval {

namespace {

// The input that stand_in_read serves, per thread: read functions are plain function pointers.
struct Served {
  // Only a view: the input must outlive the run.
  std::string_view data;
  std::size_t at = 0;
  std::size_t piece = 1;
};
thread_local Served served;

// Hands out the smallest of what is left, what was asked for and one piece: ten bytes in pieces of
// 7 come as 7, 3 and then 0, the end of input under read(2).
ssize_t stand_in_read(int, void* buf, size_t n) {
  std::size_t k = served.data.size() - served.at;
  if (k > n) k = n;
  if (k > served.piece) k = served.piece;
  for (std::size_t i = 0; i < k; ++i)
    static_cast<char*>(buf)[i] = served.data[served.at + i];
  served.at += k;
  return static_cast<ssize_t>(k);
}

// A descriptor for an unnamed file in memory, which takes output of any size without a reader.
int memory_file() {
  const int fd = ::memfd_create("seqval-output", 0);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  return fd;
}

std::string contents(int fd) {
  std::string s;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  s.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < s.size()) {
    // pread takes its own offset, so the descriptor may stand at the end. A short read is
    // continued; a 0 before the full size must throw, or the loop would never end.
    const ssize_t n = ::pread(fd, s.data() + done, s.size() - done, static_cast<off_t>(done));
    if (n <= 0) throw std::runtime_error("reading back the output failed");
    done += static_cast<std::size_t>(n);
  }
  return s;
}

std::string_view engine_name(engine e) { return e == engine::direct ? "direct" : "generated"; }

std::string describe(const observed_run& r) {
  return "status " + std::to_string(r.outcome.status) + ", " + std::to_string(r.bytes_read) +
         " bytes read, out \"" + r.outcome.out.substr(0, 200) + "\", err \"" + r.outcome.err + "\"";
}

}  // namespace

observed_run observe(std::string_view input, engine which, std::size_t piece) {
  served = Served{input, 0, piece};
  const int out = memory_file(), err = memory_file();
  observed_run r;
  r.outcome.status = run_fds_with(-1, out, err, stand_in_read, which);
  r.bytes_read = served.at;
  r.outcome.out = contents(out);
  r.outcome.err = contents(err);
  ::close(out);
  ::close(err);
  return r;
}

std::string engine_difference(std::string_view input) {
  const outcome a = check_with(input, engine::direct), b = check_with(input, engine::generated);
  if (a.status != b.status || a.out != b.out || a.err != b.err)
    return "in memory: direct gives \"" + a.out + a.err + "\" (" + std::to_string(a.status) +
           "), generated \"" + b.out + b.err + "\" (" + std::to_string(b.status) + ")";
  // One byte a read shows exactly how far each parser made the lexer look; larger pieces cross
  // token boundaries inside one read.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
    const observed_run d = observe(input, engine::direct, piece);
    const observed_run g = observe(input, engine::generated, piece);
    if (d.outcome.status != g.outcome.status || d.outcome.out != g.outcome.out ||
        d.outcome.err != g.outcome.err || d.bytes_read != g.bytes_read)
      return "reading " + std::to_string(piece) + " byte(s) at a time: " +
             std::string(engine_name(engine::direct)) + ": " + describe(d) + "; " +
             std::string(engine_name(engine::generated)) + ": " + describe(g);
  }
  return {};
}

}  // namespace seqval
