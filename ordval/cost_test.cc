// The cost of a run grows no faster than its input and report. Every family of shapes runs at a
// size and at its double: the instructions of the run may grow at most 1.25 times as much as its
// input plus report bytes, and its peak memory stays within twice those bytes plus 64 MiB.
//
// Instructions do not depend on what else the machine runs, nor on its caches, so the check
// gives the same answer on every machine and every run. They come from the processor's counter
// where it is offered, or else from valgrind's callgrind, which counts them exactly in a child run
// of this program; only where neither is there does the check fall back to CPU time, the best of
// several runs. The library measured is built optimised whatever the build type, so that the
// counts are those of the code that ships.
#include <gtest/gtest.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/ordval.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/child_process.h"
#include "tests/support/ordval_families.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ORDVAL_CALLGRIND 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ORDVAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ORDVAL_SANITIZED 1
#endif
#endif

namespace ordval {
namespace {

// The helpers below go unused where the sanitizers are built in: the check is skipped there.

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A counter of this process's instructions in user mode, disabled; -1 where it is refused.
int instruction_counter() {
  perf_event_attr attr{};
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof attr;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.disabled = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

[[maybe_unused]] bool counter_offered() {
  const int fd = instruction_counter();
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// valgrind's path, or empty where it is not installed or cannot take the client requests.
[[maybe_unused]] std::string valgrind_path() {
#ifdef ORDVAL_CALLGRIND
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string candidate = std::string(dirs.substr(0, colon)) + "/valgrind";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
#endif
  return {};
}

enum class unit { instructions, cpu_seconds };

struct measured {
  double cost = 0;
  std::size_t bytes = 0;  // input plus report
  long peak_kib = 0;
  bool ok = false;
};

// What a forked child sends back.
struct child_report {
  double cost;
  std::uint64_t report_bytes;
};

// Runs the check once in a forked child, for its peak memory, its report and, by the processor's
// counter or by CPU time (best of five), its cost; the cost is 0 for unit::instructions when the
// counter is refused.
[[maybe_unused]] measured run_forked(const std::string& input, unit u) {
  measured m;
  int fds[2];
  if (pipe(fds) != 0) return m;
  const pid_t pid = fork();
  if (pid < 0) return m;
  if (pid == 0) {
    close(fds[0]);
    child_report r{0, 0};
    if (u == unit::instructions) {
      if (const int fd = instruction_counter(); fd >= 0) {
        ioctl(fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
        r.report_bytes = check(input).out.size();
        ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
        std::uint64_t count = 0;
        if (read(fd, &count, sizeof count) == sizeof count) r.cost = static_cast<double>(count);
      } else {
        r.report_bytes = check(input).out.size();
      }
    } else {
      for (int i = 0; i < 5; ++i) {
        const double start = cpu_seconds();
        r.report_bytes = check(input).out.size();
        const double took = cpu_seconds() - start;
        r.cost = i == 0 ? took : std::min(r.cost, took);
      }
    }
    const bool sent = write(fds[1], &r, sizeof r) == sizeof r;
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  child_report r{};
  const bool got = read(fds[0], &r, sizeof r) == sizeof r;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !got || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return m;
  return {r.cost, input.size() + r.report_bytes, usage.ru_maxrss, true};
}

// The instructions of the check of every family at its size and at its double, in that order,
// counted by callgrind in one child run of this program (see main); empty when that run fails.
[[maybe_unused]] std::vector<double> callgrind_instructions(const std::string& valgrind) {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return {};
  self[len] = '\0';
  const std::string out_file = testing::TempDir() + "ordval_cost." + std::to_string(getpid());
  test_support::byte_pattern nothing;
  test_support::child_streams streams;
  streams.in = test_support::child_stdin::closed;
  const test_support::child_result r = test_support::run_child(
      valgrind,
      {"--tool=callgrind", "--callgrind-out-file=" + out_file, "--instr-atstart=no",
       "--collect-atstart=no", self, "--count-families"},
      streams, nothing, [](std::string_view) {});
  // Each count is a dump of its own, numbered from 1 after the file of the whole run.
  std::vector<double> counts;
  for (std::size_t i = 1; i <= 2 * test_support::ordval_families::all().size(); ++i) {
    const std::string dump = out_file + "." + std::to_string(i);
    std::ifstream in(dump);
    double count = 0;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("totals:", 0) == 0) count = std::strtod(line.c_str() + 7, nullptr);
    std::remove(dump.c_str());
    counts.push_back(count);
  }
  std::remove(out_file.c_str());
  if (!r.exited || r.status != 0) return {};
  return counts;
}

TEST(Cost, EveryFamilyGrowsNoFasterThanItsInputAndReport) {
#ifdef ORDVAL_SANITIZED
  GTEST_SKIP() << "sanitizers change what a run costs";
#else
  const bool counter = counter_offered();
  const std::string valgrind = counter ? std::string() : valgrind_path();
  const unit u = counter || !valgrind.empty() ? unit::instructions : unit::cpu_seconds;
#ifdef NDEBUG
  // An optimised build's runs of the families take a few milliseconds, and their CPU time then
  // follows the caches and the first touch of fresh pages more than the work done.
  if (u == unit::cpu_seconds)
    GTEST_SKIP() << "no instruction counter and no valgrind, and CPU time in an optimised build "
                    "measures the memory more than the work";
#endif
  // Counted all at once: valgrind takes half a second to start.
  const std::vector<double> counted =
      valgrind.empty() ? std::vector<double>() : callgrind_instructions(valgrind);
  ASSERT_TRUE(valgrind.empty() || !counted.empty()) << "the run under callgrind failed";
  std::size_t next_count = 0;
  auto measure = [&](const std::string& input) {
    measured m = run_forked(input, u);
    if (!counted.empty()) m.cost = counted[next_count++];
    m.ok = m.ok && m.cost > 0;
    return m;
  };
  for (const auto& family : test_support::ordval_families::all()) {
    const int n = family.size;
    const std::string small = family.make(n), large = family.make(2 * n);
    // CPU times are noisy on a shared machine, and a machine slowed down for a while slows the
    // size measured then: in CPU time a family is measured again, up to five times, and each
    // size keeps its cheapest run of all before the growth counts as too fast. Instructions are
    // counted once.
    measured one, two;
    double growth = 0, limit = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const measured a = measure(small);
      const measured b = measure(large);
      ASSERT_TRUE(a.ok && b.ok) << family.name;
      if (attempt == 0 || a.cost < one.cost) one = a;
      if (attempt == 0 || b.cost < two.cost) two = b;
      growth = two.cost / one.cost;
      limit = 1.25 * static_cast<double>(two.bytes) / static_cast<double>(one.bytes);
      if (growth <= limit || u == unit::instructions) break;
    }
    EXPECT_LE(growth, limit) << family.name << " at n = " << n << " and " << 2 * n << ": "
                             << (u == unit::instructions ? "instructions " : "CPU seconds ")
                             << one.cost << " -> " << two.cost << ", bytes " << one.bytes << " -> "
                             << two.bytes;
    const long budget_kib = static_cast<long>(2 * two.bytes / 1024) + 64 * 1024;
    EXPECT_LE(two.peak_kib, budget_kib) << family.name << " at n = " << 2 * n;
    std::printf(
        "%-20s n %5d: cost x%.2f, bytes x%.2f, cost growth / bytes growth %.2f, peak %ld KiB\n",
        family.name, n, growth, limit / 1.25, growth / limit * 1.25, two.peak_kib);
  }
  std::printf("cost measured in %s\n", counter             ? "instructions (processor counter)"
                                       : !valgrind.empty() ? "instructions (callgrind)"
                                                           : "CPU seconds");
#endif
}

// Under callgrind: every family at its size and at its double, each input built uncounted, then
// its check counted alone and dumped.
int count_families() {
#ifdef ORDVAL_CALLGRIND
  CALLGRIND_START_INSTRUMENTATION;
#endif
  for (const auto& family : test_support::ordval_families::all())
    for (const int n : {family.size, 2 * family.size}) {
      const std::string input = family.make(n);
#ifdef ORDVAL_CALLGRIND
      CALLGRIND_TOGGLE_COLLECT;
#endif
      const outcome o = check(input);
#ifdef ORDVAL_CALLGRIND
      CALLGRIND_TOGGLE_COLLECT;
      CALLGRIND_DUMP_STATS_AT(family.name);
#endif
      if (o.out.empty()) return 1;
    }
  return 0;
}

}  // namespace
}  // namespace ordval

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--count-families") == 0) return ordval::count_families();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
