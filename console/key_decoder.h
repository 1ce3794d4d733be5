// Turns the bytes a terminal sends into the characters the program sees.
// A key that sends an escape sequence (arrows, function and editing keys,
// Alt with a key, mouse reports, terminal replies) is consumed whole and
// gives nothing, so that such a key never reads as ESC. ESC itself is given
// only once no more bytes follow it within the escape delay, which the
// caller measures and reports through expire().
#pragma once

#include <cstdint>
#include <vector>

namespace quimbrel {

class KeyDecoder {
 public:
  // Feeds one byte; appends the characters it completes to `typed`.
  void feed(uint8_t byte, std::vector<char>& typed);

  // True while the bytes so far may still become an escape sequence; the
  // caller then waits at most the escape delay for more before expire().
  bool pending() const { return state_ != State::Ground; }

  // No more bytes came within the escape delay: a lone ESC becomes
  // character 27, an unfinished sequence is dropped.
  void expire(std::vector<char>& typed);

 private:
  enum class State {
    Ground,
    Escape,        // after ESC
    Csi,           // ESC [ parameters and intermediates up to a final byte
    Ss3,           // ESC O (or ESC [ [) and one more byte
    String,        // ESC P, ESC ], ESC _, ESC ^, ESC X up to BEL or ESC backslash
    StringEscape,  // ESC inside a string
    MouseX10,      // the three bytes after ESC [ M
    Utf8,          // continuation bytes of one UTF-8 character
  };

  // One for each state that more than a line decides; each takes the
  // byte in its state and leaves the next one.
  void feedGround(uint8_t byte, std::vector<char>& typed);
  void feedUtf8(uint8_t byte, std::vector<char>& typed);
  void feedEscape(uint8_t byte, std::vector<char>& typed);
  void feedCsi(uint8_t byte, std::vector<char>& typed);

  State state_ = State::Ground;
  int remaining_ = 0;     // bytes still owed in MouseX10 or Utf8
  bool csiEmpty_ = true;  // nothing yet between ESC [ and the final byte
};

// Escape delay in milliseconds: how long a lone ESC waits for a sequence.
inline constexpr int kEscapeDelayMs = 50;

}  // namespace quimbrel
