/*
 * Gives code that works on descriptors something to read and write, then collects what it wrote.
 * Memory files take output of any size, while the pipe helpers fill the input before anything
 * reads it and drain the output after the body returns. A failed setup call aborts the test
 * process.
 */
#include "tests/support/descriptors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace test_support {

namespace {

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

int memory_file(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) die("memfd_create");
  return fd;
}

void empty_file(int fd) {
  // Truncating leaves the offset where it was; without the seek, the next write would start past
  // the end and leave a gap of zero bytes.
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) die("emptying a file");
}

std::string contents(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) die("fstat");
  std::string s(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < s.size()) {
    const ssize_t r = pread(fd, s.data() + got, s.size() - got, static_cast<off_t>(got));
    // Short reads are continued, but 0 before the expected size also aborts, since the loop would
    // otherwise never finish.
    if (r <= 0) die("reading a file back");
    got += static_cast<std::size_t>(r);
  }
  return s;
}

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

int pipe_holding(const std::string& input) {
  int p[2];
  if (pipe(p) != 0) die("pipe");
  if (write(p[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    die("filling a pipe");
  close(p[1]);
  return p[0];
}

fd_outcome run_into_memory_files(const std::function<int(int out_fd, int err_fd)>& body) {
  const int out = memory_file("out"), err = memory_file("err");
  fd_outcome r;
  r.status = body(out, err);
  r.out = contents(out);
  r.err = contents(err);
  close(out);
  close(err);
  return r;
}

fd_outcome run_over_pipes(const std::string& input,
                          const std::function<int(int in_fd, int out_fd, int err_fd)>& body,
                          bool keep_input_open) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) die("pipe");
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    die("filling a pipe");
  if (keep_input_open) {
    // With in[1] still open, an empty pipe means no data yet rather than end of file.
    fcntl(in[0], F_SETFL, O_NONBLOCK);
  } else {
    close(in[1]);
  }
  fd_outcome r;
  r.status = body(in[0], out[1], err[1]);
  // The writing ends must be closed before draining, or the last read would wait forever.
  close(out[1]);
  close(err[1]);
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  for (int fd : {in[0], out[0], err[0]}) close(fd);
  if (keep_input_open) close(in[1]);
  return r;
}

}  // namespace test_support
