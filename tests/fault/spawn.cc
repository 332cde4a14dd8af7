/*
 * Generates and checks very long byte streams, and runs a program on them. A Pattern holds pieces
 * with repeat counts and one cursor, which read advances to produce bytes and match advances to
 * compare them, so a Pattern serves for one pass. run forks the program with the standard streams
 * asked for, then feeds its input and drains its output in a single poll loop, and returns once
 * the child has been reaped, whether it ended by itself or was killed as hung.
 */
#include "spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace fault {

// Blocks hold up to 65536 bytes, and a longer piece is stored as it is. For "v" 200,000,000 times,
// the parts are 3051 blocks of 65536 bytes and then the remaining 49,664 single copies.
void Pattern::add(const std::string& piece, std::size_t times) {
  if (piece.empty() || times == 0) return;
  // A short piece repeated millions of times is copied and compared in blocks of many copies.
  const std::size_t per_block = std::max<std::size_t>(1, std::min(times, (1u << 16) / piece.size()));
  if (per_block > 1) {
    std::string block;
    for (std::size_t i = 0; i < per_block; ++i) block += piece;
    parts_.emplace_back(std::move(block), times / per_block);
    times %= per_block;
  }
  if (times > 0) parts_.emplace_back(piece, times);
}

std::size_t Pattern::size() const {
  std::size_t n = 0;
  for (const auto& [piece, times] : parts_) n += piece.size() * times;
  return n;
}

// Goes on from where the last call stopped, and returns fewer than `cap` bytes only when the
// pattern is used up, so 0 means the end.
std::size_t Pattern::read(char* buf, std::size_t cap) {
  std::size_t got = 0;
  while (got < cap && part_ < parts_.size()) {
    const auto& [piece, times] = parts_[part_];
    if (repeat_ == times || piece.empty()) {
      ++part_;
      repeat_ = offset_ = 0;
      continue;
    }
    const std::size_t n = std::min(cap - got, piece.size() - offset_);
    std::memcpy(buf + got, piece.data() + offset_, n);
    got += n;
    offset_ += n;
    if (offset_ == piece.size()) {
      offset_ = 0;
      ++repeat_;
    }
  }
  return got;
}

// Compares `chunk` with the next bytes of the pattern. Only the first difference is recorded, with
// up to 40 bytes of what came instead; later chunks still move the cursor and consumed_.
void Pattern::match(std::string_view chunk) {
  char expected[1 << 16];
  while (!chunk.empty()) {
    const std::size_t n = read(expected, std::min(chunk.size(), sizeof expected));
    if (!differs_) {
      for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != chunk[i]) {
          differs_ = true;
          differs_at_ = consumed_ + i;
          seen_around_ = std::string(chunk.substr(i, 40));
          break;
        }
      }
      if (n < chunk.size() && !differs_) {
        differs_ = true;
        differs_at_ = consumed_ + n;
        seen_around_ = "more bytes than expected: " + std::string(chunk.substr(n, 40));
      }
    }
    consumed_ += n;
    if (n == 0) break;
    chunk.remove_prefix(n);
  }
}

// Call it after the last chunk: output that is merely too short shows up only here, as consumed_
// below the total. `where` is written only when the result is false.
bool Pattern::matched_all(std::string* where) const {
  const std::size_t total = size();
  if (differs_) {
    *where = "differs at byte " + std::to_string(differs_at_) + ", got \"" + seen_around_ + "\"";
    return false;
  }
  if (consumed_ != total) {
    *where = "got " + std::to_string(consumed_) + " of " + std::to_string(total) + " bytes";
    return false;
  }
  return true;
}

std::string Result::describe() const {
  if (hung) return "hung";
  if (exited) return "exit " + std::to_string(status) + ", stderr \"" + err + "\"";
  return std::string("killed by signal ") + strsignal(signal) + ", stderr \"" + err + "\"";
}

namespace {

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

}  // namespace

