#include "ordval/line_reader.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ordval {

bool line_reader::next(std::string_view& line) {
  for (;;) {
    const char* base = buf_.get() + start_;
    const std::size_t have = size_ - start_;
    const void* nl =
        have > scanned_ ? std::memchr(base + scanned_, '\n', have - scanned_) : nullptr;
    if (nl != nullptr) {
      const std::size_t len = static_cast<const char*>(nl) - base;
      line = std::string_view(base, len);
      start_ += len + 1;
      scanned_ = 0;
      return true;
    }
    scanned_ = have;
    if (ended_) {
      if (have == 0) return false;
      line = std::string_view(base, have);
      start_ = size_;
      scanned_ = 0;
      unterminated_ = true;
      return true;
    }
    fill();
  }
}

void line_reader::fill() {
  constexpr std::size_t chunk_size = 1 << 16;
  const std::size_t have = size_ - start_;
  // Drop consumed lines before reading more, so the buffer holds at most the current line and
  // one chunk; it doubles when the current line needs it, so a long line costs linear time.
  if (start_ > 0) {
    std::memmove(buf_.get(), buf_.get() + start_, have);
    size_ = have;
    start_ = 0;
  }
  if (capacity_ - size_ < chunk_size) {
    const std::size_t grown = std::max(2 * capacity_, size_ + chunk_size);
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    if (size_ > 0) std::memcpy(bigger.get(), buf_.get(), size_);
    buf_ = std::move(bigger);
    capacity_ = grown;
  }
  const std::size_t got = src_(buf_.get() + size_, chunk_size);
  size_ += got;
  if (got == 0) ended_ = true;
}

std::size_t line_reader::skip_blank_lines() {
  std::size_t skipped = 0;
  std::size_t blanks = 0;  // bytes from start_ known to be blanks
  for (;;) {
    const char* base = buf_.get() + start_;
    const std::size_t have = size_ - start_;
    while (blanks < have && (base[blanks] == ' ' || base[blanks] == '\t')) ++blanks;
    if (blanks < have) {
      scanned_ = 0;
      if (base[blanks] != '\n') return skipped;
      start_ += blanks + 1;
      blanks = 0;
      ++skipped;
      continue;
    }
    if (ended_) {
      if (have > 0) ++skipped;
      start_ = size_;
      scanned_ = 0;
      return skipped;
    }
    fill();
  }
}

line_reader::source fd_source(int fd, read_fn reader) {
  return [fd, reader = std::move(reader)](char* buf, std::size_t cap) -> std::size_t {
    for (;;) {
      const ssize_t r = reader(fd, buf, cap);
      if (r >= 0) return static_cast<std::size_t>(r);
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // The caller left the descriptor non-blocking: wait until there is something to read.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      if (errno != EINTR) throw Sys_error{std::strerror(errno)};
    }
  };
}

line_reader::source memory_source(std::string_view bytes) {
  return [bytes](char* buf, std::size_t cap) mutable -> std::size_t {
    const std::size_t n = std::min(cap, bytes.size());
    // An empty view may carry a null pointer, which memcpy must not be given even for 0 bytes.
    if (n == 0) return 0;
    std::memcpy(buf, bytes.data(), n);
    bytes.remove_prefix(n);
    return n;
  };
}

}  // namespace ordval
