#include "ordval/held_facts.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ordval/facts_by_name.h"
#include "ordval/move_tracker.h"
#include "ordval/name_set.h"
#include "ordval/one_relation_line.h"

namespace ordval {
namespace {

// Names collected once each, in the order first met.
struct name_collector {
  std::vector<name_id> names;
  name_set seen;
  void add(name_id n) {
    if (seen.contains(n)) return;
    seen.insert(n);
    names.push_back(n);
  }
};

// The moves of the facts as they are worked out, kept up to a budget, so that where the bindings
// end can be told afterwards for the few names that matter, without working the facts out again.
class move_log {
 public:
  explicit move_log(std::size_t budget) : budget_(budget) {}

  void remove(name_id n) { single(step::remove, n); }
  void add(name_id n) { single(step::add, n); }
  void rebind(const std::vector<name_id>& names) {
    if (full_) return;
    if (names_.size() + names.size() > budget_) return overflow();
    steps_.push_back({step::rebind, names_.size(), names_.size() + names.size()});
    names_.insert(names_.end(), names.begin(), names.end());
  }
  // Whether some move was not kept.
  bool full() const { return full_; }
  // Stops keeping moves, to spare a line that most likely passes the cost of listing them.
  bool may_stop() {
    overflow();
    return true;
  }

  // Makes the kept moves on `moves`, in order.
  void replay(move_tracker& moves) const {
    for (const step& s : steps_) switch (s.kind) {
        case step::remove:
          moves.remove(names_[s.begin]);
          break;
        case step::add:
          moves.add(names_[s.begin]);
          break;
        case step::rebind:
          moves.rebind(std::span<const name_id>(names_).subspan(s.begin, s.end - s.begin));
          break;
      }
  }

 private:
  std::size_t budget_;  // names
  struct step {
    enum { remove, add, rebind } kind;
    std::size_t begin, end;  // in names_
  };
  void single(decltype(step::remove) kind, name_id n) {
    if (full_) return;
    if (names_.size() + 1 > budget_) return overflow();
    steps_.push_back({kind, names_.size(), names_.size() + 1});
    names_.push_back(n);
  }
  void overflow() {
    full_ = true;
    std::vector<step>().swap(steps_);
    std::vector<name_id>().swap(names_);
  }
  bool full_ = false;
  std::vector<step> steps_;
  std::vector<name_id> names_;
};

// The relation the held facts make, as sets. A fact gives a set of operators (its targets) a set
// of names (its gain), both read from the relation before it: an operator's lower set is then
// its lower list before the held facts, with the gain of every fact that targeted it. Classes
// are merged in a union-find over the classes the table had before the held facts.
//
// Each fact costs the names of its targets and its gain, as applying it would at the least, but
// no list of n names per operator: once a cycle runs through a chain of n, every fact that
// reaches the chain would give each of its n operators a list of n names.
class set_relation {
 public:
  explicit set_relation(const Dico& dico) : dico_(dico) {}

  // Works out one fact, as add_prec_lt or add_prec_eq would apply it; the bindings they would
  // move go to `moves`, when given.
  template <class Moves>
  void apply(const line_fact& f, Moves* moves) {
    f.equivalence ? equivalent(f.lower, f.upper, moves) : strictly_below(f.lower, f.upper, moves);
  }

  // Every name of `lower` lies below every name of `upper`, as one fact: everything at or below
  // some lower name goes below everything at or above some upper name. On a transitively closed
  // relation, that is the relation the facts one by one would leave, since the product of such
  // sets closes with it. Names of one class give the same sets there, so each class is read
  // once: a group made one class by the lines before would otherwise be read whole per name.
  void all_below(const std::vector<name_id>& lower, const std::vector<name_id>& upper) {
    name_collector gain, targets;
    name_set classes_read;
    for (name_id x : lower) {
      if (!first_of_class(x, classes_read)) continue;
      add_class(x, gain);
      add_lower(x, gain);
    }
    classes_read = name_set();
    for (name_id y : upper) {
      if (!first_of_class(y, classes_read)) continue;
      add_class(y, targets);
      add_above(y, targets);
    }
    record(std::move(targets.names), std::move(gain.names));
  }

