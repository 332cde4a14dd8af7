// A program of another project that links the installed libraries. With file arguments it checks
// each file in turn, all in this one process, through ordval::check or seqval::check, and writes
// what the program would have written for each, one answer after the other; without them it is
// the program itself, through ordval::run_fds or seqval::run_fds on its standard streams.
// The exit status is the highest of the statuses.
#include <ordval/ordval.h>
#include <seqval/seqval.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

template <class Outcome>
int emit(const Outcome& o) {
  std::cout << o.out;
  std::cerr << o.err;
  return o.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : "";
  if (program != "ordval" && program != "seqval") {
    std::cerr << "usage: consumer ordval|seqval [FILE...]\n";
    return 64;
  }
  if (argc == 2) {
    return program == "ordval" ? ordval::run_fds(0, 1, 2) : seqval::run_fds(0, 1, 2);
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "consumer: cannot read " << argv[i] << "\n";
      return 66;
    }
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const int s = program == "ordval" ? emit(ordval::check(input)) : emit(seqval::check(input));
    if (s > status) status = s;
  }
  return status;
}
