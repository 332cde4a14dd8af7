// What the seqval fuzz targets know of its bytes, written out from the lexical rules rather than
// taken from the lexer, so that the targets check the lexer instead of repeating it.
#pragma once

#include "fuzz/fuzz_support.h"

namespace fuzz {

// Bytes at which a clause token can never begin. The backslash begins one only before a line
// feed, which the caller looks at.
inline bool seqval_never_starts_token(unsigned char c) {
  if (is_control_or_non_ascii(c)) return true;
  switch (c) {
    case '"':
    case '#':
    case '$':
    case ':':
    case ';':
    case '[':
    case ']':
    case '_':
      return true;
    default:
      return false;
  }
}

}  // namespace fuzz
