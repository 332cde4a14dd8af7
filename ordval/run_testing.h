// A seam of the run for tests: limits that make it run out of memory at a chosen point.
#pragma once

#include <string_view>

#include "ordval/dico.h"
#include "ordval/ordval.h"

namespace ordval {

// check() with a run that may hold at most `limits`: beyond them it ends as out of memory.
outcome check(std::string_view input, const dico_limits& limits);

}  // namespace ordval
