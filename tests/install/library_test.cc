// The libraries as callers that check many inputs use them, through the public headers only: a
// check depends on its input alone, whether checks follow one another in one process or run at
// the same time in several threads, and whether they go through memory or file descriptors.
#include <gtest/gtest.h>
#include <ordval/ordval.h>
#include <seqval/seqval.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct library_answer {
  int status;
  std::string out;
  std::string err;
  bool operator==(const library_answer&) const = default;
};

void PrintTo(const library_answer& a, std::ostream* os) {
  *os << "status " << a.status << ", out " << testing::PrintToString(a.out) << ", err "
      << testing::PrintToString(a.err);
}

struct library_case {
  bool ordval;  // else seqval
  std::string input;
  std::string expected_out;  // from the example's .out file; empty when there is none
  bool has_expected;
};

library_answer run(const library_case& c) {
  if (c.ordval) {
    ordval::outcome o = ordval::check(c.input);
    return {o.status, o.out, o.err};
  }
  seqval::outcome o = seqval::check(c.input);
  return {o.status, o.out, o.err};
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every example with its expected answer, and inputs large enough that checks in different
// threads overlap, with the fatal path of ordval among them.
std::vector<library_case> cases() {
  std::vector<library_case> all;
  for (const char* program : {"ordval", "seqval"}) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(EXAMPLES_DIR) / program))
      if (e.path().extension() == ".in") inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    for (const auto& in : inputs) {
      std::filesystem::path out = in;
      out.replace_extension(".out");
      all.push_back({program == std::string("ordval"), slurp(in), slurp(out), true});
    }
  }
  std::string chain;
  for (int i = 0; i < 100; ++i)
    chain += "[o" + std::to_string(i) + " > o" + std::to_string(i + 1) + "]\n";
  all.push_back({true, chain + "[o100 > o0]\n[]\n", "", false});
  all.push_back({true, chain, "", false});  // no end line
  std::string clause = "p(X0";
  for (int i = 1; i < 2000; ++i)
    clause += ", f(X" + std::to_string(i) + ", X" + std::to_string(i / 2) + ")";
  all.push_back({false, clause + ") => q(X7)\n", "", false});
  all.push_back({false, clause + ", ]) => q\n", "", false});
  return all;
}

// What the program itself answers to `c`, run on a file as standard input.
library_answer program_answer(const library_case& c) {
  char dir_template[] = "/tmp/library_test.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return {-1, "mkdtemp failed", ""};
  const std::filesystem::path d(dir);
  std::ofstream(d / "in", std::ios::binary) << c.input;
  const std::string command = std::string(c.ordval ? ORDVAL_PROGRAM : SEQVAL_PROGRAM) + " < " +
                              (d / "in").string() + " > " + (d / "out").string() + " 2> " +
                              (d / "err").string();
  const int w = std::system(command.c_str());
  library_answer a{WIFEXITED(w) ? WEXITSTATUS(w) : -1, slurp(d / "out"), slurp(d / "err")};
  std::filesystem::remove_all(d);
  return a;
}

TEST(Library, AnswersAreTheProgramsAnswers) {
  int examples = 0;
  std::set<int> statuses;
  for (const library_case& c : cases()) {
    const library_answer a = run(c);
    EXPECT_EQ(a, program_answer(c)) << c.input;
    if (c.has_expected) {
      EXPECT_EQ(a.out, c.expected_out) << c.input;
      ++examples;
    }
    statuses.insert(a.status);
  }
  EXPECT_GE(examples, 6);
  // The fatal path is among the cases, so that the comparisons here and below cover it.
  EXPECT_EQ(statuses, (std::set<int>{0, 2}));
}

TEST(Library, ChecksOneAfterAnotherAreIndependent) {
  const std::vector<library_case> all = cases();
  std::vector<library_answer> first;
  for (const library_case& c : all) first.push_back(run(c));
  // Again, in the reverse order, so that every check follows other ones than before, among them
  // failed ones and fatal ones.
  for (std::size_t i = all.size(); i-- > 0;) EXPECT_EQ(run(all[i]), first[i]) << all[i].input;
}

TEST(Library, ChecksInParallelThreadsGiveTheSameAnswers) {
  const std::vector<library_case> all = cases();
  std::vector<library_answer> expected;
  for (const library_case& c : all) expected.push_back(run(c));

  constexpr int thread_count = 4;
  constexpr int rounds = 10;
  // Every answer a thread got, in the order it asked: compared with the one-thread answers once
  // all threads are done, so that a difference names its input.
  std::vector<std::vector<std::size_t>> asked(thread_count);
  std::vector<std::vector<library_answer>> got(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      // Each thread starts at another input, so that different inputs run at the same time.
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < all.size(); ++k) {
          const std::size_t i =
              (k + static_cast<std::size_t>(t) * all.size() / thread_count) % all.size();
          asked[t].push_back(i);
          got[t].push_back(run(all[i]));
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < thread_count; ++t)
    for (std::size_t n = 0; n < got[t].size(); ++n)
      EXPECT_EQ(got[t][n], expected[asked[t][n]])
          << "thread " << t << ": " << all[asked[t][n]].input;
}

// The answer of run_fds on a pipe holding `input`, read back from another pipe.
library_answer run_on_pipes(const library_case& c) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, "pipe failed", ""};
  // A writer thread, since the input may be larger than a pipe holds.
  std::thread writer([&] {
    std::string_view rest = c.input;
    while (!rest.empty()) {
      const ssize_t n = write(in[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    close(in[1]);
  });
  library_answer a;
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
      a.out.append(buf, static_cast<std::size_t>(n));
  });
  a.status =
      c.ordval ? ordval::run_fds(in[0], out[1], err[1]) : seqval::run_fds(in[0], out[1], err[1]);
  // seqval stops reading at the end of its clause: closing the read end stops the writer with
  // EPIPE (SIGPIPE is ignored) instead of leaving it blocked on a full pipe.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  reader.join();
  writer.join();
  char buf[4096];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
    a.err.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  close(err[0]);
  return a;
}

TEST(Library, RunFdsInTwoThreadsMatchesCheck) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<library_case> all = cases();
  std::vector<library_answer> expected;
  for (const library_case& c : all) expected.push_back(run(c));
  std::atomic<int> mismatches{0};
  auto work = [&](bool reverse) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      const std::size_t i = reverse ? all.size() - 1 - k : k;
      if (!(run_on_pipes(all[i]) == expected[i])) ++mismatches;
    }
  };
  std::thread a(work, false), b(work, true);
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
