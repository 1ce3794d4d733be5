#include "score_file/file_system.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>

namespace quimbrel {
namespace {

class SystemFileSystem final : public FileSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
  int rename(const char* from, const char* to) override { return std::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  int close(int fd) override { return ::close(fd); }
  ssize_t getrandom(void* buffer, std::size_t count) override {
    return ::getrandom(buffer, count, 0);
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static SystemFileSystem fileSystem;
  return fileSystem;
}

}  // namespace quimbrel