  // The equivalence relations `run`, each with names on both sides, each right side the next's
  // left side, every name of a left side equivalent to every name of its right side, the left side
  // outer, as the facts one by one would leave the relation when no move is followed, on a
  // relation that is transitively closed. After the first fact every fact has a name in the
  // class they grow, so only the classes that join it cost anything: their lower lists, each
  // read once however many names share it, and their members only when the class ends with
  // something to give. The operators above the class are listed only when `listed_above`;
  // otherwise only those of them that end below themselves are kept, which is all that
  // self_below() reads. Returns whether the relation stays closed: whether no member lies below
  // the class.
  bool all_equivalent(std::span<const line_relation> run, bool listed_above) {
    growing_class grown;
    last_equivalence_ = equivalence_moves{};
    last_equivalence_.first_fact = static_cast<std::uint32_t>(facts_.size());
    // The facts that move bindings, in order: those that bring a class in, and those that
    // relate a name to itself. The others find their two names in one class and do nothing.
    auto fact = [&](name_id x, name_id y) {
      if (x != y && !absorb(in_class(x, root(grown.joined.front())) ? y : x, grown)) return;
      if (!listed_above)
        last_equivalence_.moving.push_back({x, y, static_cast<std::uint32_t>(grown.joined.size())});
    };
    absorb(run.front().left.front(), grown);
    for (const line_relation& r : run) {
      const std::vector<name_id>&left = r.left, &right = r.right;
      for (name_id b : right) fact(left.front(), b);
      // How often each later left name stands on the right after its first place.
      std::unordered_map<name_id, std::size_t> again_on_right;
      if (!listed_above && left.size() > 1 && right.size() > 1) {
        for (std::size_t i = 1; i < left.size(); ++i) again_on_right.emplace(left[i], 0);
        for (std::size_t j = 1; j < right.size(); ++j)
          if (const auto it = again_on_right.find(right[j]); it != again_on_right.end())
            ++it->second;
      }
      for (std::size_t i = 1; i < left.size(); ++i) {
        fact(left[i], right.front());
        if (again_on_right.empty()) continue;
        for (std::size_t j = 0; j < again_on_right.find(left[i])->second; ++j)
          fact(left[i], left[i]);
      }
    }
    last_equivalence_.classes = std::move(grown.classes);
    const std::vector<std::vector<std::uint64_t>>& classes = last_equivalence_.classes;
    const std::uint32_t cls = root(run.front().left.front());
    // The classes that lay below the class once a newcomer lay above them.
    for (std::size_t c = 0; c < grown.in_lower; ++c) add_keys(classes[c], grown.lower);
    const bool closed = grown.marked.empty();
    // The operators above the class, read before the class takes its lower set.
    std::vector<name_id> outside;
    if (listed_above) {
      name_collector above;
      for (name_id z : grown.joined) add_above(z, above);
      for (name_id k : above.names)
        if (!in_class(k, cls)) outside.push_back(k);
    }
    if (grown.lower.names.empty() && outside.empty()) return closed;
    // The operators outside the class that may end below themselves, and the lowest members
    // below the class, found before the class takes its lower set.
    std::vector<name_id> outside_below;
    if (!listed_above && !closed) {
      for (name_id k : grown.lower.names)
        if (!in_class(k, cls)) outside_below.push_back(k);
      if (!outside_below.empty()) find_lowest(grown);
    }
    name_collector members;
    for (const std::vector<std::uint64_t>& keys : classes) add_keys(keys, members);
    record(members.names, grown.lower.names);
    if (listed_above) {
      name_collector gain = std::move(grown.lower);
      for (name_id k : members.names) gain.add(k);
      record(std::move(outside), std::move(gain.names));
    } else {
      // An operator outside the class takes its lower set when it lies above the class, so it
      // ends below itself when it also lies in that set. On a closed relation it then lies
      // above a member that lies below the class, and so above one of the lowest of those.
      for (name_id k : outside_below)
        if (lies_above_class(k, grown) && !below(k, k)) extra_self_below_.push_back(k);
    }
    return closed;
  }

  // Makes on `moves`, which follows `followed`, the moves of the facts of the last relation
  // all_equivalent() took with its operators above unlisted, as they come after the facts
  // before it. Each fact that moves anything rebinds the class and the operators above it, so
  // a followed name is rebound from the first fact after its class joined or it lay above a
  // class that had; that is read from its lower set as it was before the relation.
  void follow_equivalence_moves(const std::vector<name_id>& followed, move_tracker& moves) {
    const equivalence_moves& last = last_equivalence_;
    std::unordered_map<std::uint64_t, std::uint32_t> joined_as;
    for (std::size_t c = 0; c < last.classes.size(); ++c)
      for (std::uint64_t key : last.classes[c]) joined_as[key] = static_cast<std::uint32_t>(c);
    auto joined_at = [&](name_id e) {
      const auto it = joined_as.find(class_key(e));
      return it != joined_as.end() ? it->second + 1 : no_stage;
    };
    std::vector<std::pair<std::uint32_t, name_id>> by_stage;
    for (name_id f : followed) {
      std::uint32_t stage = joined_at(f);
      for (list_cursor c(dico_.lists, dico_.main_dict.entry(f).lower); !c.done();)
        stage = std::min(stage, joined_at(c.take()));
      for (std::uint32_t l = targeted_by_.first(f); l != facts_by_name::no_fact;
           l = targeted_by_.next(l))
        if (targeted_by_.fact(l) < last.first_fact)
          for (name_id e : facts_[targeted_by_.fact(l)].gain) stage = std::min(stage, joined_at(e));
      by_stage.push_back({stage, f});
    }
    std::sort(by_stage.begin(), by_stage.end());
    std::vector<name_id> rebound;
    std::size_t next = 0;
    for (const moving_fact& m : last.moving) {
      for (; next < by_stage.size() && by_stage[next].first <= m.stage; ++next)
        rebound.push_back(by_stage[next].second);
      moves.remove(m.x);
      moves.remove(m.y);
      moves.rebind(rebound);
      for (name_id k : {m.x, m.y}) {
        moves.remove(k);
        moves.add(k);
      }
    }
  }

