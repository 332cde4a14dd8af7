#include <malloc.h>

#include "ordval/cli.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // A line's working memory is freed and made again for the next line. By default glibc hands
  // large blocks back to the kernel at once, and every line then faults its memory in anew,
  // which costs more than the work done in it; freed blocks are kept for reuse instead.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  return ordval::program_main(argc, argv, 0, 1, 2);
}
