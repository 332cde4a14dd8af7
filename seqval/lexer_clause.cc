#include "seqval/lexer_clause.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "seqval/sys_error.h"

namespace seqval {

namespace {

// Reads are at least this large, so that a long token costs few system calls.
constexpr std::size_t min_read = std::size_t{64} << 10;

}  // namespace

scan_buffer::scan_buffer(std::string_view text) : data_(text.data()), end_(text.size()) {}

scan_buffer::scan_buffer(int fd, read_fn reader)
    : fd_(fd),
      reader_(std::move(reader)),
      store_(std::make_unique_for_overwrite<char[]>(2 * min_read)),
      capacity_(2 * min_read) {
  data_ = store_.get();
}

void scan_buffer::make_room() {
  if (capacity_ - end_ >= min_read) return;
  // The bytes from `from` on stay: the token being scanned, and the kept ones before it.
  const std::size_t from = std::min(start_, keep_from_);
  if (track_lines_) count_lines_to(from);
  const std::size_t live = end_ - from;
  // Moving the token in progress to the front is cheap only while it fills at most half of the
  // buffer; past that, doubling keeps the total copying linear in the token's length.
  if (live <= capacity_ / 2) {
    std::memmove(store_.get(), store_.get() + from, live);
  } else {
    const std::size_t grown = 2 * capacity_;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(bigger.get(), store_.get() + from, live);
    store_ = std::move(bigger);
    capacity_ = grown;
  }
  base_ += from;
  pos_ -= from;
  end_ -= from;
  start_ -= from;
  if (keep_from_ != no_keep) keep_from_ -= from;
  counted_ = counted_ > from ? counted_ - from : 0;
  data_ = store_.get();
}

void scan_buffer::count_lines_to(std::size_t to) {
  if (to <= counted_) return;
  const char* at = data_ + counted_;
  const char* const last = data_ + to;
  while (const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(last - at))) {
    at = static_cast<const char*>(lf) + 1;
    ++lines_before_;
    line_start_ = base_ + static_cast<std::size_t>(at - data_);
  }
  counted_ = to;
}

text_position scan_buffer::token_position() {
  count_lines_to(start_);
  return {1 + lines_before_, base_ + start_ - line_start_ + 1};
}

std::optional<text_position> scan_buffer::kept_position() {
  // Counted past it, the count only tells the place of a byte on the line last counted.
  if (keep_from_ < counted_ && std::memchr(data_ + keep_from_, '\n', counted_ - keep_from_))
    return std::nullopt;
  count_lines_to(keep_from_);
  return text_position{1 + lines_before_, base_ + keep_from_ - line_start_ + 1};
}

int scan_buffer::refill_and_peek() {
  if (!reader_) {
    at_end_ = true;
    return -1;
  }
  make_room();
  ssize_t n;
  for (;;) {
    n = reader_(fd_, store_.get() + end_, capacity_ - end_);
    if (n >= 0 || errno == EINTR) {
      if (n >= 0) break;
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw_sys_error(errno);
    // The caller left the descriptor non-blocking: wait until there is something to read.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) throw_sys_error(errno);
  }
  at_end_ = n == 0;
  end_ += static_cast<std::size_t>(n);
  return pos_ < end_ ? static_cast<unsigned char>(data_[pos_]) : -1;
}

}  // namespace seqval