  // Whether e lies in k's lower set.
  bool below(name_id e, name_id k) const {
    if (dico_.above.below(e, k)) return true;
    // Both list facts latest first: one merge finds a common one.
    std::uint32_t a = targeted_by_.first(k), b = gained_by_.first(e);
    while (a != facts_by_name::no_fact && b != facts_by_name::no_fact) {
      const std::uint32_t fa = targeted_by_.fact(a), fb = gained_by_.fact(b);
      if (fa == fb) return true;
      fa > fb ? a = targeted_by_.next(a) : b = gained_by_.next(b);
    }
    return false;
  }

  // The operators whose lower sets hold themselves: some fact targeted each, since only those
  // lower sets changed.
  std::vector<name_id> self_below() const {
    std::vector<name_id> found = extra_self_below_;
    targeted_by_.for_each_name([&](name_id k) {
      if (below(k, k)) found.push_back(k);
    });
    return found;
  }

 private:
  // x lies below y: y, its equivalents and the operators above y take x, x's equivalents and
  // x's lower set. Nothing happens when x lies below y already.
  template <class Moves>
  void strictly_below(name_id x, name_id y, Moves* moves) {
    if (below(x, y)) return;
    name_collector gain, targets;
    add_class(x, gain);
    add_lower(x, gain);
    add_class(y, targets);
    add_above(y, targets);
    if (moves) {
      moves->remove(y);
      moves->rebind(targets.names);
      moves->add(y);
    }
    record(std::move(targets.names), std::move(gain.names));
  }

  // x and y are equivalent: the members of the merged class take the joint lower set, and the
  // operators above x or y outside the class take that set and the class. Nothing happens when
  // x and y are distinct members of one class already.
  template <class Moves>
  void equivalent(name_id x, name_id y, Moves* moves) {
    if (x != y && root(x) == root(y)) return;
    name_collector lower_x, lower_y, above;
    add_lower(x, lower_x);
    add_lower(y, lower_y);
    name_collector joint = lower_x;
    for (name_id e : lower_y.names) joint.add(e);
    add_above(x, above);
    add_above(y, above);
    // A merge that gives nobody anything only joins the classes: most such lines pass, so the
    // moves are listed only when they must be followed.
    if (joint.names.empty() && above.names.empty() && (moves == nullptr || moves->may_stop())) {
      merge(x, y);
      return;
    }
    name_collector members_x, members_y;
    add_class(x, members_x);
    add_class(y, members_y);
    name_collector members = members_x;
    for (name_id k : members_y.names) members.add(k);
    std::vector<name_id> outside, rebound = members.names;
    for (name_id k : above.names)
      if (!members.seen.contains(k)) outside.push_back(k);
    rebound.insert(rebound.end(), outside.begin(), outside.end());
    if (moves) {
      moves->remove(x);
      moves->remove(y);
      moves->rebind(rebound);
      for (name_id k : {x, y}) {
        moves->remove(k);
        moves->add(k);
      }
    }
    // The members of a class all have one lower set, so each side takes what the other had.
    // A side that lacks most of the other's set joins it as a whole fact, so that a class that
    // takes in members one by one gives each its set without copying it; a side that lacks
    // little of it, as such a class of each newcomer's set, takes only the names it lacks, so
    // that the names it had are not given again at every merge.
    if (x != y) {
      std::vector<name_id> x_lacks = lacking(lower_y, lower_x), y_lacks = lacking(lower_x, lower_y);
      const bool whole_to_x = 2 * x_lacks.size() > lower_y.names.size(),
                 whole_to_y = 2 * y_lacks.size() > lower_x.names.size();
      const std::optional<std::uint32_t> whole_x =
                                             whole_to_y ? as_whole_fact(x, lower_x) : std::nullopt,
                                         whole_y =
                                             whole_to_x ? as_whole_fact(y, lower_y) : std::nullopt;
      give(std::move(members_x.names), whole_y,
           whole_to_x ? std::move(lower_y.names) : std::move(x_lacks));
      give(std::move(members_y.names), whole_x,
           whole_to_y ? std::move(lower_x.names) : std::move(y_lacks));
    }
    merge(x, y);
    name_collector gain = std::move(joint);
    for (name_id k : members.names) gain.add(k);
    give_outside(std::move(outside), std::move(gain));
  }

