// Differential fuzz target for seqval: the direct-coded parser that the program runs against the
// generated parser from the clause grammar, on every input. They must agree on everything a
// caller can observe: the answer, the error text, the exit status, and how many bytes of the
// input were read before the answer, with the input read a byte at a time and in larger pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tests/seqval_reference/engine_diff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string difference = seqval::engine_difference(input);
  FUZZ_CHECK(difference.empty(), input, difference);
  return 0;
}
