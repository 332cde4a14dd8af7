#include "ordval/run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"
#include "ordval/report.h"
#include "ordval/run_testing.h"
#include "ordval/settle_line.h"
#include "ordval/version.h"

namespace ordval {
namespace {

// Runs the loop and writes the report to `out`; the uncaught failures become the fatal line,
// with `discard` called to drop what the report had written. The table lives inside the try so
// that running out of memory frees it before the message is built.
outcome run(line_reader& lines, report_out& out, const std::function<void()>& discard,
            const dico_limits& limits = {}) {
  outcome o;
  try {
    Dico dico(limits);
    report(dico, check_line(dico, lines).errors, out);
    return o;
  } catch (const End_of_file&) {
    o.err = fatal_line("End_of_file");
  } catch (const Sys_error& e) {
    o.err = fatal_line("Sys_error(\"" + e.text + "\")");
  } catch (const std::bad_alloc&) {
    discard();
    o.err = fatal_line("Out_of_memory");
  }
  o.status = 2;
  return o;
}

// The relations of one line, held until the whole line has parsed. A line that ends in a
// lexical or syntax error is rolled back, so applying its relations would be wasted, and it can
// cost far more than the line is long: a class of n names built and undone moves n² bindings.
// All the rollback's order needs from them is whether the table would have grown.
class held_relations {
 public:
  // Starts a new line. The relations of the lines before stay allocated, to be written over, so
  // that a run of short lines allocates for its first lines only.
  void clear() { count_ = 0; }
  // Receives the line's relations from the parser.
  relation_fn collector() {
    return [this](const std::vector<name_id>& left, const std::vector<name_id>& right,
                  relation_symbol relation) {
      if (count_ == relations_.size()) relations_.emplace_back();
      line_relation& r = relations_[count_++];
      r.left.assign(left.begin(), left.end());
      r.right.assign(right.begin(), right.end());
      r.relation = relation;
    };
  }
  // They, in the order the parser gave them.
  std::span<const line_relation> relations() const { return {relations_.data(), count_}; }
  // Binds, with empty entries, every name without a binding that applying them would bind: the
  // upper name of each strict fact, both names of an equivalence. Applying them would leave as
  // many bindings as this, and a table grows with its bindings alone.
  void bind_names(Dico& dico) const {
    auto bind = [&](const std::vector<name_id>& names) {
      for (name_id n : names)
        if (dico.main_dict.find(n) == nullptr) dico.main_dict.add(n, {});
    };
    for (const line_relation& r : relations()) {
      if (r.left.empty() || r.right.empty()) continue;
      if (r.relation != relation_symbol::below) bind(r.left);
      if (r.relation != relation_symbol::above) bind(r.right);
    }
  }

