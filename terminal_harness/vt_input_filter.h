// The bytes a program writes, made fit for libvterm. Internal to the harness.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace terminal_harness::detail {

// Two shortcomings of libvterm 0.1, worked around before it sees the bytes
// (the program's output as recorded stays as it was):
// - An OSC string (the title) that reaches it in two writes is dropped; a
//   program may well send one in pieces. An unfinished one is held back
//   until its end has arrived.
// - REP (CSI n b: repeat the preceding character n times) that ends one
//   column before the right margin makes the next character wrap to the
//   next row instead of filling the last column. Curses sends REP for runs
//   of one character (a box's edge, say) right behind the character, so
//   that character goes in n more times in its place.
class VtInputFilter {
 public:
  // The bytes to give libvterm for the next `bytes` the program wrote:
  // all of them, less an escape sequence that has not ended yet (it comes
  // at the start of the next feed's result), with REP after a printable
  // character spelled out.
  std::string feed(std::string_view bytes);

 private:
  // Where the escape sequence at `at` ends (one past its last byte), or npos
  // when it has not ended yet. CSI ends with its final byte, OSC with BEL or
  // ESC \, and anything else after ESC with the next byte that is not an
  // intermediate (0x20 to 0x2F).
  static std::size_t sequenceEnd(std::string_view data, std::size_t at);

  static constexpr std::size_t kMostRepeats = 1000;  // more than any row holds
  std::string pending_;  // the start of an escape sequence that a read cut off
  char repeatable_ = 0;  // the character just passed on, if REP may repeat it
};

}  // namespace terminal_harness::detail
