/*
 * Feeds one input to both parser engines and describes the first mismatch as text.
 * engine_difference compares the in-memory answers first, then has observe run each engine at each
 * piece size. observe swaps the read function for one that serves the input from memory, so the
 * bytes served are the bytes the engine took.
 */
#include "tests/seqval_reference/engine_diff.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "tests/support/descriptors.h"

namespace seqval {

namespace {

std::string_view engine_name(engine e) { return e == engine::direct ? "direct" : "generated"; }

std::string describe(const observed_run& r) {
  // Output is cut to 200 bytes here, though the comparison covers all of it, so a later difference
  // won't show.
  return "status " + std::to_string(r.outcome.status) + ", " + std::to_string(r.bytes_read) +
         " bytes read, out \"" + r.outcome.out.substr(0, 200) + "\", err \"" + r.outcome.err + "\"";
}

}  // namespace

observed_run observe(std::string_view input, engine which, std::size_t piece) {
  // Serves `input` at most `piece` bytes a read, counting what it has handed over.
  std::size_t served = 0;
  const auto stand_in_read = [&](int, void* buf, std::size_t n) -> ssize_t {
    // With 10 bytes, piece 7 and a larger n, successive reads give 7, 3, then 0, which means end
    // of input as with read().
    const std::size_t k = std::min({input.size() - served, n, piece});
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (k > 0) std::memcpy(buf, input.data() + served, k);
    served += k;
    return static_cast<ssize_t>(k);
  };
  // The descriptor -1 is never read, since stand_in_read ignores its first argument.
  const test_support::fd_outcome o = test_support::run_into_memory_files(
      [&](int out, int err) { return run_fds_with(-1, out, err, stand_in_read, which); });
  observed_run r;
  r.outcome.status = o.status;
  r.outcome.out = o.out;
  r.outcome.err = o.err;
  r.bytes_read = served;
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
      return "reading " + std::to_string(piece) +
             " byte(s) at a time: " + std::string(engine_name(engine::direct)) + ": " +
             describe(d) + "; " + std::string(engine_name(engine::generated)) + ": " + describe(g);
  }
  return {};
}

}  // namespace seqval
