#include "ordval/report.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ordval/table_walk.h"

namespace ordval {
namespace {

// The table as the report writes it: " { NAME { EQUIVALENTS} { LOWER} }". A large table writes
// millions of names, so each is written with one short copy from the pool, which holds it with
// the space before it.
class report_writer {
 public:
  report_writer(const Dico& dico, report_out& out) : names_(dico.names), out_(out) {}
  void binding(name_id name) {
    out_.put(" {");
    name_text(name);
  }
  void list(int) { out_.put(" {"); }
  void name(name_id n) { name_text(n); }
  void end_list(int) { out_.put("}"); }
  void end_binding() { out_.put(" }"); }

 private:
  // " NAME", as the pool holds it.
  void name_text(name_id n) {
    static_assert(name_pool::spaced_padding >= report_out::padded_most);
    out_.put_padded(names_.spaced(n), names_.spaced_size(n));
  }

  const name_pool& names_;
  report_out& out_;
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