  // The class an equivalence relation grows, with what the facts give it kept aside until the
  // relation ends. Its members are known by their root, so the classes that join it are not
  // read unless it ends with something to give them.
  struct growing_class {
    // The name that joined it as a fact's name, and the classes it had then (as union-find
    // keys), one per class merged in, in order.
    std::vector<name_id> joined;
    std::vector<std::vector<std::uint64_t>> classes;
    // The lower set of every member: the names read, and the first in_lower classes, which a
    // newcomer that lay above them brought in.
    name_collector lower;
    std::size_t in_lower = 0;
    // Per joined class, whether it lies below the class; those classes, by one name each, in
    // the order found; and the lowest of the first lowest_from of them.
    std::vector<bool> below_class;
    std::vector<name_id> marked, lowest;
    std::size_t lowest_from = 0;
    // A lower list, or a fact's gain, read into `lower`, and how many of the joined classes it
    // was checked for: it reaches the class once it holds a member. Lower sets hold whole
    // classes, so one name of each joined class tells.
    struct source {
      std::size_t checked = 0;
      bool reaches = false;
      name_set names;  // a fact's gain; a list answers through the above-index
    };
    std::unordered_map<std::uint64_t, source> sources;
  };

  // Brings k's class into `grown` as the fact that names k would, unless it is there, and tells
  // which. While the facts are kept aside only the class and its lower set change: a newcomer
  // takes the lower set of the class when it lies above the class, and the members when it lay
  // above them, since the operators above a class take it with its lower set.
  bool absorb(name_id k, growing_class& grown) {
    if (!grown.joined.empty() && root(k) == root(grown.joined.front())) return false;
    // A newcomer that lies below the class already has its lower set within the class's, on a
    // closed relation.
    const bool below_class = grown.lower.seen.contains(k);
    bool reaches = false;
    if (!below_class) {
      reaches = reaches_class(k, grown, &grown.lower);
    } else if (grown.in_lower < grown.joined.size()) {
      reaches = lies_above_class(k, grown);
    }
    if (reaches)
      for (; grown.in_lower < grown.joined.size(); ++grown.in_lower)
        if (!grown.below_class[grown.in_lower]) mark_below_class(grown.in_lower, grown);
    grown.classes.push_back(nodes_[root(k)].keys);
    if (!grown.joined.empty()) merge(grown.joined.front(), k);
    grown.joined.push_back(k);
    grown.below_class.push_back(false);
    // It may lie below itself, from the relations before.
    if (grown.lower.seen.contains(k)) mark_below_class(grown.joined.size() - 1, grown);
    // Classes that lie below the class are in its lower set already.
    while (grown.in_lower < grown.joined.size() && grown.below_class[grown.in_lower])
      ++grown.in_lower;
    return true;
  }

  // Whether k's lower set, as it was before the relation, holds a member of `grown`, when it
  // tells within `most` names; nothing past them.
  std::optional<bool> holds_member(name_id k, growing_class& grown, std::size_t most) {
    const std::uint32_t cls = root(grown.joined.front());
    std::size_t read = 0;
    for (list_cursor c(dico_.lists, dico_.main_dict.entry(k).lower); !c.done(); ++read) {
      if (read == most) return std::nullopt;
      if (in_class(c.take(), cls)) return true;
    }
    for (std::uint32_t l = targeted_by_.first(k); l != facts_by_name::no_fact;
         l = targeted_by_.next(l))
      for (name_id e : facts_[targeted_by_.fact(l)].gain) {
        if (read++ == most) return std::nullopt;
        if (in_class(e, cls)) return true;
      }
    return false;
  }

  // Records that the class joined as grown.joined[c] lies below the class.
  void mark_below_class(std::size_t c, growing_class& grown) {
    grown.below_class[c] = true;
    grown.marked.push_back(grown.joined[c]);
  }

  // Whether k, which lies below the class or outside it, lies above a member, on a closed
  // relation: a member below k lies below the class too, and then so does one of the lowest
  // such members. So k's lower set is read as far as those are many, or they are asked; they are
  // found only when asked, since a group of unrelated members has every one of them lowest.
  bool lies_above_class(name_id k, growing_class& grown) {
    const std::size_t most = grown.lowest.size() + (grown.marked.size() - grown.lowest_from);
    if (const std::optional<bool> read = holds_member(k, grown, most)) return *read;
    find_lowest(grown);
    return std::any_of(grown.lowest.begin(), grown.lowest.end(),
                       [&](name_id m) { return below(m, k); });
  }

