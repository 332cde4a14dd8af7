// Applying precedence relations to the operator table while keeping it transitively closed.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ordval/dico.h"

namespace ordval {

// The general failure signal: a state the program never reaches in operation. It is not
// caught, so it ends the run on the fatal path as Failure("message").
struct Failure {
  std::string message;
};

// A new list: l2, followed by the elements of l1 that it does not hold yet, in the order of
// l1, each appended at most once.
NameList my_union(const std::vector<std::string>& l1, const std::vector<std::string>& l2);

// A new list: l without its first element equal to e (l itself when e does not occur).
NameList except(std::string_view e, const NameList& l);

// Records in dico.main_dict that x lies strictly below y, rebinding every operator the fact
// concerns. A fact already recorded changes nothing, not even the order of the bindings.
void add_prec_lt(Dico& dico, const std::string& x, const std::string& y);

// Records in dico.main_dict that x and y are equivalent.
void add_prec_eq(Dico& dico, const std::string& x, const std::string& y);

// Applies one relation of a line: every name of `left` (outer loop) against every name of
// `right` (inner loop). `relation` is "<", "=" or ">"; anything else throws Failure before
// the table changes.
void traiter_prec(Dico& dico, const std::vector<std::string>& left,
                  const std::vector<std::string>& right, std::string_view relation);

}  // namespace ordval
