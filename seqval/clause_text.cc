#include "seqval/clause_text.h"

#include <cstring>

#include "seqval/clause_literals.h"

namespace seqval {

namespace {

// A short clause needs one small block: a first block of a mebibyte would cost every run a
// mapping of its own. Blocks double from the first size up to the last, which they then keep.
constexpr unsigned first_block_bits = 12;
constexpr unsigned last_block_bits = 20;

std::size_t block_size(std::size_t index) {
  return std::size_t{1} << (index < last_block_bits - first_block_bits ? first_block_bits + index
                                                                       : last_block_bits);
}

}  // namespace

void clause_text::append_across(std::string_view bytes) {
  while (!bytes.empty()) {
    if (cur_ == end_) {
      const std::size_t size = block_size(blocks_.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      cur_ = blocks_.back().get();
      end_ = cur_ + size;
    }
    const std::size_t room = static_cast<std::size_t>(end_ - cur_);
    const std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(cur_, bytes.data(), n);
    cur_ += n;
    bytes.remove_prefix(n);
  }
}

void clause_text::append_long_variable(std::uint64_t number) {
  // Most numbers are short and the block has room: the digits go straight into place.
  if (number < 10'000 && end_ - cur_ >= 5) {
    const unsigned n = static_cast<unsigned>(number);
    const unsigned len = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
    char* p = cur_;
    *p = 'x';
    for (unsigned k = len, rest = n; k > 0; --k, rest /= 10)
      p[k] = static_cast<char>('0' + rest % 10);
    cur_ = p + len + 1;
    return;
  }
  char digits[21];
  char* const end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  *--p = 'x';
  append({p, static_cast<std::size_t>(end - p)});
}

void clause_text::write(const text_sink& sink) const {
  if (leading_arrow_) sink(literal(code_arrow_before));
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const char* const begin = blocks_[i].get();
    const std::size_t n =
        i + 1 < blocks_.size() ? block_size(i) : static_cast<std::size_t>(cur_ - begin);
    if (n != 0) sink({begin, n});
  }
}

}  // namespace seqval
