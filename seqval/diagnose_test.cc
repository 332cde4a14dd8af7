#include "seqval/diagnose.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "seqval/seqval.h"
#include "tests/support/file_contents.h"

namespace seqval {
namespace {

struct located_case {
  const char* input;
  clause_kind kind;
  std::size_t offset, line, column;
  const char* reason_part;  // a piece the reason must hold
};

// Each kind of failure, with the place it is reported at.
TEST(CheckClause, ReportsKindPlaceAndReason) {
  const std::vector<located_case> cases = {
      {"p(a) => q(#)\n", clause_kind::lexical_error, 10, 1, 11, "'#' begins no token"},
      {"p(_a)", clause_kind::lexical_error, 2, 1, 3, "underscore"},
      {"p(X)\r\n", clause_kind::lexical_error, 4, 1, 5, "carriage return (0x0D)"},
      {"p(\xc3\xa9)", clause_kind::lexical_error, 2, 1, 3, "byte 0xC3"},
      {"p \\ q", clause_kind::lexical_error, 2, 1, 3, "line continuation"},
      {"p(\x01)", clause_kind::lexical_error, 2, 1, 3, "control character 0x01"},
      {"p(a,\\\n  $b)", clause_kind::lexical_error, 8, 2, 3, "'$'"},
      {"", clause_kind::syntax_error, 0, 1, 1, "unexpected end of input"},
      {"\n", clause_kind::syntax_error, 0, 1, 1, "unexpected end of line"},
      {"p => q => r", clause_kind::syntax_error, 7, 1, 8, "unexpected '=>'"},
      {"p()", clause_kind::syntax_error, 2, 1, 3, "after '('"},
      {"p(a", clause_kind::syntax_error, 3, 1, 4, "')'"},
      {"p(a,\\\nb) )\n", clause_kind::syntax_error, 9, 2, 4, "unexpected ')'"},
      {"p If q == r If s\n", clause_kind::syntax_error, 12, 1, 13, "unexpected 'If'"},
      {"p(a+b&c)", clause_kind::syntax_error, 5, 1, 6, "'+' and '&' are mixed"},
      // A syntax error before a byte that begins no token: the parse never reached the byte.
      {"p) #", clause_kind::syntax_error, 1, 1, 2, "unexpected ')'"},
      {"p(a+b&c)#", clause_kind::syntax_error, 5, 1, 6, "'+' and '&' are mixed"},
      {"p IF Hterms(x,f) <>> Hterms(y,g)#", clause_kind::syntax_error, 30, 1, 31, "'f' and 'g'"},
      {"x = a+b-c", clause_kind::syntax_error, 7, 1, 8, "'+' and '-' are mixed"},
      {"p IF Hterms(x,f) /\\ Hterms(y,f) = 1", clause_kind::syntax_error, 34, 1, 35,
       "compared with 0 only"},
      {"p IF Hterms(x,f) <>> Hterms(y,g)", clause_kind::syntax_error, 30, 1, 31, "'f' and 'g'"},
      // A check failed for a token read before the stop, on an earlier line than the stop; the
      // chain that also lacks its ')' is told where the parse stopped.
      {"p(a + \\\n b * c \\\n + d)", clause_kind::syntax_error, 11, 2, 4, "'+' and '*' are mixed"},
      {"p IF Hterms(x,f) <>> Hterms(y,\\\ng\\\n)", clause_kind::syntax_error, 32, 2, 1,
       "'f' and 'g'"},
      {"p(a+b&c", clause_kind::syntax_error, 7, 1, 8, "besides, the infix operators"},
  };
  for (const located_case& c : cases) {
    SCOPED_TRACE(c.input);
    const clause_result r = check_clause(c.input);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.column, c.column);
    EXPECT_NE(r.reason.find(c.reason_part), std::string::npos) << r.reason;
    EXPECT_EQ(r.text, check(c.input).out);
  }
}

// What could have come is worked out from the grammar: the list names exactly those tokens.
TEST(CheckClause, ListsWhatCouldHaveCome) {
  EXPECT_EQ(check_clause("=>\n").reason,
            "unexpected end of line; expected a name, a variable, a number, '-', a prefix "
            "operator or '(' after '=>'");
  EXPECT_EQ(check_clause("p => q IF\n").reason,
            "unexpected end of line; expected a name, a variable, a number, '-', a prefix "
            "operator, '(' or Hterms after 'IF'");
  // A ')' inside an Hterms before its symbol is no end of the constraint: no symbols compared.
  EXPECT_EQ(check_clause("p IF Hterms(a,f) <>> Hterms(b)").reason,
            "unexpected ')'; expected '-', a postfix operator, an infix operator, '(' or ',' after "
            "'b'");
  EXPECT_EQ(check_clause("p IF Hterms(a,f) <>> Hterms(b,)").reason,
            "unexpected ')'; expected a name, a number, '-', a prefix operator, a postfix "
            "operator, an infix operator or '=' after ','");
  // The closing parenthesis would complete a constraint whose symbols differ: nothing could
  // have come.
  EXPECT_EQ(check_clause("p IF Hterms(a,f) <>> Hterms(b,g x").reason, "unexpected 'x' after 'g'");
  // The chain check and a missing parenthesis: both are told.
  EXPECT_EQ(check_clause("p(a+b&c").reason,
            "unexpected end of input; expected '-', a postfix operator, an infix operator, '(', "
            "')' or ',' after 'c'; besides, the infix operators '+' and '&' are mixed in one "
            "chain");
}

TEST(CheckClause, AcceptedHasTextAndNoPlace) {
  const clause_result r = check_clause("p(X, Y) => q(Y)\nrest");
  EXPECT_EQ(r.kind, clause_kind::accepted);
  EXPECT_EQ(r.text, "p(x1,x2) => q(x2)");
  EXPECT_EQ(r.consumed, 16u);
  EXPECT_EQ(r.line, 0u);
  EXPECT_EQ(r.column, 0u);
  EXPECT_TRUE(r.reason.empty());
}

// consumed is where the next clause begins, as --each goes on.
TEST(CheckClause, ConsumedReachesTheNextClause) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"p\nq", 2},         {"p", 1},
      {"p(#) x\nq", 7},    {"p(a\nq", 4},
      {"p(a+b&c)\nq", 9},  {"p) \\\nmore\nq", 10},
      {"p \\\\\nq\nr", 7}, {"p IF Hterms(x,f) /\\ Hterms(y,f) = 1 x\nq", 38},
      {"p(#", 3},          {"", 0},
  };
  for (const auto& [input, consumed] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(check_clause(input).consumed, consumed);
  }
}

