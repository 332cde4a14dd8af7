// The diagnosis that the parser records as it rejects against the one found by probing: on many
// generated clauses, both give the same kind, text, place, reason and consumed bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "seqval/seqval.h"
#include "tests/seqval_reference/probe_diagnosis.h"

namespace seqval {
namespace {

// Builds clauses at random: mostly well formed, with chains of one operator and of several,
// nested parentheses, applications and every kind of constraint, and Hterms symbols that differ
// now and then; or a soup of tokens of every kind.
class clause_maker {
 public:
  explicit clause_maker(unsigned seed) : rng_(seed) {}

  std::string clause() {
    std::string out;
    if (chance(4)) out += "=> ";
    atom_list(out);
    if (chance(2)) {
      out += " => ";
      if (chance(4) == 0) atom_list(out);
    }
    if (chance(2)) {
      out += pick({" IF ", " if ", " If "});
      for (int n = 1 + pick_index(3); n > 0; --n) {
        constraint(out);
        if (n > 1) out += pick({" AND ", " and "});
      }
    }
    return out;
  }

  std::string soup() {
    static const std::vector<std::string> tokens = {
        "f",   "g",      "p",  "q(",   "X",  "y",   "z1",   "0",   "1",   "00", "-",   "~",
        "`",   "%",      "'",  "+",    "&",  "*",   "->",   "<",   ">",   "/",  "(",   ")",
        ",",   "=>",     "=",  "==",   ">>", ">>=", "<>",   "<>>", "/\\", "{",  "}",   "IF",
        "and", "Hterms", "\n", "\\\n", "#",  "_",   "\r\n", "\\",  "é",   "\t", "a_b", "2x"};
    std::string out;
    for (int n = pick_index(14); n > 0; --n) {
      out += tokens[static_cast<std::size_t>(pick_index(static_cast<int>(tokens.size())))];
      if (chance(2)) out += " ";
    }
    return out;
  }

  // `text` changed once: cut short, a piece dropped, or a token put in.
  std::string mutated(std::string text) {
    if (text.empty()) return text;
    const std::size_t at = static_cast<std::size_t>(pick_index(static_cast<int>(text.size())));
    switch (pick_index(4)) {
      case 0:
        return text.substr(0, at);
      case 1:
        return text.erase(at, static_cast<std::size_t>(1 + pick_index(3)));
      case 2:
        // Besides, some mistakes that people make, for the hints on them.
        return text.insert(
            at, pick({")", "(",  ",",    "+",    "&",     "=",      "IF", "#",  "\n",   " x ",
                      "{", ">=", " -> ", " iF ", " anD ", "HTerms", "X",  ",)", ", =>", ", }"}));
      default:
        return text + pick({"", "\n", ")", " #", "\nnext"});
    }
  }

 private:
  int pick_index(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int n) { return pick_index(n) == 0; }
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + pick_index(static_cast<int>(choices.size())));
  }

  void operand(std::string& out, int depth) {
    if (chance(5)) out += pick({"-", "~", "`"});
    if (depth > 0 && chance(4)) {
      out += "(";
      if (chance(4)) {
        out += pick({"~", "-"});
        operand(out, depth - 1);
        out += ")";
        out += pick({"%", "'"});
      } else {
        chain(out, depth - 1, true);
        out += ")";
      }
    } else if (depth > 0 && chance(4)) {
      out += pick({"f(", "g(", "h("});
      for (int n = 1 + pick_index(3); n > 0; --n) {
        term(out, depth - 1);
        if (n > 1) out += ",";
      }
      out += ")";
    } else {
      out += pick({"a", "b", "X", "Y", "z", "0", "12", "c"});
    }
    if (chance(6)) out += pick({"%", "'"});
  }

  // A chain of at least two operands when `grouped`, else of one or more; mostly of one
  // operator.
  void chain(std::string& out, int depth, bool grouped) {
    const std::string op = pick({"+", "&", "*", "-", "->", "<", "/", "^"});
    const int operands = grouped ? 2 + pick_index(3) : 1 + pick_index(3);
    for (int i = 0; i < operands; ++i) {
      if (i > 0) out += chance(6) ? pick({"+", "&", "-", "->", "*"}) : op;
      operand(out, depth);
    }
  }

  void term(std::string& out, int depth) { chain(out, depth, false); }

  void atom(std::string& out) {
    if (chance(2)) {
      out += pick({"p", "q", "r"});
      if (chance(2)) {
        out += "(";
        term(out, 2);
        out += ")";
      }
    } else {
      term(out, 2);
      if (chance(2)) {
        out += " = ";
        term(out, 2);
      }
    }
  }

  void atom_list(std::string& out) {
    for (int n = 1 + pick_index(3); n > 0; --n) {
      atom(out);
      if (n > 1) out += ", ";
    }
  }

  void hterms(std::string& out) {
    const auto side = [&] {
      out += pick({"Hterms(", "hterms(", "HTERMS("});
      term(out, 1);
      out += ",";
      out += pick({"f", "f", "g", "=", "->", "+", "0", "-"});
      out += ")";
    };
    side();
    const bool inter = chance(2);
    out += inter ? " /\\ " : " <>> ";
    side();
    if (inter) out += std::string(pick({" = ", " <> "})) + pick({"0", "0", "0", "1", "00"});
  }

