// Splits a byte source into lines, reading only as far as the next line needs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ordval {

// A system error on a standard stream; `text` is the system's description of it.
struct Sys_error {
  std::string text;
};

class line_reader {
 public:
  // Fills buf with up to cap bytes and returns how many; 0 means the input has ended. Throws
  // Sys_error on failure.
  using source = std::function<std::size_t(char* buf, std::size_t cap)>;

  explicit line_reader(source src) : src_(std::move(src)) {}

  // Sets `line` to the bytes up to the next line feed (which is consumed and not part of the
  // line), or to the bytes after the last line feed when the input ends without one. Returns
  // false when no byte is left. `line` stays valid until the next call.
  bool next(std::string_view& line);

  // Whether the last line that next() gave ended at the end of the input, without a line feed.
  bool last_line_unterminated() const { return unterminated_; }

  // The bytes already read past the line last handed out, which the lines after it begin with;
  // valid until the next call. Reads nothing.
  std::string_view ahead() const { return {buf_.get() + start_, size_ - start_}; }

  // Consumes the lines ahead that hold nothing but blanks (spaces and tabs), the last one also
  // when the input ends without its line feed, and stops before the first line that holds
  // anything else, reading no further than that line's first byte. Returns how many it
  // consumed.
  std::size_t skip_blank_lines();

 private:
  // Makes room and reads more after buf_[start_, size_), dropping the lines handed out; sets
  // ended_ when the source has no more.
  void fill();

  source src_;
  // The bytes read and not yet handed out are buf_[start_, size_). The buffer is never
  // zero-filled: only what was read is ever looked at.
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t start_ = 0;    // first byte of the current line
  std::size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
  bool unterminated_ = false;
  bool ended_ = false;
};

// Reads up to n bytes from fd with the contract of read(2): the seam through which tests stand in
// for the system. A callable with state of its own will do, so that a stand-in needs no globals;
// it is called once per buffer fill.
using read_fn = std::function<ssize_t(int fd, void* buf, std::size_t n)>;

// A source over a file descriptor, read through `reader`, that repeats reads interrupted by a
// signal and waits on a descriptor left non-blocking rather than fail.
line_reader::source fd_source(int fd, read_fn reader);

// A source over bytes in memory.
line_reader::source memory_source(std::string_view bytes);

}  // namespace ordval
