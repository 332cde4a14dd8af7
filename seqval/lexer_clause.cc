#include "seqval/lexer_clause.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "seqval/sys_error.h"

namespace seqval {

namespace {

// Reads are at least this large, so that a long token costs few system calls.
constexpr std::size_t min_read = std::size_t{64} << 10;

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }

// The bytes that may follow the first letter of a name: letters, digits and the underscore.
constexpr auto name_char = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = is_letter(c) || is_digit(c) || c == '_';
  return table;
}();
bool is_name_char(unsigned char c) { return name_char[c]; }

}  // namespace

scan_buffer::scan_buffer(std::string_view text) : data_(text.data()), end_(text.size()) {}

scan_buffer::scan_buffer(int fd, read_fn reader)
    : fd_(fd),
      reader_(std::move(reader)),
      store_(std::make_unique_for_overwrite<char[]>(2 * min_read)),
      capacity_(2 * min_read) {
  data_ = store_.get();
}

void scan_buffer::make_room() {
  if (capacity_ - end_ >= min_read) return;
  const std::size_t live = end_ - start_;
  // Moving the token in progress to the front is cheap only while it fills at most half of the
  // buffer; past that, doubling keeps the total copying linear in the token's length.
  if (live <= capacity_ / 2) {
    std::memmove(store_.get(), store_.get() + start_, live);
  } else {
    const std::size_t grown = 2 * capacity_;
    auto bigger = std::make_unique_for_overwrite<char[]>(grown);
    std::memcpy(bigger.get(), store_.get() + start_, live);
    store_ = std::move(bigger);
    capacity_ = grown;
  }
  pos_ -= start_;
  end_ -= start_;
  start_ = 0;
  data_ = store_.get();
}

int scan_buffer::refill_and_peek() {
  if (!reader_) {
    at_end_ = true;
    return -1;
  }
  make_room();
  ssize_t n;
  for (;;) {
    n = reader_(fd_, store_.get() + end_, capacity_ - end_);
    if (n >= 0 || errno == EINTR) {
      if (n >= 0) break;
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw_sys_error(errno);
    // The caller left the descriptor non-blocking: wait until there is something to read.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) throw_sys_error(errno);
  }
  at_end_ = n == 0;
  end_ += static_cast<std::size_t>(n);
  return pos_ < end_ ? static_cast<unsigned char>(data_[pos_]) : -1;
}

clause_token token_cl(scan_buffer& buf) {
  using K = token_kind;
  for (;;) {
    buf.start_token();
    const int c = buf.peek();
    if (c < 0) return {K::EOL, {}};
    buf.advance();
    if (is_digit(c)) {
      buf.advance_while(is_digit);
      return {K::INT, buf.token_text()};
    }
    if (is_letter(c)) {
      buf.advance_while(is_name_char);
      const std::string_view name = buf.token_text();
      // A keyword's first letter tells which keyword it can be; most names get no comparison.
      switch (c | 0x20) {
        case 'x':
        case 'y':
        case 'z':
          return {K::VAR, name};
        case 'a':
        case 'h':
        case 'i': {
          const K kind = keyword_or_op(name);
          if (kind != K::OP) return {kind, {}};
          break;
        }
      }
      return {K::OP, name};
    }
    switch (c) {
      case '\\':
        if (buf.peek() != '\n') throw Clause_Lex_Error();
        buf.advance();
        continue;
      case ' ':
      case '\t':
        buf.advance_while(is_blank);
        continue;
      case '{':
        return {K::L_BRA, {}};
      case '}':
        return {K::R_BRA, {}};
      case '(':
        return {K::L_PAR, {}};
      case ')':
        return {K::R_PAR, {}};
      case ',':
        return {K::COMMA, {}};
      case '\n':
        return {K::EOL, {}};
      case '=':
        return finish_equals(buf);
      case '>':
        return finish_angle(buf, '>', K::OP_GT, '=', K::OP_GEQ);
      case '<':
        return finish_angle(buf, '>', K::OP_NEQ, '>', K::OP_NIN);
      case '/':
        return finish_slash(buf);
      case '-':
        return finish_minus(buf);
      case '`':
      case '~':
        return {K::OP_F_PRE, buf.token_text()};
      case '%':
      case '\'':
        return {K::OP_F_POS, buf.token_text()};
      case '!':
      case '&':
      case '*':
      case '+':
      case '.':
      case '?':
      case '@':
      case '^':
      case '|':
        return {K::OP_F_INF, buf.token_text()};
      default:
        throw Clause_Lex_Error();
    }
  }
}

}  // namespace seqval