  // Brings grown.lowest up to every class found below the class. It reads the relation as it
  // was before the relation, so it must not follow the class taking its lower set.
  void find_lowest(growing_class& grown) {
    for (; grown.lowest_from < grown.marked.size(); ++grown.lowest_from) {
      const name_id z = grown.marked[grown.lowest_from];
      if (std::any_of(grown.lowest.begin(), grown.lowest.end(),
                      [&](name_id m) { return below(m, z); }))
        continue;
      std::erase_if(grown.lowest, [&](name_id m) { return below(z, m); });
      grown.lowest.push_back(z);
    }
  }

  // Whether k's lower set, as it was before the relation, holds a member of `grown`. Each list
  // and gain is read once, into `into` when given, and then checked only for the classes that
  // joined since.
  bool reaches_class(name_id k, growing_class& grown, name_collector* into) {
    const bool any = !grown.joined.empty();
    const std::uint32_t cls = any ? root(grown.joined.front()) : 0;
    bool reaches = false;
    auto read = [&](growing_class::source& s, name_id e, bool keep) {
      if (into) into->add(e);
      if (keep) s.names.insert(e);
      s.reaches = s.reaches || (any && in_class(e, cls));
    };
    auto catch_up = [&](growing_class::source& s, auto&& holds) {
      for (; !s.reaches && s.checked < grown.joined.size(); ++s.checked)
        s.reaches = holds(grown.joined[s.checked]);
      s.checked = grown.joined.size();
      reaches = reaches || s.reaches;
    };
    if (const name_list own = dico_.main_dict.entry(k).lower; own != 0) {
      const auto [it, fresh] = grown.sources.try_emplace(std::uint64_t{own} << 1);
      growing_class::source& s = it->second;
      if (fresh) {
        for (list_cursor c(dico_.lists, own); !c.done();) read(s, c.take(), false);
        s.checked = grown.joined.size();
      }
      catch_up(s, [&](name_id m) { return dico_.above.below(m, k); });
    }
    for (std::uint32_t l = targeted_by_.first(k); l != facts_by_name::no_fact;
         l = targeted_by_.next(l)) {
      const std::uint32_t fact = targeted_by_.fact(l);
      const auto [it, fresh] = grown.sources.try_emplace(std::uint64_t{fact} << 1 | 1);
      growing_class::source& s = it->second;
      if (fresh) {
        for (name_id e : facts_[fact].gain) read(s, e, true);
        s.checked = grown.joined.size();
      }
      catch_up(s, [&](name_id m) { return s.names.contains(m); });
    }
    return reaches;
  }

  // The names of the classes `keys`, as add_class reads them.
  void add_keys(const std::vector<std::uint64_t>& keys, name_collector& out) {
    for (std::uint64_t key : keys) {
      if ((key & 1) == 0) {
        out.add(static_cast<name_id>(key >> 1));
        continue;
      }
      for (list_cursor c(dico_.lists, static_cast<name_list>(key >> 1)); !c.done();)
        out.add(c.take());
    }
  }

  // Whether k is the first name of its class that `read` meets, which it then remembers.
  bool first_of_class(name_id k, name_set& read) {
    const std::uint32_t r = root(k);
    if (read.contains(r)) return false;
    read.insert(r);
    return true;
  }

  // The names of `from` that `have` lacks.
  static std::vector<name_id> lacking(const name_collector& from, const name_collector& have) {
    std::vector<name_id> lacks;
    for (name_id e : from.names)
      if (!have.seen.contains(e)) lacks.push_back(e);
    return lacks;
  }

  // k's lower set `set` as one fact of its own, k's only one, when the set is long enough for a
  // copy to matter: the fact made when k's set was last read whole, if nothing was added since.
  std::optional<std::uint32_t> as_whole_fact(name_id k, const name_collector& set) {
    if (set.names.size() <= folding_slack) return std::nullopt;
    const std::uint32_t l = targeted_by_.first(k);
    if (l != facts_by_name::no_fact && targeted_by_.next(l) == facts_by_name::no_fact &&
        facts_[targeted_by_.fact(l)].whole_set_of == k)
      return targeted_by_.fact(l);
    const std::uint32_t fact = new_fact({k}, set.names, k);
    targeted_by_.replace(k, fact);
    for (name_id e : facts_[fact].gain) gained_by_.add(e, fact);
    return fact;
  }

  // `targets` take `set`: those that no fact reached since `whole` was made join it as targets,
  // the others take a fact of their own.
  void give(std::vector<name_id> targets, std::optional<std::uint32_t> whole,
            std::vector<name_id> set) {
    if (set.empty()) return;
    // A fact takes targets only while every name of its gain still reaches it: a folding of the
    // operators above a name since it was made leaves it out of that name's facts.
    if (whole && (last_above_fold_ == facts_by_name::no_fact || last_above_fold_ < *whole)) {
      std::vector<name_id> rest;
      for (name_id k : targets) {
        const std::uint32_t l = targeted_by_.first(k);
        if (l == facts_by_name::no_fact || targeted_by_.fact(l) < *whole) {
          targeted_by_.add(k, *whole);
          facts_[*whole].targets.push_back(k);
        } else if (targeted_by_.fact(l) != *whole) {
          rest.push_back(k);
        }
      }
      targets = std::move(rest);
    }
    record(std::move(targets), std::move(set));
  }

