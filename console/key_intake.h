// Where the terminal's keys are read: one step at a time, the bytes that
// wait on standard input are read and decoded into typed characters, and
// the console's held signals are let in meanwhile. What the characters
// and signals then do is the console's business (terminal_console.h).
#pragma once

#include <vector>

#include "console/held_signals.h"
#include "console/key_decoder.h"

namespace quimbrel {

class KeyIntake {
 public:
  struct Step {
    HeldSignals signals;  // what arrived during the step
    bool gone = false;    // the terminal hung up, or reading it failed
    bool idle = false;    // nothing came, and no sequence is under way
  };

  // Waits for input: with `wait` until something comes, else not at all,
  // and only the escape delay while a sequence may still be coming. Appends
  // the characters that the bytes read complete to `typed`; where the
  // escape delay ran out, a lone ESC becomes character 27.
  Step step(bool wait, std::vector<char>& typed);

  // Gives up a sequence that has begun (a lone ESC becomes character 27).
  void expire(std::vector<char>& typed) { decoder_.expire(typed); }

 private:
  KeyDecoder decoder_;
};

}  // namespace quimbrel
