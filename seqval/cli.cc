#include "seqval/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "seqval/clause_text.h"
#include "seqval/diagnose.h"
#include "seqval/json_answer.h"
#include "seqval/lexer_clause.h"
#include "seqval/messages.h"
#include "seqval/parser_direct.h"
#include "seqval/rejection.h"
#include "seqval/run_testing.h"
#include "seqval/sys_error.h"

namespace seqval {
namespace {

constexpr std::string_view usage_line =
    "usage: seqval [--each] [--explain] [--exit-code] [--format=text|json] [FILE]... | "
    "seqval --help | seqval --version";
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

// Whether `a` and `b` are open on different files, so that no reader can see in which order
// the two were written. Unknown counts as the same file.
bool different_files(int a, int b) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino;
}

// Standard output for all inputs, and the diagnostics on standard error: answers are held back
// until enough is pending or the program is about to wait for input, so that a batch caller gets
// each answer before the program reads on. A diagnostic follows the answers before it: written
// at once after them when both streams go to one file, else held back with them (one write per
// stream for many clauses, not two per failed clause) and written after them.
class held_output {
 public:
  held_output(int fd, int err_fd)
      : fd_(fd), err_fd_(err_fd), hold_diagnostics_(different_files(fd, err_fd)) {}
  void put(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() + diagnostics_.size() >= pending_limit) flush();
  }
  // Writes `line` to standard error after the answers put so far; throws write_failure when
  // they cannot be written, and then the line is not written either.
  void put_diagnostic(std::string_view line) {
    if (!hold_diagnostics_) {
      flush();
      write_all(err_fd_, line);
      return;
    }
    diagnostics_.append(line);
    answered_ = pending_.size();
    if (pending_.size() + diagnostics_.size() >= pending_limit) flush();
  }
  // Writes what is pending, the answers first; throws write_failure when the system refuses
  // the answers, and then drops the diagnostics held after them.
  void flush() {
    if (!pending_.empty()) {
      const int err = write_all(fd_, pending_);
      pending_.clear();
      answered_ = 0;
      if (err != 0) {
        diagnostics_.clear();
        throw write_failure{system_text(err)};
      }
    }
    if (!diagnostics_.empty()) {
      write_all(err_fd_, diagnostics_);
      diagnostics_.clear();
    }
  }
  // Frees what is pending when memory has run out. The answers that a held diagnostic follows
  // and the diagnostics go out first, as they would have without holding; the rest is dropped.
  void drop() {
    if (!diagnostics_.empty()) {
      if (write_all(fd_, std::string_view(pending_).substr(0, answered_)) == 0)
        write_all(err_fd_, diagnostics_);
    }
    pending_.clear();
    pending_.shrink_to_fit();
    diagnostics_.clear();
    diagnostics_.shrink_to_fit();
    answered_ = 0;
  }

 private:
  int fd_;
  int err_fd_;
  bool hold_diagnostics_;
  std::string pending_;
  std::string diagnostics_;   // held diagnostics, which follow the first answered_ bytes
  std::size_t answered_ = 0;  // bytes of pending_ that the held diagnostics follow
};