  // The operators above a class that takes in members one by one take its lower set and its
  // members at every merge, a set that only grows: given whole each time, it would be read once
  // per merge by each of them. So the names the last merge gave are kept with its targets, and
  // a merge that gives all of them again gives those targets only the names they lack.
  void give_outside(std::vector<name_id> targets, name_collector gain) {
    if (targets.empty() || gain.names.empty()) return;
    const bool extends = !outside_gain_.names.empty() &&
                         std::all_of(outside_gain_.names.begin(), outside_gain_.names.end(),
                                     [&](name_id e) { return gain.seen.contains(e); });
    std::vector<name_id> newcomers, fresh;
    if (extends) {
      for (name_id k : targets)
        if (!outside_targets_.contains(k)) newcomers.push_back(k);
      for (name_id e : gain.names)
        if (!outside_gain_.seen.contains(e)) fresh.push_back(e);
      record(std::move(newcomers), outside_gain_.names);
    } else {
      fresh = gain.names;
    }
    outside_targets_ = name_set();
    for (name_id k : targets) outside_targets_.insert(k);
    outside_gain_ = std::move(gain);
    record(std::move(targets), std::move(fresh));
  }

  void record(std::vector<name_id> targets, std::vector<name_id> gain) {
    if (targets.empty() || gain.empty()) return;
    const std::uint32_t fact = new_fact(std::move(targets), std::move(gain));
    for (name_id k : facts_[fact].targets) targeted_by_.add(k, fact);
    for (name_id e : facts_[fact].gain) gained_by_.add(e, fact);
  }

  // k and its equivalents, as the classes now are.
  void add_class(name_id k, name_collector& out) { add_keys(nodes_[root(k)].keys, out); }

  // k's lower set. A name that many facts target, with gains that overlap, would be read again
  // and again, each time through every gain: once the reading is long next to the set it gives,
  // the set becomes one fact of its own, k's only one, and the next reading starts from it.
  void add_lower(name_id k, name_collector& out) {
    name_collector mine;
    std::size_t read = 0;
    for (list_cursor c(dico_.lists, dico_.main_dict.entry(k).lower); !c.done(); ++read)
      mine.add(c.take());
    for (std::uint32_t l = targeted_by_.first(k); l != facts_by_name::no_fact;
         l = targeted_by_.next(l)) {
      const std::vector<name_id>& gain = facts_[targeted_by_.fact(l)].gain;
      read += gain.size();
      for (name_id e : gain) mine.add(e);
    }
    for (name_id e : mine.names) out.add(e);
    if (!worth_folding(read, mine.names.size(), k, lower_read_long_)) return;
    const std::uint32_t fact = new_fact({k}, std::move(mine.names), k);
    targeted_by_.replace(k, fact);
    for (name_id e : facts_[fact].gain) gained_by_.add(e, fact);
  }

  // The operators whose lower sets hold e, read as add_lower reads a lower set, and made one
  // fact of their own in the same way.
  void add_above(name_id e, name_collector& out) {
    name_collector mine;
    scratch_.clear();
    dico_.above.append_above(e, scratch_);
    std::size_t read = scratch_.size();
    for (name_id k : scratch_) mine.add(k);
    for (std::uint32_t l = gained_by_.first(e); l != facts_by_name::no_fact;
         l = gained_by_.next(l)) {
      const std::vector<name_id>& targets = facts_[gained_by_.fact(l)].targets;
      read += targets.size();
      for (name_id k : targets) mine.add(k);
    }
    for (name_id k : mine.names) out.add(k);
    if (!worth_folding(read, mine.names.size(), e, above_read_long_)) return;
    const std::uint32_t fact = new_fact(std::move(mine.names), {e});
    gained_by_.replace(e, fact);
    last_above_fold_ = fact;
    for (name_id k : facts_[fact].targets) targeted_by_.add(k, fact);
  }

  std::uint32_t new_fact(std::vector<name_id> targets, std::vector<name_id> gain,
                         name_id whole_set_of = no_operator) {
    if (facts_.size() >= facts_by_name::no_fact) throw std::bad_alloc();
    facts_.push_back({std::move(targets), std::move(gain), whole_set_of});
    return static_cast<std::uint32_t>(facts_.size() - 1);
  }

  // How much longer than the set it gives a reading may be before the set is made a fact.
  static constexpr std::size_t folding_slack = 16;

  // Whether a reading of n's set, `read` names long for `size` names, should make the set a
  // fact: only the second time a reading of it is long, since a copy kept for every name read
  // once (each newcomer to a class that grows) would hold the product of the names and the sets.
  static bool worth_folding(std::size_t read, std::size_t size, name_id n, name_set& read_long) {
    if (read <= 2 * size + folding_slack) return false;
    if (read_long.contains(n)) return true;
    read_long.insert(n);
    return false;
  }

