#include "seqval/cli.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "seqval/diagnose.h"
#include "seqval/lexer_clause.h"
#include "seqval/parser_clause.h"
#include "seqval/render.h"
#include "seqval/run.h"
#include "seqval/sys_error.h"

namespace seqval {
namespace {

constexpr std::string_view lexical_message = "Lexicographical error!";
constexpr std::string_view syntax_message = "Syntactical error!";
constexpr std::string_view usage_line =
    "usage: seqval [--each] [--explain] < CLAUSES | seqval --help | seqval --version";
// Answers are held back until this much is pending or the input has to be read again.
constexpr std::size_t pending_limit = std::size_t{1} << 16;

// A write to standard output that the system refused; `text` is its description.
struct write_failure {
  std::string text;
};

// Writes all of `bytes`, resuming after partial writes and interrupted calls; returns errno,
// or 0 when everything was written.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string system_text(int err) { return std::generic_category().message(err); }

// What the reading side of a run needs.
struct run_state {
  int out_fd;
  read_fn read;
  std::string pending;          // answers not yet written
  std::string* kept = nullptr;  // every byte read, with --explain
};

void flush(run_state& s) {
  if (s.pending.empty()) return;
  const int err = write_all(s.out_fd, s.pending);
  s.pending.clear();
  if (err != 0) throw write_failure{system_text(err)};
}

// Reads for the scan, after writing the answers given so far: a caller that waits for an
// answer before it writes the next clause gets it before the program waits for input.
ssize_t read_through(run_state& s, int fd, void* buf, std::size_t n) {
  flush(s);
  const ssize_t r = s.read(fd, buf, n);
  if (r > 0 && s.kept != nullptr)
    s.kept->append(static_cast<const char*>(buf), static_cast<std::size_t>(r));
  return r;
}

// Consumes the rest of a failed clause: up to and including the first line feed that no
// backslash continues, or to the end of the input.
void skip_rest(scan_buffer& buf) {
  for (;;) {
    buf.start_token();
    const int c = buf.peek();
    if (c < 0) return;
    buf.advance();
    if (c == '\n') return;
    if (c == '\\' && buf.peek() == '\n') buf.advance();
  }
}

// The diagnostics of the clauses, with lines counted over the whole input.
class clause_explainer {
 public:
  clause_explainer(std::string& kept, int err_fd) : kept_(kept), err_fd_(err_fd) {}

  // Explains the clause that begins where the previous one ended, and moves past it.
  void next() {
    const std::string_view rest = std::string_view(kept_).substr(start_);
    const clause_result r = check_clause(rest);
    if (r.kind == clause_kind::lexical_error || r.kind == clause_kind::syntax_error) {
      const std::string line = "<stdin>:" + std::to_string(line_ + r.line - 1) + ":" +
                               std::to_string(r.column) + ": error: " + r.reason + "\n";
      write_all(err_fd_, line);
    }
    const std::size_t consumed = std::min(r.consumed, rest.size());
    line_ += static_cast<std::size_t>(std::count(rest.begin(), rest.begin() + consumed, '\n'));
    start_ += consumed;
    // The bytes of explained clauses are dropped now and then, not at every clause.
    if (start_ > pending_limit && start_ > kept_.size() / 2) {
      kept_.erase(0, start_);
      start_ = 0;
    }
  }

 private:
  std::string& kept_;
  int err_fd_;
  std::size_t start_ = 0;
  std::size_t line_ = 1;
};

// Writes the fatal line of `failure` and, with --explain, what the caller can do; returns 2.
int fatal(const options& o, int err_fd, const std::string& failure, const std::string& where,
          const std::string& reason) {
  write_all(err_fd, fatal_error_line(failure));
  if (o.explain) write_all(err_fd, where + ": error: " + reason + "\n");
  return 2;
}

// Writes `text` to out_fd; a failure takes the fatal path.
int print(int out_fd, int err_fd, std::string_view text) {
  if (const int err = write_all(out_fd, text); err != 0) {
    write_all(err_fd, fatal_error_line("Sys_error(\"" + system_text(err) + "\")"));
    return 2;
  }
  return 0;
}

}  // namespace

options parse_options(int argc, const char* const* argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--explain")
      o.explain = true;
    else if (a == "--each")
      o.each = true;
    else {
      o.unknown = std::string(a);
      break;
    }
  }
  return o;
}

