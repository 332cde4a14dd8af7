// The report: the one line that lists the failed lines and then the final operator table, and
// the buffer it is written through.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_error.h"

namespace ordval {

// Where report output goes: a fixed buffer, handed to `flush` whenever it fills and at the end,
// so that a report far larger than the table is never held whole.
class report_out {
 public:
  explicit report_out(std::function<void(std::string_view)> flush) : flush_(std::move(flush)) {}
  report_out(const report_out&) = delete;
  report_out& operator=(const report_out&) = delete;

  void put(std::string_view bytes) {
    if (bytes.size() > sizeof buf_ - used_) {
      drain();
      if (bytes.size() > sizeof buf_) return flush_(bytes);
    }
    std::memcpy(buf_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // put() for bytes that are followed by at least padded_most - n more readable bytes: short ones
  // are copied in one fixed-size move, the bytes after them overwritten by what comes next.
  static constexpr std::size_t padded_most = 32;
  void put_padded(const char* bytes, std::size_t n) {
    if (n <= padded_most && sizeof buf_ - used_ >= padded_most) {
      std::memcpy(buf_ + used_, bytes, padded_most);
      used_ += n;
      return;
    }
    put({bytes, n});
  }
  // Hands on everything put so far.
  void drain() {
    if (used_ > 0) flush_({buf_, used_});
    used_ = 0;
  }

 private:
  std::function<void(std::string_view)> flush_;
  std::size_t used_ = 0;
  char buf_[1 << 16];
};

// Writes the report line, line feed included, to `out` and drains it. The binding of "=" is not
// printed.
void report(const Dico& dico, const std::vector<line_error>& errors, report_out& out);

}  // namespace ordval
