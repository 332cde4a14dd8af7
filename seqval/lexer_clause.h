// The clause lexer: the scan_buffer over an input, the clause token kinds and token_cl, which
// cuts the input into tokens on demand.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace seqval {

// Line (from 1) and column (from 1, in bytes) of a byte of an input.
struct text_position {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Reads up to n bytes from fd with the contract of read(2): the seam through which tests stand in
// for the system. A callable with state of its own will do, so that a stand-in needs no globals;
// scan_buffer calls it once per buffer fill, never per byte.
using read_fn = std::function<ssize_t(int fd, void* buf, std::size_t n)>;

// Kinds of clause tokens. INT, OP, VAR and the four OP_F_* kinds carry a text; the others none.
// BAD is no token: the byte at which the next token would begin starts none, a lexical error.
enum class token_kind : std::uint8_t {
  INT,
  OP,
  VAR,
  OP_F_PREINF,
  OP_F_PRE,
  OP_F_POS,
  OP_F_INF,
  OP_GT,
  OP_GEQ,
  OP_NEQ,
  OP_EQU,
  IF,
  AND,
  HTERMS,
  L_BRA,
  R_BRA,
  OP_INTER,
  OP_NIN,
  OP_EQ,
  L_PAR,
  R_PAR,
  IMPL,
  COMMA,
  EOL,
  BAD
};

// Whether a token of `kind` carries a text: INT, OP, VAR and the four OP_F_* kinds.
constexpr bool carries_text(token_kind kind) { return kind <= token_kind::OP_F_INF; }

// A byte's entry in one_byte_tokens: whether the byte alone is a whole token, and its kind.
struct one_byte_token {
  bool whole = false;
  token_kind kind = token_kind::EOL;
};

// The tokens of one byte that no further byte continues, by their byte: punctuation, the end of
// line and the one-byte operators.
inline constexpr std::array<one_byte_token, 256> one_byte_tokens = [] {
  std::array<one_byte_token, 256> t{};
  const auto whole = [&](std::string_view bytes, token_kind kind) {
    for (const char c : bytes) t[static_cast<unsigned char>(c)] = {true, kind};
  };
  whole("{", token_kind::L_BRA);
  whole("}", token_kind::R_BRA);
  whole("(", token_kind::L_PAR);
  whole(")", token_kind::R_PAR);
  whole(",", token_kind::COMMA);
  whole("\n", token_kind::EOL);
  whole("`~", token_kind::OP_F_PRE);
  whole("%'", token_kind::OP_F_POS);
  whole("!&*+.?@^|", token_kind::OP_F_INF);
  return t;
}();

// One token. `text` is empty for the kinds without a text; it stays valid until the next call of
// token_cl on the same buffer.
struct clause_token {
  token_kind kind = token_kind::EOL;
  std::string_view text;
};

// The scanning state of one input: the bytes read that scanning still needs, the start of the
// token being scanned, the next unread byte, and whether the last read found the end of input.
// Over a file descriptor it reads on demand: one read whenever the scan needs a byte it does not
// hold yet, so it never waits for more input than the token being scanned needs.
class scan_buffer {
 public:
  // Scans `text`, which must outlive the buffer; its end is the end of input.
  explicit scan_buffer(std::string_view text);
  // Scans what `reader` delivers from `fd`.
  scan_buffer(int fd, read_fn reader);
  scan_buffer(const scan_buffer&) = delete;
  scan_buffer& operator=(const scan_buffer&) = delete;

  // The next unread byte (0 to 255), or -1 when none is left; reads when the buffer has run dry,
  // again after an earlier end; a read that finds no data yet on a non-blocking descriptor waits
  // for it. Throws Sys_error when a read fails other than by EINTR or EAGAIN.
  int peek() { return pos_ < end_ ? static_cast<unsigned char>(data_[pos_]) : refill_and_peek(); }
  // Consumes the byte that peek() has just returned.
  void advance() { ++pos_; }
  // Consumes bytes as long as `in_run` accepts them, reading more as needed: a token's run of
  // name characters or digits is scanned without a call per byte.
  template <class In_run>
  void advance_while(In_run in_run) {
    for (;;) {
      while (pos_ < end_ && in_run(static_cast<unsigned char>(data_[pos_]))) ++pos_;
      if (pos_ < end_ || refill_and_peek() < 0) return;
    }
  }
  // The token being scanned starts at the next unread byte.
  void start_token() { start_ = pos_; }
  // The bytes from the start of the token to the next unread byte.
  std::string_view token_text() const { return {data_ + start_, pos_ - start_}; }
  // Whether the last read found the end of input.
  bool at_end() const { return at_end_; }
  // How many bytes the reads have delivered that the scan has not consumed yet.
  std::size_t unread() const { return end_ - pos_; }