// Consumes the lines ahead that hold only blanks, and the blanks that begin the next line.
void skip_blank_lines(scan_buffer& buf) {
  for (;;) {
    buf.start_token();
    buf.advance_while(is_blank);
    if (buf.peek() != '\n') return;
    buf.advance();
  }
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

std::string located(std::string_view input, std::size_t line, std::size_t column,
                    std::string_view text) {
  std::string out;
  out.reserve(input.size() + text.size() + 48);
  out.append(input);
  out += ':';
  out += std::to_string(line);
  out += ':';
  out += std::to_string(column);
  out += ": error: ";
  out.append(text);
  out += '\n';
  return out;
}

// One input checked as by a run of its own: its own variable numbering, its own line numbers.
class input_check {
 public:
  input_check(const options& o, std::string_view name, bool is_stdin, bool ends_in_line_feed,
              held_output& out, int err_fd)
      : o_(o),
        name_(name),
        is_stdin_(is_stdin),
        ends_in_line_feed_(ends_in_line_feed),
        out_(out),
        err_fd_(err_fd) {}

  // Checks the input on `fd`; returns 0, or 2 on the fatal path. Throws write_failure when
  // standard output fails. Sets `failed` when a clause is rejected.
  int run(int fd, read_fn reader, bool& failed) {
    try {
      scan_buffer buf(fd, [&](int from, void* to, std::size_t n) {
        out_.flush();
        return reader(from, to, n);
      });
      // Places are told in lines and columns of the whole input.
      if (diagnosed()) buf.track_lines();
      for (bool first = true;; first = false) {
        if (o_.each && !first) skip_blank_lines(buf);
        if (o_.each && buf.peek() < 0) return 0;
        if (!answer(buf)) failed = true;
        if (!o_.each) return 0;
      }
    } catch (const Sys_error& e) {
      return unreadable(e.what());
    } catch (const std::bad_alloc&) {
      out_.drop();
      return out_of_memory();
    }
  }

  // An input that cannot be opened.
  int unopened(const std::string& text) { return unreadable(text); }

 private:
  // Checks the clause at the front of `buf` and writes its answer, then its diagnostic;
  // returns whether it was accepted.
  bool answer(scan_buffer& buf) {
    const bool json = o_.format == answer_format::json;
    std::string text;
    const text_sink sink = [&](std::string_view piece) {
      if (json)
        text.append(piece);
      else
        out_.put(piece);
    };
    std::string_view message;
    bool rest_of_line = false;
    clause_text clause;
    // Only a diagnosed run keeps a record, which an answer alone need not even build.
    std::optional<rejection> stopped;
    if (diagnosed()) stopped.emplace();
    const clause_kind kind =
        diagnosed() ? parse_clause_direct(buf, clause, *stopped) : parse_clause_direct(buf, clause);
    if (kind != clause_kind::accepted) {
      message = rejection_message(kind);
      // A lexical error leaves the rest of its line unread; a syntax error too, unless the parse
      // stopped at the line feed.
      rest_of_line = kind == clause_kind::lexical_error || buf.token_text() != "\n";
    }
    if (message.empty()) clause.write(sink);
    if (!json) {
      if (!message.empty()) out_.put(message);
      if (ends_in_line_feed_) out_.put("\n");
    }
    const std::string reason = message.empty() || !diagnosed() ? "" : rejection_reason(*stopped);
    if (json) {
      clause_result a;
      a.kind = kind;
      a.text = message.empty() ? std::move(text) : std::string(message);
      if (!message.empty()) {
        a.line = stopped->line;
        a.column = stopped->column;
        a.reason = reason;
      }
      out_.put(json_clause(name_, a));
    }
    if (o_.explain && !message.empty())
      out_.put_diagnostic(located(name_, stopped->line, stopped->column, reason));
    // The rest of a failed line is skipped after its diagnosis is out, which waits for no more
    // of the line than the answer does.
    if (o_.each && rest_of_line) skip_rest(buf);
    return message.empty();
  }

  // Whether the answers need where and why a clause failed.
  bool diagnosed() const { return o_.explain || o_.format == answer_format::json; }

  // Reading the input failed, or a named file could not be opened.
  int unreadable(const std::string& text) {
    std::string message, reason;
    if (is_stdin_) {
      message = fatal_error_line(sys_error_failure(text));
      reason = read_failure_reason(text);
    } else {
      message = "seqval: " + std::string(name_) + ": " + text + "\n";
      reason = file_failure_reason(name_, text);
    }
    out_.flush();
    write_all(err_fd_, message);
    if (o_.explain && is_stdin_) write_all(err_fd_, "<stdin>: error: " + reason + "\n");
    if (o_.format == answer_format::json) {
      out_.put(json_fatal(name_, "read_error",
                          std::string_view(message).substr(0, message.size() - 1), reason));
      out_.flush();
    }
    return 2;
  }

  int out_of_memory() {
    const std::string message = fatal_error_line(out_of_memory_failure);
    const std::string reason = "memory ran out; give the program more memory or split the clause";
    write_all(err_fd_, message);
    if (o_.explain) write_all(err_fd_, "seqval: error: " + reason + "\n");
    if (o_.format == answer_format::json) {
      out_.put(json_fatal(name_, "out_of_memory",
                          std::string_view(message).substr(0, message.size() - 1), reason));
      out_.flush();
    }
    return 2;
  }

  const options& o_;
  std::string_view name_;
  bool is_stdin_;
  bool ends_in_line_feed_;
  held_output& out_;
  int err_fd_;
};

// Writes `text` to out_fd; a failure takes the fatal path.
int print(int out_fd, int err_fd, std::string_view text) {
  if (const int err = write_all(out_fd, text); err != 0) {
    write_all(err_fd, fatal_error_line(sys_error_failure(system_text(err))));
    return 2;
  }
  return 0;
}

}  // namespace

