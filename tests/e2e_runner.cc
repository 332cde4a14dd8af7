// Runs a table of end-to-end cases against one program and compares stdout, stderr and the exit
// status byte for byte.
//
// Table format: one case per line, fields separated by '|':
//   name | flags | stdin | stdout | stderr | status
// Blank lines and lines starting with '#' are ignored. Leading and trailing blanks of a field are
// not part of it; inside a field these escapes stand for bytes: \n \r \t \0 \s (space) \\ \|
// \xHH. Flags (comma separated, "-" for none):
//   open          keep stdin open after writing it, until the program has exited
//   trickle       write stdin one byte at a time with short pauses
//   stdin=dir     stdin is a directory (nothing is written)
//   stdin=closed  stdin is closed
//   stdout=full   stdout is /dev/full
//   stdout=closed stdout is closed
//   arg=TEXT      pass TEXT as the next command-line argument (repeat for more)
//
// With --same-stdout-with ARG before PROGRAM, every case runs a second time with ARG added
// after its own arguments, and that run must give the same stdout and status as the table
// says (its stderr is not compared): an option that only adds to stderr is checked on every
// case of a table.
// A program that has not exited 20 s after its input was written counts as hung.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
  int line = 0;
  std::string name, flags, in, out, err;
  int status = 0;
};

// The values of every flag `name=VALUE`, in order.
std::vector<std::string> flag_values(const std::string& flags, const std::string& name) {
  std::vector<std::string> values;
  std::stringstream ss(flags);
  std::string item;
  while (std::getline(ss, item, ','))
    if (item.rfind(name + "=", 0) == 0) values.push_back(item.substr(name.size() + 1));
  return values;
}

bool has_flag(const std::string& flags, const std::string& f) {
  std::stringstream ss(flags);
  std::string item;
  while (std::getline(ss, item, ','))
    if (item == f) return true;
  return false;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits on unescaped '|' and decodes escapes; returns false on a malformed escape.
bool split_fields(const std::string& line, std::vector<std::string>& fields) {
  // First pass: split and remember which characters came from escapes so trimming keeps them.
  std::vector<std::string> texts(1);
  std::vector<std::vector<bool>> escaped(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '|') {
      texts.emplace_back();
      escaped.emplace_back();
      continue;
    }
    if (c != '\\') {
      texts.back() += c;
      escaped.back().push_back(false);
      continue;
    }
    if (++i >= line.size()) return false;
    char e = line[i];
    char b;
    switch (e) {
      case 'n': b = '\n'; break;
      case 'r': b = '\r'; break;
      case 't': b = '\t'; break;
      case '0': b = '\0'; break;
      case 's': b = ' '; break;
      case '\\': b = '\\'; break;
      case '|': b = '|'; break;
      case 'x': {
        if (i + 2 >= line.size()) return false;
        int h = hex(line[i + 1]), l = hex(line[i + 2]);
        if (h < 0 || l < 0) return false;
        b = static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default: return false;
    }
    texts.back() += b;
    escaped.back().push_back(true);
  }
  fields.clear();
  for (size_t f = 0; f < texts.size(); ++f) {
    size_t a = 0, z = texts[f].size();
    while (a < z && !escaped[f][a] && (texts[f][a] == ' ' || texts[f][a] == '\t')) ++a;
    while (z > a && !escaped[f][z - 1] && (texts[f][z - 1] == ' ' || texts[f][z - 1] == '\t')) --z;
    fields.push_back(texts[f].substr(a, z - a));
  }
  return true;
}

std::string show(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c == '\n') r += "\\n";
    else if (c == '\\') r += "\\\\";
    else if (c >= 0x20 && c < 0x7f) r += static_cast<char>(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      r += buf;
    }
  }
  return r;
}

void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

struct Outcome {
  std::string out, err;
  int status = -1;  // exit status, or 128 + signal
  bool hung = false;
};

