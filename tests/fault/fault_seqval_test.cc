// Faults for seqval: every byte value where a token begins, inside a name and after the
// clause, reads that are interrupted, fail or find no data yet, and standard streams that fail.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "seqval/run.h"  // run_fds with its read seam
#include "seqval/seqval.h"
#include "spawn.h"

namespace {

const std::string kProgram = SEQVAL_PROGRAM;
const std::string kLex = "Lexicographical error!";
const std::string kSys = "Fatal error: exception Sys_error(\"";

// A string literal with its NUL bytes, without the terminating one.
template <std::size_t N>
std::string bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// Bytes at which no token can begin, written out from the lexical rules: control characters
// other than the tab and the line feed, delete and everything above, " # $ : ; [ ] _, and the
// backslash (unless a line feed follows it, which never happens in these tables).
bool no_token_starts_at(unsigned c) {
  if (c <= 0x08 || (c >= 0x0b && c <= 0x1f) || c >= 0x7f) return true;
  return std::string_view("\"#$:;[]_\\").find(static_cast<char>(c)) != std::string_view::npos;
}

TEST(ByteClasses, EveryByteWhereATokenBeginsInsideANameAndAfterTheClause) {
  struct Place {
    const char* what;
    std::string before, after;
    bool (*lexical)(unsigned);
  };
  const Place places[] = {
      {"where a token begins", "p(", "a)", no_token_starts_at},
      {"inside a name", "p(ab", "c)", [](unsigned c) { return no_token_starts_at(c) && c != '_'; }},
      {"inside a variable", "p(Xb", "c)",
       [](unsigned c) { return no_token_starts_at(c) && c != '_'; }},
      {"inside a digit run", "p(12", "3)", no_token_starts_at},
      {"last in the input", "p => q ", "", no_token_starts_at},
      {"after the clause's line feed", "p => q\n", "", [](unsigned) { return false; }},
  };
  for (const Place& p : places) {
    for (unsigned c = 0; c < 256; ++c) {
      const std::string input = p.before + static_cast<char>(c) + p.after;
      const seqval::outcome o = seqval::check(input);
      SCOPED_TRACE(std::string(p.what) + ", byte " + std::to_string(c));
      ASSERT_EQ(o.status, 0) << o.err;
      if (p.lexical(c)) EXPECT_EQ(o.out, kLex);
      else EXPECT_NE(o.out, kLex);
    }
  }
  // After the line feed nothing is examined: the answer is the clause itself, whatever follows.
  for (unsigned c = 0; c < 256; ++c)
    EXPECT_EQ(seqval::check(std::string("p => q\n") + static_cast<char>(c) + "#").out, "p => q");
}

TEST(ByteClasses, NulBytes) {
  const struct {
    std::string input, answer;
  } cases[] = {
      {bytes("\0"), kLex},
      {bytes("p\0"), kLex},
      {bytes("p => q\0\n"), kLex},
      {bytes("p \\\n\0"), kLex},
      {bytes("p\n\0"), "=> p"},
      {bytes(")\0"), "Syntactical error!"},
  };
  for (const auto& c : cases) EXPECT_EQ(seqval::check(c.input).out, c.answer) << c.input.size();
}

// ---- reads through the run_fds seam ------------------------------------------------------

struct Step {
  enum Kind { data, fail } kind;
  std::string bytes;
  int error = 0;
};
struct Script {
  std::vector<Step> steps;
  std::size_t piece = 1 << 16;
  int eintr_every = 0;  // interrupt every n-th call (0: never)
  std::size_t next = 0;
  int calls = 0;
};
Script* script = nullptr;

ssize_t scripted_read(int, void* buf, std::size_t n) {
  ++script->calls;
  if (script->eintr_every && script->calls % script->eintr_every == 0) {
    errno = EINTR;
    return -1;
  }
  while (script->next < script->steps.size()) {
    Step& s = script->steps[script->next];
    if (s.kind == Step::fail) {
      ++script->next;
      errno = s.error;
      return -1;
    }
    if (s.bytes.empty()) {
      ++script->next;
      continue;
    }
    const std::size_t k = std::min({n, script->piece, s.bytes.size()});
    std::memcpy(buf, s.bytes.data(), k);
    s.bytes.erase(0, k);
    return static_cast<ssize_t>(k);
  }
  return 0;
}

std::string contents(int fd) {
  struct stat st;
  fstat(fd, &st);
  std::string s(static_cast<std::size_t>(st.st_size), '\0');
  if (pread(fd, s.data(), s.size(), 0) != static_cast<ssize_t>(s.size())) return "<unreadable>";
  return s;
}

TEST(ReadSeam, InterruptedFailingAndSlowReads) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::size_t piece;
    int eintr_every;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"interrupted once, first", {{Step::fail, "", EINTR}, {Step::data, "p(X) => q(X)\n"}},
       1 << 16, 0, 0, "p(x1) => q(x1)", ""},
      {"one byte per read, every other read interrupted", {{Step::data, "p(X) => q(X)\n"}}, 1, 2,
       0, "p(x1) => q(x1)", ""},
      {"interrupted in a line continuation",
       {{Step::data, "p \\"}, {Step::fail, "", EINTR}, {Step::data, "\n=> q"}}, 1 << 16, 0, 0,
       "p => q", ""},
      {"interrupted before the end of input", {{Step::data, "p"}, {Step::fail, "", EINTR}},
       1 << 16, 0, 0, "=> p", ""},
      // The clause ends at its line feed, so the failing read after it is never made.
      {"read error after the clause", {{Step::data, "p\n"}, {Step::fail, "", EIO}}, 1, 0, 0,
       "=> p", ""},
      {"read error inside the clause", {{Step::data, "p(X"}, {Step::fail, "", EIO}}, 1, 0, 2, "",
       kSys + "Input/output error\")\n"},
      {"no data yet on a non-blocking input", {{Step::data, "p"}, {Step::fail, "", EAGAIN}},
       1 << 16, 0, 2, "", kSys + "Resource temporarily unavailable\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script s{c.steps, c.piece, c.eintr_every};
    script = &s;
    const int out = memfd_create("out", MFD_CLOEXEC), err = memfd_create("err", MFD_CLOEXEC);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    EXPECT_EQ(seqval::run_fds(0, out, err, scripted_read), c.status);
    EXPECT_EQ(contents(out), c.out);
    EXPECT_EQ(contents(err), c.err);
    close(out);
    close(err);
    script = nullptr;
  }
}

