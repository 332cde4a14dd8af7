#include "ordval/dico.h"

#include <algorithm>

namespace ordval {

namespace {

// The bucket count a table of n buckets ends with after `count` bindings are added to it.
std::size_t grown(std::size_t n, std::size_t count) {
  while (count > 2 * n && n < op_table::max_buckets) n = std::min(2 * n + 1, op_table::max_buckets);
  return n;
}

// Clears dst, then adds every binding of src in src's iteration order.
void transf_dict(const op_table& src, op_table& dst) {
  dst.clear();
  src.iter([&](name_id name, const prec_entry& e) { dst.add(name, e); });
}

}  // namespace

Dico::Dico(const dico_limits& limits)
    : names(limits.names), lists(limits.list_nodes), main_dict(names, 11) {}

void Dico::compact_lists() {
  const std::size_t before = lists.size();
  lists.compact([&](auto&& visit) {
    main_dict.for_each_list(visit);
    for (gain_of& g : gains) {
      visit(g.from.class_members);
      visit(g.from.lower);
      visit(g.gain);
    }
  });
  // Another move once the garbage has grown as large as what is in use: each node made is
  // moved a constant number of times on average. A move that found almost no garbage means the
  // lists stay in use as they are made (a chain keeps every list as the tail of the next), so
  // the next move waits for four times as many. A sixteenth is already worth the old pace: a
  // chain with equivalences gives back a sixth to a third at each move.
  last_lone_upper.lowers.clear();
  const std::size_t live = lists.size();
  reclaim_at_ = std::max((before - live < live / 16 ? 4 : 2) * live, live + reclaim_nodes);
}

void Dico::snapshot() {
  main_dict.set_journal(true);
  main_dict.begin_journal();
  above.begin_journal();
  buckets_before_ = main_dict.bucket_count();
  backup_before_ = backup_buckets;
  backup_buckets = grown(backup_buckets, main_dict.size());
}

void Dico::rollback() {
  // Copying a table into one of the same bucket count reverses every bucket, and copying it
  // back reverses them again: then undoing the line's changes gives exactly the same order.
  const std::size_t buckets_now = main_dict.bucket_count();
  const bool same_order = !main_dict.grew() && backup_before_ == buckets_before_;
  main_dict.undo_journal();
  above.undo_journal();
  if (same_order) return;
  // Otherwise the copies rearrange the buckets. While neither copy grows, the table sorts its
  // buckets as they would, and only those changed since it last did: a run of failing lines
  // then costs what they change, not the table each.
  if (buckets_now == buckets_before_ && main_dict.size() <= 2 * backup_before_) {
    main_dict.order_as_copied_through(backup_before_);
    return;
  }
  // Make copies that grow for real.
  op_table backup(names, backup_before_), restored(names, buckets_now);
  backup.set_journal(false);
  restored.set_journal(false);
  transf_dict(main_dict, backup);
  transf_dict(backup, restored);
  main_dict = std::move(restored);
  main_dict.set_journal(true);
  main_dict.begin_journal();
}

}  // namespace ordval
