// Bytes described as pieces, each repeated a number of times, that a test streams into a program
// or compares with what a program writes, so that inputs and answers of hundreds of megabytes
// never have to be held in memory.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// ("[", 1), ("a", 200'000'000), ("]\n", 1): read front to back once, either to be written
// (read) or to be compared with (match).
class byte_pattern {
 public:
  byte_pattern() = default;
  byte_pattern(std::initializer_list<std::pair<std::string, std::size_t>> parts) {
    for (const auto& [piece, times] : parts) add(piece, times);
  }

  // Appends `piece` repeated `times` times.
  void add(const std::string& piece, std::size_t times = 1);
  // How many bytes the whole pattern holds.
  std::size_t size() const;

  // Copies up to `cap` of the next bytes to `buf`; returns how many (0 at the end).
  std::size_t read(char* buf, std::size_t cap);

  // Compares `chunk` with the next bytes; on a difference remembers the first offset.
  void match(std::string_view chunk);
  // True when every byte matched and all were seen. `where` describes the first difference.
  bool matched_all(std::string* where) const;

 private:
  std::vector<std::pair<std::string, std::size_t>> parts_;
  std::size_t part_ = 0, repeat_ = 0, offset_ = 0;  // cursor
  std::size_t consumed_ = 0;
  bool differs_ = false;
  std::size_t differs_at_ = 0;
  std::string seen_around_;
};

}  // namespace test_support

namespace test_support {

// A string literal with its NUL bytes, without the terminating one.
template <std::size_t N>
std::string literal_bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

}  // namespace test_support