  // The union-find key of k's class as the table has it: its class list, or k in no class.
  std::uint64_t class_key(name_id k) const {
    const name_list cls = dico_.main_dict.entry(k).class_members;
    return cls != 0 ? std::uint64_t{cls} << 1 | 1 : std::uint64_t{k} << 1;
  }

  // The union-find node of k's class: a class the table had is keyed by its class list, an
  // operator in no class by its name.
  std::uint32_t root(name_id k) {
    const std::uint64_t key = class_key(k);
    const auto [it, added] = node_of_.try_emplace(key, static_cast<std::uint32_t>(nodes_.size()));
    if (added) nodes_.push_back({it->second, {key}});
    std::uint32_t r = it->second;
    while (nodes_[r].parent != r) r = nodes_[r].parent;
    for (std::uint32_t n = it->second; n != r;) n = std::exchange(nodes_[n].parent, r);
    return r;
  }

  // Whether k lies in the class whose root is `cls`, without making a node for a name that
  // has none: such a name was never merged with anything.
  bool in_class(name_id k, std::uint32_t cls) {
    if (node_of_.find(class_key(k)) == node_of_.end()) return false;
    return root(k) == cls;
  }

  void merge(name_id x, name_id y) {
    std::uint32_t a = root(x), b = root(y);
    if (a == b) return;
    if (nodes_[a].keys.size() < nodes_[b].keys.size()) std::swap(a, b);
    nodes_[b].parent = a;
    nodes_[a].keys.insert(nodes_[a].keys.end(), nodes_[b].keys.begin(), nodes_[b].keys.end());
    std::vector<std::uint64_t>().swap(nodes_[b].keys);
  }

  static constexpr name_id no_operator = 0xFFFFFFFF;
  struct fact_sets {
    std::vector<name_id> targets, gain;
    // The operator whose whole lower set the gain was made from (its lower list included), or
    // no_operator.
    name_id whole_set_of;
  };
  struct class_node {
    std::uint32_t parent;
    std::vector<std::uint64_t> keys;  // at a root: the classes merged into it
  };

