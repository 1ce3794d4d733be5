// An open descriptor of the file system seam that closes itself: every way
// out of a save, a failure included, releases what it opened.
#pragma once

#include "score_file/file_system.h"

namespace quimbrel {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes over `fd` (which may be negative: no descriptor).
  Descriptor(FileSystem& fileSystem, int fd) : fs_(&fileSystem), fd_(fd) {}
  ~Descriptor() { closeQuietly(); }

  Descriptor(Descriptor&& other) noexcept : fs_(other.fs_), fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }

  // Closes and reports the close's own result (0, or -1 with errno); the
  // descriptor is released either way.
  int close();
  // Closes where the result no longer matters; errno stays as it was, so
  // that the failure being reported keeps its cause.
  void closeQuietly();

 private:
  FileSystem* fs_ = nullptr;
  int fd_ = -1;
};

}  // namespace quimbrel