  // Where the token being scanned starts, in bytes from the start of the input.
  std::size_t token_offset() const { return base_ + start_; }
  // Keeps the bytes from the start of the token being scanned on, until release_kept(), while
  // later tokens are scanned: the diagnosis reads the token before the one a parse stopped at.
  void keep_from_token() { keep_from_ = start_; }
  void release_kept() { keep_from_ = no_keep; }
  // The bytes from the start that keep_from_token() marked to the start of the token being
  // scanned.
  std::string_view kept_to_token() const {
    return keep_from_ > start_ ? std::string_view{}
                               : std::string_view(data_ + keep_from_, start_ - keep_from_);
  }
  // Counts the lines of the bytes that reads deliver from now on, as they are dropped, so that
  // token_position() stays right however long the input. A buffer over a text needs no count.
  void track_lines() { track_lines_ = true; }
  // The line and column at which the token being scanned starts. The bytes are counted once:
  // asked again for a later token, it counts on from the last answer.
  text_position token_position();
  // The line and column of the first kept byte, while bytes are kept, for a token before the one
  // being scanned; none when token_position() was asked for a token on a later line.
  std::optional<text_position> kept_position();

 private:
  int refill_and_peek();
  void make_room();
  // Counts the line feeds of data_[counted_, to).
  void count_lines_to(std::size_t to);

  static constexpr std::size_t no_keep = static_cast<std::size_t>(-1);

  const char* data_ = nullptr;
  std::size_t base_ = 0;  // bytes of the input before data_[0]
  std::size_t keep_from_ = no_keep;
  bool track_lines_ = false;
  std::size_t counted_ = 0;       // data_[0, counted_) is counted in lines_before_
  std::size_t lines_before_ = 0;  // line feeds of the input before data_[counted_]
  std::size_t line_start_ = 0;    // offset of the line that holds data_[counted_]
  std::size_t start_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  int fd_ = -1;
  read_fn reader_;  // empty when scanning text
  std::unique_ptr<char[]> store_;
  std::size_t capacity_ = 0;
};

// Whether `name` is `lower` written in one of the three keyword forms: all lower case, capital
// initial, all capitals. Most names are not keywords, and their length alone tells.
inline bool is_keyword_form(std::string_view name, std::string_view lower, std::string_view capital,
                            std::string_view upper) {
  return name.size() == lower.size() && (name == lower || name == capital || name == upper);
}

// The kind of a name whose first letter is a, h or i in either case: AND, HTERMS or IF when it is
// that keyword, else OP. The first letter tells which keyword it can be, so a name is compared
// with one keyword at most.
[[gnu::always_inline]] inline token_kind keyword_or_op(std::string_view name) {
  switch (name[0] | 0x20) {
    case 'a':
      return is_keyword_form(name, "and", "And", "AND") ? token_kind::AND : token_kind::OP;
    case 'h':
      return is_keyword_form(name, "hterms", "Hterms", "HTERMS") ? token_kind::HTERMS
                                                                 : token_kind::OP;
    default:
      return is_keyword_form(name, "if", "If", "IF") ? token_kind::IF : token_kind::OP;
  }
}

// The ends of the tokens that a longer token may continue, after their first byte has been
// consumed.

// After "=": "==", "=>" or "=" itself.
inline clause_token finish_equals(scan_buffer& buf) {
  if (buf.peek() == '=') {
    buf.advance();
    return {token_kind::OP_EQU, {}};
  }
  if (buf.peek() == '>') {
    buf.advance();
    return {token_kind::IMPL, {}};
  }
  return {token_kind::OP_EQ, {}};
}

// After ">" or "<": with `second` next the token `pair`, with `third` after that the token
// `triple`; the first byte alone is an infix operator.
inline clause_token finish_angle(scan_buffer& buf, int second, token_kind pair, int third,
                                 token_kind triple) {
  if (buf.peek() != second) return {token_kind::OP_F_INF, buf.token_text()};
  buf.advance();
  if (buf.peek() != third) return {pair, {}};
  buf.advance();
  return {triple, {}};
}

// After "/": "/\" or the infix operator "/".
inline clause_token finish_slash(scan_buffer& buf) {
  if (buf.peek() != '\\') return {token_kind::OP_F_INF, buf.token_text()};
  buf.advance();
  return {token_kind::OP_INTER, {}};
}

// After "-": the arrow "->" or the operator "-", prefix or infix.
inline clause_token finish_minus(scan_buffer& buf) {
  if (buf.peek() != '>') return {token_kind::OP_F_PREINF, buf.token_text()};
  buf.advance();
  // The arrow is spelled with a space on each side whatever surrounds it in the input.
  return {token_kind::OP_F_INF, " -> "};
}

// What the byte at which a token begins tells about it.
enum class first_byte : std::uint8_t {
  none,       // begins no token: a lexical error
  digit,      // an INT
  name,       // an OP
  variable,   // x, y or z in either case: a VAR
  keyword,    // a, h or i in either case: an OP unless the name is a keyword
  blank,      // space or tab, skipped
  backslash,  // a line continuation, before a line feed
  alone,      // a token of this one byte, which one_byte_tokens gives
  equals,     // "=", "==" or "=>"
  greater,    // ">", ">>" or ">>="
  less,       // "<", "<>" or "<>>"
  slash,      // "/" or "/\"
  minus,      // "-" or "->"
};

inline constexpr std::array<first_byte, 256> first_bytes = [] {
  std::array<first_byte, 256> t{};
  const auto set = [&](std::string_view bytes, first_byte cls) {
    for (const char c : bytes) t[static_cast<unsigned char>(c)] = cls;
  };
  set("0123456789", first_byte::digit);
  set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", first_byte::name);
  set("xyzXYZ", first_byte::variable);
  set("ahiAHI", first_byte::keyword);
  set(" \t", first_byte::blank);
  set("\\", first_byte::backslash);
  set("=", first_byte::equals);
  set(">", first_byte::greater);
  set("<", first_byte::less);
  set("/", first_byte::slash);
  set("-", first_byte::minus);
  for (int c = 0; c < 256; ++c)
    if (one_byte_tokens[c].whole) t[c] = first_byte::alone;
  return t;
}();

inline bool is_digit(unsigned char c) { return first_bytes[c] == first_byte::digit; }
// The bytes that may follow the first letter of a name: letters, digits and the underscore. A
// table of its own, so that the scan of a long name is one lookup a byte.
inline constexpr std::array<bool, 256> name_chars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] =
        c == '_' || (first_bytes[c] >= first_byte::digit && first_bytes[c] <= first_byte::keyword);
  return t;
}();
inline bool is_name_char(unsigned char c) { return name_chars[c]; }
inline bool is_blank(unsigned char c) { return first_bytes[c] == first_byte::blank; }

