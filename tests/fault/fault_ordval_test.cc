// Faults for ordval: every byte value where a token begins and inside a name, reads that are
// interrupted, fail or find no data yet, and standard streams that fail.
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

#include "ordval/ordval.h"
#include "ordval/run.h"  // run_fds with its read seam
#include "spawn.h"

namespace {

const std::string kProgram = ORDVAL_PROGRAM;
const std::string kEof = "Fatal error: exception End_of_file\n";

// Bytes at which no token can begin, written out from the lexical rules: control characters
// other than the tab (the line feed never reaches the lexer), delete and everything above, and
// " # $ : ; \ _ X Y Z x y z.
bool no_token_starts_at(unsigned c) {
  if (c <= 0x08 || (c >= 0x0b && c <= 0x1f) || c >= 0x7f) return true;
  return std::string_view("\"#$:;\\_XYZxyz").find(static_cast<char>(c)) != std::string_view::npos;
}

// Of those, the ones that may continue a name once it has begun.
bool continues_a_name(unsigned c) {
  return std::string_view("_XYZxyz").find(static_cast<char>(c)) != std::string_view::npos;
}

// A string literal with its NUL bytes, without the terminating one.
template <std::size_t N>
std::string bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

const std::string kLexOnLine0 = "{ { { 0 \"Lexicographical error!\"}} {} }\n";

TEST(ByteClasses, EveryByteWhereATokenBeginsAndInsideAName) {
  struct Place {
    const char* what;
    std::string before, after;
    bool (*lexical)(unsigned);
  };
  const Place places[] = {
      {"where a token begins", "[", "a > c]\n[]\n", no_token_starts_at},
      {"after a relation", "[a > ", "]\n[]\n", no_token_starts_at},
      {"inside a name", "[ab", "c > d]\n[]\n",
       [](unsigned c) { return no_token_starts_at(c) && !continues_a_name(c); }},
      {"inside a digit run", "[12", "3 > d]\n[]\n",
       [](unsigned c) { return no_token_starts_at(c); }},
  };
  for (const Place& p : places) {
    for (unsigned c = 0; c < 256; ++c) {
      const std::string input = p.before + static_cast<char>(c) + p.after;
      const ordval::outcome o = ordval::check(input);
      SCOPED_TRACE(std::string(p.what) + ", byte " + std::to_string(c));
      ASSERT_EQ(o.status, 0) << o.err;
      if (p.lexical(c)) {
        EXPECT_EQ(o.out, kLexOnLine0);
      } else {
        EXPECT_EQ(o.out.find("Lexicographical"), std::string::npos) << o.out;
      }
    }
  }
}

TEST(ByteClasses, NulBytesAnywhereOnALine) {
  // A NUL is an ordinary bad byte: it neither ends the line nor the input.
  const struct {
    std::string input, report;
  } cases[] = {
      {bytes("\0\n[]\n"), kLexOnLine0},
      {bytes("[a > b]\0\n[]\n"), kLexOnLine0},
      {bytes("[a\0 > b]\n[]\n"), kLexOnLine0},
      {bytes("[]\0\n[]\n"), kLexOnLine0},
      {bytes("[a > b] \0\n[a > b]\n[]\n"),
       "{ { { 0 \"Lexicographical error!\"}} { { a {} { b} }} }\n"},
      {bytes("]\0\n[]\n"), "{ { { 0 \"Syntactical error!\"}} {} }\n"},
      {bytes("[]\n\0\0\0"), "{ {} {} }\n"},
  };
  for (const auto& c : cases) {
    const ordval::outcome o = ordval::check(c.input);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.report) << c.input.size() << " bytes";
  }
}

// ---- reads through the run_fds seam ------------------------------------------------------

// What the stand-in for read(2) does, one step per call; data steps hand over their bytes at
// most `piece` at a time.
struct Step {
  enum Kind { data, fail } kind;
  std::string bytes;
  int error = 0;
};
struct Script {
  std::vector<Step> steps;
  std::size_t piece = 1 << 16;
  std::size_t next = 0;
  int eintr_every = 0;  // interrupt every n-th call (0: never)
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
  const std::string input = "[a > b]\n[b > a]\n[]\n";
  const std::string report = "{ { { 1 \"Cycle with operator \\\"a\\\"\"}} { { a {} { b} }} }\n";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::size_t piece;
    int eintr_every;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"interrupted once, first", {{Step::fail, "", EINTR}, {Step::data, input}}, 1 << 16, 0, 0,
       report, ""},
      {"interrupted between pieces",
       {{Step::data, "[a > b]\n[b"}, {Step::fail, "", EINTR}, {Step::data, " > a]\n[]\n"}},
       1 << 16, 0, 0, report, ""},
      {"one byte per read, every other read interrupted", {{Step::data, input}}, 1, 2, 0,
       report, ""},
      {"interrupted at the end of input", {{Step::data, "[a > b]\n"}, {Step::fail, "", EINTR}},
       1 << 16, 0, 2, "", kEof},
      {"read error in the middle of a line",
       {{Step::data, "[a > b]\n[b"}, {Step::fail, "", EIO}}, 3, 0, 2, "",
       "Fatal error: exception Sys_error(\"Input/output error\")\n"},
      {"no data yet on a non-blocking input", {{Step::fail, "", EAGAIN}}, 1 << 16, 0, 2, "",
       "Fatal error: exception Sys_error(\"Resource temporarily unavailable\")\n"},
      {"read error after the end line was read whole", {{Step::data, "[]\n"}, {Step::fail, "", EIO}},
       1 << 16, 0, 0, "{ {} {} }\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script s{c.steps, c.piece, 0, c.eintr_every, 0};
    script = &s;
    const int out = memfd_create("out", MFD_CLOEXEC), err = memfd_create("err", MFD_CLOEXEC);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    EXPECT_EQ(ordval::run_fds(0, out, err, scripted_read), c.status);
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
  const std::string sys = "Fatal error: exception Sys_error(\"";
  const Case cases[] = {
      {"reader of stdout gone, SIGPIPE default", {fault::In::pipe, fault::Out::reader_gone},
       "[]\n", false, SIGPIPE, "", ""},
      {"reader of stdout gone, SIGPIPE ignored",
       {fault::In::pipe, fault::Out::reader_gone, fault::Err::pipe, true}, "[]\n", true, 2, "",
       sys + "Broken pipe\")\n"},
      {"stderr full on the fatal path", {fault::In::pipe, fault::Out::pipe, fault::Err::full},
       "[a > b]\n", true, 2, "", ""},
      {"stdout and stderr full", {fault::In::pipe, fault::Out::full, fault::Err::full}, "[]\n",
       true, 2, "", ""},
      {"stdin with no data yet and not at its end", {fault::In::nonblocking_open_pipe}, "", true,
       2, "", sys + "Resource temporarily unavailable\")\n"},
      {"stdin a directory, stdout closed", {fault::In::directory, fault::Out::closed}, "", true, 2,
       "", sys + "Is a directory\")\n"},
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
  fault::Pattern in{{"[", 1}, {"v", 200'000'000}, {" > b]\n[]\n", 1}};
  std::string out;
  const fault::Result r = fault::run_short_of_memory(kProgram, in, out);
  ASSERT_FALSE(r.hung);
  EXPECT_TRUE(r.exited && r.status == 2) << r.describe();
  EXPECT_EQ(out, "");
  EXPECT_EQ(r.err, "Fatal error: exception Out_of_memory\n");
}

}  // namespace
