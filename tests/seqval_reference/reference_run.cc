#include "tests/seqval_reference/reference_run.h"

#include <cerrno>
#include <new>
#include <string>
#include <utility>

#include "seqval/messages.h"
#include "seqval/run_testing.h"
#include "seqval/sys_error.h"
#include "tests/seqval_reference/parser_clause.h"
#include "tests/seqval_reference/render.h"

namespace seqval {

namespace {

// Answers the clause in `buf` through `sink` with the generated parser: the canonical text or one
// message, once the parse is over.
void answer_generated(scan_buffer& buf, const text_sink& sink) {
  renderer r;
  text_span clause{};
  std::string_view message;
  try {
    clause = eCLAUSE(buf, r);
  } catch (const Clause_Lex_Error&) {
    message = lexical_message;
  } catch (const Parse_error&) {
    message = syntax_message;
  }
  if (message.empty()) {
    r.write_clause(clause, sink);
  } else {
    sink(message);
  }
}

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

// Runs `body` as the program's run does: a failure that the program does not handle is reported
// through `err` with status 2.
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
  }
  return 2;
}

}  // namespace

outcome check_with(std::string_view input, engine which) {
  if (which == engine::direct) return check(input);
  outcome o;
  o.status = guarded(
      [&] {
        scan_buffer buf(input);
        answer_generated(buf, [&](std::string_view piece) { o.out.append(piece); });
      },
      [&](std::string_view line) { o.err.append(line); });
  return o;
}

int run_fds_with(int in_fd, int out_fd, int err_fd, read_fn reader, engine which) {
  if (which == engine::direct) return run_fds(in_fd, out_fd, err_fd, std::move(reader));
  return guarded(
      [&] {
        scan_buffer buf(in_fd, std::move(reader));
        answer_generated(buf, [&](std::string_view piece) { write_all(out_fd, piece); });
      },
      [&](std::string_view line) { write_all(err_fd, line); });
}

}  // namespace seqval
