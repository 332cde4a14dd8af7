// Checks one clause per line of standard input, all in one process.
#include <seqval/seqval.h>

#include <iostream>
#include <string>

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    seqval::outcome answer = seqval::check(line);  // status, out and err, as the program's
    std::cout << answer.out << '\n';
  }
}
