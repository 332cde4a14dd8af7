// The walk of the final table in report order, shared by every form the table is written in:
// each binding but that of "=", its name, then its equivalents, then its lower list.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "ordval/dico.h"

namespace ordval {

// Bindings are walked in batches: the nodes of one list lie far apart in the arena, so walking a
// list waits on memory at every step, and the lists of a batch are walked together, one step of
// each in turn, so that their loads overlap. Each list gathers at most gathered_most names that
// way, into room set aside before anything is written; the rest of a longer list is walked as
// it is written. Memory for the walk thus stays fixed however long the lists are or however
// many bindings share one.
class table_walker {
 public:
  // Sets the room aside; throws std::bad_alloc before anything is written.
  explicit table_walker(const Dico& dico)
      : dico_(dico),
        gathered_max_(std::min(gathered_most, dico.names.size())),
        room_(std::make_unique_for_overwrite<name_id[]>(2 * batch_size * gathered_max_)),
        cursors_(2 * batch_size, list_cursor(dico.lists, 0)) {}

  // Hands the table to `w`, binding after binding: w.binding(name), then for each of its two
  // lists (0: equivalents, 1: lower) w.list(which), w.name(n) for each name, w.end_list(which),
  // then w.end_binding().
  template <class Writer>
  void walk(Writer& w) {
    const name_id eq = dico_.names.lookup("=");
    std::array<binding_view, batch_size> batch;
    std::size_t count = 0;
    dico_.main_dict.iter([&](name_id name, const prec_entry& e) {
      if (name == eq) return;
      batch[count++] = {name, e};
      if (count < batch_size) return;
      put_batch(std::span<const binding_view>(batch.data(), count), w);
      count = 0;
    });
    put_batch(std::span<const binding_view>(batch.data(), count), w);
  }

 private:
  static constexpr std::size_t batch_size = 32;
  static constexpr std::size_t gathered_most = 4096;

  struct binding_view {
    name_id name;
    prec_entry entry;
  };

  template <class Writer>
  void put_batch(std::span<const binding_view> batch, Writer& w) {
    std::array<std::size_t, 2 * batch_size> gathered{};
    std::array<std::size_t, 2 * batch_size> walking;
    std::size_t live = 0;
    // An entry's class list holds the operator itself, which is not one of its equivalents: it
    // is skipped, and a lower list skips nobody.
    std::array<name_id, 2 * batch_size> skip;
    name_id* room = room_.get();
    std::vector<list_cursor>& at = cursors_;
    for (std::size_t i = 0; i < 2 * batch.size(); ++i) {
      at[i].reset(i % 2 == 0 ? batch[i / 2].entry.class_members : batch[i / 2].entry.lower);
      skip[i] = i % 2 == 0 ? batch[i / 2].name : name_pool::no_name;
      if (!at[i].done()) walking[live++] = i;
    }
    while (live > 0) {
      for (std::size_t k = 0; k < live;) {
        const std::size_t i = walking[k];
        const name_id n = at[i].take();
        if (n != skip[i]) room[i * gathered_max_ + gathered[i]++] = n;
        if (at[i].done() || gathered[i] == gathered_max_)
          walking[k] = walking[--live];
        else
          ++k;
      }
    }
    for (std::size_t b = 0; b < batch.size(); ++b) {
      w.binding(batch[b].name);
      for (std::size_t i = 2 * b; i < 2 * b + 2; ++i) {
        const int which = static_cast<int>(i % 2);
        w.list(which);
        for (std::size_t g = 0; g < gathered[i]; ++g) w.name(room[i * gathered_max_ + g]);
        while (!at[i].done()) {
          const name_id n = at[i].take();
          if (n != skip[i]) w.name(n);
        }
        w.end_list(which);
      }
      w.end_binding();
    }
  }

  const Dico& dico_;
  std::size_t gathered_max_;
  std::unique_ptr<name_id[]> room_;
  std::vector<list_cursor> cursors_;
};

}  // namespace ordval
