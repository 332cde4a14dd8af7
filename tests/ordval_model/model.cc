/*
 * Answers a whole input one line at a time with plain lists of strings. report hands each line to
 * ePREC, whose callback goes through traiter_prec to add_prec_lt or add_prec_eq; these keep the
 * lower lists in main_dict transitively closed, so that check_table can find a cycle by looking at
 * single entries. A line that fails is undone from backup_dict, copied before the line was read.
 * The entries are written in the order op_table::iter visits them, so hashing, growth and the
 * order of removals and additions all show in the answer.
 */
#include "tests/ordval_model/model.h"

#include <algorithm>
#include <unordered_set>

#include "ordval/parser_prec.h"

namespace ordval::model {

const shared_names& empty_list() {
  static const shared_names empty = std::make_shared<const std::vector<std::string>>();
  return empty;
}

// Unsigned arithmetic wraps modulo 2^32, which leaves the low 30 bits intact, so masking once at
// the end is enough. For "ab": 97 * 19 + 98 = 1941.
std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (unsigned char c : name) h = h * 19u + c;
  return h & 0x3FFFFFFFu;
}

// At least one bucket, since the bucket count is the divisor that picks a bucket.
op_table::op_table(std::size_t n) : buckets_(std::clamp<std::size_t>(n, 1, max_buckets)) {}

// The back of a bucket's vector is its front: the search starts with the newest binding, which
// hides older ones of the same name.
const prec_entry* op_table::find(std::string_view name) const {
  const bucket& b = buckets_[name_hash(name) % buckets_.size()];
  for (auto it = b.rbegin(); it != b.rend(); ++it)
    if (it->name == name) return &it->entry;
  return nullptr;
}

// Does not look for an existing binding of the name; callers that want to replace one remove it
// first. From one bucket, the third binding makes the table grow to 3 buckets, and the seventh to
// 7.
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
      // The base of a reverse iterator lies one past its element, so the next one's base is the
      // element found.
      b.erase(std::next(it).base());
      --size_;
      return;
    }
  }
}

// Keeps the bucket count, so a table that has grown stays that large when it is refilled.
void op_table::clear() {
  for (bucket& b : buckets_) b.clear();
  size_ = 0;
}

void op_table::grow() {
  std::size_t n = buckets_.size();
  if (n >= max_buckets) return;
  std::size_t m = std::min(2 * n + 1, max_buckets);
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
    // The callback may remove and add in this very bucket; the copy keeps the visit going over the
    // old bindings and keeps the name and entry passed to it alive.
    const bucket snapshot = buckets_[i];
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) f(it->name, it->entry);
  }
}

// The tables must be distinct, since dst is emptied first. Adding at the front reverses each
// bucket: a, b, c becomes c, b, a. Copying to the backup and back therefore restores the order as
// long as the bucket counts stay the same.
void transf_dict(const op_table& src, op_table& dst) {
  dst.clear();
  src.iter([&](const std::string& name, const prec_entry& e) { dst.add(name, e); });
}

namespace {

bool contains(const std::vector<std::string>& l, std::string_view name) {
  return std::find(l.begin(), l.end(), name) != l.end();
}

// The entry of `name`, or the pair of two empty lists when it has no binding.
prec_entry lookup(const op_table& t, std::string_view name) {
  // Returned by value, so the caller still holds the lists after it removes the binding.
  const prec_entry* e = t.find(name);
  return e ? *e : prec_entry{};
}

// Removing then adding moves the operator to the front of its bucket.
void rebind(op_table& t, const std::string& name, prec_entry entry) {
  t.remove(name);
  t.add(name, std::move(entry));
}

std::vector<std::string> cons(const std::string& head, const std::vector<std::string>& tail) {
  std::vector<std::string> l;
  l.reserve(tail.size() + 1);
  l.push_back(head);
  l.insert(l.end(), tail.begin(), tail.end());
  return l;
}

}  // namespace

// Yields l2 followed by the names of l1 not yet seen: [a, b] and [b, c] give [b, c, a]. The
// argument order thus decides the order of names in the answer.
shared_names my_union(const std::vector<std::string>& l1, const std::vector<std::string>& l2) {
  auto result = std::make_shared<std::vector<std::string>>(l2);
  // The views point into l1 and l2, not into the result, which may reallocate as it grows.
  std::unordered_set<std::string_view> seen(l2.begin(), l2.end());
  for (const std::string& e : l1)
    if (seen.insert(e).second) result->push_back(e);
  return result;
}

// Lists are shared between entries, so a shorter one is a new list; without e the same list is
// returned.
shared_names except(std::string_view e, const shared_names& l) {
  auto it = std::find(l->begin(), l->end(), e);
  if (it == l->end()) return l;
  auto result = std::make_shared<std::vector<std::string>>(l->begin(), it);
  result->insert(result->end(), std::next(it), l->end());
  return result;
}

// Puts x, its equivalents and all below it under y and under the keys equal to or above y. With b
// already below c, adding a below b gives b the list [a] and c the list [a, b]. No entry is made
// for x.
void add_prec_lt(Dico& dico, const std::string& x, const std::string& y) {
  op_table& t = dico.main_dict;
  const prec_entry ex = lookup(t, x), ey = lookup(t, y);
  if (contains(*ey.lower, x)) return;
  const shared_names gain = my_union(cons(x, *ex.equivalents), *ex.lower);
  // Taken out before the visit so that the loop skips y; it comes back last, at the front of its
  // bucket.
  t.remove(y);
  t.iter([&](const std::string& k, const prec_entry& ek) {
    if (contains(*ek.equivalents, y) || contains(*ek.lower, y))
      rebind(t, k, {ek.equivalents, my_union(*ek.lower, *gain)});
  });
  t.add(y, {ey.equivalents, my_union(*ey.lower, *gain)});
}

