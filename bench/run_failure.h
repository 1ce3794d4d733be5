// A run that did not do its job: wrong screen, no save, wrong bytes, wrong
// exit. The benchmark stops at the first one, whatever the times.
#pragma once

#include <stdexcept>

namespace quimbrel_bench {

class RunFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quimbrel_bench
