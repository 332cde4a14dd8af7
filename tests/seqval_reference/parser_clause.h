// The parser generated from the clause grammar (parser_clause.yy): its entry eCLAUSE, the
// syntax-error signal Parse_error and the stacks it grows in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "seqval/lexer_clause.h"
#include "tests/seqval_reference/parse_signals.h"
#include "tests/seqval_reference/render.h"

namespace seqval {

// The parser's two stacks, of states and of values, once they outgrow the parser's own initial
// arrays. A list keeps all its elements on the stack until its end, so the stacks grow in place
// where the allocator can (no copy, no second stack at once), and they are freed however the
// parse ends, also when a token or an action throws.
class parse_stack {
 public:
  parse_stack() = default;
  parse_stack(const parse_stack&) = delete;
  parse_stack& operator=(const parse_stack&) = delete;
  ~parse_stack();

  // Doubles the capacity `*size`, in entries, of the full stacks at `*states` and `*values`, whose
  // used parts hold `states_bytes` and `values_bytes`, and points both at the grown stacks;
  // returns false when memory runs out, leaving both usable at their old capacity.
  template <class State, class Value>
  bool grow(State** states, std::ptrdiff_t states_bytes, Value** values,
            std::ptrdiff_t values_bytes, std::ptrdiff_t* size) {
    static_assert(std::is_trivially_copyable_v<State> && std::is_trivially_copyable_v<Value>);
    const auto capacity = static_cast<std::size_t>(*size);
    if (capacity > PTRDIFF_MAX / 2 / sizeof(Value)) return false;
    // Each pointer follows its stack at once: the parser still pops what it holds on failure.
    if (!resize(states_, *states, static_cast<std::size_t>(states_bytes),
                2 * capacity * sizeof(State)))
      return false;
    *states = static_cast<State*>(states_);
    if (!resize(values_, *values, static_cast<std::size_t>(values_bytes),
                2 * capacity * sizeof(Value)))
      return false;
    *values = static_cast<Value*>(values_);
    *size = static_cast<std::ptrdiff_t>(2 * capacity);
    return true;
  }

 private:
  // Grows `owned` to `new_bytes`; when nothing is owned yet, starts from a copy of the first
  // `used_bytes` of `initial`. Returns false, leaving `owned` as it was, when memory runs out.
  static bool resize(void*& owned, const void* initial, std::size_t used_bytes,
                     std::size_t new_bytes);

  void* states_ = nullptr;
  void* values_ = nullptr;
};

// Parses one clause, up to its first EOL, taking tokens from token_cl over `buf` one at a time
// and only when needed, and building the canonical text in `r`. Returns the text of the whole
// clause (expand it with r.write_clause). Throws Parse_error; lets Clause_Lex_Error and Sys_error
// from token_cl pass unchanged.
text_span eCLAUSE(scan_buffer& buf, renderer& r);

}  // namespace seqval
