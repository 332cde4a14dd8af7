#include "seqval/parser_direct.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/seqval_reference/engine_diff.h"

namespace seqval {
namespace {

constexpr const char* lexical_message = "Lexicographical error!";
constexpr const char* syntax_message = "Syntactical error!";

// Inputs whose answer hangs on when a token is asked for relative to a context check, or on
// where exactly the first impossible token is. Each is run through both parsers; the expected
// answer pins down that the pair agrees for the right reason.
TEST(DirectParser, AgreesWithTheGeneratedParserAtEveryCheckPoint) {
  struct test_case {
    std::string input;
    std::string answer;
  };
  const std::vector<test_case> cases = {
      // An Hterms constraint is checked right after its last token, before the next is read.
      {"p IF Hterms(a,b) <>> Hterms(c,d)#", syntax_message},
      {"p IF Hterms(a,b) <>> Hterms(c,b)#", lexical_message},
      {"p IF Hterms(a,b) /\\ Hterms(c,b) = 1#", syntax_message},
      {"p IF Hterms(a,b) /\\ Hterms(c,d) = 0#", syntax_message},
      {"p IF Hterms(a,=) /\\ Hterms(c,=) <> 0", "=> p  IF  Hterms(a,=) /\\ Hterms(c,=) <> 0"},
      {"p IF Hterms(a,->) <>> Hterms(c,->) and x == y",
       "=> p  IF  Hterms(a, -> ) <>> Hterms(c, -> )  AND  x1 == x2"},
      // A chain is checked once the token after its last operand has been read.
      {"p(a+b*c#", lexical_message},
      {"p(a+b*c)#", syntax_message},
      {"p((a+b*c)#", syntax_message},
      {"p(a+b+c)#", lexical_message},
      {"p(a->b-c, d)", syntax_message},
      // The first token that cannot continue the clause ends it, whatever follows.
      {"p((a)#", syntax_message},
      {"p((-a)#", lexical_message},
      {"p((-a)%#", lexical_message},
      {"p((a+b)#", lexical_message},
      {"p((a+b))#", syntax_message},
      {"x#", lexical_message},
      {"x,#", syntax_message},
      {"p => q => r", syntax_message},
      {"=> p =>", syntax_message},
      {"p =>", "p =>"},
      {"p => IF a == b", "p =>  IF  a == b"},
      {"=>", syntax_message},
      {"", syntax_message},
      {"p IF p >>= {q, r = s}", "=> p  IF  p >>= { q, r = s }"},
      {"p IF x >>= {q}", syntax_message},
      {"p IF f(x) >>= {q}", "=> p  IF  f(x1) >>= { q }"},
      {"p IF a >> {b, c(d)} and e = f >>= {g}", "=> p  IF  a >> { b,c(d) }  AND  e = f >>= { g }"},
      {"p(X, Y, X, Z1) => q(Y)", "p(x1,x2,x1,x3) => q(x2)"},
      {"p(x) \\\n , q", "=> p(x1), q"},
      {"p(x)\n#", "=> p(x1)"},
  };
  for (const test_case& c : cases) {
    EXPECT_EQ(engine_difference(c.input), "") << "input: " << c.input;
    EXPECT_EQ(check(c.input).out, c.answer) << "input: " << c.input;
  }
}

// Clauses spliced together from fragments that reach every state of the grammar, in every order
// a small generator comes up with; each must give the same run under both parsers.
TEST(DirectParser, AgreesWithTheGeneratedParserOnGeneratedClauses) {
  const std::vector<std::string> fragments = {
      "p",   "q(",  "f(", "x",   "Y",   "1",   "0",  "(",   ")",     ",",      ", ",    "=",
      "==",  "=>",  "+",  "*",   "-",   "->",  "~",  "`",   "%",     "'",      "if ",   " IF ",
      "and", "AND", "{",  "}",   ">>",  ">>=", "<>", "<>>", "/\\",   "Hterms", "#",     "\\\n",
      " ",   "\n",  "a",  "a_1", "Zed", "00",  "!",  "@",   "x = y", "p(x)",   "(a+b)", "(-a)"};
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % n;
  };
  int agreed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string input;
    for (std::uint64_t n = 1 + next(16); n > 0; --n) input += fragments[next(fragments.size())];
    const std::string difference = engine_difference(input);
    ASSERT_EQ(difference, "") << "input: " << input;
    ++agreed;
  }
  EXPECT_EQ(agreed, 20000);
}

}  // namespace
}  // namespace seqval
