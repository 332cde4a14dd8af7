// The texts that seqval writes for callers to read: the answers for rejected clauses and the
// fatal-error line. Everything that writes one of them takes it from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seqval/seqval.h"

namespace seqval {

// The answer for a clause with a byte that begins no token.
inline constexpr std::string_view lexical_message = "Lexicographical error!";
// The answer for a clause that the grammar or a context check rejects.
inline constexpr std::string_view syntax_message = "Syntactical error!";

// The answer for a rejected clause of kind `kind` (lexical_error or syntax_error).
constexpr std::string_view rejection_message(clause_kind kind) {
  return kind == clause_kind::lexical_error ? lexical_message : syntax_message;
}

// The failure texts of the fatal-error line: a system call that failed with the system's text
// `system_text` (for example "Is a directory"), and memory that ran out.
inline std::string sys_error_failure(std::string_view system_text) {
  return "Sys_error(\"" + std::string(system_text) + "\")";
}
inline constexpr std::string_view out_of_memory_failure = "Out_of_memory";

// The line that an uncaught failure writes to standard error: "Fatal error: exception ", the
// failure text cut after 255 characters, a line feed.
inline std::string fatal_error_line(std::string_view failure) {
  constexpr std::size_t max_failure_text = 255;
  return "Fatal error: exception " + std::string(failure.substr(0, max_failure_text)) + "\n";
}

}  // namespace seqval