std::string unknown_argument_line(std::string_view argument) {
  return "seqval: unknown argument '" + std::string(argument) + "'; " + std::string(usage_line) +
         "\n";
}

std::string usage_text() {
  return std::string(usage_line) + R"(

Reads a conditional clause from standard input and writes it in canonical form, or
"Lexicographical error!" or "Syntactical error!", without a line feed. A clause ends at
its first line feed that no backslash continues, or at the end of the input.

Options:
  --each     check clause after clause until the end of the input; every answer
             ends in a line feed; after a failed clause the rest of its line is
             skipped
  --explain  also write, on standard error, one line per failed clause:
             <stdin>:LINE:COLUMN: error: REASON (columns in bytes); standard
             output is the same as without this option
  --help     print this help and exit
  --version  print the version and exit

Examples:
  echo 'p(X) => q(X)' | seqval          writes p(x1) => q(x1)
  printf 'p\nq(\n' | seqval --each      writes "=> p" and "Syntactical error!",
                                        each on its own line
  echo 'p(a+b&c)' | seqval --explain    writes Syntactical error! and, on
                                        standard error, <stdin>:1:8: error: the
                                        infix operators '+' and '&' are mixed ...

Exit status: 0 when the answers are written; 2 for an unknown argument, or when
reading or writing fails or memory runs out (the reason goes to standard error);
141 when the reader of standard output has gone away (SIGPIPE is not ignored).
)";
}

int run_checks(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader) {
  if (!o.each && !o.explain) return run_fds(in_fd, out_fd, err_fd, std::move(reader));
  run_state state{out_fd, std::move(reader), {}, nullptr};
  std::string kept;
  if (o.explain) state.kept = &kept;
  const auto answer = [&](std::string_view piece) {
    state.pending.append(piece);
    if (state.pending.size() >= pending_limit) flush(state);
  };
  try {
    clause_explainer explainer(kept, err_fd);
    scan_buffer buf(in_fd, [&state](int fd, void* to, std::size_t n) {
      return read_through(state, fd, to, n);
    });
    do {
      if (o.each && buf.peek() < 0) break;
      renderer r;
      text_span clause{};
      std::string_view message;
      bool rest_of_line = false;
      try {
        clause = eCLAUSE(buf, r);
      } catch (const Clause_Lex_Error&) {
        message = lexical_message;
        rest_of_line = true;
      } catch (const Parse_error&) {
        message = syntax_message;
        // A parse that stopped at the line feed has read its whole clause.
        rest_of_line = buf.token_text() != "\n";
      }
      if (message.empty()) {
        r.write_clause(clause, answer);
      } else {
        answer(message);
      }
      if (o.each) {
        answer("\n");
        if (rest_of_line) skip_rest(buf);
      }
      if (o.explain) {
        // The answer goes out before the diagnosis is worked out.
        flush(state);
        explainer.next();
      }
    } while (o.each);
    flush(state);
    return 0;
  } catch (const write_failure& e) {
    return fatal(o, err_fd, "Sys_error(\"" + e.text + "\")", "<stdout>",
                 write_failure_reason(e.text));
  } catch (const Sys_error& e) {
    state.pending.clear();
    return fatal(o, err_fd, std::string("Sys_error(\"") + e.what() + "\")", "<stdin>",
                 read_failure_reason(e.what()));
  } catch (const std::bad_alloc&) {
    state.pending.clear();
    state.pending.shrink_to_fit();
    kept.clear();
    kept.shrink_to_fit();
    return fatal(o, err_fd, "Out_of_memory", "seqval",
                 "memory ran out; give the program more memory or split the clause");
  }
}

int program_main(int argc, const char* const* argv, int in_fd, int out_fd, int err_fd) {
  const options o = parse_options(argc, argv);
  if (o.unknown) {
    write_all(err_fd, unknown_argument_line(*o.unknown));
    return 2;
  }
  if (o.help) return print(out_fd, err_fd, usage_text());
  if (o.version) return print(out_fd, err_fd, std::string("seqval ") + version() + "\n");
  return run_checks(o, in_fd, out_fd, err_fd);
}

}  // namespace seqval
