#include "ordval/relations.h"

#include <algorithm>
#include <unordered_set>

namespace ordval {
namespace {

bool contains(const std::vector<std::string>& l, std::string_view name) {
  return std::find(l.begin(), l.end(), name) != l.end();
}

// The entry of `name`, or the pair of two empty lists when it has no binding.
prec_entry lookup(const op_table& t, std::string_view name) {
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

NameList my_union(const std::vector<std::string>& l1, const std::vector<std::string>& l2) {
  auto result = std::make_shared<std::vector<std::string>>(l2);
  std::unordered_set<std::string_view> seen(l2.begin(), l2.end());
  for (const std::string& e : l1)
    if (seen.insert(e).second) result->push_back(e);
  return result;
}

NameList except(std::string_view e, const NameList& l) {
  auto it = std::find(l->begin(), l->end(), e);
  if (it == l->end()) return l;
  auto result = std::make_shared<std::vector<std::string>>(l->begin(), it);
  result->insert(result->end(), std::next(it), l->end());
  return result;
}

void add_prec_lt(Dico& dico, const std::string& x, const std::string& y) {
  op_table& t = dico.main_dict;
  const prec_entry ex = lookup(t, x), ey = lookup(t, y);
  if (contains(*ey.lower, x)) return;
  const NameList gain = my_union(cons(x, *ex.equivalents), *ex.lower);
  t.remove(y);
  t.iter([&](const std::string& k, const prec_entry& ek) {
    if (contains(*ek.equivalents, y) || contains(*ek.lower, y))
      rebind(t, k, {ek.equivalents, my_union(*ek.lower, *gain)});
  });
  t.add(y, {ey.equivalents, my_union(*ey.lower, *gain)});
}

void add_prec_eq(Dico& dico, const std::string& x, const std::string& y) {
  op_table& t = dico.main_dict;
  const prec_entry ex = lookup(t, x), ey = lookup(t, y);
  if (contains(*ey.equivalents, x) || contains(*ex.equivalents, y)) return;
  const NameList joint_lower = my_union(*ex.lower, *ey.lower);
  const NameList cls = my_union(cons(x, *ex.equivalents), cons(y, *ey.equivalents));
  const NameList gain = my_union(*joint_lower, *cls);
  t.remove(x);
  t.remove(y);
  t.iter([&](const std::string& k, const prec_entry& ek) {
    if (contains(*cls, k))
      rebind(t, k, {except(k, cls), joint_lower});
    else if (contains(*ek.lower, x) || contains(*ek.lower, y))
      rebind(t, k, {ek.equivalents, my_union(*ek.lower, *gain)});
  });
  rebind(t, x, {except(x, cls), joint_lower});
  rebind(t, y, {except(y, cls), joint_lower});
}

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
    throw Failure{"traiter_prec: Erreur impossible !"};
  }
}

}  // namespace ordval
