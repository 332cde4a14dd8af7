#include "seqval/lexer_clause.h"

#include <poll.h>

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
  const std::size_t live = end_ - start_;
  // Moving the token in progress to the front is cheap only while it fills at most half of the
  // buffer; past that, doubling keeps the total copying linear in the token's length.
  if (live <= capacity_ / 2) {
    std::memmove(store_.get(), store_.get() + start_, live);
  } else {
    const std::size_t grown = 2 * capacity_;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(bigger.get(), store_.get() + start_, live);
    store_ = std::move(bigger);
    capacity_ = grown;
  }
  pos_ -= start_;
  end_ -= start_;
  start_ = 0;
  data_ = store_.get();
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
