// The C interface: a result is the C++ one behind a handle; no exception leaves a function.
#include "seqval/seqval_c.h"

#include <new>
#include <string_view>
#include <type_traits>

#include "seqval/seqval.h"

struct seqval_result {
  seqval::clause_result data;
};

namespace {

using seqval::clause_kind;
constexpr int as_int(clause_kind k) {
  return static_cast<int>(static_cast<std::underlying_type_t<clause_kind>>(k));
}
static_assert(as_int(clause_kind::accepted) == SEQVAL_ACCEPTED);
static_assert(as_int(clause_kind::lexical_error) == SEQVAL_LEXICAL_ERROR);
static_assert(as_int(clause_kind::syntax_error) == SEQVAL_SYNTAX_ERROR);
static_assert(as_int(clause_kind::fatal) == SEQVAL_FATAL);

}  // namespace

extern "C" {

const char* seqval_version(void) { return seqval::version(); }

seqval_result* seqval_check_clause(const char* input, size_t size) {
  if (input == nullptr && size > 0) return nullptr;
  try {
    // No input is the empty text, never a view without data: the readers copy from its pointer.
    return new seqval_result{seqval::check_clause(
        input == nullptr ? std::string_view("", 0) : std::string_view(input, size))};
  } catch (...) {  // std::bad_alloc, or anything else: none may cross into C
    return nullptr;
  }
}

void seqval_result_free(seqval_result* result) { delete result; }

seqval_clause_kind seqval_result_kind(const seqval_result* result) {
  return result == nullptr ? SEQVAL_NONE
                           : static_cast<seqval_clause_kind>(as_int(result->data.kind));
}

const char* seqval_result_text(const seqval_result* result) {
  return result == nullptr ? nullptr : result->data.text.c_str();
}

size_t seqval_result_consumed(const seqval_result* result) {
  return result == nullptr ? 0 : result->data.consumed;
}

size_t seqval_result_offset(const seqval_result* result) {
  return result == nullptr ? 0 : result->data.offset;
}

size_t seqval_result_line(const seqval_result* result) {
  return result == nullptr ? 0 : result->data.line;
}

size_t seqval_result_column(const seqval_result* result) {
  return result == nullptr ? 0 : result->data.column;
}

const char* seqval_result_reason(const seqval_result* result) {
  return result == nullptr ? nullptr : result->data.reason.c_str();
}

}  // extern "C"
