// Text held until it can be written, in memory up to a bound and in an unlinked temporary file
// beyond it: the diagnostics of a signature wait for its report, and a signature may have
// millions of failed lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ordval {

class spilled_text {
 public:
  // Holds up to `memory_bound` bytes in memory before it moves what it holds to a file.
  explicit spilled_text(std::size_t memory_bound = std::size_t{8} << 20)
      : memory_bound_(memory_bound) {}
  spilled_text(const spilled_text&) = delete;
  spilled_text& operator=(const spilled_text&) = delete;
  ~spilled_text();

  // Appends `text`. When no temporary file can be made the text stays in memory.
  void append(std::string_view text);

  // Writes what is held to `fd`, in the order appended, and holds nothing after. Returns errno
  // of a failed write, or 0.
  int write_to(int fd);

  // Holds nothing from now on, and frees what it held.
  void clear();

  bool empty() const { return memory_.empty() && file_bytes_ == 0; }

 private:
  std::size_t memory_bound_;
  std::string memory_;
  std::FILE* file_ = nullptr;   // what went past the bound, before memory_
  std::size_t file_bytes_ = 0;  // of it, written whole
  bool file_failed_ = false;    // making or writing the file failed: memory only from then on
};

}  // namespace ordval
