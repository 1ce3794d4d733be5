/*
 * Loops over write(2) until the text is out or the descriptor stops taking it; streams get one
 * fwrite and a flush.
 */
#include "run_control/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace quimbrel {

bool writeAll(int fd, std::string_view bytes) noexcept {
  const int savedErrno = errno;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A write that took 3 of 10 bytes leaves 7 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  errno = savedErrno;
  return bytes.empty();
}

bool writeToStream(std::FILE* stream, std::string_view text) noexcept {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace quimbrel
