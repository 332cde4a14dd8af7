/*
 * Drives the renderer by hand, in place of the parser: tokens enter in input order through the add
 * functions, then production functions combine their spans from the inside out. That order matters
 * because neighbouring spans must touch in the arena. The tests cover variable numbering, the
 * checks that throw Parse_error, and the expansion of a finished span into text.
 */
#include "tests/seqval_reference/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/seqval_reference/parser_clause.h"

namespace seqval {
namespace {

// `prefix` followed by the decimal digits of `n`.
std::string numbered(std::string prefix, std::uint64_t n) {
  prefix += std::to_string(n);
  return prefix;
}

TEST(FindVar, NumbersByFirstAppearanceAndRestartsAfterReset) {
  renderer r;
  const std::vector<std::pair<std::string, std::uint64_t>> calls = {
      {"x", 1}, {"Y", 2}, {"x", 1}, {"X", 3}, {"x1", 4}, {"Y", 2}, {"zz_9", 5}};
  // The spelling of a name has no say in its number: "x1" arrives as the fourth new name and gets
  // 4, and "X" is distinct from "x".
  for (const auto& [name, number] : calls) EXPECT_EQ(r.find_var(name), number) << name;
  r.var_reset();
  EXPECT_EQ(r.find_var("x1"), 1u);
  EXPECT_EQ(r.find_var("x"), 2u);
}

TEST(FindVar, KeepsNumbersWhileTheTableGrows) {
  renderer r;
  const std::uint64_t n = 100000;
  // Names carry i * 7 so that a number taken from the name's digits would not pass; the second
  // loop looks the names up in reverse, after all the growth.
  for (std::uint64_t i = 1; i <= n; ++i) ASSERT_EQ(r.find_var(numbered("x", i * 7)), i);
  for (std::uint64_t i = n; i >= 1; --i) ASSERT_EQ(r.find_var(numbered("x", i * 7)), i);
  // Getting n + 1 here shows that the lookups above added no entries.
  EXPECT_EQ(r.find_var("new"), n + 1);
}

// Tokens of one infix tail "op1 a op2 b", added in input order, then reduced from the end.
text_span tail_of(renderer& r, std::string_view op1, std::string_view op2) {
  const text_span o1 = r.add_text(op1);
  const text_span a = r.add_text("a");
  const text_span o2 = r.add_text(op2);
  const text_span b = r.add_text("b");
  // The inner tail is reduced first, since the outer call compares its operator with the first
  // byte of that span.
  return r.tail(o1, a, r.tail(o2, b));
}

TEST(renderer, SameOperatorCheck) {
  const std::vector<std::pair<std::pair<std::string, std::string>, bool>> cases = {
      {{"+", "+"}, true},     {{"+", "&"}, false},      {{"-", "-"}, true},
      {{"-", " -> "}, false}, {{" -> ", " -> "}, true}, {{" -> ", "-"}, false}};
  for (const auto& [ops, same] : cases) {
    // A fresh renderer for each case, because the arena keeps the tokens of earlier ones.
    renderer r;
    if (same) {
      const text_span t = tail_of(r, ops.first, ops.second);
      EXPECT_EQ(r.clause_string(t), ops.first + "a" + ops.second + "b");
    } else {
      EXPECT_THROW(tail_of(r, ops.first, ops.second), Parse_error) << ops.first << ops.second;
    }
  }
}

// Adds the tokens of "Hterms(x,S1) /\ Hterms(y,S2) = N" and reduces the constraint; a symbol "="
// stands for the OP_EQ token.
text_span hterms_zero(renderer& r, std::string_view s1, std::string_view s2, std::string_view n) {
  auto side = [&](std::string_view var, std::string_view sym) {
    hterms_side s{};
    s.hterms = r.add_slot();
    s.l_par = r.add_slot();
    s.term = r.variable(r.add_variable(var));
    s.comma = r.add_slot();
    // The "=" symbol is held as a one-byte code and other symbols as their text, so "=" against
    // "f" fails the byte comparison.
    s.symbol = sym == "=" ? r.symbol_eq(r.add_slot()) : r.add_text(sym);
    s.r_par = r.add_slot();
    return s;
  };
  const hterms_side a = side("x", s1);
  const token_slot inter = r.add_slot();
  const hterms_side b = side("y", s2);
  const token_slot eq = r.add_slot();
  return r.hterms_zero(a, inter, b, eq, r.add_text(n));
}

TEST(renderer, ZeroAndSameSymbolChecks) {
  struct test_case {
    std::string s1, s2, n, expected;  // empty expected: Parse_error
  };
  // "f" and "ff" differ in length, "00" is zero in value but not the single digit required, and
  // the accepted cases print one "0" because the closing literal supplies it.
  const std::vector<test_case> cases = {
      {"f", "f", "0", "Hterms(x1,f) /\\ Hterms(x2,f) = 0"},
      {"=", "=", "0", "Hterms(x1,=) /\\ Hterms(x2,=) = 0"},
      {" -> ", " -> ", "0", "Hterms(x1, -> ) /\\ Hterms(x2, -> ) = 0"},
      {"f", "g", "0", ""},
      {"f", "ff", "0", ""},
      {"=", "f", "0", ""},
      {"f", "f", "00", ""},
      {"f", "f", "1", ""},
  };
  for (const test_case& c : cases) {
    renderer r;
    if (c.expected.empty()) {
      EXPECT_THROW(hterms_zero(r, c.s1, c.s2, c.n), Parse_error) << c.s1 << c.s2 << c.n;
    } else {
      EXPECT_EQ(r.clause_string(hterms_zero(r, c.s1, c.s2, c.n)), c.expected);
    }
  }
}

TEST(renderer, WritesLongTextsInPiecesThatAddUp) {
  // "p(x1,x2,...,xN)" built token by token; far longer than one output piece.
  renderer r;
  const int n = 60000;
  std::string expected = "=> p(";
  const text_span p = r.add_text("p");
  const token_slot l_par = r.add_slot();
  std::vector<text_span> terms;
  std::vector<token_slot> commas;
  for (int i = 1; i <= n; ++i) {
    // Every name is new, so v1 is rendered as x1, v2 as x2 and so on.
    terms.push_back(r.variable(r.add_variable(numbered("v", i))));
    expected.append(numbered("x", i)).append(i < n ? "," : ")");
    if (i < n) commas.push_back(r.add_slot());
  }
  const token_slot r_par = r.add_slot();
  text_span list = terms.back();
  // The list nests to the right, so it is built from the back: commas[n - 2] first joins the last
  // two terms.
  for (int i = n - 2; i >= 0; --i) list = r.terms(terms[i], commas[i], list);
  const text_span clause = r.sequent_implicit(r.application(p, l_par, list, r_par));
  std::vector<std::size_t> sizes;
  std::string written;
  r.write_clause(clause, [&](std::string_view piece) {
    sizes.push_back(piece.size());
    written.append(piece);
  });
  EXPECT_EQ(written, expected);
  // The text is about 400,000 bytes and a piece is handed over once it reaches 64 KiB, so several
  // are due.
  EXPECT_GT(sizes.size(), 1u);
}

}  // namespace
}  // namespace seqval
