#include "ordval/lexer_prec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ordval {
namespace {

// How each kind is written, in declaration order; the token's text follows, set for OP and OPR
// only.
constexpr const char* kind_spelling[] = {"OP:", "OPR:", "(", ")", "[", "]", ",", "EOL"};

// Tokens of a line written as "OP:name", "OPR:<", "(", ")", "[", "]", ",", "EOL" or "LEX" for a
// lexical error (which ends the list).
std::vector<std::string> lex(std::string_view line) {
  scan_buffer buf{line};
  std::vector<std::string> out;
  for (;;) {
    prec_token t;
    try {
      t = token_prec(buf);
    } catch (const Prec_Lex_Error&) {
      out.push_back("LEX");
      return out;
    }
    out.push_back(kind_spelling[static_cast<std::size_t>(t.kind)] + t.text);
    if (t.kind == prec_kind::EOL) return out;
  }
}

TEST(TokenPrec, LongestMatchAndPriority) {
  struct row {
    std::string line;
    std::vector<std::string> tokens;
  };
  const std::vector<row> rows = {
      {"", {"EOL"}},
      {" \t ", {"EOL"}},
      {"[a b]", {"[", "OP:a", "OP:b", "]", "EOL"}},
      {"007abc", {"OP:007", "OP:abc", "EOL"}},
      {"a-b", {"OP:a", "OP:-", "OP:b", "EOL"}},
      {"a->b", {"OP:a", "OP: -> ", "OP:b", "EOL"}},
      {"-->", {"OP:-", "OP: -> ", "EOL"}},
      {"->>", {"OP: -> ", "OPR:>", "EOL"}},
      {"- >", {"OP:-", "OPR:>", "EOL"}},
      {"<=", {"OPR:<", "OPR:=", "EOL"}},
      {"!!", {"OP:!", "OP:!", "EOL"}},
      {"{a)(b}", {"(", "OP:a", ")", "(", "OP:b", ")", "EOL"}},
      {"aXyz_9Z w", {"OP:aXyz_9Z", "OP:w", "EOL"}},
      {"!%&'*+-./?@^`|~",
       {"OP:!", "OP:%", "OP:&", "OP:'", "OP:*", "OP:+", "OP:-", "OP:.", "OP:/", "OP:?", "OP:@",
        "OP:^", "OP:`", "OP:|", "OP:~", "EOL"}},
      {"a,b", {"OP:a", ",", "OP:b", "EOL"}},
      // A byte that begins no token ends the token before it and fails on the next call.
      {"ab#", {"OP:ab", "LEX"}},
      {"[]\r", {"[", "]", "LEX"}},
      {"x", {"LEX"}},
      {"Zed", {"LEX"}},
      {"_a", {"LEX"}},
      {"a_", {"OP:a_", "EOL"}},
      {"\\", {"LEX"}},
      {"\xc3\xa9", {"LEX"}},
      {std::string("\0", 1), {"LEX"}},
  };
  for (const row& r : rows) EXPECT_EQ(lex(r.line), r.tokens) << r.line;
}

TEST(TokenPrec, EveryByteStartsTheExpectedRule) {
  const std::string errors = "\"#$:;\\_XYZxyz";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    std::string line(1, c);
    const std::vector<std::string> got = lex(line);
    const bool expect_error =
        b < 0x20 ? b != '\t' : (b >= 0x7f || errors.find(c) != std::string::npos);
    if (expect_error)
      EXPECT_EQ(got, std::vector<std::string>{"LEX"}) << "byte " << b;
    else
      EXPECT_NE(got.back(), "LEX") << "byte " << b;
  }
}

TEST(TokenPrec, KeepsReturningEolAtTheEnd) {
  scan_buffer buf{"a"};
  EXPECT_EQ(token_prec(buf).kind, prec_kind::OP);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(token_prec(buf).kind, prec_kind::EOL);
}

// The parser relates elements by the symbol's meaning, never by its text: each symbol carries its
// own, and its text is the symbol's.
TEST(TokenPrec, RelationSymbolsCarryWhatTheySay) {
  const struct {
    const char* text;
    relation_symbol relation;
  } rows[] = {{"<", relation_symbol::below},
              {"=", relation_symbol::equivalent},
              {">", relation_symbol::above}};
  for (const auto& r : rows) {
    scan_buffer buf{r.text};
    const prec_token t = token_prec(buf);
    EXPECT_EQ(t.kind, prec_kind::OPR) << r.text;
    EXPECT_EQ(t.relation, r.relation) << r.text;
    EXPECT_EQ(relation_text(r.relation), r.text);
  }
}

}  // namespace
}  // namespace ordval