// Merges the classes of x and y: the members found in the table share one lower list, and keys
// above x or y gain the whole class and all below it. If a is below d, making a and b equal turns
// d's list [a] into [b, a].
void add_prec_eq(Dico& dico, const std::string& x, const std::string& y) {
  op_table& t = dico.main_dict;
  const prec_entry ex = lookup(t, x), ey = lookup(t, y);
  if (contains(*ey.equivalents, x) || contains(*ex.equivalents, y)) return;
  const shared_names joint_lower = my_union(*ex.lower, *ey.lower);
  const shared_names cls = my_union(cons(x, *ex.equivalents), cons(y, *ey.equivalents));
  const shared_names gain = my_union(*joint_lower, *cls);
  t.remove(x);
  t.remove(y);
  t.iter([&](const std::string& k, const prec_entry& ek) {
    if (contains(*cls, k))
      rebind(t, k, {except(k, cls), joint_lower});
    else if (contains(*ek.lower, x) || contains(*ek.lower, y))
      rebind(t, k, {ek.equivalents, my_union(*ek.lower, *gain)});
  });
  // When x and y are the same name, the second rebind replaces the first, leaving one binding.
  rebind(t, x, {except(x, cls), joint_lower});
  rebind(t, y, {except(y, cls), joint_lower});
}

// Relates each name on the left to each on the right; ">" is "<" with the sides swapped. The
// exception for another relation is not among those report catches.
void traiter_prec(Dico& dico, const std::vector<std::string>& left,
                  const std::vector<std::string>& right, std::string_view relation) {
  if (relation == "<") {
    for (const std::string& x : left)
      for (const std::string& y : right) add_prec_lt(dico, x, y);
  } else if (relation == "=") {
    for (const std::string& x : left)
      for (const std::string& y : right) add_prec_eq(dico, x, y);
  } else if (relation == ">") {
    for (const std::string& x : left)
      for (const std::string& y : right) add_prec_lt(dico, y, x);
  } else {
    throw std::logic_error("traiter_prec: Erreur impossible !");
  }
}

namespace {

// A cycle shows as a name in its own lower list: a below b, then b below a, gives both the list
// [a, b]. Only the first one visited is named, and the backslashes are part of the text.
std::string check_table(const op_table& t) {
  if (const prec_entry* eq = t.find("="); eq && !eq->empty())
    return "Operator \\\"=\\\" has to be strictly minimal";
  std::string cycle;
  t.iter([&](const std::string& name, const prec_entry& e) {
    if (cycle.empty() && std::find(e.lower->begin(), e.lower->end(), name) != e.lower->end())
      cycle = "Cycle with operator \\\"" + name + "\\\"";
  });
  return cycle;
}

std::vector<std::string> texts(const name_pool& names, const std::vector<name_id>& ids) {
  std::vector<std::string> out;
  for (name_id id : ids) out.push_back(names.text(id));
  return out;
}

void append_list(std::string& out, const shared_names& names) {
  for (const std::string& n : *names) out += " " + n;
}

}  // namespace

std::string report(std::string_view input) {
  Dico dico;
  name_pool names;
  std::string errors;
  for (;;) {
    ++dico.line_no;
    transf_dict(dico.main_dict, dico.backup_dict);
    // Input that runs out before an end line gives an empty answer, even if errors were collected.
    if (input.empty()) return "";
    const std::size_t nl = input.find('\n');
    const std::string_view line = input.substr(0, nl);
    // A last line without a newline is taken whole and leaves the input empty.
    input.remove_prefix(nl == std::string_view::npos ? input.size() : nl + 1);
    scan_buffer buf{line};
    std::string message;
    try {
      const relation_fn apply = [&](const std::vector<name_id>& l, const std::vector<name_id>& r,
                                    relation_symbol rel) {
        traiter_prec(dico, texts(names, l), texts(names, r), relation_text(rel));
      };
      if (ePREC(names, apply, buf)) break;
      const std::string problem = check_table(dico.main_dict);
      if (problem.empty()) continue;
      message = "\"" + problem + "\"";
    } catch (const Prec_Lex_Error&) {
      message = "\"Lexicographical error!\"";
    } catch (const Parse_error&) {
      message = "\"Syntactical error!\"";
    }
    // Reached by failed lines only; later lines build on the table as it was before this one.
    transf_dict(dico.backup_dict, dico.main_dict);
    errors += " { " + std::to_string(dico.line_no) + " " + message + "}";
  }
  std::string out = "{ {" + errors + "} {";
  // Keeps "=" itself out of the written table; does nothing if it has no binding.
  dico.main_dict.remove("=");
  // With only a above b and no errors, the answer is { {} { { a {} { b} }} }.
  dico.main_dict.iter([&](const std::string& name, const prec_entry& e) {
    out += " { " + name + " {";
    append_list(out, e.equivalents);
    out += "} {";
    append_list(out, e.lower);
    out += "} }";
  });
  return out + "} }\n";
}

}  // namespace ordval::model
