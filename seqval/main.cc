#include "run.h"

int main() { return seqval::run_fds(0, 1, 2); }
