// Where the terminal's keys are read: one step at a time, the bytes that
// wait on standard input are read and decoded into typed characters, and
// the console's held signals are let in meanwhile. What the characters
// and signals then do is the console's business (console.h).
#pragma once

#include <vector>

#include "console/key_decoder.h"
#include "console/key_source.h"

namespace quimbrel {

class TerminalKeys final : public KeySource {
 public:
  // Where the escape delay runs out, a lone ESC becomes character 27.
  KeyStep step(bool wait, std::vector<char>& typed) override;
  void discardTyped() override;

 private:
  KeyDecoder decoder_;
};

}  // namespace quimbrel
