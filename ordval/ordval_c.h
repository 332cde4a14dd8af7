/* The ordval check for C, and for any language that can call C: the structured result of
 * ordval::check_signature behind an opaque handle.
 *
 * Ownership: ordval_check_signature returns a result that the caller owns and releases with
 * ordval_result_free, once. Every string that an accessor returns belongs to the result and
 * stays valid, unchanged, until the result is freed; it ends with a NUL byte and holds no other
 * (names, messages and reasons never contain one).
 *
 * Errors: no function throws or aborts. ordval_check_signature returns NULL only when memory runs
 * out (or when `input` is NULL with a size above 0). Every accessor accepts a NULL result and
 * an index out of range: it then returns 0, NULL, or the kind ..._NONE.
 *
 * Threads: checks keep no state between calls, so any number may run at the same time in
 * different threads. A result is never changed after it is returned: several threads may read
 * the same result at once, as long as none of them frees it meanwhile.
 */
#ifndef ORDVAL_ORDVAL_C_H
#define ORDVAL_ORDVAL_C_H

#include <stddef.h>

#include "ordval/version.h" /* ORDVAL_VERSION, the same string as ordval_version() */

/* Marks what the shared library exports; everything else in it stays hidden. */
#ifndef ORDVAL_API
#define ORDVAL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The outcome of one check. */
typedef struct ordval_result ordval_result;

/* Whether the signature was read up to its end line. */
typedef enum ordval_signature_kind {
  ORDVAL_SIGNATURE_NONE = -1,    /* no result */
  ORDVAL_SIGNATURE_ACCEPTED = 0, /* read up to the end line: lines and table are set */
  ORDVAL_SIGNATURE_FATAL = 1     /* the program would have ended on its fatal path: no table */
} ordval_signature_kind;

/* What became of one line. */
typedef enum ordval_line_kind {
  ORDVAL_LINE_NONE = -1, /* no such line */
  ORDVAL_LINE_ACCEPTED = 0,
  ORDVAL_LINE_END = 1, /* the end line "[]" */
  ORDVAL_LINE_LEXICAL_ERROR = 2,
  ORDVAL_LINE_SYNTAX_ERROR = 3,
  ORDVAL_LINE_NOT_MINIMAL = 4, /* the line put an operator below "=" or beside it */
  ORDVAL_LINE_CYCLE = 5        /* the line put an operator below itself */
} ordval_line_kind;

/* The version of the library, the same string as ORDVAL_VERSION of the headers it was built
   with, and as the package's and the program's. Static storage. */
ORDVAL_API const char* ordval_version(void);

/* Checks the signature at the start of the `size` bytes at `input`, as the program would on
   standard input. NULL when memory runs out. */
ORDVAL_API ordval_result* ordval_check_signature(const char* input, size_t size);

/* Releases `result` and every string it holds. NULL is allowed and does nothing. */
ORDVAL_API void ordval_result_free(ordval_result* result);

ORDVAL_API ordval_signature_kind ordval_result_kind(const ordval_result* result);
/* Fatal: the line the program writes to standard error, without its line feed; else "". */
ORDVAL_API const char* ordval_result_fatal(const ordval_result* result);
/* Fatal: what the caller can do about it, as --explain says it; else "". */
ORDVAL_API const char* ordval_result_reason(const ordval_result* result);
/* Bytes read, up to and including the end line's line feed. */
ORDVAL_API size_t ordval_result_consumed(const ordval_result* result);

/* The lines read, end line included, in input order; `line` below counts from 0 to count - 1. */
ORDVAL_API size_t ordval_result_line_count(const ordval_result* result);
/* The line's number as the report shows it (from 0); -1 when there is no such line. */
ORDVAL_API long long ordval_result_line_no(const ordval_result* result, size_t line);
ORDVAL_API ordval_line_kind ordval_result_line_kind(const ordval_result* result, size_t line);
/* Failed lines: the column (from 1, in bytes) of the byte or token that causes the failure;
   lines with a note: the note's column; else 0. */
ORDVAL_API size_t ordval_result_line_column(const ordval_result* result, size_t line);
/* Failed lines: the message as the report shows it, quotes included; else "". */
ORDVAL_API const char* ordval_result_line_message(const ordval_result* result, size_t line);
/* Failed lines: what went wrong, as --explain says it; else "". */
ORDVAL_API const char* ordval_result_line_reason(const ordval_result* result, size_t line);
/* Accepted lines that declare no relation: the note --explain gives them; else "". */
ORDVAL_API const char* ordval_result_line_note(const ordval_result* result, size_t line);

/* The final table, in report order, "=" left out; `entry` counts from 0 to count - 1. */
ORDVAL_API size_t ordval_result_entry_count(const ordval_result* result);
ORDVAL_API const char* ordval_result_entry_name(const ordval_result* result, size_t entry);
/* The operators equivalent to the entry's, in report order; `k` from 0 to count - 1. */
ORDVAL_API size_t ordval_result_equivalent_count(const ordval_result* result, size_t entry);
ORDVAL_API const char* ordval_result_equivalent(const ordval_result* result, size_t entry,
                                                size_t k);
/* The operators below the entry's, in report order; `k` from 0 to count - 1. */
ORDVAL_API size_t ordval_result_lower_count(const ordval_result* result, size_t entry);
ORDVAL_API const char* ordval_result_lower(const ordval_result* result, size_t entry, size_t k);

#ifdef __cplusplus
}
#endif

#endif /* ORDVAL_ORDVAL_C_H */
