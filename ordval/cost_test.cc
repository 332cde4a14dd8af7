// The cost of a run grows no faster than its input and report. Every family of shapes runs at a
// size and at its double, each in a child process of its own: the run's instructions (or, where
// the counter is refused, its best CPU time of five) may grow at most 1.25 times as much as its
// input plus report bytes, and its peak memory stays within twice those bytes plus 64 MiB.
// Instruction counts do not depend on what else the machine runs, so the check holds on a busy
// one.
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
#include <string>

#include "ordval/ordval.h"
#include "ordval/run.h"
#include "tests/support/ordval_families.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORDVAL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ORDVAL_SANITIZED 1
#endif
#endif

namespace ordval {
namespace {

struct measured {
  double cost = 0;  // instructions, or CPU seconds
  bool instructions = false;
  std::size_t bytes = 0;  // input plus report
  long peak_kib = 0;
  bool ok = false;
};

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What the child sends back.
struct child_result {
  double cost;
  std::uint64_t report_bytes;
  int instructions;
};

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

child_result run_counted(const std::string& input) {
  const int fd = instruction_counter();
  if (fd >= 0) {
    ioctl(fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    const outcome o = check(input);
    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
    std::uint64_t count = 0;
    if (read(fd, &count, sizeof count) == sizeof count && count > 0)
      return {static_cast<double>(count), o.out.size(), 1};
  }
  double best = 0;
  std::size_t bytes = 0;
  for (int i = 0; i < 5; ++i) {
    const double start = cpu_seconds();
    bytes = check(input).out.size();
    const double took = cpu_seconds() - start;
    best = i == 0 ? took : std::min(best, took);
  }
  return {best, bytes, 0};
}

// Unused where the sanitizers are built in: the check is skipped there.
[[maybe_unused]] measured measure(const std::string& input) {
  measured m;
  int fds[2];
  if (pipe(fds) != 0) return m;
  const pid_t pid = fork();
  if (pid < 0) return m;
  if (pid == 0) {
    close(fds[0]);
    const child_result r = run_counted(input);
    const bool sent = write(fds[1], &r, sizeof r) == sizeof r;
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  child_result r{};
  const bool got = read(fds[0], &r, sizeof r) == sizeof r;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !got || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return m;
  m = {r.cost, r.instructions != 0, input.size() + r.report_bytes, usage.ru_maxrss, true};
  return m;
}

TEST(Cost, EveryFamilyGrowsNoFasterThanItsInputAndReport) {
#ifdef ORDVAL_SANITIZED
  GTEST_SKIP() << "sanitizers change what a run costs";
#else
#ifdef NDEBUG
  // An optimised build's runs of the families take a few milliseconds, and their CPU time then
  // follows the caches and the first touch of fresh pages more than the work done: without the
  // instruction counter, growth is checked by the unoptimised builds.
  if (const int fd = instruction_counter(); fd < 0)
    GTEST_SKIP() << "no instruction counter, and CPU time in an optimised build measures the "
                    "memory more than the work";
  else
    close(fd);
#endif
  for (const auto& family : test_support::ordval_families::all()) {
    const int n = family.size;
    const std::string small = family.make(n), large = family.make(2 * n);
    // CPU times are noisy on a shared machine, and a machine slowed down for a while slows the
    // size measured then: a family is measured again, up to five times, and each size keeps its
    // cheapest run of all before the growth counts as too fast.
    measured one, two;
    double growth = 0, limit = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const measured a = measure(small), b = measure(large);
      ASSERT_TRUE(a.ok && b.ok) << family.name;
      if (attempt == 0 || a.cost < one.cost) one = a;
      if (attempt == 0 || b.cost < two.cost) two = b;
      growth = two.cost / one.cost;
      limit = 1.25 * static_cast<double>(two.bytes) / static_cast<double>(one.bytes);
      if (growth <= limit || one.instructions) break;
    }
    EXPECT_LE(growth, limit) << family.name << " at n = " << n << " and " << 2 * n << ": "
                             << (one.instructions ? "instructions " : "CPU seconds ") << one.cost
                             << " -> " << two.cost << ", bytes " << one.bytes << " -> "
                             << two.bytes;
    const long budget_kib = static_cast<long>(2 * two.bytes / 1024) + 64 * 1024;
    EXPECT_LE(two.peak_kib, budget_kib) << family.name << " at n = " << 2 * n;
    std::printf(
        "%-20s n %5d: cost x%.2f, bytes x%.2f, cost growth / bytes growth %.2f, peak %ld KiB\n",
        family.name, n, growth, limit / 1.25, growth / limit * 1.25, two.peak_kib);
  }
#endif
}

}  // namespace
}  // namespace ordval
