#include <cerrno>
#include <new>
#include <utility>

#include "seqval/lexer_clause.h"
#include "seqval/messages.h"
#include "seqval/parser_direct.h"
#include "seqval/run_testing.h"
#include "seqval/sys_error.h"
#include "seqval/version.h"

namespace seqval {

namespace {

// Answers the clause in `buf` through `sink`: the canonical text or one message, and only once
// the parse is over, so that the output never mixes the two. Read and write failures pass.
void answer(scan_buffer& buf, const text_sink& sink) {
  clause_text text;
  const clause_kind kind = parse_clause_direct(buf, text);
  if (kind == clause_kind::accepted) {
    text.write(sink);
  } else {
    sink(rejection_message(kind));
  }
}

// Writes all of `bytes`, resuming after partial writes and interrupted calls.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_sys_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs `body`; on a failure that the program does not handle, reports it through `err` and
// returns 2, else returns 0.
template <class Body>
int guarded(Body&& body, const text_sink& err) {
  std::string failure;
  try {
    body();
    return 0;
  } catch (const Sys_error& e) {
    failure = sys_error_failure(e.what());
  } catch (const std::bad_alloc&) {
    failure = out_of_memory_failure;
  }
  try {
    err(fatal_error_line(failure));
  } catch (const Sys_error&) {
    // Standard error is the last resort: nothing is left to report its own failure to.
  }
  return 2;
}

}  // namespace

const char* version() { return SEQVAL_VERSION; }

outcome check(std::string_view input) {
  outcome o;
  o.status = guarded(
      [&] {
        scan_buffer buf(input);
        answer(buf, [&](std::string_view piece) { o.out.append(piece); });
      },
      [&](std::string_view line) { o.err.append(line); });
  return o;
}

int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader) {
  return guarded(
      [&] {
        scan_buffer buf(in_fd, std::move(reader));
        answer(buf, [&](std::string_view piece) { write_all(out_fd, piece); });
      },
      [&](std::string_view line) { write_all(err_fd, line); });
}

int run_fds(int in_fd, int out_fd, int err_fd) { return run_fds(in_fd, out_fd, err_fd, ::read); }

}  // namespace seqval
