/* The seqval check for C, and for any language that can call C: the structured result of
 * seqval::check_clause behind an opaque handle.
 *
 * Ownership: seqval_check_clause returns a result that the caller owns and releases with
 * seqval_result_free, once. Every string that an accessor returns belongs to the result and
 * stays valid, unchanged, until the result is freed; it ends with a NUL byte and holds no other
 * (a clause that holds one is a lexical error).
 *
 * Errors: no function throws or aborts. seqval_check_clause returns NULL only when memory runs
 * out (or when `input` is NULL with a size above 0). Every accessor accepts a NULL result: it
 * then returns 0, NULL, or SEQVAL_NONE.
 *
 * Threads: checks keep no state between calls, so any number may run at the same time in
 * different threads. A result is never changed after it is returned: several threads may read
 * the same result at once, as long as none of them frees it meanwhile.
 */
#ifndef SEQVAL_SEQVAL_C_H
#define SEQVAL_SEQVAL_C_H

#include <stddef.h>

#include "seqval/version.h" /* SEQVAL_VERSION, the same string as seqval_version() */

/* Marks what the shared library exports; everything else in it stays hidden. */
#ifndef SEQVAL_API
#define SEQVAL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The outcome of one check. */
typedef struct seqval_result seqval_result;

typedef enum seqval_clause_kind {
  SEQVAL_NONE = -1,         /* no result */
  SEQVAL_ACCEPTED = 0,      /* the text is the canonical clause */
  SEQVAL_LEXICAL_ERROR = 1, /* the text is "Lexicographical error!" */
  SEQVAL_SYNTAX_ERROR = 2,  /* the text is "Syntactical error!" */
  SEQVAL_FATAL = 3          /* the program would have ended on its fatal path */
} seqval_clause_kind;

/* The version of the library, the same string as SEQVAL_VERSION of the headers it was built
   with, and as the package's and the program's. Static storage. */
SEQVAL_API const char* seqval_version(void);

/* Checks the clause at the start of the `size` bytes at `input`, as the program would on
   standard input. NULL when memory runs out. */
SEQVAL_API seqval_result* seqval_check_clause(const char* input, size_t size);

/* Releases `result` and every string it holds. NULL is allowed and does nothing. */
SEQVAL_API void seqval_result_free(seqval_result* result);

SEQVAL_API seqval_clause_kind seqval_result_kind(const seqval_result* result);
/* Accepted: the canonical clause, as the program prints it; errors: the message the program
   prints; fatal: the line the program writes to standard error, without its line feed. */
SEQVAL_API const char* seqval_result_text(const seqval_result* result);
/* Bytes of the clause, up to and including the line feed that ends it. */
SEQVAL_API size_t seqval_result_consumed(const seqval_result* result);
/* Errors: where the offending byte or token starts, as a byte offset from 0, and as a line and
   a column (in bytes) from 1; 0 when accepted. */
SEQVAL_API size_t seqval_result_offset(const seqval_result* result);
SEQVAL_API size_t seqval_result_line(const seqval_result* result);
SEQVAL_API size_t seqval_result_column(const seqval_result* result);
/* Errors: what went wrong, as --explain says it; else "". */
SEQVAL_API const char* seqval_result_reason(const seqval_result* result);

#ifdef __cplusplus
}
#endif

#endif /* SEQVAL_SEQVAL_C_H */
