// The direct-coded clause parser that the program runs, and the canonical text it builds; it
// accepts, rejects and reads exactly as the generated parser does.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "seqval/lexer_clause.h"
#include "seqval/render.h"

namespace seqval {

// The canonical text of a clause, built front to back while the clause is parsed, in blocks that
// never move: a clause of any size costs its text plus one partly filled block (at most a
// mebibyte), and growth never needs old and new storage at once.
class clause_text {
 public:
  clause_text() = default;
  clause_text(const clause_text&) = delete;
  clause_text& operator=(const clause_text&) = delete;

  // Appends `bytes`.
  void append(std::string_view bytes) {
    if (bytes.size() <= static_cast<std::size_t>(end_ - cur_)) {
      for (const char c : bytes) *cur_++ = c;
    } else {
      append_across(bytes);
    }
  }
  // Appends "x" and the decimal digits of `number`.
  void append_variable(std::uint64_t number);
  // The clause has no arrow of its own: its text is shown with one in front.
  void add_leading_arrow() { leading_arrow_ = true; }

  // Hands the whole text to `sink` in pieces of bounded size, in order.
  void write(const text_sink& sink) const;

 private:
  void append_across(std::string_view bytes);

  std::vector<std::unique_ptr<char[]>> blocks_;  // all full but the last
  char* cur_ = nullptr;                         // next free byte of the last block
  char* end_ = nullptr;                         // end of the last block
  bool leading_arrow_ = false;
};

// Parses one clause from `buf` up to its first EOL, as eCLAUSE does with token_cl, and builds its
// canonical text in `text`. Asks for each token exactly where eCLAUSE does and runs each context
// check between the same two token requests, so that it reads the same bytes and raises the same
// error: Clause_Lex_Error, Parse_error, or Sys_error from reading. Nesting is held on the heap, so
// depth is limited by memory only.
void parse_clause_direct(scan_buffer& buf, clause_text& text);

}  // namespace seqval
