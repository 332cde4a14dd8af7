// The check as data: the same run as the program's, its lines' outcomes drawn from the line loop
// as it meets them and its table from the operator table it leaves.
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ordval/diagnose.h"
#include "ordval/dico.h"
#include "ordval/line_reader.h"
#include "ordval/line_watch.h"
#include "ordval/ordval.h"
#include "ordval/run.h"

namespace ordval {

namespace {

// How many bytes the first `lines` lines of `text` take, line feeds included.
std::size_t bytes_of_lines(std::string_view text, std::size_t lines) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines && at < text.size(); ++i) {
    const std::size_t lf = text.find('\n', at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return at;
}

// The final table of `dico` as the report prints it: report order, without "=".
std::vector<table_entry> table_of(const Dico& dico) {
  std::vector<table_entry> table;
  // The table in the order the report prints it, without "=".
  const name_id eq = dico.names.lookup("=");
  table.reserve(dico.main_dict.size());
  list_cursor cursor(dico.lists, 0);
  std::vector<name_id> ids;
  // The texts of the names of `l` other than `skip`, read with one cursor for the whole table.
  // The names are gathered first so that each list of texts is allocated once, at its size.
  const auto texts = [&](name_list l, name_id skip, std::vector<std::string>& out) {
    ids.clear();
    for (cursor.reset(l); !cursor.done();)
      if (const name_id n = cursor.take(); n != skip) ids.push_back(n);
    out.reserve(ids.size());
    for (const name_id n : ids) out.emplace_back(dico.names.view(n));
  };
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    if (name == eq) return;
    table_entry& t = table.emplace_back();
    t.name = dico.names.view(name);
    texts(e.class_members, name, t.equivalents);
    texts(e.lower, name_pool::no_name, t.lower);
  });
  return table;
}

// Keeps the outcome of each failed line and each line with a note as the line loop meets it.
class outcome_watch final : public line_watch {
 public:
  explicit outcome_watch(const name_pool& names) : names_(names) {}
  void failed(std::string_view line, const line_error& e, const failure_detail& d) override {
    told_lines.push_back(failed_outcome(line, e, d, names_));
  }
  void declared_nothing(std::string_view line, long long line_no) override {
    told_lines.push_back(noted_outcome(line, line_no));
  }
  std::vector<line_outcome> told_lines;

 private:
  const name_pool& names_;
};

// One outcome for each of the first `lines_read` lines: those with something to tell as found,
// the others accepted, the last the end line when `ended`.
std::vector<line_outcome> every_line(std::vector<line_outcome> told, std::size_t lines_read,
                                     bool ended) {
  std::vector<line_outcome> lines;
  lines.reserve(lines_read);
  std::size_t next_told = 0;
  for (std::size_t i = 0; i < lines_read; ++i) {
    if (next_told < told.size() && told[next_told].line_no == static_cast<long long>(i)) {
      lines.push_back(std::move(told[next_told++]));
      continue;
    }
    line_outcome& o = lines.emplace_back();
    o.line_no = static_cast<long long>(i);
    if (ended && i + 1 == lines_read) o.kind = line_kind::end;
  }
  return lines;
}

}  // namespace

signature_result check_signature(std::string_view input) {
  signature_result r;
  try {
    std::vector<line_outcome> told;
    std::size_t lines_read = 0;
    {
      Dico dico;
      outcome_watch watch(dico.names);
      try {
        line_reader lines(memory_source(input));
        const checked_lines checked = check_line(dico, lines, &watch);
        lines_read = static_cast<std::size_t>(checked.lines_read);
        r.table = table_of(dico);
        r.consumed = bytes_of_lines(input, lines_read);
      } catch (End_of_file& e) {
        r.kind = signature_kind::fatal;
        r.fatal = fatal_line("End_of_file");
        r.fatal.pop_back();  // without its line feed
        r.reason = end_of_input_reason_with_note(e.lines_read == 0, watch.crlf);
        lines_read = static_cast<std::size_t>(e.lines_read);
        r.consumed = input.size();
      }
      told = std::move(watch.told_lines);
    }
    // Built once the table's memory is given back, which the lines can then take over.
    r.lines = every_line(std::move(told), lines_read, r.kind == signature_kind::accepted);
  } catch (const std::bad_alloc&) {
    signature_result oom;
    oom.kind = signature_kind::fatal;
    oom.fatal = fatal_line("Out_of_memory");
    oom.fatal.pop_back();
    oom.reason = "the check ran out of memory; give it more memory or check fewer declarations";
    return oom;
  }
  return r;
}

}  // namespace ordval
