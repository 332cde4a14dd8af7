// The check of one clause as data: the same parse as the program's, the answer, the place and the
// reason drawn from the one record it fills.
#include <new>
#include <string>
#include <string_view>

#include "seqval/clause_text.h"
#include "seqval/diagnose.h"
#include "seqval/lexer_clause.h"
#include "seqval/messages.h"
#include "seqval/parser_direct.h"
#include "seqval/rejection.h"
#include "seqval/seqval.h"

namespace seqval {

clause_result check_clause(std::string_view input) {
  clause_result r;
  rejection stopped;
  scan_buffer buf(input);
  try {
    clause_text text;
    r.kind = parse_clause_direct(buf, text, stopped);
    if (r.kind == clause_kind::accepted)
      text.write([&](std::string_view piece) { r.text.append(piece); });
  } catch (const std::bad_alloc&) {
    r = clause_result{};
    r.kind = clause_kind::fatal;
    const std::string line = fatal_error_line(out_of_memory_failure);
    r.text = line.substr(0, line.size() - 1);
    r.reason = "the check ran out of memory; give the clause more memory or split it";
    return r;
  }
  if (r.kind == clause_kind::accepted) {
    // The parse ends right after the clause's EOL.
    r.consumed = input.size() - buf.unread();
    return r;
  }
  r.text = rejection_message(r.kind);
  // The place shown is where the fault began; what is skipped runs from where the parse stopped.
  r.offset = stopped.cause_offset;
  r.line = stopped.line;
  r.column = stopped.column;
  r.reason = rejection_reason(stopped);
  if (r.kind == clause_kind::lexical_error)
    r.consumed = skip_rest_of_clause(input, stopped.offset + 1);
  else
    r.consumed =
        stopped.stop == token_kind::EOL ? stopped.end : skip_rest_of_clause(input, stopped.end);
  return r;
}

}  // namespace seqval
