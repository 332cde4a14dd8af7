/* Checks one clause through the C interface and says what became of it. */
#include <seqval/seqval_c.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* clause = argc > 1 ? argv[1] : "p(X) => q(X)\n";
  seqval_result* r = seqval_check_clause(clause, strlen(clause));
  if (r == NULL) return 1; /* out of memory */
  if (seqval_result_kind(r) == SEQVAL_ACCEPTED)
    printf("%s\n", seqval_result_text(r));
  else
    printf("%zu:%zu: %s\n", seqval_result_line(r), seqval_result_column(r),
           seqval_result_reason(r));
  seqval_result_free(r);
  return 0;
}
