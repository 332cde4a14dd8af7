// Time of one check over clauses of doubling size, per shape of clause; the reported complexity
// shows whether the time per byte stays constant.
#include <benchmark/benchmark.h>

#include <string>

#include "seqval/run_testing.h"

namespace {

// Repeats `unit` after `head` until the text has at least `bytes` bytes, then adds `tail`.
std::string grow(std::string head, std::string_view unit, std::string_view tail,
                 std::size_t bytes) {
  while (head.size() < bytes) head += unit;
  // The size test runs before each unit is added, so the text passes `bytes` by less than one
  // unit, and then by the tail and the line feed.
  return head.append(tail).append("\n");
}

std::string atom_list(std::size_t n) { return grow("p(x)", ", p(x)", "", n); }
std::string argument_list(std::size_t n) { return grow("p(a", ",a", ")", n); }
std::string infix_chain(std::size_t n) { return grow("p(a", "+a", ")", n); }
std::string continuation_lines(std::size_t n) { return grow("p(a", ",\\\n a", ")", n); }
std::string mixed_terms(std::size_t n) {
  return grow("p(X)", ", q(f(X1, -Y2 + g(a)'), Z%, 42) = h(~Z, (a*b)%)", " IF X >> { Y2 }", n);
}
// Each level costs three bytes, two to open and one to close, hence n / 3: for n = 65536 that is
// 21845 levels and a text of 65540 bytes.
std::string deep_nesting(std::size_t n) {
  const std::size_t depth = n / 3;
  std::string s = "p(";
  for (std::size_t i = 0; i < depth; ++i) s += "f(";
  s += "x";
  // The one parenthesis beyond `depth` closes the outer p(.
  s.append(depth + 1, ')');
  return s + "\n";
}

void run_shape(benchmark::State& state, std::string (*make)(std::size_t)) {
  // Built before the loop, so that only the check is timed.
  const std::string input = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    seqval::outcome o = seqval::check(input);
    if (o.out.size() < 3) state.SkipWithError("clause rejected");
    benchmark::DoNotOptimize(o);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  // The fit uses the real length, since the shapes only approximate the size asked for.
  state.SetComplexityN(static_cast<std::int64_t>(input.size()));
}

// `name` is both the function passed to run_shape and the benchmark's suffix. Sizes double from 64
// KiB to 8 MiB, eight in all, and the times are fitted to a linear curve.
#define SHAPE(name)                                                   \
  void BM_##name(benchmark::State& state) { run_shape(state, name); } \
  BENCHMARK(BM_##name)                                                \
      ->RangeMultiplier(2)                                            \
      ->Range(1 << 16, 1 << 23)                                       \
      ->Complexity(benchmark::oN)                                     \
      ->Unit(benchmark::kMillisecond)

SHAPE(atom_list);
SHAPE(argument_list);
SHAPE(deep_nesting);
SHAPE(infix_chain);
SHAPE(continuation_lines);
SHAPE(mixed_terms);

}  // namespace

BENCHMARK_MAIN();
