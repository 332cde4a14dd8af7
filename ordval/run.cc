#include "ordval/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"
#include "ordval/relations.h"

namespace ordval {
namespace {

const char kLexMessage[] = "\"Lexicographical error!\"";
const char kSyntaxMessage[] = "\"Syntactical error!\"";
const char kMinimality[] = "Operator \\\"=\\\" has to be strictly minimal";

void append_list(std::string& out, const Dico& dico, name_list l) {
  for (; l != 0; l = dico.lists.tail(l)) {
    out += ' ';
    out += dico.names.text(dico.lists.head(l));
  }
}

// The line printed on the fatal path for an uncaught failure `name`, with its argument text
// (already formatted, parentheses included) when it has one.
std::string fatal_line(std::string failure) {
  if (failure.size() > 255) failure.resize(255);
  return "Fatal error: exception " + failure + "\n";
}

// Runs the loop and the report; the uncaught failures become the fatal line. The table lives
// inside the try so that running out of memory frees it before the message is built.
Outcome run(line_reader& lines) {
  Outcome o;
  try {
    Dico dico;
    std::vector<line_error> errors = check_line(dico, lines, {});
    o.out = report(dico, errors);
  } catch (const End_of_file&) {
    o.status = 2;
    o.err = fatal_line("End_of_file");
  } catch (const Sys_error& e) {
    o.status = 2;
    o.err = fatal_line("Sys_error(\"" + e.text + "\")");
  } catch (const Failure& e) {
    o.status = 2;
    o.err = fatal_line("Failure(\"" + e.message + "\")");
  } catch (const std::bad_alloc&) {
    o.out.clear();
    o.status = 2;
    o.err = fatal_line("Out_of_memory");
  }
  return o;
}

// Writes everything, repeating interrupted and partial writes; returns errno on failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
  return 0;
}

}  // namespace

std::string check_table(const Dico& dico) {
  const name_id eq = dico.names.lookup("=");
  if (eq != name_pool::kNone)
    if (const prec_entry* e = dico.main_dict.find(eq); e && !e->empty()) return kMinimality;
  // The table passed before the line, so a cycle can only go through an operator the line
  // rebound; the first of those in iteration order is the one named.
  bool found = false;
  name_id first = 0;
  std::pair<std::size_t, std::size_t> first_at;
  for (name_id k : dico.changed()) {
    if (!dico.above.below(k, k)) continue;
    const auto at = dico.main_dict.position(k);
    if (!found || at < first_at) {
      found = true;
      first = k;
      first_at = at;
    }
  }
  if (!found) return {};
  return "Cycle with operator \\\"" + dico.names.text(first) + "\\\"";
}

std::vector<line_error> check_line(Dico& dico, line_reader& lines, std::vector<line_error> errors) {
  std::string_view line;
  for (;;) {
    ++dico.line_no;
    dico.snapshot();
    if (!lines.next(line)) throw End_of_file{};
    scan_buffer buf{line};
    std::string message;
    try {
      if (ePREC(dico, buf)) return errors;
      std::string problem = check_table(dico);
      if (problem.empty()) continue;
      message = "\"" + problem + "\"";
    } catch (const Prec_Lex_Error&) {
      message = kLexMessage;
    } catch (const Parse_error&) {
      message = kSyntaxMessage;
    }
    dico.rollback();
    errors.push_back({dico.line_no, std::move(message)});
  }
}

std::string report(Dico& dico, const std::vector<line_error>& errors) {
  std::string out = "{ {";
  for (const line_error& e : errors) {
    out += " { ";
    out += std::to_string(e.line_no);
    out += ' ';
    out += e.message;
    out += '}';
  }
  out += "} {";
  if (const name_id eq = dico.names.lookup("="); eq != name_pool::kNone) dico.main_dict.remove(eq);
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    out += " { ";
    out += dico.names.text(name);
    out += " {";
    append_list(out, dico, e.equivalents);
    out += "} {";
    append_list(out, dico, e.lower);
    out += "} }";
  });
  out += "} }\n";
  return out;
}

Outcome check(std::string_view input) {
  line_reader lines(memory_source(input));
  return run(lines);
}

int run_fds(int in_fd, int out_fd, int err_fd, ReadFn read_fn) {
  line_reader lines(fd_source(in_fd, read_fn));
  Outcome o = run(lines);
  if (!o.out.empty()) {
    if (int e = write_all(out_fd, o.out)) {
      o.status = 2;
      o.err = fatal_line(std::string("Sys_error(\"") + std::strerror(e) + "\")");
    }
  }
  if (!o.err.empty()) write_all(err_fd, o.err);
  return o.status;
}

}  // namespace ordval
