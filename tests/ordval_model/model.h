// A small, obviously correct model of ordval's operator table, relation update and run: every
// operation done the plain way (full table copies, full visits, linear list searches). The
// differential test checks the real implementation against it on generated declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ordval::model {

// An immutable list of operator names. Entries never change a list in place: every update
// builds a new one, so a table and its copy may share lists.
using shared_names = std::shared_ptr<const std::vector<std::string>>;

// Returns the shared empty list.
const shared_names& empty_list();

// What an operator knows: the operators equivalent to it (itself excluded) and every operator
// strictly below it.
struct prec_entry {
  shared_names equivalents = empty_list();
  shared_names lower = empty_list();

  // True for the pair of two empty lists, the entry of an operator without a binding.
  bool empty() const { return equivalents->empty() && lower->empty(); }
};

// Hash of a name: h = h * 19 + byte over all bytes, modulo 2^32, keeping the low 30 bits.
std::uint32_t name_hash(std::string_view name);

// A chained hash table from operator name to prec_entry whose iteration order is part of the
// program's output: buckets in index order, each from front to back. New bindings go to the
// front of their bucket.
class op_table {
 public:
  static constexpr std::size_t max_buckets = 4194303;

  // An empty table with max(1, min(n, max_buckets)) buckets.
  explicit op_table(std::size_t n);

  std::size_t size() const { return size_; }
  std::size_t bucket_count() const { return buckets_.size(); }

  // The entry of the first binding of `name`, or nullptr when it has none.
  const prec_entry* find(std::string_view name) const;

  // Puts (name, entry) at the front of its bucket without looking for an existing binding,
  // then grows the table when it holds more than twice as many bindings as buckets.
  void add(std::string name, prec_entry entry);

  // Deletes the first binding of `name`; does nothing when there is none.
  void remove(std::string_view name);

  // Empties every bucket; the bucket count stays.
  void clear();

  // Calls f(name, entry) for each binding in iteration order. A bucket's bindings are taken
  // when the visit reaches it, so f may remove the binding it is given and add bindings to the
  // current or an earlier bucket without disturbing the visit; the bucket array is fixed when
  // the visit starts. An exception from f ends the visit and propagates.
  void iter(const std::function<void(const std::string&, const prec_entry&)>& f) const;

 private:
  struct binding {
    std::string name;
    prec_entry entry;
  };
  // Each bucket is stored back to front, so adding at the front is a push_back.
  using bucket = std::vector<binding>;

  void grow();

  std::size_t size_ = 0;
  std::vector<bucket> buckets_;
};

// Makes dst a copy of src: clears dst, then adds every binding of src in src's iteration
// order (dst grows as adding requires, so with equal bucket counts each bucket comes out
// reversed).
void transf_dict(const op_table& src, op_table& dst);

// Everything ordval keeps across lines. One per run; tests make as many as they like.
struct Dico {
  op_table main_dict{11};
  op_table backup_dict{11};
  long long line_no = -1;
};

// A new list: l2, followed by the elements of l1 that it does not hold yet, in the order of
// l1, each appended at most once.
shared_names my_union(const std::vector<std::string>& l1, const std::vector<std::string>& l2);

// A new list: l without its first element equal to e (l itself when e does not occur).
shared_names except(std::string_view e, const shared_names& l);

// Records in dico.main_dict that x lies strictly below y, rebinding every operator the fact
// concerns. A fact already recorded changes nothing, not even the order of the bindings.
void add_prec_lt(Dico& dico, const std::string& x, const std::string& y);

// Records in dico.main_dict that x and y are equivalent.
void add_prec_eq(Dico& dico, const std::string& x, const std::string& y);

// Applies one relation of a line: every name of `left` (outer loop) against every name of
// `right` (inner loop). `relation` is "<", "=" or ">"; anything else throws std::logic_error before
// the table changes.
void traiter_prec(Dico& dico, const std::vector<std::string>& left,
                  const std::vector<std::string>& right, std::string_view relation);

// The report that a whole run over `input` writes, or "" when the input ends before the end line.
std::string report(std::string_view input);

}  // namespace ordval::model
