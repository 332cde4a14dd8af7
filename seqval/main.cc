/*
 * Runs the program by handing its arguments to program_main, whose result becomes the exit status.
 */
#include "seqval/cli.h"

int main(int argc, char** argv) { return seqval::program_main(argc, argv, 0, 1, 2); }
