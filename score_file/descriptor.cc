/*
 * Hands a descriptor on or closes it, leaving -1 behind so that the same number is not closed
 * twice.
 */
#include "score_file/descriptor.h"

#include <cerrno>

namespace quimbrel {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    closeQuietly();
    fs_ = other.fs_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int Descriptor::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  // Cleared before the close, so a failed close is not repeated by the destructor.
  fd_ = -1;
  return fs_->close(fd);
}

void Descriptor::closeQuietly() {
  if (fd_ < 0) return;
  const int saved = errno;
  fs_->close(fd_);
  fd_ = -1;
  errno = saved;
}

}  // namespace quimbrel
