// Keeps the bundled examples true: each NAME.in, fed to the validator, answers NAME.out exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "seqval/run_testing.h"
#include "tests/support/file_contents.h"

namespace seqval {
namespace {

TEST(Examples, AnswersMatch) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SEQVAL_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".in") continue;
    std::filesystem::path expected = entry.path();
    expected.replace_extension(".out");
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    EXPECT_EQ(check(test_support::file_contents(entry.path())).out,
              test_support::file_contents(expected))
        << entry.path();
    ++seen;
  }
  EXPECT_GE(seen, 4);
}

}  // namespace
}  // namespace seqval
