/*
 * Queues typed characters in a ring: with start 60 and 10 waiting, push fills slot 6.
 */
#include "console/type_ahead.h"

namespace quimbrel {

void TypeAhead::push(char c) {
  if (count_ == ring_.size()) return;
  ring_[(start_ + count_) % ring_.size()] = c;
  ++count_;
}

char TypeAhead::pop() {
  const char c = ring_[start_];
  start_ = (start_ + 1) % ring_.size();
  --count_;
  return c;
}

}  // namespace quimbrel
