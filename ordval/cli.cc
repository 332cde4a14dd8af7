#include "ordval/cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "ordval/diagnose.h"
#include "ordval/line_reader.h"
#include "ordval/relations.h"
#include "ordval/report.h"
#include "ordval/run.h"

namespace ordval {
namespace {

constexpr std::string_view usage_line =
    "usage: ordval [--each] [--explain] < DECLARATIONS | ordval --help | ordval --version";
// Reports are held back until this much is pending or the input has to be read again.
constexpr std::size_t pending_limit = std::size_t{1} << 16;

// A write to standard output that the system refused; `text` is its description.
struct Write_failure {
  std::string text;
};

std::string located(std::size_t line, std::size_t column, std::string_view severity,
                    std::string_view text) {
  return "<stdin>:" + std::to_string(line) + ":" + std::to_string(column) + ": " +
         std::string(severity) + ": " + std::string(text) + "\n";
}

// The diagnostics of the signatures, with lines counted over the whole input.
class signature_explainer {
 public:
  signature_explainer(std::string& kept, int err_fd) : kept_(kept), err_fd_(err_fd) {}

  // Explains the failed lines of the signature that begins where the previous one ended, and
  // moves past it; for a signature cut short by the end of the input, also says so.
  void next() {
    const std::string_view rest = std::string_view(kept_).substr(start_);
    const signature_result r = check_signature(rest);
    std::string text;
    for (const line_outcome& l : r.lines)
      if (!l.reason.empty())
        text += located(line_ + static_cast<std::size_t>(l.line_no), l.column, "error", l.reason);
    if (r.kind == signature_kind::fatal && r.fatal.ends_with("End_of_file")) {
      const text_position end = end_position(rest);
      const std::size_t line = line_ + end.line - 1;
      text += located(line, end.column, "error", end_of_input_reason(rest));
      if (const std::string note = crlf_note(rest); !note.empty())
        text += located(line, end.column, "note", note);
    }
    write_all(err_fd_, text);
    line_ += r.lines.size();
    start_ += std::min(r.consumed, rest.size());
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

// Writes `text` to out_fd; a failure takes the fatal path.
int print(int out_fd, int err_fd, std::string_view text) {
  if (const int err = write_all(out_fd, text); err != 0) {
    write_all(err_fd, fatal_line("Sys_error(\"" + std::string(std::strerror(err)) + "\")"));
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
  return "ordval: unknown argument '" + std::string(argument) + "'; " + std::string(usage_line) +
         "\n";
}

std::string usage_text() {
  return std::string(usage_line) + R"(

Reads precedence declarations from standard input, one per line such as [a b > c = d],
up to the end line [], and writes one report line: the failed lines with their
messages, then the final operator table.

Options:
  --each     read signature after signature, each ended by its end line [], and
             write one report for each, until the end of the input
  --explain  also write, on standard error, one line per failed line:
             <stdin>:LINE:COLUMN: error: REASON (lines from 1 over the whole input,
             columns in bytes), and what to do when the input ends before []
             or cannot be read or written; standard output is the same as
             without this option
  --help     print this help and exit
  --version  print the version and exit

Examples:
  printf '[a > b]\n[]\n' | ordval             writes { {} { { a {} { b} }} }
  printf '[a > b]\n[]\n[c]\n[]\n' | ordval --each
                                              writes two reports, one a line
  printf '[a > ]\n[]\n' | ordval --explain    adds, on standard error,
      <stdin>:1:6: error: unexpected ']'; expected a name or '(' after '>'

Exit status: 0 when the reports are written; 2 for an unknown argument, or when
the input ends before an end line, reading or writing fails or memory runs out
(the reason goes to standard error); 141 when the reader of standard output has
gone away (SIGPIPE is not ignored).
)";
}

int run_checks(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader) {
  if (!o.each && !o.explain) return run_fds(in_fd, out_fd, err_fd, std::move(reader));
  std::string pending;
  std::string kept;
  const auto flush = [&] {
    if (pending.empty()) return;
    const int err = write_all(out_fd, pending);
    pending.clear();
    if (err != 0) throw Write_failure{std::strerror(err)};
  };
  line_reader::source from_fd = fd_source(in_fd, std::move(reader));
  // Reports given so far go out before the program waits for more input.
  line_reader lines([&](char* buf, std::size_t cap) {
    flush();
    const std::size_t n = from_fd(buf, cap);
    if (o.explain) kept.append(buf, n);
    return n;
  });
  report_out out([&](std::string_view bytes) {
    pending.append(bytes);
    if (pending.size() >= pending_limit) flush();
  });
  signature_explainer explainer(kept, err_fd);
  std::string failure, where, reason;
  try {
    for (;;) {
      Dico dico;
      checked_lines checked;
      try {
        checked = check_line(dico, lines);
      } catch (const End_of_file& e) {
        // Between two signatures the end of the input is the end of the batch.
        if (o.each && e.lines_read == 0) break;
        flush();
        write_all(err_fd, fatal_line("End_of_file"));
        if (o.explain) explainer.next();
        return 2;
      }
      report(dico, checked.errors, out);
      if (o.explain) {
        // The report goes out before the diagnosis is worked out.
        flush();
        explainer.next();
      }
      if (!o.each) break;
    }
    flush();
    return 0;
  } catch (const Write_failure& e) {
    failure = "Sys_error(\"" + e.text + "\")";
    where = "<stdout>";
    reason = write_failure_reason(e.text);
  } catch (const Sys_error& e) {
    failure = "Sys_error(\"" + e.text + "\")";
    where = "<stdin>";
    reason = read_failure_reason(e.text);
  } catch (const std::bad_alloc&) {
    pending.clear();
    pending.shrink_to_fit();
    kept.clear();
    kept.shrink_to_fit();
    failure = "Out_of_memory";
    where = "ordval";
    reason = "memory ran out; give the program more memory or check fewer declarations at once";
  }
  write_all(err_fd, fatal_line(failure));
  if (o.explain) write_all(err_fd, where + ": error: " + reason + "\n");
  return 2;
}

int program_main(int argc, const char* const* argv, int in_fd, int out_fd, int err_fd) {
  const options o = parse_options(argc, argv);
  if (o.unknown) {
    write_all(err_fd, unknown_argument_line(*o.unknown));
    return 2;
  }
  if (o.help) return print(out_fd, err_fd, usage_text());
  if (o.version) return print(out_fd, err_fd, std::string("ordval ") + version() + "\n");
  return run_checks(o, in_fd, out_fd, err_fd);
}

}  // namespace ordval
