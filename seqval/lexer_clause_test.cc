#include "seqval/lexer_clause.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "seqval/sys_error.h"

namespace seqval {
namespace {

const char* kind_name(token_kind k) {
  static constexpr const char* names[] = {
      "INT",   "OP",     "VAR",      "OP_F_PREINF", "OP_F_PRE", "OP_F_POS", "OP_F_INF",
      "OP_GT", "OP_GEQ", "OP_NEQ",   "OP_EQU",      "IF",       "AND",      "HTERMS",
      "L_BRA", "R_BRA",  "OP_INTER", "OP_NIN",      "OP_EQ",    "L_PAR",    "R_PAR",
      "IMPL",  "COMMA",  "EOL",      "BAD"};
  return names[static_cast<int>(k)];
}

// Tokens up to the first EOL or lexical error, as "KIND" or "KIND(text)" joined by spaces; a
// lexical error shows as "ERROR".
std::string tokens(scan_buffer& buf) {
  std::string out;
  for (;;) {
    if (!out.empty()) out += ' ';
    const clause_token t = token_cl(buf);
    if (t.kind == token_kind::BAD) return out + "ERROR";
    out += kind_name(t.kind);
    if (!t.text.empty()) out.append("(").append(t.text).append(")");
    if (t.kind == token_kind::EOL) return out;
  }
}

// Reads at most one byte per call, so that every token crosses read boundaries.
ssize_t read_one_byte(int fd, void* buf, size_t n) { return ::read(fd, buf, n < 1 ? n : 1); }

// A descriptor on an unlinked temporary file holding `bytes`, positioned at its start.
int file_with(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  const int fd = ::dup(fileno(f));
  std::fclose(f);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

struct test_case {
  std::string input;
  std::string expected;
};

const std::vector<test_case> cases = {
    // Longest match among the symbol tokens.
    {">>=", "OP_GEQ EOL"},
    {">>a", "OP_GT OP(a) EOL"},
    {">", "OP_F_INF(>) EOL"},
    {">=", "OP_F_INF(>) OP_EQ EOL"},
    {">>>", "OP_GT OP_F_INF(>) EOL"},
    {"<>>", "OP_NIN EOL"},
    {"<>a", "OP_NEQ OP(a) EOL"},
    {"<", "OP_F_INF(<) EOL"},
    {"<=", "OP_F_INF(<) OP_EQ EOL"},
    {"<<", "OP_F_INF(<) OP_F_INF(<) EOL"},
    {"<>>>", "OP_NIN OP_F_INF(>) EOL"},
    {"==", "OP_EQU EOL"},
    {"=>", "IMPL EOL"},
    {"=", "OP_EQ EOL"},
    {"===", "OP_EQU OP_EQ EOL"},
    {"==>", "OP_EQU OP_F_INF(>) EOL"},
    {"->", "OP_F_INF( -> ) EOL"},
    {"-->", "OP_F_PREINF(-) OP_F_INF( -> ) EOL"},
    {"->>", "OP_F_INF( -> ) OP_F_INF(>) EOL"},
    {"--", "OP_F_PREINF(-) OP_F_PREINF(-) EOL"},
    {"/\\", "OP_INTER EOL"},
    {"/", "OP_F_INF(/) EOL"},
    {"/\\\\", "OP_INTER ERROR"},
    {"/\\\\\nq", "OP_INTER OP(q) EOL"},
    {"/\\\nq", "OP_INTER EOL"},
    {"12x", "INT(12) VAR(x) EOL"},
    {"007", "INT(007) EOL"},
    {"**", "OP_F_INF(*) OP_F_INF(*) EOL"},
    {"!=", "OP_F_INF(!) OP_EQ EOL"},
    {"!&*+.?@^|",
     "OP_F_INF(!) OP_F_INF(&) OP_F_INF(*) OP_F_INF(+) OP_F_INF(.) OP_F_INF(?) "
     "OP_F_INF(@) OP_F_INF(^) OP_F_INF(|) EOL"},
    {"`~%'", "OP_F_PRE(`) OP_F_PRE(~) OP_F_POS(%) OP_F_POS(') EOL"},
    {"{}(),", "L_BRA R_BRA L_PAR R_PAR COMMA EOL"},
    // Keywords in exactly three capitalisations; longer names and other spellings are names.
    {"if If IF iF iff if_ if2", "IF IF IF OP(iF) OP(iff) OP(if_) OP(if2) EOL"},
    {"and And AND aNd andy", "AND AND AND OP(aNd) OP(andy) EOL"},
    {"hterms Hterms HTERMS HTerms hterms1", "HTERMS HTERMS HTERMS OP(HTerms) OP(hterms1) EOL"},
    // x, y and z in either case start variables, whatever follows.
    {"x Xif yand Z_9 zz w W", "VAR(x) VAR(Xif) VAR(yand) VAR(Z_9) VAR(zz) OP(w) OP(W) EOL"},
    {"a_b", "OP(a_b) EOL"},
    {"_a", "ERROR"},
    // Blanks and continuations separate tokens and are skipped.
    {" \t a \t", "OP(a) EOL"},
    {"a\\\nb", "OP(a) OP(b) EOL"},
    {"=\\\n>", "OP_EQ OP_F_INF(>) EOL"},
    {"\\\n\\\n", "EOL"},
    {"a\\\r\n", "OP(a) ERROR"},
    {"a\\", "OP(a) ERROR"},
    {"a\\b", "OP(a) ERROR"},
    // A byte that starts no token ends the token before it and fails the next call.
    {"a#", "OP(a) ERROR"},
    {"a\r\n", "OP(a) ERROR"},
    {"a\nb#", "OP(a) EOL"},
    {"\n", "EOL"},
    {"", "EOL"},
    {"\"", "ERROR"},
    {"#", "ERROR"},
    {"$", "ERROR"},
    {":", "ERROR"},
    {";", "ERROR"},
    {"[", "ERROR"},
    {"]", "ERROR"},
    {"\x7f", "ERROR"},
    {std::string("\0", 1), "ERROR"},
    {"\x0b", "ERROR"},
    {"\x80", "ERROR"},
    {"\xc3\xa9", "ERROR"},
    {"\xff", "ERROR"},
};

TEST(TokenCl, TableFromMemory) {
  for (const test_case& c : cases) {
    scan_buffer buf(c.input);
    EXPECT_EQ(tokens(buf), c.expected) << "input: " << c.input;
  }
}

TEST(TokenCl, TableReadOneByteAtATime) {
  for (const test_case& c : cases) {
    const int fd = file_with(c.input);
    scan_buffer buf(fd, read_one_byte);
    EXPECT_EQ(tokens(buf), c.expected) << "input: " << c.input;
    ::close(fd);
  }
}

TEST(TokenCl, EndOfInputIsNotConsumed) {
  scan_buffer buf("a");
  EXPECT_EQ(token_cl(buf).kind, token_kind::OP);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(token_cl(buf).kind, token_kind::EOL);
  EXPECT_TRUE(buf.at_end());
}

// Each byte that the table makes a whole token is that token, with its byte as text exactly when
// its kind carries one, and ends after that byte.
TEST(TokenCl, OneByteTokensAreThoseOfTheTable) {
  int seen = 0;
  for (int c = 0; c < 256; ++c) {
    const one_byte_token t = one_byte_tokens[c];
    if (!t.whole) continue;
    ++seen;
    const std::string byte(1, static_cast<char>(c));
    SCOPED_TRACE(c);
    const std::string twice = byte + byte;  // the buffer reads it in place
    scan_buffer buf(twice);
    for (int i = 0; i < 2; ++i) {
      const clause_token got = token_cl(buf);
      EXPECT_EQ(got.kind, t.kind);
      EXPECT_EQ(got.text, carries_text(t.kind) ? byte : std::string());
    }
  }
  EXPECT_EQ(seen, 19);
}

TEST(TokenCl, TokenLongerThanTheBufferSurvivesRefills) {
  // Names far longer than one read, and a digit run after them, cross many refills.
  const std::string name = "n" + std::string(700000, 'a');
  const std::string digits(300000, '7');
  const int fd = file_with(name + " " + digits + "\n");
  scan_buffer buf(fd, ::read);
  const clause_token first = token_cl(buf);
  EXPECT_EQ(first.kind, token_kind::OP);
  EXPECT_EQ(first.text, name);
  const clause_token second = token_cl(buf);
  EXPECT_EQ(second.kind, token_kind::INT);
  EXPECT_EQ(second.text, digits);
  EXPECT_EQ(token_cl(buf).kind, token_kind::EOL);
  ::close(fd);
}

TEST(TokenCl, ReadsNoFurtherThanTheTokenNeeds) {
  // The writer stays open and the reader does not block: any read beyond the available bytes
  // finds no data, which the seam turns into a failure rather than let the scan wait for it.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::fcntl(p[0], F_SETFL, O_NONBLOCK), 0);
  const std::string line = "p(x) => q\n";
  ASSERT_EQ(::write(p[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  scan_buffer buf(p[0], [](int fd, void* to, std::size_t n) {
    const ssize_t got = ::read(fd, to, n);
    if (got < 0 && errno == EAGAIN) errno = EIO;
    return got;
  });
  EXPECT_EQ(tokens(buf), "OP(p) L_PAR VAR(x) R_PAR IMPL OP(q) EOL");
  EXPECT_THROW(token_cl(buf), Sys_error);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(TokenCl, ReadFailureIsASystemError) {
  scan_buffer buf(-1, ::read);
  try {
    token_cl(buf);
    FAIL() << "no error";
  } catch (const Sys_error& e) {
    EXPECT_STREQ(e.what(), "Bad file descriptor");
  }
}

}  // namespace
}  // namespace seqval
