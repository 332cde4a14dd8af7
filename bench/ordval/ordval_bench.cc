// The library's check as text against the same check as data, over declarations of which a few
// lines fail: the data costs what rendering the failed lines' reasons costs, not a second check.
#include <benchmark/benchmark.h>

#include <string>

#include "ordval/ordval.h"

namespace {

// `lines` declarations of fresh pairs; one line in 50 fails, in turn to lex, to parse, and by
// closing a cycle with the pair declared 7 lines before.
std::string two_percent_failing(int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    if (i % 50 != 7) {
      t += "[p" + n + " > q" + n + " r" + std::to_string(i % 1000) + "]\n";
      continue;
    }
    switch (i % 3) {
      case 0:
        t += "[p" + n + " > q" + n + " ]]\n";
        break;
      case 1:
        t += "[q" + std::to_string(i - 7) + " > p" + std::to_string(i - 7) + "]\n";
        break;
      default:
        t += "[p" + n + " # q" + n + "]\n";
        break;
    }
  }
  return t + "[]\n";
}

void BM_check(benchmark::State& state) {
  const std::string input = two_percent_failing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ordval::outcome o = ordval::check(input);
    if (o.status != 0) state.SkipWithError("fatal");
    benchmark::DoNotOptimize(o);
  }
}

void BM_check_signature(benchmark::State& state) {
  const std::string input = two_percent_failing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ordval::signature_result r = ordval::check_signature(input);
    if (r.kind != ordval::signature_kind::accepted) state.SkipWithError("fatal");
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_check)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_check_signature)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
