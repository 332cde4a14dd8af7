// The read seam of the command line, through which tests stand in for the system's reads; the
// program's own runs read through ::read.
#pragma once

#include "seqval/cli.h"
#include "seqval/lexer_clause.h"  // read_fn

namespace seqval {

// run_checks, every input read through `reader`.
int run_checks_reading(const options& o, int in_fd, int out_fd, int err_fd, read_fn reader);

}  // namespace seqval
