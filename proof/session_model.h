// A model of a whole run for the random sessions: random keys as a terminal
// sends them, the characters the program must see in them, and what those
// characters do to the data file, the grid and the run.
#pragma once

#include <random>
#include <string>
#include <string_view>

#include "test_support/grid_model.h"

namespace quimbrel_proof {

// Typed bytes, and the characters that the program must take from them, in
// order: a UTF-8 letter is one character (its lead byte stands for it), an
// escape sequence or Alt with a key none, a lone ESC at the very end the
// character 27.
struct Typing {
  std::string bytes;
  std::string characters;
};

struct TypingChances {
  double command = 0.06;     // a digit 1 to 5
  double exit = 0.003;       // 9
  double interrupt = 0.003;  // Ctrl+C or Ctrl+backslash
  double loneEscapeAtEnd = 0.1;
};

// `keys` random keys: the menu keys; every other byte value, control
// characters included; complete and cut-off UTF-8 letters; the escape
// sequences of cursor, function and editing keys, mouse reports, terminal
// replies and Alt with a key. A lone ESC comes only at the end, where the
// escape delay makes it the ESC key.
Typing randomTyping(std::mt19937& random, int keys, const TypingChances& chances = {});

// The run as the program must carry it out, when each burst of typing
// reaches it while it waits at the prompt with nothing typed ahead.
class RunModel {
 public:
  enum class State { Waiting, Inactive, Ended };

  explicit RunModel(std::string file) : file_(std::move(file)) {}

  // One burst, received at once: an interrupt character in it ends the run
  // at once (no command of the burst runs) and leaves the console inactive,
  // where Ctrl+D later in the burst closes it. Otherwise the first 64
  // characters go to the type-ahead and the rest are lost; the command keys
  // among them run in order, up to 9 or ESC. While inactive, only Ctrl+D
  // does anything: it closes the console.
  void receive(std::string_view characters);
  // SIGTERM or SIGHUP: the run ends at once, with exit code 255.
  void endedBySignal();

  State state() const { return state_; }
  int exitCode() const { return exitCode_; }
  const std::string& file() const { return file_; }
  // Cleaning commands carried out that changed the file, each ending in a
  // save.
  int saves() const { return saves_; }
  // The 80 x 25 screen; the caret shows at the prompt while waiting, and
  // the inactive console shows `inactiveNotice` in its last row.
  std::string screen(std::string_view inactiveNotice) const {
    return grid_.block(state_ == State::Waiting, state_ == State::Inactive ? inactiveNotice : "");
  }
  // Whether the program waits again after the last burst: it had characters
  // and the run goes on.
  bool waitedAgain() const { return waitedAgain_; }

 private:
  std::string file_;
  int saves_ = 0;
  quimbrel_testing::GridModel grid_;
  State state_ = State::Waiting;
  int exitCode_ = 0;
  bool waitedAgain_ = false;
};

}  // namespace quimbrel_proof
