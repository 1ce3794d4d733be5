// The file system calls that the score file makes, behind one interface so
// that tests can make any single call fail with any errno. Every method has
// the contract of the POSIX call of the same name: a negative result means
// failure, with the cause in errno.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace quimbrel {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual int lstat(const char* path, struct stat* status) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int close(int fd) = 0;
  // Fills `buffer` with unpredictable bytes; for names of temporary files.
  virtual ssize_t getrandom(void* buffer, std::size_t count) = 0;
};

// The real file system of the process.
FileSystem& systemFileSystem();

}  // namespace quimbrel
