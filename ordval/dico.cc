#include "ordval/dico.h"

#include <algorithm>

namespace ordval {

const NameList& empty_list() {
  static const NameList empty = std::make_shared<const std::vector<std::string>>();
  return empty;
}

std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (unsigned char c : name) h = h * 19u + c;
  return h & 0x3FFFFFFFu;
}

op_table::op_table(std::size_t n) : buckets_(std::clamp<std::size_t>(n, 1, kMaxBuckets)) {}

const prec_entry* op_table::find(std::string_view name) const {
  const bucket& b = buckets_[name_hash(name) % buckets_.size()];
  for (auto it = b.rbegin(); it != b.rend(); ++it)
    if (it->name == name) return &it->entry;
  return nullptr;
}

void op_table::add(std::string name, prec_entry entry) {
  std::size_t i = name_hash(name) % buckets_.size();
  buckets_[i].push_back({std::move(name), std::move(entry)});
  ++size_;
  if (size_ > 2 * buckets_.size()) grow();
}

void op_table::remove(std::string_view name) {
  bucket& b = buckets_[name_hash(name) % buckets_.size()];
  for (auto it = b.rbegin(); it != b.rend(); ++it) {
    if (it->name == name) {
      b.erase(std::next(it).base());
      --size_;
      return;
    }
  }
}

void op_table::clear() {
  for (bucket& b : buckets_) b.clear();
  size_ = 0;
}

void op_table::grow() {
  std::size_t n = buckets_.size();
  if (n >= kMaxBuckets) return;
  std::size_t m = std::min(2 * n + 1, kMaxBuckets);
  std::vector<bucket> fresh(m);
  // Old buckets in index order, each from back to front, each binding to the front of its new
  // bucket: bindings from one old bucket keep their relative order.
  for (bucket& b : buckets_)
    for (binding& x : b) {
      std::size_t i = name_hash(x.name) % m;
      fresh[i].push_back(std::move(x));
    }
  buckets_ = std::move(fresh);
}

void op_table::iter(const std::function<void(const std::string&, const prec_entry&)>& f) const {
  // The bucket array is fixed now; `f` may only touch bucket contents, never grow the table,
  // because each callback replaces the binding it visits.
  const std::size_t n = buckets_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (buckets_[i].empty()) continue;
    const bucket snapshot = buckets_[i];
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) f(it->name, it->entry);
  }
}

void transf_dict(const op_table& src, op_table& dst) {
  dst.clear();
  src.iter([&](const std::string& name, const prec_entry& e) { dst.add(name, e); });
}

}  // namespace ordval
