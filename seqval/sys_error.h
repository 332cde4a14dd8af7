// Sys_error, the failure of a system call, and how the program raises it.
#pragma once

#include <stdexcept>
#include <string>

namespace seqval {

// A read or write that the system refused for a reason other than an interrupting signal;
// what() is the system's own description of the error (for example "Is a directory").
class Sys_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws the Sys_error that describes the errno value `err`.
[[noreturn]] void throw_sys_error(int err);

}  // namespace seqval
