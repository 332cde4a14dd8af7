#include "ordval/cli.h"

int main(int argc, char** argv) { return ordval::program_main(argc, argv, 0, 1, 2); }
