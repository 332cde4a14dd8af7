// The seqval run inside the library: the read seam and the fatal-error line.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/lexer_clause.h"
#include "seqval/seqval.h"

namespace seqval {

// run_fds of the public header, reading in_fd through `reader` (the read seam of
// lexer_clause.h).
int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader);

// The line that an uncaught failure writes to standard error: "Fatal error: exception ", the
// failure text (for example Sys_error("Is a directory")) cut after 255 characters, a line feed.
std::string fatal_error_line(std::string_view failure);

}  // namespace seqval
