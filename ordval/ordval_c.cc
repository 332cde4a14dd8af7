// The C interface: a result is the C++ one behind a handle; no exception leaves a function.
#include "ordval/ordval_c.h"

#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ordval/ordval.h"

// Lets C callers read the result of one check through a heap-allocated handle.
// ordval_check_signature creates the handle, the accessors read it through shared lookup helpers
// that turn a null handle or a bad index into a null pointer, and ordval_result_free destroys it.
// The strings returned point into the handle's own std::string objects, so nothing here may change
// the data once the handle exists.
struct ordval_result {
  ordval::signature_result data;
};

namespace {

using ordval::line_kind;
using ordval::signature_kind;
template <class E>
constexpr int as_int(E e) {
  return static_cast<int>(static_cast<std::underlying_type_t<E>>(e));
}
// The accessors convert kinds by number alone, so both sets of enumerators must agree. Inserting a
// line_kind before cycle, for example, would turn its 5 into 6 and stop the build here. One
// appended at the end is not caught: it needs its own assertion and C enumerator.
static_assert(as_int(signature_kind::accepted) == ORDVAL_SIGNATURE_ACCEPTED);
static_assert(as_int(signature_kind::fatal) == ORDVAL_SIGNATURE_FATAL);
static_assert(as_int(line_kind::accepted) == ORDVAL_LINE_ACCEPTED);
static_assert(as_int(line_kind::end) == ORDVAL_LINE_END);
static_assert(as_int(line_kind::lexical_error) == ORDVAL_LINE_LEXICAL_ERROR);
static_assert(as_int(line_kind::syntax_error) == ORDVAL_LINE_SYNTAX_ERROR);
static_assert(as_int(line_kind::not_minimal) == ORDVAL_LINE_NOT_MINIMAL);
static_assert(as_int(line_kind::cycle) == ORDVAL_LINE_CYCLE);

// The null test comes first, so a null handle is never dereferenced. With 3 lines, indices 0 to 2
// give a pointer and 3 gives null; a negative index from C arrives as a huge size_t and fails the
// same test.
const ordval::line_outcome* line_at(const ordval_result* r, std::size_t i) {
  return r != nullptr && i < r->data.lines.size() ? &r->data.lines[i] : nullptr;
}

const ordval::table_entry* entry_at(const ordval_result* r, std::size_t i) {
  return r != nullptr && i < r->data.table.size() ? &r->data.table[i] : nullptr;
}

// One of the name lists of binding `i`, or null when there is no such binding.
using name_list_of = std::vector<std::string> ordval::table_entry::*;
// The member pointer selects equivalents or lower, so both lists share one bounds check.
const std::vector<std::string>* list_at(const ordval_result* r, std::size_t i, name_list_of list) {
  const ordval::table_entry* e = entry_at(r, i);
  return e == nullptr ? nullptr : &(e->*list);
}

// A missing binding and an empty list both count as 0.
std::size_t size_of(const std::vector<std::string>* names) {
  return names == nullptr ? 0 : names->size();
}

// An empty name would still give a non-null pointer to "", so null means only that there is no
// such element.
const char* name_at(const std::vector<std::string>* names, std::size_t k) {
  return names == nullptr || k >= names->size() ? nullptr : (*names)[k].c_str();
}

}  // namespace

extern "C" {

const char* ordval_version(void) { return ordval::version(); }

ordval_result* ordval_check_signature(const char* input, size_t size) {
  if (input == nullptr && size > 0) return nullptr;
  // If the check throws, the new expression releases the handle's storage itself, leaving the
  // handler nothing to free.
  try {
    // No input is the empty text, never a view without data: the readers copy from its pointer.
    return new ordval_result{ordval::check_signature(
        input == nullptr ? std::string_view("", 0) : std::string_view(input, size))};
  } catch (...) {  // std::bad_alloc, or anything else: none may cross into C
    return nullptr;
  }
}

// Pairs with the new in ordval_check_signature, so C's free() must not be used on a handle.
void ordval_result_free(ordval_result* result) { delete result; }

ordval_signature_kind ordval_result_kind(const ordval_result* result) {
  return result == nullptr ? ORDVAL_SIGNATURE_NONE
                           : static_cast<ordval_signature_kind>(as_int(result->data.kind));
}

const char* ordval_result_fatal(const ordval_result* result) {
  return result == nullptr ? nullptr : result->data.fatal.c_str();
}

const char* ordval_result_reason(const ordval_result* result) {
  return result == nullptr ? nullptr : result->data.reason.c_str();
}

size_t ordval_result_consumed(const ordval_result* result) {
  return result == nullptr ? 0 : result->data.consumed;
}

size_t ordval_result_line_count(const ordval_result* result) {
  return result == nullptr ? 0 : result->data.lines.size();
}

// Lines number from 0, so -1 cannot be mistaken for a real one.
long long ordval_result_line_no(const ordval_result* result, size_t line) {
  const ordval::line_outcome* l = line_at(result, line);
  return l == nullptr ? -1 : l->line_no;
}

ordval_line_kind ordval_result_line_kind(const ordval_result* result, size_t line) {
  const ordval::line_outcome* l = line_at(result, line);
  return l == nullptr ? ORDVAL_LINE_NONE : static_cast<ordval_line_kind>(as_int(l->kind));
}

// Columns start at 1, so 0 means either no column or no such line.
size_t ordval_result_line_column(const ordval_result* result, size_t line) {
  const ordval::line_outcome* l = line_at(result, line);
  return l == nullptr ? 0 : l->column;
}

const char* ordval_result_line_message(const ordval_result* result, size_t line) {
  const ordval::line_outcome* l = line_at(result, line);
  return l == nullptr ? nullptr : l->message.c_str();
}

const char* ordval_result_line_reason(const ordval_result* result, size_t line) {
  const ordval::line_outcome* l = line_at(result, line);
  return l == nullptr ? nullptr : l->reason.c_str();
}

const char* ordval_result_line_note(const ordval_result* result, size_t line) {
  const ordval::line_outcome* l = line_at(result, line);
  return l == nullptr ? nullptr : l->note.c_str();
}

size_t ordval_result_entry_count(const ordval_result* result) {
  return result == nullptr ? 0 : result->data.table.size();
}

const char* ordval_result_entry_name(const ordval_result* result, size_t entry) {
  const ordval::table_entry* e = entry_at(result, entry);
  return e == nullptr ? nullptr : e->name.c_str();
}

size_t ordval_result_equivalent_count(const ordval_result* result, size_t entry) {
  return size_of(list_at(result, entry, &ordval::table_entry::equivalents));
}

const char* ordval_result_equivalent(const ordval_result* result, size_t entry, size_t k) {
  return name_at(list_at(result, entry, &ordval::table_entry::equivalents), k);
}

size_t ordval_result_lower_count(const ordval_result* result, size_t entry) {
  return size_of(list_at(result, entry, &ordval::table_entry::lower));
}

// The entry index is checked in list_at and k in name_at, so either being out of range gives null.
const char* ordval_result_lower(const ordval_result* result, size_t entry, size_t k) {
  return name_at(list_at(result, entry, &ordval::table_entry::lower), k);
}

}  // extern "C"