// ---- the program with failing standard streams ---------------------------------------------

TEST(Streams, FailingStandardStreams) {
  struct Case {
    const char* name;
    fault::Streams streams;
    std::string input;
    bool exited;
    int status_or_signal;
    std::string out, err;
  };
  const Case cases[] = {
      {"reader of stdout gone, SIGPIPE default", {fault::In::pipe, fault::Out::reader_gone},
       "p\n", false, SIGPIPE, "", ""},
      {"reader of stdout gone, SIGPIPE ignored",
       {fault::In::pipe, fault::Out::reader_gone, fault::Err::pipe, true}, "p\n", true, 2, "",
       kSys + "Broken pipe\")\n"},
      {"stdout and stderr full", {fault::In::pipe, fault::Out::full, fault::Err::full}, "p\n", true,
       2, "", ""},
      {"stdin with no data yet and not at its end", {fault::In::nonblocking_open_pipe}, "", true,
       2, "", kSys + "Resource temporarily unavailable\")\n"},
      {"stdin a directory, stdout full", {fault::In::directory, fault::Out::full}, "", true, 2, "",
       kSys + "Is a directory\")\n"},
      {"stdin closed, stdout closed", {fault::In::closed, fault::Out::closed}, "", true, 2, "",
       kSys + "Bad file descriptor\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fault::Pattern in{{c.input, 1}};
    std::string out;
    const fault::Result r =
        fault::run(kProgram, c.streams, in, [&](std::string_view b) { out.append(b); });
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exited, c.exited) << r.describe();
    EXPECT_EQ(r.exited ? r.status : r.signal, c.status_or_signal) << r.describe();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// ---- memory running out --------------------------------------------------------------------

// An input that needs more memory than the process may have: the run ends on the failure path,
// one fatal line and status 2, never with a crash.
TEST(Memory, RunningOutOfMemoryTakesTheFailurePath) {
  if (fault::kBuiltWithAsan) GTEST_SKIP() << "AddressSanitizer needs more address space";
  fault::Pattern in{{"p(X", 1}, {"v", 200'000'000}, {")\n", 1}};
  std::string out;
  const fault::Result r = fault::run_short_of_memory(kProgram, in, out);
  ASSERT_FALSE(r.hung);
  EXPECT_TRUE(r.exited && r.status == 2) << r.describe();
  EXPECT_EQ(out, "");
  EXPECT_EQ(r.err, "Fatal error: exception Out_of_memory\n");
}

}  // namespace
