// What a diagnosis hears from the line loop as the lines go by: each failed line and each line
// that declares nothing, while the line's bytes are still at hand, so that nothing of the input
// has to be kept for it afterwards.
#pragma once

#include <string_view>

#include "ordval/fact_log.h"
#include "ordval/line_error.h"

namespace ordval {

class line_watch {
 public:
  virtual ~line_watch() = default;

  // The line `e.line_no` (from 0), whose bytes are `line`, failed as `e` says, for the reasons in
  // `detail`. Called after the line is rolled back.
  virtual void failed(std::string_view line, const line_error& e, const failure_detail& detail) = 0;

  // The line `line_no`, whose bytes are `line`, parsed and was kept, but declares no relation.
  virtual void declared_nothing(std::string_view line, long long line_no) = 0;

  // The relations of the lines kept so far, which the loop logs as it keeps them.
  fact_log facts;
  // Whether a line read so far ends in a carriage return (the input has CR LF line ends).
  bool crlf = false;
};

}  // namespace ordval
