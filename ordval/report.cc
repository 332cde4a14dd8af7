#include "ordval/report.h"

#include <string>

#include "ordval/table_walk.h"

namespace ordval {
namespace {

// The table as the report writes it: " { NAME { EQUIVALENTS} { LOWER} }".
class report_writer {
 public:
  report_writer(const Dico& dico, report_out& out) : dico_(dico), out_(out) {}
  void binding(name_id name) {
    out_.put(" { ");
    out_.put(dico_.names.text(name));
  }
  void list(int) { out_.put(" {"); }
  void name(name_id n) {
    out_.put(" ");
    out_.put(dico_.names.text(n));
  }
  void end_list(int) { out_.put("}"); }
  void end_binding() { out_.put(" }"); }

 private:
  const Dico& dico_;
  report_out& out_;
};

}  // namespace

void report(const Dico& dico, const std::vector<line_error>& errors, report_out& out) {
  // Set up before the first byte is written: running out of memory later would leave half a
  // report behind. No list holds more names than there are, so a small run needs little room.
  table_walker walker(dico);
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
  report_writer w(dico, out);
  walker.walk(w);
  out.put("} }\n");
  out.drain();
}

}  // namespace ordval
