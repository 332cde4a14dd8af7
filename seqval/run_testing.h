// The run of run_fds with the read seam through which tests and fuzz targets stand in for the
// system; the program's own runs read through ::read.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/lexer_clause.h"
#include "seqval/messages.h"
#include "seqval/seqval.h"

namespace seqval {

// run_fds of the public header, reading in_fd through `reader` (read_fn of lexer_clause.h).
int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader);

}  // namespace seqval
