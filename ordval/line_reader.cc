#include "ordval/line_reader.h"

#include <cerrno>
#include <cstring>

namespace ordval {

bool line_reader::next(std::string_view& line) {
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    const char* base = buf_.data() + start_;
    const std::size_t have = buf_.size() - start_;
    if (const void* nl = std::memchr(base + scanned_, '\n', have - scanned_)) {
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
      start_ = buf_.size();
      scanned_ = 0;
      return true;
    }
    // Drop consumed lines before reading more, so the buffer holds at most the current line
    // and one chunk.
    if (start_ > 0) {
      buf_.erase(0, start_);
      start_ = 0;
    }
    const std::size_t old = buf_.size();
    buf_.resize(old + kChunk);
    const std::size_t got = src_(buf_.data() + old, kChunk);
    buf_.resize(old + got);
    if (got == 0) ended_ = true;
  }
}

line_reader::source fd_source(int fd, std::function<long(int, void*, std::size_t)> read_fn) {
  return [fd, read_fn = std::move(read_fn)](char* buf, std::size_t cap) -> std::size_t {
    for (;;) {
      const long r = read_fn(fd, buf, cap);
      if (r >= 0) return static_cast<std::size_t>(r);
      if (errno != EINTR) throw Sys_error{std::strerror(errno)};
    }
  };
}

line_reader::source memory_source(std::string_view bytes) {
  return [bytes](char* buf, std::size_t cap) mutable -> std::size_t {
    const std::size_t n = std::min(cap, bytes.size());
    std::memcpy(buf, bytes.data(), n);
    bytes.remove_prefix(n);
    return n;
  };
}

}  // namespace ordval
