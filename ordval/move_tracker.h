// Where bindings end once a line's moves are made, followed for a few names of one bucket
// without touching the table: a move takes a name to the front of its bucket, which a stamp
// larger than any before tells, and growth re-orders the buckets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "ordval/dico.h"

namespace ordval {

// The bucket count the table ends with once `facts` are applied: only the names they bind anew
// (the upper name of a strict fact, both names of an equivalence) add bindings.
std::size_t buckets_after(const Dico& dico, const std::vector<line_fact>& facts);

// The names of `names`, bound or to be bound, that lie in the first bucket any of them lies in
// with `buckets` buckets: of operators below themselves, the one the checks name is among them.
std::vector<name_id> in_first_bucket(const Dico& dico, const std::vector<name_id>& names,
                                     std::size_t buckets);

// The moves the facts of a line would make on the table as it stands, told for `followed`
// names: which of them ends in front of their bucket. Every name met is told bound or not, for
// the size of the table and so for its growth.
class move_tracker {
 public:
  move_tracker(const Dico& dico, const std::vector<name_id>& followed);

  // Takes n's binding out; nothing when it has none.
  void remove(name_id n);
  // Binds n at the front of its bucket, then grows the table as adding a binding would.
  void add(name_id n);
  // One visit of the table rebinding the bound names of `names`: within a bucket they are taken
  // front to back, each put in front, so they end in the reverse of that order. A name listed
  // twice is rebound once.
  void rebind(std::span<const name_id> names);

  // Whether n has a binding once the moves so far are made.
  bool bound(name_id n) const;

  // Whether the caller may stop listing moves: the tracker follows every one.
  bool may_stop() { return false; }

  // Of the followed names, the one in front of their bucket once the moves are made.
  name_id front() const;

 private:
  struct state {
    name_id name;
    bool bound;
    std::uint64_t stamp;
    std::uint64_t visit = 0;
    bool followed = false;
  };
  state& touch(name_id n);
  void grow();

  const Dico& dico_;
  std::size_t buckets_, size_;
  // Past every stamp the table has given.
  std::uint64_t counter_ = std::uint64_t{1} << 62;
  std::uint64_t visit_ = 0;
  std::unordered_map<name_id, state> states_;
  std::vector<state*> moved_;
};

}  // namespace ordval
