#include "ordval/run.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"
#include "ordval/relations.h"
#include "ordval/version.h"

namespace ordval {
namespace {

const char kLexMessage[] = "\"Lexicographical error!\"";
const char kSyntaxMessage[] = "\"Syntactical error!\"";
const char kMinimality[] = "Operator \\\"=\\\" has to be strictly minimal";

// The line printed on the fatal path for an uncaught failure `name`, with its argument text
// (already formatted, parentheses included) when it has one.
std::string fatal_line(std::string failure) {
  if (failure.size() > 255) failure.resize(255);
  return "Fatal error: exception " + failure + "\n";
}

// Runs the loop and writes the report to `out`; the uncaught failures become the fatal line,
// with `discard` called to drop what the report had written. The table lives inside the try so
// that running out of memory frees it before the message is built.
Outcome run(line_reader& lines, report_out& out, const std::function<void()>& discard,
            const dico_limits& limits = {}) {
  Outcome o;
  try {
    Dico dico(limits);
    std::vector<line_error> errors = check_line(dico, lines, {});
    report(dico, errors, out);
    return o;
  } catch (const End_of_file&) {
    o.err = fatal_line("End_of_file");
  } catch (const Sys_error& e) {
    o.err = fatal_line("Sys_error(\"" + e.text + "\")");
  } catch (const Failure& e) {
    o.err = fatal_line("Failure(\"" + e.message + "\")");
  } catch (const std::bad_alloc&) {
    discard();
    o.err = fatal_line("Out_of_memory");
  }
  o.status = 2;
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

const char* version() { return ORDVAL_VERSION; }

std::string check_table(const Dico& dico) {
  const name_id eq = dico.names.lookup("=");
  if (eq != name_pool::kNone)
    if (const prec_entry* e = dico.main_dict.find(eq); e && !e->empty()) return kMinimality;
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

namespace {

// Bindings printed together: the nodes of one list lie far apart in the arena, so walking a list
// waits on memory at every step, and the lists of a batch are walked together, one step of each
// in turn, so that their loads overlap. Each list gathers at most kGathered names that way, into
// room set aside before anything is written; the rest of a longer list is walked as it is
// written. Memory for the report thus stays fixed however long the lists are or however many
// bindings share one.
constexpr std::size_t kBatch = 32;
constexpr std::size_t kGathered = 4096;

struct binding_view {
  name_id name;
  prec_entry entry;
};

void put_batch(const Dico& dico, std::span<const binding_view> batch, name_id* room,
               std::size_t gathered_max, report_out& out) {
  std::array<name_list, 2 * kBatch> at;
  std::array<std::size_t, 2 * kBatch> gathered{};
  std::array<std::size_t, 2 * kBatch> walking;
  std::size_t live = 0;
  // An entry's class list holds the operator itself, which is not one of its equivalents: it
  // is skipped, and a lower list skips nobody.
  std::array<name_id, 2 * kBatch> skip;
  for (std::size_t i = 0; i < 2 * batch.size(); ++i) {
    at[i] = i % 2 == 0 ? batch[i / 2].entry.class_members : batch[i / 2].entry.lower;
    skip[i] = i % 2 == 0 ? batch[i / 2].name : name_pool::kNone;
    if (at[i] != 0) walking[live++] = i;
  }
  while (live > 0) {
    for (std::size_t w = 0; w < live;) {
      const std::size_t i = walking[w];
      const name_id n = dico.lists.head(at[i]);
      if (n != skip[i]) room[i * gathered_max + gathered[i]++] = n;
      at[i] = dico.lists.tail(at[i]);
      if (at[i] == 0 || gathered[i] == gathered_max)
        walking[w] = walking[--live];
      else
        ++w;
    }
  }
  for (std::size_t b = 0; b < batch.size(); ++b) {
    out.put(" { ");
    out.put(dico.names.text(batch[b].name));
    for (std::size_t i = 2 * b; i < 2 * b + 2; ++i) {
      out.put(" {");
      for (std::size_t g = 0; g < gathered[i]; ++g) {
        out.put(" ");
        out.put(dico.names.text(room[i * gathered_max + g]));
      }
      for (name_list l = at[i]; l != 0; l = dico.lists.tail(l)) {
        if (dico.lists.head(l) == skip[i]) continue;
        out.put(" ");
        out.put(dico.names.text(dico.lists.head(l)));
      }
      out.put("}");
    }
    out.put(" }");
  }
}

}  // namespace

void report(Dico& dico, const std::vector<line_error>& errors, report_out& out) {
  // Allocated before the first byte is written: running out of memory later would leave half a
  // report behind. No list holds more names than there are, so a small run needs little room.
  const std::size_t gathered_max = std::min(kGathered, dico.names.size());
  const auto room = std::make_unique_for_overwrite<name_id[]>(2 * kBatch * gathered_max);
  out.put("{ {");
  for (const line_error& e : errors) {
    out.put(" { ");
    out.put(std::to_string(e.line_no));
    out.put(" ");
    out.put(e.message);
    out.put("}");
  }
  out.put("} {");
  if (const name_id eq = dico.names.lookup("="); eq != name_pool::kNone) dico.main_dict.remove(eq);
  std::array<binding_view, kBatch> batch;
  std::size_t count = 0;
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    batch[count++] = {name, e};
    if (count < kBatch) return;
    put_batch(dico, {batch.data(), count}, room.get(), gathered_max, out);
    count = 0;
  });
  put_batch(dico, {batch.data(), count}, room.get(), gathered_max, out);
  out.put("} }\n");
  out.drain();
}

Outcome check(std::string_view input) { return check(input, dico_limits{}); }

Outcome check(std::string_view input, const dico_limits& limits) {
  line_reader lines(memory_source(input));
  std::string text;
  report_out out([&](std::string_view bytes) { text += bytes; });
  Outcome o = run(lines, out, [&] { text.clear(); }, limits);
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
  const Outcome o = run(lines, out, [] {});
  if (!o.err.empty()) write_all(err_fd, o.err);
  return o.status;
}

int run_fds(int in_fd, int out_fd, int err_fd) { return run_fds(in_fd, out_fd, err_fd, ::read); }

}  // namespace ordval