  const Dico& dico_;
  std::vector<fact_sets> facts_;
  // Per name, the facts whose targets, or whose gain, hold it.
  facts_by_name targeted_by_, gained_by_;
  std::vector<class_node> nodes_;
  // The latest fact that add_above folded, or no_fact.
  std::uint32_t last_above_fold_ = facts_by_name::no_fact;
  std::unordered_map<std::uint64_t, std::uint32_t> node_of_;
  // The names whose lower set, or set of operators above, was read long once.
  name_set lower_read_long_, above_read_long_;
  // What the last merge gave the operators above its class, and those operators.
  name_collector outside_gain_;
  name_set outside_targets_;
  std::vector<name_id> scratch_;
  // Operators below themselves that no fact records: outside a class that all_equivalent grew,
  // with the operators above it not listed.
  std::vector<name_id> extra_self_below_;
  // The facts of the last relation all_equivalent() took that move bindings, each with the
  // number of classes the class held then; the classes that joined; and the first fact made for
  // the relation.
  static constexpr std::uint32_t no_stage = 0xFFFFFFFF;
  struct moving_fact {
    name_id x, y;
    std::uint32_t stage;
  };
  struct equivalence_moves {
    std::vector<moving_fact> moving;
    std::vector<std::vector<std::uint64_t>> classes;  // as growing_class has them
    std::uint32_t first_fact = 0;
  };
  equivalence_moves last_equivalence_;
};

}  // namespace

std::optional<name_id> first_held_cycle(const Dico& dico, std::span<const line_relation> relations,
                                        const std::vector<line_fact>& facts) {
  // Only a strict relation with several names on each side, or an equivalence with several
  // facts, has more facts than the names that cost anything.
  if (std::none_of(relations.begin(), relations.end(), [](const line_relation& r) {
        return r.relation != relation_symbol::equivalent ? r.left.size() > 1 && r.right.size() > 1
                                                         : r.left.size() * r.right.size() > 1;
      }))
    return first_held_cycle(dico, facts);
  const auto opening = std::find_if(relations.begin(), relations.end(), [](const line_relation& r) {
    return !r.left.empty() && !r.right.empty();
  });
  const bool opening_strict = opening->relation != relation_symbol::equivalent;
  const bool opening_swap = opening->relation == relation_symbol::above;
  const std::vector<name_id>& lower = opening_swap ? opening->right : opening->left;
  const std::vector<name_id>& upper = opening_swap ? opening->left : opening->right;
  // The moves of the facts after a strict relation that opens the line, kept while each of them
  // is worked out one by one: should several operators below themselves share the first bucket,
  // they tell which ends in front without working the facts out again.
  move_log later_moves(held_moves_budget);
  if (!opening_strict) later_moves.may_stop();
  set_relation relation(dico);
  // Whether the line ends with an equivalence taken whole whose moves the relation keeps, the
  // moves before it being kept too.
  bool equivalence_last = false;
  // Until an equivalence relates two operators one of which lies below the other or below
  // itself, the relation stays closed, and a relation may be taken whole.
  bool closed = true;
  for (auto r = opening; r != relations.end(); ++r) {
    const bool equivalence = r->relation == relation_symbol::equivalent;
    const bool swap = r->relation == relation_symbol::above;
    if (closed && !r->left.empty() && !r->right.empty()) {
      if (!equivalence) {
        // A relation taken whole lists no moves, so only the opening one may be.
        if (r != opening) later_moves.may_stop();
        relation.all_below(swap ? r->right : r->left, swap ? r->left : r->right);
      } else {
        // Equivalences that each start from the names the one before ended with grow one
        // class, and are taken as one run. Groups in parentheses give relations that do not.
        auto end = r + 1;
        while (end != relations.end() && end->relation == relation_symbol::equivalent &&
               !end->right.empty() && end->left == (end - 1)->right)
          ++end;
        const bool more_after = std::any_of(end, relations.end(), [](const line_relation& later) {
          return !later.left.empty() && !later.right.empty();
        });
        // The relation keeps the moves of equivalences that end the line, which tell the line's
        // moves with those kept before them.
        if (more_after) later_moves.may_stop();
        equivalence_last = !more_after && (r == opening || (opening_strict && !later_moves.full()));
        closed = relation.all_equivalent(std::span(r, end), more_after);
        r = end - 1;
      }
      continue;
    }
    for (name_id a : r->left)
      for (name_id b : r->right)
        relation.apply({swap ? b : a, swap ? a : b, equivalence}, &later_moves);
  }
  const std::vector<name_id> self_below = relation.self_below();
  if (self_below.empty()) return std::nullopt;
  const std::vector<name_id> tied = in_first_bucket(dico, self_below, buckets_after(dico, facts));
  if (tied.size() == 1) return tied.front();
  // Which of them ends in front depends on the moves of each fact. Those of a strict relation
  // that opens the line follow from its two groups, the table being as it was; those of the
  // facts after it were kept, and so were those of an equivalence that ends the line, or they
  // are worked out again, one by one.
  if (!opening_strict && !equivalence_last) return first_held_cycle(dico, facts);
  move_tracker moves(dico, tied);
  if (!opening_strict) {
    relation.follow_equivalence_moves(tied, moves);
    return moves.front();
  }
  follow_relation_moves(dico, lower, upper, !opening_swap, tied, moves);
  if (!later_moves.full()) {
    later_moves.replay(moves);
    if (equivalence_last) relation.follow_equivalence_moves(tied, moves);
    return moves.front();
  }
  set_relation again(dico);
  again.all_below(lower, upper);
  for (std::size_t i = lower.size() * upper.size(); i < facts.size(); ++i)
    again.apply(facts[i], &moves);
  return moves.front();
}

std::optional<name_id> first_held_cycle(const Dico& dico, const std::vector<line_fact>& facts,
                                        std::size_t move_budget) {
  if (facts.empty()) return std::nullopt;
  // One fact closes a cycle exactly when it relates two operators that the table already
  // orders the other way (or, strict, x to itself or to an equivalent): no sets are needed to
  // tell that most such lines pass.
  if (facts.size() == 1) {
    const line_fact& f = facts.front();
    const name_list cls = dico.main_dict.entry(f.lower).class_members;
    const bool closes =
        f.equivalence ? dico.above.below(f.lower, f.upper) || dico.above.below(f.upper, f.lower)
                      : f.lower == f.upper || dico.above.below(f.upper, f.lower) ||
                            (cls != 0 && dico.main_dict.entry(f.upper).class_members == cls);
    if (!closes) return std::nullopt;
  }
  std::vector<name_id> self_below;
  move_log log(move_budget);
  {
    set_relation relation(dico);
    for (const line_fact& f : facts) relation.apply(f, &log);
    self_below = relation.self_below();
  }
  if (self_below.empty()) return std::nullopt;
  // The first bucket holding one of them; when it holds several, the one the facts moved last
  // is in front: the kept moves tell which, or, past their budget, the facts worked out again.
  const std::vector<name_id> tied = in_first_bucket(dico, self_below, buckets_after(dico, facts));
  if (tied.size() == 1) return tied.front();
  move_tracker moves(dico, tied);
  if (!log.full()) {
    log.replay(moves);
  } else {
    set_relation relation(dico);
    for (const line_fact& f : facts) relation.apply(f, &moves);
  }
  return moves.front();
}

}  // namespace ordval
