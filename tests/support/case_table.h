// The tables of end-to-end cases under tests/e2e: reading them, and writing bytes back in their
// escaped form for messages.
//
// One case per line, fields separated by '|':
//   name | flags | stdin | stdout | stderr | status
// Blank lines and lines starting with '#' are ignored. Leading and trailing blanks of a field are
// not part of it; inside a field these escapes stand for bytes: \n \r \t \0 \s (space) \\ \|
// \xHH. Flags are comma separated, "-" for none; the runner says what they mean.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct table_case {
  int line = 0;  // in the table, from 1
  std::string name, flags, in, out, err;
  int status = 0;
};

// Reads the table at `path` into `cases`. On failure returns false with `error` set to
// "cannot open PATH" or "PATH:LINE: malformed case".
bool read_case_table(const std::string& path, std::vector<table_case>& cases, std::string& error);

// `bytes` with the line feed, the backslash and every byte outside printable ASCII escaped as
// in a table (\n, \\, \xHH), so that a message shows them on one line.
std::string escaped(std::string_view bytes);

}  // namespace test_support
