// Test helpers over the table's relations: relations given as text, and lines parsed straight
// into the table.
#pragma once

#include <string>
#include <vector>

#include "ordval/dico.h"
#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"
#include "ordval/relations.h"

namespace ordval {

// traiter_prec with the names given as text; each is interned first.
inline void traiter_prec(Dico& dico, const std::vector<std::string>& left,
                         const std::vector<std::string>& right, relation_symbol relation) {
  auto ids = [&](const std::vector<std::string>& names) {
    std::vector<name_id> v;
    for (const std::string& n : names) v.push_back(dico.names.intern(n));
    return v;
  };
  traiter_prec(dico, ids(left), ids(right), relation);
}

// Parses one line and applies each relation to the table as soon as the grammar hands it over,
// without the line loop's holding and checks. Returns true for the end line; throws as ePREC.
inline bool parse_into(Dico& dico, scan_buffer& buf) {
  return ePREC(
      dico.names,
      [&dico](const std::vector<name_id>& left, const std::vector<name_id>& right,
              relation_symbol relation) { traiter_prec(dico, left, right, relation); },
      buf);
}

}  // namespace ordval
