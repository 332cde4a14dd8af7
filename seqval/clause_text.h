// The canonical text of a clause as the direct parser builds it, and the sink through which any
// canonical text is handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace seqval {

// Receives the canonical text in pieces, in order.
using text_sink = std::function<void(std::string_view)>;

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
  // Appends "x" and the decimal digits of `number`. Most clauses have fewer than ten
  // variables: their two bytes are written in place, without a call.
  void append_variable(std::uint64_t number) {
    if (number < 10 && end_ - cur_ >= 2) {
      cur_[0] = 'x';
      cur_[1] = static_cast<char>('0' + number);
      cur_ += 2;
    } else {
      append_long_variable(number);
    }
  }
  // The clause has no arrow of its own: its text is shown with one in front.
  void add_leading_arrow() { leading_arrow_ = true; }

  // Hands the whole text to `sink` in pieces of bounded size, in order.
  void write(const text_sink& sink) const;

 private:
  void append_across(std::string_view bytes);
  void append_long_variable(std::uint64_t number);

  std::vector<std::unique_ptr<char[]>> blocks_;  // all full but the last
  char* cur_ = nullptr;                          // next free byte of the last block
  char* end_ = nullptr;                          // end of the last block
  bool leading_arrow_ = false;
};

}  // namespace seqval
