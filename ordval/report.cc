#include "ordval/report.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace ordval {
namespace {

// Bindings printed together: the nodes of one list lie far apart in the arena, so walking a list
// waits on memory at every step, and the lists of a batch are walked together, one step of each
// in turn, so that their loads overlap. Each list gathers at most gathered_most names that way,
// into room set aside before anything is written; the rest of a longer list is walked as it is
// written. Memory for the report thus stays fixed however long the lists are or however many
// bindings share one.
constexpr std::size_t batch_size = 32;
constexpr std::size_t gathered_most = 4096;

struct binding_view {
  name_id name;
  prec_entry entry;
};

void put_batch(const Dico& dico, std::span<const binding_view> batch, name_id* room,
               std::size_t gathered_max, std::span<list_cursor> at, report_out& out) {
  std::array<std::size_t, 2 * batch_size> gathered{};
  std::array<std::size_t, 2 * batch_size> walking;
  std::size_t live = 0;
  // An entry's class list holds the operator itself, which is not one of its equivalents: it
  // is skipped, and a lower list skips nobody.
  std::array<name_id, 2 * batch_size> skip;
  for (std::size_t i = 0; i < 2 * batch.size(); ++i) {
    at[i].reset(i % 2 == 0 ? batch[i / 2].entry.class_members : batch[i / 2].entry.lower);
    skip[i] = i % 2 == 0 ? batch[i / 2].name : name_pool::no_name;
    if (!at[i].done()) walking[live++] = i;
  }
  while (live > 0) {
    for (std::size_t w = 0; w < live;) {
      const std::size_t i = walking[w];
      const name_id n = at[i].take();
      if (n != skip[i]) room[i * gathered_max + gathered[i]++] = n;
      if (at[i].done() || gathered[i] == gathered_max)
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
      while (!at[i].done()) {
        const name_id n = at[i].take();
        if (n == skip[i]) continue;
        out.put(" ");
        out.put(dico.names.text(n));
      }
      out.put("}");
    }
    out.put(" }");
  }
}

}  // namespace

void report(const Dico& dico, const std::vector<line_error>& errors, report_out& out) {
  // Allocated before the first byte is written: running out of memory later would leave half a
  // report behind. No list holds more names than there are, so a small run needs little room.
  const std::size_t gathered_max = std::min(gathered_most, dico.names.size());
  const auto room = std::make_unique_for_overwrite<name_id[]>(2 * batch_size * gathered_max);
  std::vector<list_cursor> cursors(2 * batch_size, list_cursor(dico.lists, 0));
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
  const name_id eq = dico.names.lookup("=");
  std::array<binding_view, batch_size> batch;
  std::size_t count = 0;
  dico.main_dict.iter([&](name_id name, const prec_entry& e) {
    if (name == eq) return;
    batch[count++] = {name, e};
    if (count < batch_size) return;
    put_batch(dico, {batch.data(), count}, room.get(), gathered_max, cursors, out);
    count = 0;
  });
  put_batch(dico, {batch.data(), count}, room.get(), gathered_max, cursors, out);
  out.put("} }\n");
  out.drain();
}

}  // namespace ordval
