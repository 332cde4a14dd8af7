// Runs the direct-coded parser and the generated reference parser on the same bytes and compares
// everything a caller of the program can observe. For the differential test and fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/seqval_reference/reference_run.h"

namespace seqval {

// What one run over file descriptors showed: its outcome and how many input bytes it read.
struct observed_run {
  seqval::outcome outcome;
  std::size_t bytes_read = 0;
};

// Runs the parser `which` over `input` as the program would run over a pipe that delivers at most
// `piece` bytes a read (1 makes the count of bytes read exact to the byte).
observed_run observe(std::string_view input, engine which, std::size_t piece);

// Compares the two engines on `input`: the in-memory answer, and runs over descriptors read a
// byte at a time and in uneven larger pieces (answer, error text, exit status, bytes read).
// Returns a description of the first difference, or an empty string when they agree.
std::string engine_difference(std::string_view input);

}  // namespace seqval
