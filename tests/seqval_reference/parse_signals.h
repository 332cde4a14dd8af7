// The error signals of the generated clause parser, which raises its errors as exceptions.
#pragma once

#include <exception>

namespace seqval {

// Raised for a token that the clause grammar does not admit and for a failed context check
// (Same operator, Zero, Same symbol). Carries nothing.
struct Parse_error : std::exception {
  const char* what() const noexcept override { return "Parse_error"; }
};

// Raised when token_cl finds a byte that begins no token (a BAD token). Carries nothing.
struct Clause_Lex_Error : std::exception {
  const char* what() const noexcept override { return "Clause_Lex_Error"; }
};

}  // namespace seqval
