/*
 * Forks a child, wires its standard streams as asked, and then serves all its pipes from one poll
 * loop in the parent. Input is generated piecemeal and written as the pipe takes it, while output
 * goes to the callback and standard error is collected, so neither side can block the other for
 * good. The loop ends when both output pipes are finished and the child has been reaped, or when
 * the deadline passes and the child is killed.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace test_support {

std::string child_result::describe() const {
  // Tested first because a killed child leaves exited, status and signal at their defaults.
  if (hung) return "hung";
  if (exited) return "exit " + std::to_string(status) + ", stderr \"" + err + "\"";
  return std::string("killed by signal ") + strsignal(signal) + ", stderr \"" + err + "\"";
}

int child_result::shell_status() const {
  if (hung) return -1;
  // A child ended by signal 11 gives 128 + 11 = 139.
  return exited ? status : 128 + signal;
}

namespace {

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

// Makes `fd` of the child refer to `path` opened with `flags`.
void open_as(int fd, const char* path, int flags) {
  const int f = open(path, flags);
  dup2(f, fd);
  close(f);
}

// In the child: sets up the streams and limits, then runs the program; never returns.
[[noreturn]] void become(const std::string& program, const std::vector<std::string>& args,
                         const child_streams& streams, const int in[2], const int out[2],
                         const int err[2]) {
  // An ignored signal stays ignored across exec, and the parent ignores SIGPIPE before it forks,
  // so the default has to be restored explicitly.
  signal(SIGPIPE, streams.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  // Failed setup ends with 126 and a failed exec with 127, which tells the two apart. _exit skips
  // the exit handlers and stdio buffers inherited from the parent.
  if (!streams.cwd.empty() && chdir(streams.cwd.c_str()) != 0) _exit(126);
  if (streams.address_space_limit) {
    const rlimit limit{streams.address_space_limit, streams.address_space_limit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  switch (streams.in) {
    case child_stdin::closed:
      close(0);
      break;
    case child_stdin::directory:
      open_as(0, "/", O_RDONLY | O_DIRECTORY);
      break;
    default:
      // The copy made by dup2 does not inherit close-on-exec, so it outlives execv while the
      // original pipe ends are closed by it.
      dup2(in[0], 0);
      break;
  }
  switch (streams.out) {
    case child_stdout::closed:
      close(1);
      break;
    case child_stdout::full:
      open_as(1, "/dev/full", O_WRONLY);
      break;
    default:
      dup2(out[1], 1);
      break;
  }
  if (streams.err == child_stderr::full)
    open_as(2, "/dev/full", O_WRONLY);
  else
    dup2(err[1], 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

child_result run_child(const std::string& program, const std::vector<std::string>& args,
                       const child_streams& streams, byte_pattern& input,
                       const std::function<void(std::string_view)>& on_out,
                       int hang_guard_seconds) {
  int in[2], out[2], err[2];
  // A child that stops reading early must not take the test down with it.
  signal(SIGPIPE, SIG_IGN);
  // Close-on-exec matters here: a program that kept its own copy of in[1] would never see the end
  // of its input.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) die("pipe");
  // The non-blocking flag belongs to the open pipe end, not to the descriptor number, so setting
  // it before the fork also affects the child's descriptor 0.
  if (streams.in == child_stdin::nonblocking_open_pipe) set_nonblocking(in[0]);

  const pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) become(program, args, streams, in, out, err);

  // The parent drops the child's ends; while it held out[1] or err[1], its reads would never
  // report end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int wfd = in[1];
  const bool hold_open =
      streams.in == child_stdin::held_open_pipe || streams.in == child_stdin::nonblocking_open_pipe;
  if (streams.in == child_stdin::closed || streams.in == child_stdin::directory) {
    close(wfd);
    wfd = -1;
  }
  int rfd[2] = {out[0], err[0]};
  if (streams.out == child_stdout::reader_gone) {
    close(rfd[0]);
    rfd[0] = -1;
  }
  // A blocking write to a full pipe could deadlock with a child that is itself waiting for its
  // output to be read.
  if (wfd >= 0) set_nonblocking(wfd);
  for (int fd : rfd)
    if (fd >= 0) set_nonblocking(fd);

  child_result r;
  std::string pending;  // input generated but not yet written
  bool input_done = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hang_guard_seconds);
  static char buf[1 << 16];
  int wstatus = 0;
  bool reaped = false;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      r.hung = true;
      kill(pid, SIGKILL);
      break;
    }
    if (wfd >= 0 && pending.empty() && !input_done) {
      // Room for 1 MiB, then cut to the bytes actually produced; none produced means the pattern
      // is exhausted.
      pending.resize(1 << 20);
      pending.resize(input.read(pending.data(), pending.size()));
      input_done = pending.empty();
    }
    if (wfd >= 0 && input_done && !hold_open) {
      // Closing the writing end is what gives the child end of file.
      close(wfd);
      wfd = -1;
    }
    pollfd p[3];
    int n = 0;
    for (int fd : rfd)
      if (fd >= 0) p[n++] = {fd, POLLIN, 0};
    // Polled for writing just while bytes are pending; an idle held-open pipe would be ready at
    // once and make the loop spin.
    if (wfd >= 0 && !pending.empty()) p[n++] = {wfd, POLLOUT, 0};
    if (n == 0) {
      // Only a held-open input remains, or nothing: wait for the child.
      if (waitpid(pid, &wstatus, WNOHANG) == pid) {
        reaped = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    // The 100 ms timeout brings the loop back to the deadline check even when the child is silent.
    // After EINTR each revents is still 0, so nothing is handled.
    if (poll(p, static_cast<nfds_t>(n), 100) < 0 && errno != EINTR) die("poll");
    for (int i = 0; i < n; ++i) {
      if (p[i].revents == 0) continue;
      if (p[i].fd == wfd) {
        const ssize_t w = write(wfd, pending.data(), streams.trickle ? 1 : pending.size());
        if (w > 0) {
          // A write may take part of the data; the rest waits for the next round.
          pending.erase(0, static_cast<std::size_t>(w));
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          close(wfd);  // the child has stopped reading: that is its right
          wfd = -1;
        }
        if (streams.trickle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const int k = p[i].fd == rfd[0] ? 0 : 1;
      const ssize_t got = read(rfd[k], buf, sizeof buf);
      if (got > 0) {
        // The view points into the shared buffer, which the next read overwrites, so the callback
        // must copy what it wants to keep.
        if (k == 0)
          on_out(std::string_view(buf, static_cast<std::size_t>(got)));
        else
          r.err.append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(rfd[k]);
        rfd[k] = -1;
      }
    }
  }
  if (wfd >= 0) close(wfd);
  for (int fd : rfd)
    if (fd >= 0) close(fd);
  // Reached unreaped just after the kill; waiting here keeps the child from staying a zombie.
  if (!reaped) waitpid(pid, &wstatus, 0);
  if (!r.hung) {
    r.exited = WIFEXITED(wstatus);
    r.status = r.exited ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  }
  return r;
}

child_result run_short_of_memory(const std::string& program, byte_pattern& input,
                                 std::string& out) {
  child_streams streams;
  streams.address_space_limit = std::size_t{128} << 20;
  return run_child(program, {}, streams, input, [&](std::string_view b) { out.append(b); });
}

}  // namespace test_support