  void constraint(std::string& out) {
    switch (pick_index(5)) {
      case 0:
        term(out, 2);
        out += " == ";
        term(out, 2);
        return;
      case 1:
        term(out, 2);
        out += " >> { ";
        for (int n = 1 + pick_index(3); n > 0; --n) {
          term(out, 1);
          if (n > 1) out += ", ";
        }
        out += " }";
        return;
      case 2:
        if (chance(2)) {
          out += "f";
        } else {
          term(out, 1);
          out += " = ";
          term(out, 1);
        }
        out += " >>= { ";
        atom_list(out);
        out += " }";
        return;
      default:
        hterms(out);
    }
  }

  std::mt19937 rng_;
};

// Line and column, from 1, of byte `offset` of `text`, counted here afresh.
std::pair<std::size_t, std::size_t> line_and_column(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    column = text[i] == '\n' ? 1 : column + 1;
    if (text[i] == '\n') ++line;
  }
  return {line, column};
}

void expect_same(const std::string& input) {
  SCOPED_TRACE(::testing::PrintToString(input));
  const clause_result got = check_clause(input);
  clause_result want = probe_check_clause(input);
  if (probe_misreads_hterms(input, want)) {
    EXPECT_TRUE(got.reason.starts_with("unexpected ')'")) << got.reason;
    want.reason = got.reason;
  }
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.consumed, want.consumed);
  // A hint on a likely mistake is appended to the reason, and the place is where it was made.
  if (hinted(got, want)) {
    EXPECT_EQ(hint_problem(input, got, want), "") << got.reason;
    EXPECT_EQ(std::pair(got.line, got.column), line_and_column(input, got.offset));
    return;
  }
  // Probing places an error where the parse stopped. For a fault that began earlier the place is
  // that of the token the reason blames: before the stop, spelled as the reason names it.
  if (const std::string blamed = token_blamed_before_stop(got.reason); !blamed.empty()) {
    EXPECT_LT(got.offset, want.offset);
    EXPECT_EQ(input.substr(got.offset, blamed.size()), blamed);
    EXPECT_EQ(std::pair(got.line, got.column), line_and_column(input, got.offset));
  } else {
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.column, want.column);
  }
  EXPECT_EQ(got.reason, want.reason);
}

TEST(Position, CountsLinesAndBytes) {
  EXPECT_EQ(position_of("abc", 0).column, 1u);
  EXPECT_EQ(position_of("abc", 2).column, 3u);
  EXPECT_EQ(position_of("a\nbc", 3).line, 2u);
  EXPECT_EQ(position_of("a\nbc", 3).column, 2u);
  EXPECT_EQ(position_of("\xc3\xa9x", 2).column, 3u);  // bytes, not characters
}

TEST(RecordedDiagnosis, AgreesWithProbingOnGeneratedClauses) {
  clause_maker make(20261217);
  int rejected = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string whole = make.clause();
    for (const std::string& input : {whole, make.mutated(whole), make.mutated(whole) + "\n"}) {
      expect_same(input);
      if (check_clause(input).kind != clause_kind::accepted) ++rejected;
    }
    if (::testing::Test::HasFailure()) return;
  }
  // The comparison is only worth something when many of the clauses are rejected.
  EXPECT_GT(rejected, 2000);
}

TEST(RecordedDiagnosis, AgreesWithProbingOnTokenSoup) {
  clause_maker make(7);
  for (int i = 0; i < 4000; ++i) {
    expect_same(make.soup());
    if (::testing::Test::HasFailure()) return;
  }
}

// An error at every place of a few clauses: each prefix, ended in a line feed or not.
TEST(RecordedDiagnosis, AgreesWithProbingOnEveryPrefix) {
  const std::vector<std::string> clauses = {
      "p(X, f(a+b+c)) = q(~(-Y)%) => r IF a == b AND g(x) >> { c, d } and e = f >>= { s(t), u }",
      "=> p IF Hterms(f(a),g) /\\ Hterms(b->c->d,g) <> 0 AND Hterms(a,=) <>> Hterms(b,=)",
      "x = (a->b)&c, (~a)' * b, f(g(h(1,2),(x+y)),z) => q IF f >>= { (a&b)&c }",
      "p(a+b&c) IF Hterms(a,f) /\\ Hterms(b,g) = 1",
      // Mistakes with hints, which every prefix past the mistake shows.
      "p(X) => q(X) IF q(X) >= { r(X) }",
      "p IF hTerms(x,f) <>> Hterms(y,f) anD a == b",
      "p(f(a, b,), c) => q IF x >> { y, }",
      "p, q, => r,",
      // Spellings longer than a message shows, before and at the stop.
      "p(name_longer_than_a_message_shows_it_by_some_bytes + X_longer_than_a_message_shows_it"
      "_by_some_bytes & c) IF Hterms(a,symbol_longer_than_a_message_shows_it_by_some) <>> "
      "Hterms(b,f)",
  };
  for (const std::string& clause : clauses) {
    for (std::size_t n = 0; n <= clause.size(); ++n) {
      expect_same(clause.substr(0, n));
      expect_same(clause.substr(0, n) + "\n");
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace seqval
