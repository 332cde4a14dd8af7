// The facts that name each name, for the held facts of a failing line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "ordval/big_alloc.h"
#include "ordval/name_pool.h"  // name_id

namespace ordval {

// Per name, the facts whose set holds it, the latest first: one flat table from names to their
// latest link and one pool of links, so that a fact over n names costs n inserts and no
// allocation of its own.
class facts_by_name {
 public:
  facts_by_name() : slots_(16, {no_name, no_fact}) {}

  // Adds `fact`, later than every fact added for n so far.
  void add(name_id n, std::uint32_t fact) {
    slot& s = slot_of(n);
    s.latest = new_link({fact, s.latest});
  }

  // The first of n's links, or no_fact; then next(link) until no_fact.
  std::uint32_t first(name_id n) const { return slots_[find(n)].latest; }
  std::uint32_t fact(std::uint32_t link) const { return links_[link].fact; }
  std::uint32_t next(std::uint32_t link) const { return links_[link].next; }

  bool contains(name_id n) const { return first(n) != no_fact; }
  // Makes `fact`, later than every fact added so far, n's only link: the facts before it stay,
  // but are no longer reached from n.
  void replace(name_id n, std::uint32_t fact) {
    slot& s = slot_of(n);
    s.latest = new_link({fact, no_fact});
  }
  // Calls f(n) for every name with a fact.
  template <class F>
  void for_each_name(F&& f) const {
    for (const slot& s : slots_)
      if (s.name != no_name) f(s.name);
  }

  static constexpr std::uint32_t no_fact = 0xFFFFFFFF;

 private:
  static constexpr name_id no_name = 0xFFFFFFFF;
  struct slot {
    name_id name;
    std::uint32_t latest;
  };
  struct link {
    std::uint32_t fact, next;
  };
  // n's slot, made when n has none.
  slot& slot_of(name_id n) {
    std::size_t i = find(n);
    if (slots_[i].name == no_name) {
      if (2 * (count_ + 1) > slots_.size()) {
        grow();
        i = find(n);
      }
      slots_[i].name = n;
      ++count_;
    }
    return slots_[i];
  }
  std::uint32_t new_link(const link& l) {
    // Links are counted in 32 bits: a line that would need more ends as out of memory.
    if (links_.size() >= no_fact) throw std::bad_alloc();
    links_.push_back(l);
    return static_cast<std::uint32_t>(links_.size() - 1);
  }
  std::size_t find(name_id n) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((n * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[i].name != no_name && slots_[i].name != n) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<slot> old(2 * slots_.size(), {no_name, no_fact});
    old.swap(slots_);
    for (const slot& s : old)
      if (s.name != no_name) slots_[find(s.name)] = s;
  }

  std::vector<slot> slots_;
  std::size_t count_ = 0;
  // Grows by moving its pages, not copying them: a line that moves many bindings makes many links,
  // and a doubling vector would hold them three times over as it grows.
  big_array<link> links_;
};

}  // namespace ordval
