// Turns the standard-input field of every end-to-end case into one seed file for a fuzz target.
//
//   cases_to_seeds OUTDIR FILE...
//
// For a FILE ending in ".cases" (a table as tests/support/case_table.h reads it), writes
// OUTDIR/<table name>-<line number> for each case. Any other FILE (a sample input) is copied as
// it is. Fails on a malformed case and when no seed was written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/case_table.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR FILE...\n", argv[0]);
    return 2;
  }
  const fs::path out(argv[1]);
  fs::create_directories(out);
  int written = 0;
  for (int t = 2; t < argc; ++t) {
    const fs::path path(argv[t]);
    if (path.extension() != ".cases") {
      if (!std::ifstream(path, std::ios::binary)) {
        std::fprintf(stderr, "cannot open %s\n", argv[t]);
        return 2;
      }
      fs::copy_file(path, out / path.filename(), fs::copy_options::overwrite_existing);
      ++written;
      continue;
    }
    std::vector<test_support::table_case> cases;
    std::string error;
    if (!test_support::read_case_table(argv[t], cases, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    const std::string stem = path.stem().string();
    for (const test_support::table_case& c : cases) {
      std::ofstream seed(out / (stem + "-" + std::to_string(c.line)), std::ios::binary);
      seed.write(c.in.data(), static_cast<std::streamsize>(c.in.size()));
      if (!seed) {
        std::fprintf(stderr, "cannot write a seed for %s:%d\n", argv[t], c.line);
        return 2;
      }
      ++written;
    }
  }
  std::printf("%d seeds in %s\n", written, out.c_str());
  return written > 0 ? 0 : 1;
}
