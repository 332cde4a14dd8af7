// Turns the standard-input field of every end-to-end case into one seed file for a fuzz target.
//
//   cases_to_seeds OUTDIR FILE...
//
// For a FILE ending in ".cases", writes OUTDIR/<table name>-<line number> for each case (the
// table format is the one of tests/e2e_runner.cc: fields separated by unescaped '|', stdin is
// the third field, escapes \n \r \t \0 \s \\ \| \xHH). Any other FILE (a sample input) is
// copied as it is. Fails on a malformed case and when no seed was written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded fields of one case line, blanks around each field trimmed unless escaped.
bool fields_of(const std::string& line, std::vector<std::string>& fields) {
  std::vector<std::string> text(1);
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
      if (++i >= line.size()) return false;
      esc = true;
      switch (line[i]) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case '0': c = '\0'; break;
        case 's': c = ' '; break;
        case '\\': c = '\\'; break;
        case '|': c = '|'; break;
        case 'x': {
          if (i + 2 >= line.size()) return false;
          const int h = hex(line[i + 1]), l = hex(line[i + 2]);
          if (h < 0 || l < 0) return false;
          c = static_cast<char>(h * 16 + l);
          i += 2;
          break;
        }
        default: return false;
      }
    }
    text.back() += c;
    escaped.back().push_back(esc);
  }
  fields.clear();
  for (std::size_t f = 0; f < text.size(); ++f) {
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

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR FILE...\n", argv[0]);
    return 2;
  }
  const fs::path out(argv[1]);
  fs::create_directories(out);
  int written = 0;
  for (int t = 2; t < argc; ++t) {
    std::ifstream table(argv[t], std::ios::binary);
    if (!table) {
      std::fprintf(stderr, "cannot open %s\n", argv[t]);
      return 2;
    }
    const fs::path path(argv[t]);
    if (path.extension() != ".cases") {
      fs::copy_file(path, out / path.filename(), fs::copy_options::overwrite_existing);
      ++written;
      continue;
    }
    const std::string stem = path.stem().string();
    std::string line;
    for (int no = 1; std::getline(table, line); ++no) {
      const std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      std::vector<std::string> f;
      if (!fields_of(line, f) || f.size() != 6) {
        std::fprintf(stderr, "%s:%d: malformed case\n", argv[t], no);
        return 2;
      }
      std::ofstream seed(out / (stem + "-" + std::to_string(no)), std::ios::binary);
      seed.write(f[2].data(), static_cast<std::streamsize>(f[2].size()));
      if (!seed) {
        std::fprintf(stderr, "cannot write a seed for %s:%d\n", argv[t], no);
        return 2;
      }
      ++written;
    }
  }
  std::printf("%d seeds in %s\n", written, out.c_str());
  return written > 0 ? 0 : 1;
}