 private:
  std::vector<line_relation> relations_;  // the first count_ are the line's
  std::size_t count_ = 0;
};

}  // namespace

const char* version() { return ORDVAL_VERSION; }

std::string fatal_line(std::string failure) {
  if (failure.size() > 255) failure.resize(255);
  return "Fatal error: exception " + failure + "\n";
}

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

std::string problem_message(const Dico& dico, const table_problem& problem) {
  if (problem.kind == line_kind::not_minimal) return std::string(minimality_message);
  return std::string(cycle_message_prefix) + dico.names.text(problem.name) +
         std::string(cycle_message_suffix);
}

table_problem check_table(const Dico& dico) {
  const name_id eq = dico.names.lookup("=");
  if (eq != name_pool::no_name)
    if (const prec_entry* e = dico.main_dict.find(eq); e && !e->empty())
      return {line_kind::not_minimal, eq};
  // The table passed before the line, so the operators below themselves now are those that the
  // line put below themselves; the first of those in iteration order is the one named.
  bool found = false;
  name_id first = 0;
  std::pair<std::size_t, std::uint64_t> first_at;
  for (name_id k : dico.above.self_below()) {
    const auto at = dico.main_dict.position(k);
    if (!found || at < first_at) {
      found = true;
      first = k;
      first_at = at;
    }
  }
  if (!found) return {};
  return {line_kind::cycle, first};
}

checked_lines check_line(Dico& dico, line_reader& lines, line_watch* watch) {
  std::vector<line_error> errors;
  std::string_view line;
  std::size_t last_size = 0;
  failure_detail detail;  // of the last failed line, when watched
  held_relations relations;
  const relation_fn collect = relations.collector();
  parse_scratch scratch;
  // How many bytes past the current line had their names hinted to the memory, which the lines
  // read next use up: a few kilobytes are hinted at a time, far enough ahead for the memory to
  // bring them in, near enough for them to stay.
  std::size_t hinted = 0;
  constexpr std::size_t hint_low = 2048, hint_chunk = 4096;
  // The first line read is line 0.
  for (long long line_no = 0;; ++line_no) {
    dico.snapshot();
    if (!lines.next(line)) {
      End_of_file end{line_no, std::move(errors)};
      if (lines.last_line_unterminated() && line_no > 0) {
        end.end_line = static_cast<std::size_t>(line_no);
        end.end_column = last_size + 1;
      } else {
        end.end_line = static_cast<std::size_t>(line_no) + 1;
      }
      throw end;
    }
    last_size = line.size();
    hinted -= std::min(hinted, line.size() + 1);
    if (hinted < hint_low) {
      const std::string_view ahead = lines.ahead();
      if (ahead.size() > hinted) {
        const std::string_view chunk = ahead.substr(hinted, hint_chunk);
        dico.names.prefetch(chunk);
        hinted += chunk.size();
      }
    }
    scan_buffer buf{line};
    relations.clear();
    line_error e;
    e.line_no = line_no;
    if (watch != nullptr && line.ends_with('\r')) watch->crlf = true;
    try {
      if (ePREC(dico.names, collect, buf, scratch)) return {std::move(errors), line_no + 1};
      const table_problem problem = settle_line(dico, relations.relations());
      if (!problem) {
        if (watch != nullptr) {
          if (relations.relations().empty()) watch->declared_nothing(line, line_no);
          watch->facts.add(relations.relations());
        }
        continue;
      }
      e.kind = problem.kind;
      e.message = problem_message(dico, problem);
      if (watch != nullptr) {
        detail = {};
        detail.problem = problem;
        detail.steps = watch->facts.steps(relations.relations(), problem);
      }
    } catch (const Prec_Lex_Error&) {
      e.kind = line_kind::lexical_error;
      e.message = lexical_message;
      if (watch != nullptr) {
        detail = {};
        detail.stop.token_offset = buf.pos;
      }
      relations.bind_names(dico);
    } catch (const Parse_error& p) {
      e.kind = line_kind::syntax_error;
      e.message = syntax_message;
      if (watch != nullptr) {
        detail = {};
        detail.stop = p.stop;
      }
      relations.bind_names(dico);
    }
    dico.rollback();
    if (watch != nullptr) watch->failed(line, e, detail);
    errors.push_back(std::move(e));
  }
}

outcome check(std::string_view input) { return check(input, dico_limits{}); }

outcome check(std::string_view input, const dico_limits& limits) {
  line_reader lines(memory_source(input));
  std::string text;
  report_out out([&](std::string_view bytes) { text += bytes; });
  outcome o = run(
      lines, out, [&] { text.clear(); }, limits);
  if (o.status == 0) o.out = std::move(text);
  return o;
}

int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader) {
  line_reader lines(fd_source(in_fd, std::move(reader)));
  // A report too large for one buffer goes out as it is made; a write error ends the run like
  // a read error does.
  report_out out([&](std::string_view bytes) {
    if (int e = write_all(out_fd, bytes)) throw Sys_error{std::strerror(e)};
  });
  const outcome o = run(lines, out, [] {});
  if (!o.err.empty()) write_all(err_fd, o.err);
  return o.status;
}

int run_fds(int in_fd, int out_fd, int err_fd) { return run_fds(in_fd, out_fd, err_fd, ::read); }

}  // namespace ordval
