// Test seam of the line parser: the grammar alone, without the shortcut that reads lines of
// plain groups and relation symbols, so that tests can hold the two to the same answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ordval/lexer_prec.h"
#include "ordval/parser_prec.h"

namespace ordval {

// ePREC as the grammar parses the line, whatever the line holds.
bool ePREC_by_grammar(name_pool& names, const relation_fn& on_relation, scan_buffer& buf,
                      parse_scratch& scratch);

// Everything a parse of `line` leaves, as text: the outcome (with where a syntax error stopped),
// the relations handed over in order, the names in the pool in id order, and where the buffer
// stopped. `by_grammar`: the grammar alone, else ePREC with its shortcut.
inline std::string parse_trace(std::string_view line, bool by_grammar) {
  name_pool pool;
  std::string out;
  const auto names = [&](const std::vector<name_id>& ids) {
    std::string s = "[";
    for (name_id n : ids) s += pool.text(n) + ",";
    return s + "]";
  };
  relation_fn record = [&](const std::vector<name_id>& l, const std::vector<name_id>& r,
                           relation_symbol rel) {
    out += names(l) + names(r) + std::string(relation_text(rel)) + " ";
  };
  scan_buffer buf{line};
  parse_scratch scratch;
  try {
    const bool end = by_grammar ? ePREC_by_grammar(pool, record, buf, scratch)
                                : ePREC(pool, record, buf, scratch);
    out += end ? "end" : "continue";
  } catch (const Parse_error& e) {
    out += "syntax " + std::to_string(e.stop.token_offset) + "+" +
           std::to_string(e.stop.token_size) + (e.stop.after_token ? " after " : " first ") +
           std::to_string(e.stop.previous_offset) + "+" + std::to_string(e.stop.previous_size);
  } catch (const Prec_Lex_Error&) {
    out += "lex";
  }
  out += " | pool";
  for (name_id n = 0; n < pool.size(); ++n) out += " " + pool.text(n);
  return out + " | at " + std::to_string(buf.pos);
}

}  // namespace ordval
