/*
 * Feeds clauses to check and compares the whole answer, either the clause in its canonical
 * spelling or a fixed error message. Most tests are tables of input and answer that go through
 * expect_answers. The last two build inputs of a hundred thousand parts and more, to show that
 * neither depth nor length changes the answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seqval/seqval.h"

namespace seqval {
namespace {

constexpr const char* syntax_message = "Syntactical error!";

struct test_case {
  std::string input;
  std::string answer;
};

// A rejected clause is still an ordinary answer: its message is expected in out, with status 0 and
// an empty err. The table inputs have no line feed, so here the end of input ends the clause.
void expect_answers(const std::vector<test_case>& cases) {
  for (const test_case& c : cases) {
    const outcome o = check(c.input);
    EXPECT_EQ(o.out, c.answer) << "input: " << c.input;
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
  }
}

// Variables are renumbered in the answer, so "x = y" gives x1 and x2. A variable or a number is no
// atom by itself, yet either may be a side of an equation.
TEST(Grammar, Atoms) {
  expect_answers({
      {"p(x)", "=> p(x1)"},
      {"x = y", "=> x1 = x2"},
      {"f(a) = 1", "=> f(a) = 1"},
      {"x", syntax_message},
      {"1", syntax_message},
      {"-a", syntax_message},
      {"a+b", syntax_message},
      {"a%", syntax_message},
      {"p()", syntax_message},
      {"p(f())", syntax_message},
      {"x = y = z", syntax_message},
  });
}

// One operator may repeat without parentheses, but two different infix operators need them:
// "a+b&c" is refused and "a+(b&c)" accepted. Needless parentheses are errors too, as around a
// single name, around a whole argument or doubled. Blanks are dropped, while the arrow gains a
// space on each side because the lexer spells it that way.
TEST(Grammar, OperatorsAndParentheses) {
  expect_answers({
      {"p(-a%)", "=> p(-a%)"},
      {"p((-a)%)", "=> p((-a)%)"},
      {"p(-a+b)", "=> p(-a+b)"},
      {"p(a+b+c)", "=> p(a+b+c)"},
      {"p(a+b&c)", syntax_message},
      {"p(a+(b&c))", "=> p(a+(b&c))"},
      {"p((a+b)+c)", "=> p((a+b)+c)"},
      {"p(-(a+b))", "=> p(-(a+b))"},
      {"p((a+b)%)", "=> p((a+b)%)"},
      {"p((a))", syntax_message},
      {"p(((a+b)))", syntax_message},
      {"p(f((a+b)))", syntax_message},
      {"(a+b) = c", syntax_message},
      {"p((-a)+b)", syntax_message},
      {"p(-(-a))", syntax_message},
      {"p(--a)", "=> p(--a)"},
      {"p(~`a)", "=> p(~`a)"},
      {"p(a%'%)", "=> p(a%'%)"},
      {"p(f(x)%, 1', (a*b)')", "=> p(f(x1)%,1',(a*b)')"},
      {"p(a - -b)", "=> p(a--b)"},
      {"p(a->b->c)", "=> p(a -> b -> c)"},
      {"p(a->b-c)", syntax_message},
      {"p(a-b->c)", syntax_message},
      {"p(a -> b)%", syntax_message},
      {"p(~(a+b)%)", "=> p(~(a+b)%)"},
  });
}

// The two arrows differ in what they take: ">>" has a term on its left and terms in the braces,
// ">>=" has atoms or equations in both places. So "a = b >> {c}" fails where "x = y >>= {p, q =
// r}" passes.
TEST(Grammar, Constraints) {
  expect_answers({
      {"p IF a == b", "=> p  IF  a == b"},
      {"p if a == b and c == d And e == f", "=> p  IF  a == b  AND  c == d  AND  e == f"},
      {"p IF a >> {b, f(c)}", "=> p  IF  a >> { b,f(c) }"},
      {"p IF x = y >>= {p, q = r}", "=> p  IF  x1 = x2 >>= { p, q = r }"},
      {"p IF f(a) >>= {q}", "=> p  IF  f(a) >>= { q }"},
      {"p IF a = b >> {c}", syntax_message},
      {"p IF a >> {p(x) = q}", syntax_message},
      {"p IF 1 >>= {q}", syntax_message},
      {"p IF a >> {}", syntax_message},
      {"a == b", syntax_message},
      {"p, a == b", syntax_message},
      {"p => q IF", syntax_message},
      {"p => q IF a == b AND", syntax_message},
      {"p IF a == b IF c == d", syntax_message},
      {"p IF q", syntax_message},
  });
}

// Both Hterms must name the same second argument, so f against g is refused. The number compared
// with must be spelled "0": the lexer makes an INT of "00" as well, so the kind of the token is
// not enough to decide.
TEST(Grammar, HtermsConstraints) {
  expect_answers({
      {"p IF Hterms(x,f) /\\ Hterms(y,f) = 0", "=> p  IF  Hterms(x1,f) /\\ Hterms(x2,f) = 0"},
      {"p IF hterms(x,f) /\\ HTERMS(y,f) <> 0", "=> p  IF  Hterms(x1,f) /\\ Hterms(x2,f) <> 0"},
      {"p IF Hterms(x,f) <>> Hterms(y,f)", "=> p  IF  Hterms(x1,f) <>> Hterms(x2,f)"},
      {"p IF Hterms(f(x),1) <>> Hterms(-y,1)", "=> p  IF  Hterms(f(x1),1) <>> Hterms(-x2,1)"},
      {"p IF Hterms(x,=) <>> Hterms(y,=)", "=> p  IF  Hterms(x1,=) <>> Hterms(x2,=)"},
      {"p IF Hterms(x,+) <>> Hterms(y,+)", "=> p  IF  Hterms(x1,+) <>> Hterms(x2,+)"},
      {"p IF Hterms(x,-) <>> Hterms(y,-)", "=> p  IF  Hterms(x1,-) <>> Hterms(x2,-)"},
      {"p IF Hterms(x,~) <>> Hterms(y,~)", "=> p  IF  Hterms(x1,~) <>> Hterms(x2,~)"},
      {"p IF Hterms(x,') <>> Hterms(y,')", "=> p  IF  Hterms(x1,') <>> Hterms(x2,')"},
      {"p IF Hterms(x,f) /\\ Hterms(y,f) = 1", syntax_message},
      {"p IF Hterms(x,f) /\\ Hterms(y,f) = 00", syntax_message},
      {"p IF Hterms(x,f) /\\ Hterms(y,f) <> 00", syntax_message},
      {"p IF Hterms(x,f) /\\ Hterms(y,g) = 0", syntax_message},
      {"p IF Hterms(x,f) <>> Hterms(y,g)", syntax_message},
      {"p IF Hterms(x,-) <>> Hterms(y,->)", syntax_message},
      {"p IF Hterms(x,z) <>> Hterms(y,z)", syntax_message},
      {"p IF Hterms(x,f(a)) <>> Hterms(y,f(a))", syntax_message},
      {"p IF Hterms(x,==) <>> Hterms(y,==)", syntax_message},
      {"p IF Hterms(x,f) = 0", syntax_message},
      {"p => Hterms(x,f) <>> Hterms(y,f)", syntax_message},
  });
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

// A parser that called itself for each level would need 200000 nested calls for the first input,
// so this guards against recursion as well as fixed limits.
TEST(Grammar, NoDepthOrLengthLimit) {
  const std::size_t n = 200000;
  // Each input is written without blanks or variables, so its text is the input behind "=> ".
  const std::vector<std::string> inputs = {
      std::string("p(") + repeat("f(", n) + "a" + repeat(")", n) + ")",
      std::string("p(a+") + repeat("(a+", n) + "a" + repeat(")", n) + ")",
      std::string("p(") + repeat("-", n) + "a)",
      std::string("p(a") + repeat("%", n) + ")",
      std::string("p(a") + repeat("*a", n) + ")",
      std::string("p(a") + repeat(",a", n) + ")",
      std::string("p") + repeat(", p", n),
  };
  for (const std::string& input : inputs) {
    const outcome o = check(input + "\n");
    // The 3 is the length of "=> "; the line feed added to the input does not come back. The first
    // input has 2 + 400000 + 1 + 200000 + 1 = 600004 bytes, so its answer has 600007.
    EXPECT_EQ(o.out.size(), input.size() + 3);
    // EXPECT_TRUE keeps a failure from printing both huge strings; the first 40 bytes are enough
    // to tell the inputs apart.
    EXPECT_TRUE(o.out == std::string("=> ") + input) << input.substr(0, 40);
  }
}

// An error deep inside a long list ends the parse with the error's answer, and (under the leak
// checker) everything built for the list is freed.
TEST(Grammar, ErrorsDeepInALongList) {
  const std::string atoms = std::string("p") + repeat(", p(a)", 100000);
  // The parse stops in three ways after 100001 good atoms: at a second infix operator, at "#",
  // which begins no token, and at Hterms whose second arguments differ. The answer is the message
  // alone, with nothing of the list before it.
  expect_answers({
      {atoms + ", p(a+b&c)", syntax_message},
      {atoms + ", p(a) #", "Lexicographical error!"},
      {atoms + " IF Hterms(x,f) <>> Hterms(y,g)", syntax_message},
  });
}

}  // namespace
}  // namespace seqval
