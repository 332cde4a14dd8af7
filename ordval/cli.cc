#include "ordval/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "ordval/diagnose.h"
#include "ordval/json_answer.h"
#include "ordval/line_reader.h"
#include "ordval/line_watch.h"
#include "ordval/relations.h"
#include "ordval/report.h"
#include "ordval/run.h"
#include "ordval/spilled_text.h"

namespace ordval {
namespace {

constexpr std::string_view usage_line =
    "usage: ordval [--each] [--explain] [--exit-code] [--format=text|json] [FILE]... | "
    "ordval --help | ordval --version";
// Answers are held back until this much is pending or the input has to be read again.
constexpr std::size_t pending_limit = std::size_t{1} << 16;

// A write to standard output that the system refused; `text` is its description.
struct Write_failure {
  std::string text;
};

std::string located(std::string_view input, std::size_t line, std::size_t column,
                    std::string_view severity, std::string_view text) {
  return std::string(input) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
         std::string(severity) + ": " + std::string(text) + "\n";
}

// Standard output for all inputs: answers are held back until enough is pending or the
// program is about to wait for input, so that a batch caller gets each answer before the
// program reads on.
class held_output {
 public:
  explicit held_output(int fd) : fd_(fd) {}
  void put(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= pending_limit) flush();
  }
  // Writes what is pending; throws Write_failure when the system refuses.
  void flush() {
    if (pending_.empty()) return;
    const int err = write_all(fd_, pending_);
    pending_.clear();
    if (err != 0) throw Write_failure{std::strerror(err)};
  }
  void drop() {
    pending_.clear();
    pending_.shrink_to_fit();
  }

 private:
  int fd_;
  std::string pending_;
};

// What diagnostics and JSON answers take of a signature as its lines go by: the outcomes of its
// failed lines for JSON, and for --explain each failed line's diagnostic and each note, rendered
// at once so that no byte of the input is kept for them.
class signature_watch final : public line_watch {
 public:
  signature_watch(const options& o, std::string_view name, std::size_t first_line,
                  const name_pool& names, spilled_text& diagnostics)
      : o_(o), name_(name), first_line_(first_line), names_(names), diagnostics_(diagnostics) {}

  void failed(std::string_view line, const line_error& e, const failure_detail& d) override {
    line_outcome outcome = failed_outcome(line, e, d, names_);
    if (o_.explain)
      diagnostics_.append(
          located(name_, line_number(e.line_no), outcome.column, "error", outcome.reason));
    if (o_.format == answer_format::json) failed_lines.push_back(std::move(outcome));
  }

  void declared_nothing(std::string_view line, long long line_no) override {
    if (!o_.explain) return;
    const line_outcome noted = noted_outcome(line, line_no);
    diagnostics_.append(located(name_, line_number(line_no), noted.column, "note", noted.note));
  }

  // The line of the input (from 1) of the signature's line `line_no` (from 0).
  std::size_t line_number(long long line_no) const {
    return first_line_ + static_cast<std::size_t>(line_no);
  }

  std::vector<line_outcome> failed_lines;

 private:
  const options& o_;
  std::string_view name_;
  std::size_t first_line_;
  const name_pool& names_;
  spilled_text& diagnostics_;
};

// One input checked as by a run of its own: its own tables, its own line numbers.
class input_check {
 public:
  input_check(const options& o, std::string_view name, bool is_stdin, held_output& out, int err_fd)
      : o_(o), name_(name), is_stdin_(is_stdin), out_(out), err_fd_(err_fd) {}