// Stdout goes to `on_out` piece by piece, in the caller's thread, while stderr is collected whole
// in the Result. SIGPIPE stays ignored in the calling process afterwards.
Result run(const std::string& program, const Streams& streams, Pattern& input,
           const std::function<void(std::string_view)>& on_out, int hang_guard_seconds) {
  int in[2], out[2], err[2];
  // A child that stops reading early must not take the test down with it.
  signal(SIGPIPE, SIG_IGN);
  // Close-on-exec matters for in[1] above all: a child holding its own copy of the write end would
  // never see the end of its input. The copies dup2 makes on 0, 1 and 2 stay open across the exec.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) die("pipe");
  // The flag belongs to the open pipe end, not to the descriptor, so the child finds it set on its
  // stdin as well.
  if (streams.in == In::nonblocking_open_pipe) set_nonblocking(in[0]);

  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the default has to be put back here.
    signal(SIGPIPE, streams.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    // Set after the fork, so the limit binds the child alone. Status 126 means it could not be
    // set, 127 below that the exec failed.
    if (streams.address_space_limit) {
      const rlimit limit{streams.address_space_limit, streams.address_space_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    switch (streams.in) {
      case In::pipe:
      case In::nonblocking_open_pipe: dup2(in[0], 0); break;
      case In::closed: close(0); break;
      case In::directory: {
        const int d = open("/", O_RDONLY | O_DIRECTORY);
        dup2(d, 0);
        close(d);
        break;
      }
    }
    switch (streams.out) {
      case Out::pipe:
      case Out::reader_gone: dup2(out[1], 1); break;
      case Out::closed: close(1); break;
      case Out::full: {
        const int f = open("/dev/full", O_WRONLY);
        dup2(f, 1);
        close(f);
        break;
      }
    }
    if (streams.err == Err::full) {
      const int f = open("/dev/full", O_WRONLY);
      dup2(f, 2);
      close(f);
    } else {
      dup2(err[1], 2);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // The parent drops the child's ends: with out[1] or err[1] still open here, the reads below
  // would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int wfd = in[1];
  bool hold_open = false;
  if (streams.in == In::closed || streams.in == In::directory) {
    close(wfd);
    wfd = -1;
  } else if (streams.in == In::nonblocking_open_pipe) {
    hold_open = true;  // never written, closed once the child has exited
  }
  int rfd[2] = {out[0], err[0]};
  if (streams.out == Out::reader_gone) {
    close(rfd[0]);
    rfd[0] = -1;
  }
  // The parent must not block in a large write while the child is itself blocked writing output
  // that nobody reads.
  if (wfd >= 0) set_nonblocking(wfd);
  for (int fd : rfd)
    if (fd >= 0) set_nonblocking(fd);

  Result r;
  std::string pending;  // input generated but not yet written
  bool input_done = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hang_guard_seconds);
  // Static, so calls of run must not overlap, not even from within `on_out`.
  static char buf[1 << 16];
  int wstatus = 0;
  bool reaped = false;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      r.hung = true;
      kill(pid, SIGKILL);
      break;
    }
    // Input is generated at most 1 MiB at a time, and only once the previous piece is fully
    // written. An empty refill marks the end, and closing the pipe then passes it on to the child.
    if (wfd >= 0 && !hold_open && pending.empty() && !input_done) {
      pending.resize(1 << 20);
      pending.resize(input.read(pending.data(), pending.size()));
      input_done = pending.empty();
    }
    if (wfd >= 0 && !hold_open && input_done) {
      close(wfd);
      wfd = -1;
    }
    pollfd p[3];
    int n = 0;
    for (int fd : rfd)
      if (fd >= 0) p[n++] = {fd, POLLIN, 0};
    if (wfd >= 0 && !hold_open) p[n++] = {wfd, POLLOUT, 0};
    if (n == 0) {
      // Only a held-open input remains, or nothing: wait for the child.
      const pid_t w = waitpid(pid, &wstatus, WNOHANG);
      if (w == pid) {
        reaped = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    // The 100 ms limit brings the loop back to the deadline check when nothing happens. After
    // EINTR the revents are still 0, so the pass below does nothing.
    if (poll(p, static_cast<nfds_t>(n), 100) < 0 && errno != EINTR) die("poll");
    for (int i = 0; i < n; ++i) {
      if (p[i].revents == 0) continue;
      if (p[i].fd == wfd) {
        const ssize_t w = write(wfd, pending.data(), pending.size());
        if (w > 0) {
          // A pipe may take only part of the data; the rest waits for the next round.
          pending.erase(0, static_cast<std::size_t>(w));
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          close(wfd);  // the child has stopped reading: that is its right
          wfd = -1;
        }
        continue;
      }
      const int k = p[i].fd == rfd[0] ? 0 : 1;
      const ssize_t got = read(rfd[k], buf, sizeof buf);
      if (got > 0) {
        if (k == 0) on_out(std::string_view(buf, static_cast<std::size_t>(got)));
        else r.err.append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Once both output pipes are closed and no input is left to write, the loop turns to
        // waiting for the exit.
        close(rfd[k]);
        rfd[k] = -1;
      }
    }
  }
  if (wfd >= 0) close(wfd);
  for (int fd : rfd)
    if (fd >= 0) close(fd);
  // Reached unreaped only after the kill above, so this wait is short and leaves no zombie.
  if (!reaped) waitpid(pid, &wstatus, 0);
  // For a hung child the signal would only be the SIGKILL sent here, so the exit fields are left
  // alone.
  if (!r.hung) {
    r.exited = WIFEXITED(wstatus);
    r.status = r.exited ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  }
  return r;
}

// Caps the child's address space at 128 MiB, and appends its stdout to `out` without clearing it
// first.
Result run_short_of_memory(const std::string& program, Pattern& input, std::string& out) {
  Streams streams;
  streams.address_space_limit = std::size_t{128} << 20;
  return run(program, streams, input, [&](std::string_view b) { out.append(b); });
}

}  // namespace fault
