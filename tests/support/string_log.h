// An operation log (display/operation_log.h) written into a string, for the tests
// that read back what a Display logged.
#pragma once

#include <sstream>
#include <string>

#include "display/operation_log.h"

namespace plot {

struct StringLog {
  std::ostringstream text;
  OperationLog log{text};

  std::string str() const { return text.str(); }
};

}  // namespace plot
