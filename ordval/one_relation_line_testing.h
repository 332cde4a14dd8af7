// A seam of the one-relation line for tests: how the operators below themselves that the line
// does not name are found.
#pragma once

#include <optional>
#include <vector>

#include "ordval/dico.h"

namespace ordval {

enum class off_line_search {
  cheaper,  // the operators above the upper names where they are few; else the lower names'
            // lists while they cost less than the buckets, then the buckets
  lists,    // the lower names' lists, whatever they cost
  buckets,  // the buckets up to the first one the line's names reach, where the table keeps its
            // bucket count through the line
  above,    // the upper names' equivalents and the operators above them, whatever they cost
};

// one_relation_cycle(), searching as `search` says.
std::optional<name_id> one_relation_cycle(const Dico& dico, const std::vector<name_id>& lower,
                                          const std::vector<name_id>& upper, bool lower_outer,
                                          off_line_search search);

}  // namespace ordval
