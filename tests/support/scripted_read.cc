/*
 * Both readers count a call before anything else, then fail it or serve at most `piece` bytes.
 */
#include "tests/support/scripted_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace test_support {

ssize_t scripted_read::operator()(int fd, void* buf, std::size_t n) {
  ++calls;
  // With eintr_every 3 and eintr_phase 1, calls 1, 4 and 7 fail; phase 3 would never match.
  if (eintr_every && calls % eintr_every == eintr_phase) {
    errno = EINTR;
    return -1;
  }
  while (next < steps.size()) {
    read_step& s = steps[next];
    switch (s.kind) {
      case read_step::fail:
        ++next;
        errno = s.error;
        return -1;
      case read_step::from_fd:
        // `next` stays put, so later steps are never reached.
        return ::read(fd, buf, std::min(n, piece));
      case read_step::data:
        break;
    }
    // Returning 0 for a drained step would look like end of input.
    if (s.bytes.empty()) {
      ++next;
      continue;
    }
    const std::size_t k = std::min({n, piece, s.bytes.size()});
    std::memcpy(buf, s.bytes.data(), k);
    s.bytes.erase(0, k);
    return static_cast<ssize_t>(k);
  }
  return 0;
}

ssize_t read_noting_output::operator()(int fd, void* buf, std::size_t n) {
  if (++calls == noting_call) {
    // Without O_NONBLOCK, reading an empty pipe could hang; the flag stays set afterwards.
    fcntl(output_fd, F_SETFL, fcntl(output_fd, F_GETFL) | O_NONBLOCK);
    char tmp[256];
    const ssize_t got = ::read(output_fd, tmp, sizeof tmp);
    if (got > 0) seen.assign(tmp, static_cast<std::size_t>(got));
  }
  return ::read(fd, buf, std::min(n, piece));
}

}  // namespace test_support
