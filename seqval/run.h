#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "lexer_clause.h"
#include "seqval.h"

namespace seqval {

// run_fds of the public header, reading in_fd through `reader` (the read seam of
// lexer_clause.h).
int run_fds(int in_fd, int out_fd, int err_fd, read_fn reader);

class scan_buffer;
class Renderer;
struct Text;

// Parses the clause in `buf` with token_cl, building its text in `r`. Throws Clause_Lex_Error,
// Parse_error or Sys_error.
Text read_clause(scan_buffer& buf, Renderer& r);

// Which parser answers: the direct-coded one that the program uses, or the generated one from
// the clause grammar, kept as the reference that the direct one is compared with.
enum class Engine { direct, generated };

// check() and run_fds() with the parser chosen.
Outcome check_with(std::string_view input, Engine engine);
int run_fds_with(int in_fd, int out_fd, int err_fd, read_fn reader, Engine engine);

// The line that an uncaught failure writes to standard error: "Fatal error: exception ", the
// failure text (for example Sys_error("Is a directory")) cut after 255 characters, a line feed.
std::string fatal_error_line(std::string_view failure);

}  // namespace seqval
