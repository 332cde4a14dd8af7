/*
 * Turns a text table into cases, and bytes back into the table's escapes. The reader takes a line
 * at a time, has a helper split and decode it, and appends a case to the caller's vector. It stops
 * at the first malformed line, so the cases read before that one stay in the vector.
 */
#include "tests/support/case_table.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace test_support {
namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded fields of one case line, blanks around each field trimmed unless escaped; false
// on a malformed escape.
bool fields_of(const std::string& line, std::vector<std::string>& fields) {
  std::vector<std::string> text(1);
  // One flag per decoded byte, kept in step with text, so that trimming can tell a plain blank
  // from an escaped one.
  std::vector<std::vector<bool>> escaped(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '|') {
      text.emplace_back();
      escaped.emplace_back();
      continue;
    }
    bool esc = false;
    if (c == '\\') {
      // Stepping past the backslash here keeps an escaped '|' from reaching the separator test
      // above; a backslash that ends the line is malformed.
      if (++i >= line.size()) return false;
      esc = true;
      switch (line[i]) {
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        case '0':
          c = '\0';
          break;
        case 's':
          c = ' ';
          break;
        case '\\':
          c = '\\';
          break;
        case '|':
          c = '|';
          break;
        case 'x': {
          if (i + 2 >= line.size()) return false;
          const int h = hex(line[i + 1]), l = hex(line[i + 2]);
          if (h < 0 || l < 0) return false;
          // \x41 gives 4 * 16 + 1 = 65, the byte 'A'.
          c = static_cast<char>(h * 16 + l);
          i += 2;
          break;
        }
        default:
          return false;
      }
    }
    text.back() += c;
    escaped.back().push_back(esc);
  }
  fields.clear();
  for (std::size_t f = 0; f < text.size(); ++f) {
    // The field " a\s " decodes to blank, a, blank, blank; the third byte is escaped, so "a " is
    // kept. A field of plain blanks becomes empty.
    std::size_t a = 0, z = text[f].size();
    auto blank = [&](std::size_t k) {
      return !escaped[f][k] && (text[f][k] == ' ' || text[f][k] == '\t');
    };
    while (a < z && blank(a)) ++a;
    while (z > a && blank(z - 1)) --z;
    fields.push_back(text[f].substr(a, z - a));
  }
  return true;
}

}  // namespace

bool read_case_table(const std::string& path, std::vector<table_case>& cases, std::string& error) {
  std::ifstream table(path, std::ios::binary);
  if (!table) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  for (int no = 1; std::getline(table, line); ++no) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string> f;
    if (!fields_of(line, f) || f.size() != 6) {
      error = path + ":" + std::to_string(no) + ": malformed case";
      return false;
    }
    cases.push_back({no, f[0], f[1], f[2], f[3], f[4], std::atoi(f[5].c_str())});
  }
  return true;
}

std::string escaped(std::string_view bytes) {
  std::string r;
  // Unsigned, so that byte 0xff compares as 255 and prints as \xff rather than as a sign-extended
  // int.
  for (unsigned char c : bytes) {
    if (c == '\\') {
      r += "\\\\";
    } else if (c == '\n') {
      r += "\\n";
    } else if (c >= 0x20 && c < 0x7f) {
      r += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      r += b;
    }
  }
  return r;
}

}  // namespace test_support