  // Checks the input on `fd`; returns 0, or 2 on the fatal path. Throws Write_failure when
  // standard output fails. Sets `failed` when a report holds a failed line.
  int run(int fd, read_fn reader, bool& failed) {
    const bool watched = o_.explain || o_.format == answer_format::json;
    line_reader::source from_fd = fd_source(fd, std::move(reader));
    line_reader lines([&](char* buf, std::size_t cap) {
      out_.flush();
      return from_fd(buf, cap);
    });
    try {
      for (bool first = true;; first = false) {
        if (o_.each && !first) first_line_ += lines.skip_blank_lines();
        Dico dico;
        signature_watch watch(o_, name_, first_line_, dico.names, diagnostics_);
        checked_lines checked;
        try {
          checked = check_line(dico, lines, watched ? &watch : nullptr);
        } catch (End_of_file& e) {
          // Between two signatures the end of the input is the end of the batch.
          if (o_.each && e.lines_read == 0) return 0;
          return cut_short(e, watch);
        }
        if (!checked.errors.empty()) failed = true;
        answer(dico, checked, watch);
        first_line_ += static_cast<std::size_t>(checked.lines_read);
        if (!o_.each) return 0;
      }
    } catch (const Sys_error& e) {
      return unreadable(e.text);
    } catch (const std::bad_alloc&) {
      out_.drop();
      diagnostics_.clear();
      return out_of_memory();
    }
  }

  // An input that cannot be opened.
  int unopened(const std::string& system_text) { return unreadable(system_text); }

 private:
  // Writes the answer of a signature that reached its end line, then its diagnostics.
  void answer(const Dico& dico, const checked_lines& checked, const signature_watch& watch) {
    if (o_.format == answer_format::json) {
      put_json_signature(name_, watch.failed_lines, first_line_, dico,
                         [&](std::string_view bytes) { out_.put(bytes); });
    } else {
      report_out report_bytes([&](std::string_view bytes) { out_.put(bytes); });
      report(dico, checked.errors, report_bytes);
    }
    if (o_.explain) {
      out_.flush();
      diagnostics_.write_to(err_fd_);
    }
  }

  // The input ended before the end line of its signature, as `e` says.
  int cut_short(const End_of_file& e, signature_watch& watch) {
    out_.flush();
    const std::string fatal = fatal_line("End_of_file");
    write_all(err_fd_, fatal);
    if (!o_.explain && o_.format == answer_format::text) return 2;
    const bool empty = e.lines_read == 0;
    const std::size_t line = watch.line_number(0) + e.end_line - 1;
    if (o_.format == answer_format::json) {
      fatal_answer a =
          without_line_feed("end_of_file", fatal, end_of_input_reason_with_note(empty, watch.crlf));
      a.line = line;
      a.column = e.end_column;
      a.lines = std::move(watch.failed_lines);
      a.first_line = first_line_;
      out_.put(json_fatal(name_, a));
      out_.flush();
    }
    if (o_.explain) {
      diagnostics_.append(located(name_, line, e.end_column, "error", end_of_input_reason(empty)));
      if (watch.crlf) diagnostics_.append(located(name_, line, e.end_column, "note", crlf_note));
      diagnostics_.write_to(err_fd_);
    }
    return 2;
  }

  // Reading the input failed, or a named file could not be opened.
  int unreadable(const std::string& system_text) {
    std::string message, reason;
    if (is_stdin_) {
      message = fatal_line("Sys_error(\"" + system_text + "\")");
      reason = read_failure_reason(system_text);
    } else {
      message = "ordval: " + std::string(name_) + ": " + system_text + "\n";
      reason = file_failure_reason(name_, system_text);
    }
    out_.flush();
    write_all(err_fd_, message);
    if (o_.explain && is_stdin_) write_all(err_fd_, located_reason(stdin_name, reason));
    if (o_.format == answer_format::json) {
      out_.put(json_fatal(name_, without_line_feed("read_error", message, reason)));
      out_.flush();
    }
    return 2;
  }

  int out_of_memory() {
    const std::string message = fatal_line("Out_of_memory");
    const std::string reason =
        "memory ran out; give the program more memory or check fewer declarations at once";
    write_all(err_fd_, message);
    if (o_.explain) write_all(err_fd_, located_reason("ordval", reason));
    if (o_.format == answer_format::json) {
      out_.put(json_fatal(name_, without_line_feed("out_of_memory", message, reason)));
      out_.flush();
    }
    return 2;
  }

