#include "ordval/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ordval/relations.h"

namespace ordval {
namespace {

TEST(CheckTable, MinimalityWinsOverCycles) {
  Dico dico;
  EXPECT_EQ(check_table(dico), "");
  dico.snapshot();
  traiter_prec(dico, {"a"}, {"b"}, ">");
  EXPECT_EQ(check_table(dico), "");
  dico.snapshot();
  traiter_prec(dico, {"b"}, {"a"}, ">");
  EXPECT_EQ(check_table(dico), "Cycle with operator \\\"a\\\"");
  traiter_prec(dico, {"="}, {"c"}, ">");
  EXPECT_EQ(check_table(dico), "Operator \\\"=\\\" has to be strictly minimal");
  dico.rollback();
  EXPECT_EQ(check_table(dico), "");
}

TEST(Check, ReportsAndRollsBack) {
  const Outcome o = check("[a > b]\n[b > a]\n[= > a]\n[a > c] c\n[a # b]\n[]\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "{ { { 1 \"Cycle with operator \\\"a\\\"\"} { 2 \"Operator \\\"=\\\" has to be "
            "strictly minimal\"} { 3 \"Syntactical error!\"} { 4 \"Lexicographical error!\"}} { "
            "{ a {} { b} }} }\n");
}

TEST(Check, TwoRunsInOneProcessAreIndependent) {
  EXPECT_EQ(check("[a > b]\n[]\n").out, "{ {} { { a {} { b} }} }\n");
  EXPECT_EQ(check("[]\n").out, "{ {} {} }\n");
}

TEST(Check, InputEndingBeforeTheEndLineIsFatal) {
  for (const char* input : {"", "[a > b]\n", "[]\r\n", "[a > b]"}) {
    const Outcome o = check(input);
    EXPECT_EQ(o.status, 2) << input;
    EXPECT_EQ(o.out, "") << input;
    EXPECT_EQ(o.err, "Fatal error: exception End_of_file\n") << input;
  }
}

// A read(2) stand-in that fails once with EINTR, then with EIO when `fail` is set, and
// otherwise serves `data`.
struct Script {
  std::string data;
  bool interrupted = false;
  bool fail = false;
};
Script* script = nullptr;

ssize_t scripted_read(int, void* buf, size_t n) {
  if (!script->interrupted) {
    script->interrupted = true;
    errno = EINTR;
    return -1;
  }
  if (script->fail) {
    errno = EIO;
    return -1;
  }
  const size_t k = std::min(n, script->data.size());
  std::memcpy(buf, script->data.data(), k);
  script->data.erase(0, k);
  return static_cast<ssize_t>(k);
}

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t r;
  while ((r = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(r));
  return s;
}

TEST(RunFds, RepeatsAnInterruptedReadAndReportsReadErrors) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  Script s{"[a > b]\n[]\n"};
  script = &s;
  EXPECT_EQ(run_fds(0, out[1], err[1], scripted_read), 0);
  Script bad{"", false, true};
  script = &bad;
  EXPECT_EQ(run_fds(0, out[1], err[1], scripted_read), 2);
  script = nullptr;
  close(out[1]);
  close(err[1]);
  EXPECT_EQ(drain(out[0]), "{ {} { { a {} { b} }} }\n");
  EXPECT_EQ(drain(err[0]), std::string("Fatal error: exception Sys_error(\"") +
                               std::strerror(EIO) + "\")\n");
  close(out[0]);
  close(err[0]);
}

}  // namespace
}  // namespace ordval
