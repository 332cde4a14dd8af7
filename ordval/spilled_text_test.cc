#include "ordval/spilled_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace ordval {
namespace {

// What `text` writes to a pipe, read back.
std::string written(spilled_text& text) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(text.write_to(fds[1]), 0);
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  return out;
}

// Text past the bound goes to a file and comes back in order, before what memory still holds;
// after writing, nothing is held, and the next text starts afresh.
TEST(SpilledText, KeepsOrderAcrossMemoryAndFile) {
  for (const std::size_t bound : {std::size_t{0}, std::size_t{5}, std::size_t{1} << 20}) {
    SCOPED_TRACE(bound);
    spilled_text text(bound);
    EXPECT_TRUE(text.empty());
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
      const std::string piece = "line " + std::to_string(i) + "\n";
      text.append(piece);
      expected += piece;
    }
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(written(text), expected);
    EXPECT_TRUE(text.empty());
    text.append("again\n");
    EXPECT_EQ(written(text), "again\n");
  }
}

TEST(SpilledText, ClearDropsEverything) {
  spilled_text text(3);
  text.append("0123456789");
  text.append("abc");
  text.clear();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(written(text), "");
}

}  // namespace
}  // namespace ordval