  // The fatal answer of `error`, whose standard error line is `line`.
  static fatal_answer without_line_feed(std::string_view error, std::string_view line,
                                        std::string reason) {
    fatal_answer a;
    a.error = error;
    a.message = std::string(line.substr(0, line.size() - 1));
    a.reason = std::move(reason);
    return a;
  }

  static std::string located_reason(std::string_view where, std::string_view reason) {
    return std::string(where) + ": error: " + std::string(reason) + "\n";
  }

  const options& o_;
  std::string_view name_;
  bool is_stdin_;
  held_output& out_;
  int err_fd_;
  std::size_t first_line_ = 1;  // the input's line (from 1) where the signature checked begins
  spilled_text diagnostics_;    // of the signature checked, written after its answer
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
  return "ordval: unknown argument '" + std::string(argument) + "'; " + std::string(usage_line) +
         "\n";
}

std::string usage_text() {
  return std::string(usage_line) + R"(

Reads precedence declarations, one per line such as [a b > c = d], up to the end
line [], and writes one report line: the failed lines with their messages, then
the final operator table. Reads each FILE in turn, each as by a run of its own,
or standard input when there is no FILE or FILE is -.

Options:
  --each         read signature after signature, each ended by its end line [],
                 and write one report for each, until the end of the input;
                 lines that hold only blanks between signatures and at the
                 end are skipped
  --explain      also write, on standard error, one line per failed line:
                 FILE:LINE:COLUMN: error: REASON (<stdin> for standard input,
                 lines from 1 over the whole input, columns in bytes), and what to
                 do when the input ends before [] or cannot be read or written;
                 standard output is the same as without this option
  --exit-code    exit with status 1 when a report holds a failed line
  --format=json  write each report as one JSON object on one line (JSON Lines),
                 and one for each input that ends on the fatal path;
                 --format=text, the report itself, is the default; --format
                 json is the same
  --help         print this help and exit
  --version      print the version and exit
  --             every argument after it is a FILE

Examples:
  printf '[a > b]\n[]\n' | ordval             writes { {} { { a {} { b} }} }
  ordval --exit-code signatures/*.prec        fails when a signature has a failed line
  printf '[a > ]\n[]\n' | ordval --explain    adds, on standard error,
      <stdin>:1:6: error: unexpected ']'; expected a name or '(' after '>'

Exit status: 0 when the reports are written; 1 with --exit-code when a report
holds a failed line; 2 for an unknown argument, or when an input ends before an
end line, a FILE or standard input cannot be read, writing fails or memory runs
out (the reason goes to standard error), which wins over 1; 141 when the reader
of standard output has gone away (SIGPIPE is not ignored). --help wins over
--version, and an unknown argument over both.
)";
}

int run_checks_reading(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader) {
  const bool plain = !o.each && !o.explain && !o.exit_code && o.format == answer_format::text;
  if (plain && (o.files.empty() || (o.files.size() == 1 && o.files[0] == "-")))
    return run_fds(in_fd, out_fd, err_fd, std::move(reader));
  const std::vector<std::string> standard_input{"-"};
  const std::vector<std::string>& inputs = o.files.empty() ? standard_input : o.files;
  held_output out(out_fd);
  int status = 0;
  bool failed = false;
  try {
    for (const std::string& file : inputs) {
      const bool is_stdin = file == "-";
      input_check check(o, is_stdin ? stdin_name : std::string_view(file), is_stdin, out, err_fd);
      int fd = in_fd;
      if (!is_stdin) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          status = std::max(status, check.unopened(std::strerror(errno)));
          continue;
        }
      }
      const int s = check.run(fd, reader, failed);
      if (!is_stdin) ::close(fd);
      status = std::max(status, s);
    }
    out.flush();
  } catch (const Write_failure& e) {
    write_all(err_fd, fatal_line("Sys_error(\"" + e.text + "\")"));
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
  if (o.version) return print(out_fd, err_fd, std::string("ordval ") + version() + "\n");
  return run_checks(o, in_fd, out_fd, err_fd);
}

}  // namespace ordval
