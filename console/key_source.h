// Where the console's keys come from: the terminal (terminal_keys.h) or, in
// the console's tests, a script. One step at a time, the characters typed
// and the held signals that arrived meanwhile.
#pragma once

#include <vector>

#include "run_control/held_signals.h"

namespace quimbrel {

struct KeyStep {
  HeldSignals signals;  // what arrived during the step
  bool hungUp = false;  // the terminal hung up, or reading it failed
  bool idle = false;    // nothing came, and no key is half read
};

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Waits for input: with `wait` until something comes, else not at all
  // (but for the escape delay while a key's sequence may still be coming).
  // Appends the characters completed to `typed`, which has room reserved:
  // a step allocates nothing.
  virtual KeyStep step(bool wait, std::vector<char>& typed) = 0;

  // Drops whatever was typed and not read yet, a key half read included.
  virtual void discardTyped() = 0;
};

}  // namespace quimbrel
