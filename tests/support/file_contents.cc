/*
 * Streams the whole file through a string buffer, in binary mode so line endings survive.
 */
#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

namespace test_support {

std::string file_contents(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace test_support