Outcome run(const std::string& program, const Case& c, const std::vector<std::string>& extra) {
  std::vector<std::string> args = flag_values(c.flags, "arg");
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) {
    std::perror("pipe");
    std::exit(2);
  }
  bool stdin_dir = has_flag(c.flags, "stdin=dir"), stdin_closed = has_flag(c.flags, "stdin=closed");
  bool stdout_full = has_flag(c.flags, "stdout=full");
  bool stdout_closed = has_flag(c.flags, "stdout=closed");
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (stdin_dir) {
      int d = open("/", O_RDONLY | O_DIRECTORY);
      dup2(d, 0);
      close(d);
    } else if (stdin_closed) {
      close(0);
    } else {
      dup2(in_pipe[0], 0);
    }
    if (stdout_full) {
      int f = open("/dev/full", O_WRONLY);
      dup2(f, 1);
      close(f);
    } else if (stdout_closed) {
      close(1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      if (fd > 2) close(fd);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int wfd = in_pipe[1];
  if (stdin_dir || stdin_closed) {
    close(wfd);
    wfd = -1;
  }
  bool keep_open = has_flag(c.flags, "open");
  bool trickle = has_flag(c.flags, "trickle");
  if (wfd >= 0) set_nonblock(wfd);
  set_nonblock(out_pipe[0]);
  set_nonblock(err_pipe[0]);

  Outcome o;
  size_t written = 0;
  int rfds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&o.out, &o.err};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rfds[0] >= 0 || rfds[1] >= 0 || wfd >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      o.hung = true;
      kill(pid, SIGKILL);
      break;
    }
    if (wfd >= 0 && written == c.in.size() && !keep_open) {
      close(wfd);
      wfd = -1;
    }
    pollfd p[3];
    int n = 0;
    for (int k = 0; k < 2; ++k)
      if (rfds[k] >= 0) p[n++] = {rfds[k], POLLIN, 0};
    bool want_write = wfd >= 0 && written < c.in.size();
    if (want_write) p[n++] = {wfd, POLLOUT, 0};
    if (n == 0) {
      // Only the held-open stdin remains: wait for the child to exit.
      int st;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (poll(p, n, 50) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (p[i].fd == wfd) {
        if (p[i].revents & (POLLERR | POLLHUP)) {
          close(wfd);
          wfd = -1;
          continue;
        }
        if (!(p[i].revents & POLLOUT)) continue;
        size_t chunk = trickle ? 1 : c.in.size() - written;
        ssize_t w = write(wfd, c.in.data() + written, chunk);
        if (w > 0) written += static_cast<size_t>(w);
        else if (w < 0 && errno == EPIPE) {
          close(wfd);
          wfd = -1;
        }
        if (trickle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      for (int k = 0; k < 2; ++k) {
        if (p[i].fd != rfds[k] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        ssize_t r = read(rfds[k], buf, sizeof buf);
        if (r > 0) sinks[k]->append(buf, static_cast<size_t>(r));
        else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          close(rfds[k]);
          rfds[k] = -1;
        }
      }
    }
  }
  if (wfd >= 0) close(wfd);
  for (int fd : rfds)
    if (fd >= 0) close(fd);
  if (pid > 0) {
    int st;
    waitpid(pid, &st, 0);
    if (!o.hung) o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> extra;
  if (argc == 5 && std::string(argv[1]) == "--same-stdout-with") {
    extra.push_back(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [--same-stdout-with ARG] PROGRAM TABLE\n", argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  std::ifstream table(argv[2], std::ios::binary);
  if (!table) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 2;
  }
  std::vector<Case> cases;
  std::string line;
  for (int no = 1; std::getline(table, line); ++no) {
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '#') continue;
    std::vector<std::string> f;
    if (!split_fields(line, f) || f.size() != 6) {
      std::fprintf(stderr, "%s:%d: malformed case\n", argv[2], no);
      return 2;
    }
    Case c;
    c.line = no;
    c.name = f[0];
    c.flags = f[1];
    c.in = f[2];
    c.out = f[3];
    c.err = f[4];
    c.status = std::atoi(f[5].c_str());
    cases.push_back(c);
  }
  int passed = 0, failed = 0;
  for (const Case& c : cases) {
    Outcome o = run(argv[1], c, extra);
    // With an added argument only stdout and the status are the table's to say.
    if (!extra.empty()) o.err = c.err;
    if (!o.hung && o.out == c.out && o.err == c.err && o.status == c.status) {
      ++passed;
      continue;
    }
    ++failed;
    std::printf("FAIL %s:%d %s%s\n", argv[2], c.line, c.name.c_str(), o.hung ? " (hung)" : "");
    if (o.out != c.out)
      std::printf("  stdout expected: %s\n  stdout got:      %s\n", show(c.out).c_str(),
                  show(o.out).c_str());
    if (o.err != c.err)
      std::printf("  stderr expected: %s\n  stderr got:      %s\n", show(c.err).c_str(),
                  show(o.err).c_str());
    if (o.status != c.status) std::printf("  status expected %d, got %d\n", c.status, o.status);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
