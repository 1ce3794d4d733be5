/*
 * Each step makes one poll and at most one read of standard input, while the decoder carries an
 * unfinished sequence over to the next step.
 */
#include "console/terminal_keys.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace quimbrel {

KeyStep TerminalKeys::step(bool wait, std::vector<char>& typed) {
  KeyStep step;
  // A pending sequence overrides `wait`: after a lone ESC even step(true) polls for at most 50 ms.
  const int timeoutMs = decoder_.pending() ? kEscapeDelayMs : wait ? -1 : 0;
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  const int ready = pollTakingSignals(&input, 1, timeoutMs, step.signals);
  if (ready < 0) {
    step.hungUp = errno != EINTR && errno != EAGAIN;
    return step;
  }
  if (ready == 0) {
    if (decoder_.pending()) {
      decoder_.expire(typed);
    } else {
      step.idle = true;
    }
    return step;
  }
  // Testing POLLIN first lets bytes that arrive together with a hang-up still be read.
  if ((input.revents & POLLIN) == 0) {
    step.hungUp = true;  // hang-up or error on the terminal
    return step;
  }
  unsigned char bytes[256];
  const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return step;
  if (n <= 0) {
    step.hungUp = true;  // the terminal went away
    return step;
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], typed);
  return step;
}

void TerminalKeys::discardTyped() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  // The flush drops only unread bytes; an ESC already fed would otherwise swallow the next key.
  decoder_ = KeyDecoder();
}

}  // namespace quimbrel