// Skips blanks and line continuations and returns the next token, moving the buffer past it; at
// the end of input returns EOL without consuming anything. Returns BAD when the byte at which the
// token would begin starts no token, with token_text() holding the bytes consumed from it (the
// byte, or a backslash without its line feed); reports no error by throwing, as a batch of
// clauses has many. Throws Sys_error when reading fails. Every reader
// of clauses takes its tokens from here. Each caller gets a copy of its own, which builds the token
// where the caller keeps it.
[[gnu::always_inline]] inline clause_token token_cl(scan_buffer& buf) {
  using K = token_kind;
  for (;;) {
    buf.start_token();
    const int c = buf.peek();
    if (c < 0) return {K::EOL, {}};
    buf.advance();
    switch (first_bytes[static_cast<unsigned char>(c)]) {
      case first_byte::digit:
        buf.advance_while(is_digit);
        return {K::INT, buf.token_text()};
      case first_byte::name:
        buf.advance_while(is_name_char);
        return {K::OP, buf.token_text()};
      case first_byte::variable:
        buf.advance_while(is_name_char);
        return {K::VAR, buf.token_text()};
      case first_byte::keyword: {
        buf.advance_while(is_name_char);
        const std::string_view name = buf.token_text();
        const K kind = keyword_or_op(name);
        return {kind, kind == K::OP ? name : std::string_view{}};
      }
      case first_byte::blank:
        buf.advance_while(is_blank);
        continue;
      case first_byte::backslash:
        if (buf.peek() != '\n') return {K::BAD, {}};
        buf.advance();
        continue;
      case first_byte::alone: {
        const K kind = one_byte_tokens[static_cast<unsigned char>(c)].kind;
        return {kind, carries_text(kind) ? buf.token_text() : std::string_view{}};
      }
      case first_byte::equals:
        return finish_equals(buf);
      case first_byte::greater:
        return finish_angle(buf, '>', K::OP_GT, '=', K::OP_GEQ);
      case first_byte::less:
        return finish_angle(buf, '>', K::OP_NEQ, '>', K::OP_NIN);
      case first_byte::slash:
        return finish_slash(buf);
      case first_byte::minus:
        return finish_minus(buf);
      case first_byte::none:
        return {K::BAD, {}};
    }
  }
}

}  // namespace seqval