options parse_options(int argc, const char* const* argv) {
  options o;
  bool operands_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (operands_only || a == "-" || !a.starts_with("-")) {
      o.files.emplace_back(a);
    } else if (a == "--") {
      operands_only = true;
    } else if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--explain") {
      o.explain = true;
    } else if (a == "--each") {
      o.each = true;
    } else if (a == "--exit-code") {
      o.exit_code = true;
    } else if (a == "--format=text" ||
               (a == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "text")) {
      o.format = answer_format::text;
      if (a == "--format") ++i;
    } else if (a == "--format=json" ||
               (a == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "json")) {
      o.format = answer_format::json;
      if (a == "--format") ++i;
    } else {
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

Reads a conditional clause and writes it in canonical form, or "Lexicographical
error!" or "Syntactical error!", without a line feed. A clause ends at its first
line feed that no backslash continues, or at the end of the input. Reads each
FILE in turn, each as by a run of its own, or standard input when there is no
FILE or FILE is -; with more than one FILE every answer ends in a line feed.

Options:
  --each         check clause after clause until the end of the input; every
                 answer ends in a line feed; after a failed clause the rest of
                 its line is skipped, and so are lines that hold only blanks
                 between clauses and at the end
  --explain      also write, on standard error, one line per failed clause:
                 FILE:LINE:COLUMN: error: REASON (<stdin> for standard input,
                 columns in bytes), and what to do when standard input cannot
                 be read (<stdin>: error: ...), standard output cannot be
                 written (<stdout>: error: ...) or memory runs out (seqval:
                 error: ...); standard output is the same as without this
                 option
  --exit-code    exit with status 1 when a clause is rejected
  --format=json  write each answer as one JSON object on one line (JSON Lines),
                 and one for each input that ends on the fatal path;
                 --format=text, the answer itself, is the default; --format
                 json is the same
  --help         print this help and exit
  --version      print the version and exit
  --             every argument after it is a FILE

Examples:
  echo 'p(X) => q(X)' | seqval          writes p(x1) => q(x1)
  printf 'p\nq(\n' | seqval --each      writes "=> p" and "Syntactical error!",
                                        each on its own line
  seqval --each --exit-code clauses.txt fails when a clause is rejected
  echo 'p(a+b&c)' | seqval --explain    writes Syntactical error! and, on
                                        standard error, <stdin>:1:8: error: the
                                        infix operators '+' and '&' are mixed ...

Exit status: 0 when the answers are written; 1 with --exit-code when a clause is
rejected; 2 for an unknown argument, or when a FILE or standard input cannot be
read, writing fails or memory runs out (the reason goes to standard error), which
wins over 1; 141 when the reader of standard output has gone away (SIGPIPE is not
ignored). --help wins over --version, and an unknown argument over both.
)";
}

int run_checks_reading(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader) {
  const bool plain = !o.each && !o.explain && !o.exit_code && o.format == answer_format::text;
  if (plain && (o.files.empty() || (o.files.size() == 1 && o.files[0] == "-")))
    return run_fds(in_fd, out_fd, err_fd, std::move(reader));
  const std::vector<std::string> standard_input{"-"};
  const std::vector<std::string>& inputs = o.files.empty() ? standard_input : o.files;
  const bool ends_in_line_feed = o.each || inputs.size() > 1;
  held_output out(out_fd, err_fd);
  int status = 0;
  bool failed = false;
  try {
    for (const std::string& file : inputs) {
      const bool is_stdin = file == "-";
      input_check check(o, is_stdin ? stdin_name : std::string_view(file), is_stdin,
                        ends_in_line_feed, out, err_fd);
      int fd = in_fd;
      if (!is_stdin) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          status = std::max(status, check.unopened(system_text(errno)));
          continue;
        }
      }
      const int s = check.run(fd, reader, failed);
      if (!is_stdin) ::close(fd);
      status = std::max(status, s);
    }
    out.flush();
  } catch (const write_failure& e) {
    write_all(err_fd, fatal_error_line(sys_error_failure(e.text)));
    if (o.explain) write_all(err_fd, "<stdout>: error: " + write_failure_reason(e.text) + "\n");
    return 2;
  }
  if (status == 0 && failed && o.exit_code) return 1;
  return status;
}

int run_checks(const options& o, int in_fd, int out_fd, int err_fd) {
  return run_checks_reading(o, in_fd, out_fd, err_fd, ::read);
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
