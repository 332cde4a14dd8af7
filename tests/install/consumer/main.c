/* A C program of another project that links the installed libraries through their C interface.
 *   c_consumer ordval|seqval FILE...            checks each file in this one process and writes
 *       what the program would have written for it, the answer built from the result's data
 *       (for ordval the report from the lines and the table); the exit status is the highest.
 *   c_consumer --details ordval|seqval FILE...  writes every field of every result, one per
 *       line, in the form that the C++ consumer writes from the C++ results.
 * Before anything else it checks the version and what the accessors give without a result.
 */
#include <ordval/ordval_c.h>
#include <seqval/seqval_c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_consumer: %s\n", what);
    ++failures;
  }
}

/* The whole file, in memory that the caller frees; NULL when it cannot be read. */
static char* slurp(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  char* text = NULL;
  size_t used = 0, room = 0;
  if (f == NULL) return NULL;
  for (;;) {
    if (used == room) {
      char* grown = realloc(text, room = room * 2 + 4096);
      if (grown == NULL) break;
      text = grown;
    }
    size_t n = fread(text + used, 1, room - used, f);
    used += n;
    if (n == 0) break;
  }
  fclose(f);
  *size = used;
  return text;
}

/* The version and the accessors' answers on no result and on indexes out of range. */
static void check_interface(void) {
  expect(strcmp(ordval_version(), ORDVAL_VERSION) == 0, "ordval_version() is not ORDVAL_VERSION");
  expect(strcmp(seqval_version(), SEQVAL_VERSION) == 0, "seqval_version() is not SEQVAL_VERSION");

  expect(ordval_result_kind(NULL) == ORDVAL_SIGNATURE_NONE, "ordval kind of NULL");
  expect(ordval_result_fatal(NULL) == NULL && ordval_result_reason(NULL) == NULL,
         "ordval strings of NULL");
  expect(ordval_result_consumed(NULL) == 0 && ordval_result_line_count(NULL) == 0 &&
             ordval_result_entry_count(NULL) == 0,
         "ordval counts of NULL");
  expect(ordval_check_signature(NULL, 1) == NULL, "ordval: NULL input with a size");
  ordval_result_free(NULL);

  ordval_result* r = ordval_check_signature("[a > b]\n[]\n", 11);
  expect(r != NULL, "ordval: no result");
  expect(ordval_result_line_count(r) == 2 && ordval_result_entry_count(r) == 1,
         "ordval: counts of [a > b]");
  expect(ordval_result_line_no(r, 2) == -1 && ordval_result_line_kind(r, 2) == ORDVAL_LINE_NONE &&
             ordval_result_line_column(r, 2) == 0 && ordval_result_line_message(r, 2) == NULL &&
             ordval_result_line_reason(r, 2) == NULL && ordval_result_line_note(r, 2) == NULL,
         "ordval: a line out of range");
  expect(ordval_result_entry_name(r, 1) == NULL && ordval_result_equivalent_count(r, 1) == 0 &&
             ordval_result_lower_count(r, 1) == 0 && ordval_result_equivalent(r, 0, 0) == NULL &&
             ordval_result_lower(r, 0, 1) == NULL && ordval_result_lower(r, 1, 0) == NULL,
         "ordval: an entry out of range");
  ordval_result_free(r);
  r = ordval_check_signature(NULL, 0);
  expect(ordval_result_kind(r) == ORDVAL_SIGNATURE_FATAL, "ordval: no input is not fatal");
  ordval_result_free(r);

  expect(seqval_result_kind(NULL) == SEQVAL_NONE, "seqval kind of NULL");
  expect(seqval_result_text(NULL) == NULL && seqval_result_reason(NULL) == NULL,
         "seqval strings of NULL");
  expect(seqval_result_consumed(NULL) == 0 && seqval_result_offset(NULL) == 0 &&
             seqval_result_line(NULL) == 0 && seqval_result_column(NULL) == 0,
         "seqval numbers of NULL");
  expect(seqval_check_clause(NULL, 1) == NULL, "seqval: NULL input with a size");
  seqval_result_free(NULL);
}

