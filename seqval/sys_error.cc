#include "seqval/sys_error.h"

#include <system_error>

namespace seqval {

void throw_sys_error(int err) {
  // The generic category yields strerror's text without strerror's shared static buffer.
  throw Sys_error(std::generic_category().message(err));
}

}  // namespace seqval
