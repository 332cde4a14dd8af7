// Keeps the bundled examples true: each NAME.in, fed to the validator, answers NAME.out exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "seqval/run.h"

namespace seqval {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Examples, AnswersMatch) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SEQVAL_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".in") continue;
    std::filesystem::path expected = entry.path();
    expected.replace_extension(".out");
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    EXPECT_EQ(check(slurp(entry.path())).out, slurp(expected)) << entry.path();
    ++seen;
  }
  EXPECT_GE(seen, 4);
}

}  // namespace
}  // namespace seqval
