// The seqval run inside the library, with the read seam.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/lexer_clause.h"
#include "seqval/messages.h"  // fatal_error_line
#include "seqval/seqval.h"

namespace seqval {

// run_fds of the public header, reading in_fd through `reader` (the read seam of
// lexer_clause.h).
int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader);

}  // namespace seqval
