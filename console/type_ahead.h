// The characters typed that no key wait has taken yet, oldest first, at
// most 64 of them. Allocates nothing.
#pragma once

#include <array>
#include <cstddef>

#include "console/text_console.h"

namespace quimbrel {

class TypeAhead {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // Adds `c` behind the others; a character that comes while 64 wait is
  // dropped.
  void push(char c);

  // Removes and returns the oldest character. Only when not empty.
  char pop();

 private:
  std::array<char, kTypeAheadCapacity> ring_;
  std::size_t start_ = 0;
  std::size_t count_ = 0;
};

}  // namespace quimbrel