/* The program's answer to `input`; returns its exit status. */
static int answer_ordval(const ordval_result* r) {
  size_t i, k;
  if (ordval_result_kind(r) == ORDVAL_SIGNATURE_FATAL) {
    fprintf(stderr, "%s\n", ordval_result_fatal(r));
    return 2;
  }
  fputs("{ {", stdout);
  for (i = 0; i < ordval_result_line_count(r); ++i) {
    ordval_line_kind kind = ordval_result_line_kind(r, i);
    if (kind == ORDVAL_LINE_ACCEPTED || kind == ORDVAL_LINE_END) continue;
    printf(" { %lld %s}", ordval_result_line_no(r, i), ordval_result_line_message(r, i));
  }
  fputs("} {", stdout);
  for (i = 0; i < ordval_result_entry_count(r); ++i) {
    printf(" { %s {", ordval_result_entry_name(r, i));
    for (k = 0; k < ordval_result_equivalent_count(r, i); ++k)
      printf(" %s", ordval_result_equivalent(r, i, k));
    fputs("} {", stdout);
    for (k = 0; k < ordval_result_lower_count(r, i); ++k)
      printf(" %s", ordval_result_lower(r, i, k));
    fputs("} }", stdout);
  }
  fputs("} }\n", stdout);
  return 0;
}

static int answer_seqval(const seqval_result* r) {
  if (seqval_result_kind(r) == SEQVAL_FATAL) {
    fprintf(stderr, "%s\n", seqval_result_text(r));
    return 2;
  }
  fputs(seqval_result_text(r), stdout);
  return 0;
}

/* Every field of the result, one per line; returns 0, the exit status of a run that writes them. */
static int details_ordval(const ordval_result* r) {
  size_t i, k;
  printf("kind %d\nfatal %s\nreason %s\nconsumed %zu\n", (int)ordval_result_kind(r),
         ordval_result_fatal(r), ordval_result_reason(r), ordval_result_consumed(r));
  for (i = 0; i < ordval_result_line_count(r); ++i)
    printf("line %lld %d %zu\nmessage %s\nline-reason %s\nline-note %s\n",
           ordval_result_line_no(r, i), (int)ordval_result_line_kind(r, i),
           ordval_result_line_column(r, i), ordval_result_line_message(r, i),
           ordval_result_line_reason(r, i), ordval_result_line_note(r, i));
  for (i = 0; i < ordval_result_entry_count(r); ++i) {
    printf("entry %s\n", ordval_result_entry_name(r, i));
    for (k = 0; k < ordval_result_equivalent_count(r, i); ++k)
      printf("equivalent %s\n", ordval_result_equivalent(r, i, k));
    for (k = 0; k < ordval_result_lower_count(r, i); ++k)
      printf("lower %s\n", ordval_result_lower(r, i, k));
  }
  return 0;
}

static int details_seqval(const seqval_result* r) {
  printf("kind %d\ntext %s\nconsumed %zu\nat %zu %zu %zu\nreason %s\n", (int)seqval_result_kind(r),
         seqval_result_text(r), seqval_result_consumed(r), seqval_result_offset(r),
         seqval_result_line(r), seqval_result_column(r), seqval_result_reason(r));
  return 0;
}

int main(int argc, char** argv) {
  int first = 1, details = 0, ordval = 0, status = 0, i;
  if (argc > 1 && strcmp(argv[1], "--details") == 0) details = first = 2;
  if (argc <= first || (strcmp(argv[first], "ordval") != 0 && strcmp(argv[first], "seqval") != 0)) {
    fprintf(stderr, "usage: c_consumer [--details] ordval|seqval FILE...\n");
    return 64;
  }
  ordval = strcmp(argv[first], "ordval") == 0;
  check_interface();
  for (i = first + 1; i < argc; ++i) {
    size_t size = 0;
    char* input = slurp(argv[i], &size);
    int s = 0;
    if (input == NULL) {
      fprintf(stderr, "c_consumer: cannot read %s\n", argv[i]);
      return 66;
    }
    if (details) printf("== %s\n", argv[i]);
    if (ordval) {
      ordval_result* r = ordval_check_signature(input, size);
      expect(r != NULL, "ordval: no result");
      s = details ? details_ordval(r) : answer_ordval(r);
      ordval_result_free(r);
    } else {
      seqval_result* r = seqval_check_clause(input, size);
      expect(r != NULL, "seqval: no result");
      s = details ? details_seqval(r) : answer_seqval(r);
      seqval_result_free(r);
    }
    free(input);
    if (s > status) status = s;
  }
  fflush(stdout);
  return failures > 0 ? 70 : status;
}
