// The syntax-error signal of the clause parsers.
#pragma once

#include <exception>

namespace seqval {

// Raised for a token that the clause grammar does not admit and for a failed context check
// (Same operator, Zero, Same symbol). Carries nothing.
struct Parse_error : std::exception {
  const char* what() const noexcept override { return "Parse_error"; }
};

}  // namespace seqval
