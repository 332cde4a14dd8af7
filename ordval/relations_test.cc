#include "ordval/relations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"

namespace ordval {
namespace {

std::vector<std::string> v(std::initializer_list<const char*> names) {
  return {names.begin(), names.end()};
}

// The table in iteration order as "name: (equivalents; lower)" items joined by ", ".
std::string entries(const op_table& t) {
  std::string s;
  t.iter([&](const std::string& name, const prec_entry& e) {
    if (!s.empty()) s += ", ";
    s += name + ": (";
    for (size_t i = 0; i < e.equivalents->size(); ++i) s += (i ? " " : "") + (*e.equivalents)[i];
    s += ";";
    for (size_t i = 0; i < e.lower->size(); ++i) s += (i ? " " : "") + (*e.lower)[i];
    s += ")";
  });
  return s;
}

// Applies lines that parse, without the checks of the run.
std::string apply(std::initializer_list<const char*> lines) {
  Dico dico;
  for (const char* line : lines) {
    scan_buffer buf{line};
    ePREC(dico, buf);
  }
  return entries(dico.main_dict);
}

TEST(ListOps, MyUnionAndExcept) {
  EXPECT_EQ(*my_union(v({"a", "b", "a", "c"}), v({"c", "d"})), v({"c", "d", "a", "b"}));
  EXPECT_EQ(*my_union(v({}), v({"x"})), v({"x"}));
  auto l = std::make_shared<const std::vector<std::string>>(v({"a", "b", "a"}));
  EXPECT_EQ(*except("a", l), v({"b", "a"}));
  EXPECT_EQ(except("z", l), l);
}

TEST(TraiterPrec, WorkedExamples) {
  struct Row {
    std::initializer_list<const char*> lines;
    const char* table;
  };
  const Row rows[] = {
      {{"[a > b]"}, "a: (;b)"},
      {{"[a > b]", "[b > c]"}, "a: (;c b), b: (;c)"},
      {{"[a b > c d]"}, "a: (;d c), b: (;d c)"},
      {{"[a = b > c]"}, "a: (b;c), b: (a;c)"},
      {{"[a > b]", "[b = c]"}, "c: (b;), a: (;c b), b: (c;)"},
      {{"[a = c]", "[b = d]", "[b > a]"}, "c: (a;), d: (b;a c), a: (c;), b: (d;a c)"},
      {{"[e > a = b]", "[c = a]"}, "c: (a b;), e: (;a b c), a: (b c;), b: (a c;)"},
      {{"[a > b]", "[b > a]"}, "a: (;b a), b: (;b a)"},
      {{"[a = a]"}, "a: (;)"},
      {{"[= = =]"}, "=: (;)"},
      {{"[a = =]"}, "=: (a;), a: (=;)"},
      {{"[a > a]"}, "a: (;a)"},
      {{"[a > b]", "[a = b]"}, "a: (b;b), b: (a;b)"},
      {{"[a > b]", "[c = a]"}, "c: (a;b), a: (c;b)"},
      {{"[a b = b c]"}, "c: (b a;), a: (b c;), b: (c a;)"},
      {{"[a b = c]"}, "c: (a b;), a: (c b;), b: (c a;)"},
  };
  for (const Row& r : rows) {
    std::string lines;
    for (const char* l : r.lines) lines += std::string(l) + " ";
    EXPECT_EQ(apply(r.lines), r.table) << lines;
  }
}

TEST(TraiterPrec, KnownFactsChangeNothingNotEvenTheOrder) {
  // a and l share a bucket: rewriting a would move it in front of l.
  Dico dico;
  traiter_prec(dico, v({"a"}), v({"b"}), ">");
  traiter_prec(dico, v({"l"}), v({"b"}), ">");
  const std::string before = entries(dico.main_dict);
  EXPECT_EQ(before, "l: (;b), a: (;b)");
  traiter_prec(dico, v({"a", "a"}), v({"b"}), ">");
  traiter_prec(dico, v({"b"}), v({"a"}), "<");
  EXPECT_EQ(entries(dico.main_dict), before);
}

TEST(TraiterPrec, UnknownRelationFailsBeforeChangingAnything) {
  Dico dico;
  try {
    traiter_prec(dico, v({"a"}), v({"b"}), "#");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, "traiter_prec: Erreur impossible !");
  }
  EXPECT_EQ(dico.main_dict.size(), 0u);
}

}  // namespace
}  // namespace ordval
