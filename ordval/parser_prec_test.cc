#include "ordval/parser_prec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ordval/parser_prec_testing.h"

namespace ordval {
namespace {

std::string show(const name_pool& pool, const std::vector<name_id>& names) {
  std::string s = "[";
  for (size_t i = 0; i < names.size(); ++i) s += (i ? "," : "") + pool.text(names[i]);
  return s + "]";
}

// The outcome of parsing a line: "end", "continue", "syntax" or "lex", followed by every
// relation handed over, in order, as " left right symbol".
std::string parse(std::string_view line) {
  std::string calls;
  name_pool pool;
  relation_fn record = [&](const std::vector<name_id>& l, const std::vector<name_id>& r,
                           relation_symbol rel) {
    calls += " " + show(pool, l) + show(pool, r) + std::string(relation_text(rel));
  };
  scan_buffer buf{line};
  try {
    return (ePREC(pool, record, buf) ? "end" : "continue") + calls;
  } catch (const Parse_error&) {
    return "syntax" + calls;
  } catch (const Prec_Lex_Error&) {
    return "lex" + calls;
  }
}

TEST(EPrec, RelationsInGrammarOrder) {
  struct row {
    const char* line;
    const char* outcome;
  };
  const row rows[] = {
      {"[a b > c, d]", "continue [a,b][c,d]>"},
      {"[a > b = c]", "continue [a][b]> [b][c]="},
      {"[(a > b) = c]", "continue [a][b]> [b][c]="},
      {"[a > (b = c) < d]", "continue [b][c]= [a][c]> [c][d]<"},
      {"[(a > b) = (c < (d > e))]", "continue [a][b]> [d][e]> [c][e]< [b][e]="},
      {"[a, >, b = c]", "continue [a,>,b][c]="},
      {"[a b, c]", "continue"},
      {"[a]", "continue"},
      {"[>]", "continue"},
      {"[> > <]", "continue [>][<]>"},
      {"[= = =]", "continue [=][=]="},
      {"[a > >, b]", "continue [a][>,b]>"},
      {"[a - > b]", "continue [a,-][b]>"},
      {"[a -> b]", "continue"},
      {"[{a} > b]", "continue [a][b]>"},
      {"[a a > b]", "continue [a,a][b]>"},
      {"[a > (b > c)]", "continue [b][c]> [a][c]>"},
      {"[a, b c, d e > f]", "continue [a,b,c,d,e][f]>"},
      {"[a1 b_2 < c3 = 4d > e]", "continue [a1,b_2][c3]< [c3][4,d]= [4,d][e]>"},
      {"\t[ a\t>b ]\t", "continue [a][b]>"},
      {"[a, =, b]", "continue"},
      {"[]", "end"},
      {" [ ] ", "end"},
      // Syntax errors, with what was applied before the rejected token.
      {"[] a", "syntax"},
      {"", "syntax"},
      {"   ", "syntax"},
      {"a > b", "syntax"},
      {"[a > b", "syntax"},
      {"[a > b) ]", "syntax [a][b]>"},
      {"[a > c] c", "syntax [a][c]>"},
      {"[()]", "syntax"},
      {"[(a]", "syntax"},
      {"[a)]", "syntax"},
      {"[a (b)]", "syntax"},
      {"[> a]", "syntax"},
      {"[a >]", "syntax"},
      {"[a > > b]", "syntax"},
      {"[, a]", "syntax"},
      {"[a ,]", "syntax"},
      {"[a,,b]", "syntax"},
      {"[> <]", "syntax"},
      {"[a, > b]", "syntax"},
      {"]#", "syntax"},
      // The first problem in reading order decides.
      {"[a # b]", "lex"},
      {"[a > b] #", "lex [a][b]>"},
      {"[a > b]#", "lex [a][b]>"},
      {"[a > b #", "lex"},
      {"[a > b]] ", "syntax [a][b]>"},
      {"[a > b] [c]", "syntax [a][b]>"},
      {"[a > b, ]", "syntax"},
      {"[a > y]", "lex"},
      {"[]\r", "lex"},
  };
  for (const row& r : rows) EXPECT_EQ(parse(r.line), r.outcome) << r.line;
}

// The names a line leaves in the pool, in id order: every token read is interned as it is read,
// relation symbols included, up to the token that ends the parse.
TEST(EPrec, InternsTheNamesReadInReadingOrder) {
  struct row {
    const char* line;
    const char* names;
  };
  const row rows[] = {
      {"[b a > c]", "b a > c"},
      {"[b, a < b c]", "b a < c"},
      {"[12ab = c_1 -> +]", "12 ab = c_1  ->  +"},
      {"[a > b > a]", "a > b"},
      {"[a > (b < c)]", "a > b < c"},
      {"[a, > b]", "a > b"},
      {"[a > b) c]", "a > b"},
      {"[a > b # c]", "a > b"},
      {"[a > b] c", "a > b c"},
      {"[x > a]", ""},
      {"[]", ""},
  };
  for (const row& r : rows) {
    name_pool pool;
    relation_fn ignore = [](const auto&, const auto&, relation_symbol) {};
    const std::string line = r.line;
    scan_buffer buf{line};
    try {
      ePREC(pool, ignore, buf);
    } catch (const Parse_error&) {
    } catch (const Prec_Lex_Error&) {
    }
    std::string names;
    for (name_id n = 0; n < pool.size(); ++n) names += (n ? " " : "") + pool.text(n);
    EXPECT_EQ(names, r.names) << r.line;
  }
}

TEST(EPrec, NoTokenIsRequestedAfterTheLine) {
  // The parse stops at EOL; the buffer is left at the end of the text without error.
  const std::string line = "[a > b]";
  scan_buffer buf{line};
  name_pool pool;
  relation_fn ignore = [](const auto&, const auto&, relation_symbol) {};
  EXPECT_FALSE(ePREC(pool, ignore, buf));
  EXPECT_EQ(buf.pos, line.size());
}

TEST(EPrec, DeepNestingAndLongGroups) {
  std::string line = "[";
  for (int i = 0; i < 100000; ++i) line += "(";
  line += "a";
  for (int i = 0; i < 100000; ++i) line += ")";
  line += " > b]";
  EXPECT_EQ(parse(line), "continue [a][b]>");
  std::string group = "[";
  for (int i = 0; i < 100000; ++i) group += "a ";
  group += "> b]";
  size_t count = 0;
  name_pool pool;
  relation_fn record = [&](const std::vector<name_id>& l, const auto&, relation_symbol) {
    count = l.size();
  };
  scan_buffer buf{group};
  EXPECT_FALSE(ePREC(pool, record, buf));
  EXPECT_EQ(count, 100000u);
}

// Errors that end a line while its stack has outgrown the parser's own arrays: the answer is the
// error's, and (under the leak checker) the grown stack is freed.
TEST(EPrec, ErrorsDeepInALongGroup) {
  std::string group = "[";
  for (int i = 0; i < 100000; ++i) group += "a ";
  EXPECT_EQ(parse(group + "# > b]"), "lex");
  EXPECT_EQ(parse(group + "a b, > b]"), "syntax");
  // The relation is handed over before the bad parenthesis is met.
  const std::string applied = parse(group + "> b) ]");
  EXPECT_TRUE(applied.starts_with("syntax [a,a,") && applied.ends_with(",a][b]>"));
  EXPECT_EQ(applied.size(), std::string("syntax [][b]>").size() + 2 * 100000 - 1);
}

// Lines of plain groups and relation symbols are read without the parser: whatever the line,
// the parse must leave what the grammar alone leaves, to the names in the pool and the place the
// buffer stopped at. Random lines are drawn from tokens that make plain lines likely, and from
// every other kind of token and byte, so that the shortcut is also seen handing lines back.
TEST(EPrec, ShortcutLeavesWhatTheGrammarLeaves) {
  const char* const pieces[] = {"[", "]", "a",  "b", "cd", "12",  "4x",  "<",  "=",   ">",
                                ",", " ", "\t", "(", ")",  "{",   "}",   "->", "-",   "#",
                                "x", "_", "\r", "!", "[]", " > ", "a_1", ", ", "\x80"};
  std::mt19937 random(20261217);
  std::vector<std::string> lines = {
      "[a > b]",  "[a b, c < d = e]", "[> > <]", "[a, >, b]", "[a >> b]", "[a > b] ", "[a > b]x",
      "[a > b]]", "[a -> b]",         "[a, b,]", "[ ]",       "[]",       "",         "[a > b"};
  for (int i = 0; i < 20000; ++i) {
    std::string line = random() % 2 ? "[" : "";
    const std::size_t count = random() % 12;
    for (std::size_t k = 0; k < count; ++k) line += pieces[random() % std::size(pieces)];
    if (random() % 2) line += "]";
    lines.push_back(line);
  }
  for (const std::string& line : lines)
    ASSERT_EQ(parse_trace(line, false), parse_trace(line, true)) << line;
}

}  // namespace
}  // namespace ordval
