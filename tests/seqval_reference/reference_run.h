// The reference run: the seqval run with either parser answering, so that the direct-coded
// parser of the program can be compared with the one generated from the clause grammar.
#pragma once

#include <string_view>

#include "seqval/lexer_clause.h"
#include "seqval/seqval.h"

namespace seqval {

// Which parser answers: the direct-coded one that the program uses, or the generated one from
// the clause grammar, kept as the reference that the direct one is compared with.
enum class engine { direct, generated };

// check() and run_fds() with the parser chosen. The direct engine is the program's own run; the
// generated one answers, writes and fails the same way around eCLAUSE.
outcome check_with(std::string_view input, engine which);
int run_fds_with(int in_fd, int out_fd, int err_fd, read_fn reader, engine which);

}  // namespace seqval
