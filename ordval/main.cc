#include "ordval/run.h"

int main() { return ordval::run_fds(0, 1, 2); }
