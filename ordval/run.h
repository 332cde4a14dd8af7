// The ordval run: reads declarations up to the end line and produces the one-line report.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/dico.h"
#include "ordval/line_reader.h"
#include "ordval/ordval.h"

namespace ordval {

// run_fds of the public header, reading in_fd through `reader` (the read seam of line_reader.h).
int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader);

// A failed line: its number and its message as the report shows it, quotes included.
struct line_error {
  long long line_no;
  std::string message;
};

// Input ended before the end line.
struct End_of_file {};

// Checks the table after a line that parsed: the empty text when it passes, otherwise the
// message (without enclosing quotes) for "=" not being strictly minimal, which wins, or for
// the first operator in iteration order that lies below itself.
std::string check_table(const Dico& dico);

// The line loop: numbers, snapshots, parses and checks every line, rolling failing lines back,
// until the end line, whose successors are never read. Appends one entry per failing line to
// `errors` and returns it. Throws End_of_file when the input ends first, Sys_error on a read
// error.
std::vector<line_error> check_line(Dico& dico, line_reader& lines, std::vector<line_error> errors);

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

// check() with a run that may hold at most `limits`: beyond them it ends as out of memory.
Outcome check(std::string_view input, const dico_limits& limits);

// Writes the report line, line feed included, to `out` and drains it. Removes the binding of "="
// from dico.main_dict first.
void report(Dico& dico, const std::vector<line_error>& errors, report_out& out);

}  // namespace ordval
