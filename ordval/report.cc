#include "ordval/report.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ordval/big_alloc.h"
#include "ordval/table_walk.h"

namespace ordval {
namespace {

// The table as the report writes it: " { NAME { EQUIVALENTS} { LOWER} }". A large table writes
// millions of names, so each is laid out once, with the space before it, in one padded buffer,
// and written with one short copy.
class report_writer {
 public:
  report_writer(const Dico& dico, report_out& out) : dico_(dico), out_(out) {
    std::size_t bytes = report_out::padded_most;
    for (std::size_t n = 0; n < dico.names.size(); ++n) bytes += 1 + dico.names.text(n).size();
    // Past what 32-bit offsets reach, names are written as they stand.
    if (bytes > 0xFFFFFFFF) return;
    texts_.reserve(bytes);
    starts_.reserve(dico.names.size() + 1);
    for (std::size_t n = 0; n < dico.names.size(); ++n) {
      starts_.push_back(static_cast<std::uint32_t>(texts_.size()));
      texts_.push_back(' ');
      const std::string& text = dico.names.text(n);
      texts_.insert(texts_.end(), text.begin(), text.end());
    }
    starts_.push_back(static_cast<std::uint32_t>(texts_.size()));
    texts_.insert(texts_.end(), report_out::padded_most, ' ');
  }
  void binding(name_id name) {
    out_.put(" {");
    name_text(name);
  }
  void list(int) { out_.put(" {"); }
  void name(name_id n) { name_text(n); }
  void end_list(int) { out_.put("}"); }
  void end_binding() { out_.put(" }"); }

 private:
  // " NAME".
  void name_text(name_id n) {
    if (starts_.empty()) {
      out_.put(" ");
      out_.put(dico_.names.text(n));
      return;
    }
    out_.put_padded(texts_.data() + starts_[n], starts_[n + 1] - starts_[n]);
  }

  const Dico& dico_;
  report_out& out_;
  big_vector<char> texts_;
  big_vector<std::uint32_t> starts_;
};

}  // namespace

void report(const Dico& dico, const std::vector<line_error>& errors, report_out& out) {
  // Set up before the first byte is written: running out of memory later would leave half a
  // report behind. No list holds more names than there are, so a small run needs little room.
  table_walker walker(dico);
  report_writer w(dico, out);
  out.put("{ {");
  for (const line_error& e : errors) {
    out.put(" { ");
    out.put(std::to_string(e.line_no));
    out.put(" ");
    out.put(e.message);
    out.put("}");
  }
  out.put("} {");
  // "=" is no operator of the report: its binding is left out where it stands.
  walker.walk(w);
  out.put("} }\n");
  out.drain();
}

}  // namespace ordval
