// A program of another project that links the installed libraries. With file arguments it checks
// each file in turn, all in this one process, through ordval::check or seqval::check, and writes
// what the program would have written for each, one answer after the other; without them it is
// the program itself, through ordval::run_fds or seqval::run_fds on its standard streams.
// The exit status is the highest of the statuses. With --details first, it writes every field of
// the structured results of ordval::check_signature or seqval::check_clause instead, in the form
// that the C consumer (main.c) writes from the C interface.
#include <ordval/ordval.h>
#include <seqval/seqval.h>

#include <cstring>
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

void details(const ordval::signature_result& r) {
  std::cout << "kind " << static_cast<int>(r.kind) << "\nfatal " << r.fatal << "\nreason "
            << r.reason << "\nconsumed " << r.consumed << "\n";
  for (const ordval::line_outcome& l : r.lines)
    std::cout << "line " << l.line_no << " " << static_cast<int>(l.kind) << " " << l.column
              << "\nmessage " << l.message << "\nline-reason " << l.reason << "\nline-note "
              << l.note << "\n";
  for (const ordval::table_entry& e : r.table) {
    std::cout << "entry " << e.name << "\n";
    for (const std::string& name : e.equivalents) std::cout << "equivalent " << name << "\n";
    for (const std::string& name : e.lower) std::cout << "lower " << name << "\n";
  }
}

void details(const seqval::clause_result& r) {
  std::cout << "kind " << static_cast<int>(r.kind) << "\ntext " << r.text << "\nconsumed "
            << r.consumed << "\nat " << r.offset << " " << r.line << " " << r.column << "\nreason "
            << r.reason << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The version the headers were built with is the version of the library linked.
  if (std::strcmp(ordval::version(), ORDVAL_VERSION) != 0 ||
      std::strcmp(seqval::version(), SEQVAL_VERSION) != 0) {
    std::cerr << "consumer: the libraries' versions are not their headers'\n";
    return 70;
  }
  const bool with_details = argc > 1 && std::strcmp(argv[1], "--details") == 0;
  const int first = with_details ? 2 : 1;
  const std::string program = argc > first ? argv[first] : "";
  if (program != "ordval" && program != "seqval") {
    std::cerr << "usage: consumer [--details] ordval|seqval [FILE...]\n";
    return 64;
  }
  if (argc == first + 1 && !with_details) {
    return program == "ordval" ? ordval::run_fds(0, 1, 2) : seqval::run_fds(0, 1, 2);
  }
  int status = 0;
  for (int i = first + 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "consumer: cannot read " << argv[i] << "\n";
      return 66;
    }
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (with_details) {
      std::cout << "== " << argv[i] << "\n";
      if (program == "ordval")
        details(ordval::check_signature(input));
      else
        details(seqval::check_clause(input));
      continue;
    }
    const int s = program == "ordval" ? emit(ordval::check(input)) : emit(seqval::check(input));
    if (s > status) status = s;
  }
  return status;
}