// Whatever the clause, the result agrees with the program's answer.
TEST(CheckClause, AgreesWithTheAnswerOnTheExamples) {
  for (const auto& entry : std::filesystem::directory_iterator(SEQVAL_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".in") continue;
    const std::string input = test_support::file_contents(entry.path());
    SCOPED_TRACE(entry.path().string());
    const clause_result r = check_clause(input);
    const outcome o = check(input);
    EXPECT_EQ(r.text, o.out);
    const clause_kind expected = o.out == "Lexicographical error!" ? clause_kind::lexical_error
                                 : o.out == "Syntactical error!"   ? clause_kind::syntax_error
                                                                   : clause_kind::accepted;
    EXPECT_EQ(r.kind, expected);
    if (expected != clause_kind::accepted) {
      EXPECT_FALSE(r.reason.empty());
    }
  }
}

TEST(SkipRest, StopsAfterTheFirstLineFeedNoBackslashContinues) {
  EXPECT_EQ(skip_rest_of_clause("ab\ncd", 0), 3u);
  EXPECT_EQ(skip_rest_of_clause("a\\\nb\nc", 0), 5u);
  EXPECT_EQ(skip_rest_of_clause("abc", 1), 3u);
  EXPECT_EQ(skip_rest_of_clause("a\n", 2), 2u);
}

}  // namespace
}  // namespace seqval
