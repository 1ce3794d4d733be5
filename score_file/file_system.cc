/*
 * Carries out the FileSystem operations with Linux system calls and the ACL and attribute
 * libraries, mostly one call each, leaving a failure as the call's own result and errno. The two
 * transfer helpers work through whatever FileSystem they are given, repeat partial transfers, and
 * return the errno itself instead of -1. systemFileSystem hands out one shared instance, which
 * holds no data of its own.
 */
#include "score_file/file_system.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quimbrel {
namespace {

class SystemFileSystem final : public FileSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return ::pread(fd, buffer, count, offset);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return ::pwrite(fd, buffer, count, offset);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int fallocate(int fd, int mode, off_t offset, off_t length) override {
    return ::fallocate(fd, mode, offset, length);
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
  int stat(const char* path, struct stat* status) override { return ::stat(path, status); }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return ::readlink(path, buffer, size);
  }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int rename(const char* from, const char* to) override { return std::rename(from, to); }
  // The kernel checks and renames in one step: an existing `to` fails with EEXIST, where a plain
  // rename would replace it.
  int renameNoReplace(const char* from, const char* to) override {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  }
  // Both names must exist; they swap atomically, so neither is missing at any moment.
  int exchange(const char* first, const char* second) override {
    return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
  }
  // With no flags, a symbolic link at `from` is itself given the second name, not the file it
  // leads to.
  int link(const char* from, const char* to) override {
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
  }
  int unlink(const char* path) override { return ::unlink(path); }
  int close(int fd) override { return ::close(fd); }

  int listDirectory(const char* path, std::vector<std::string>& names) override {
    DIR* directory = ::opendir(path);
    if (directory == nullptr) return -1;
    names.clear();
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
    }
    // closedir may overwrite errno, so the listing's result is kept across it. After an error,
    // names holds just the entries read so far.
    const int error = errno;
    ::closedir(directory);
    errno = error;
    return error == 0 ? 0 : -1;
  }

  int copyPermissions(int fromFd, int toFd) override {
    return ::perm_copy_fd("", fromFd, "", toFd, nullptr);
  }
  int copyAttributes(int fromFd, int toFd) override {
    return ::attr_copy_fd("", fromFd, "", toFd, nullptr, nullptr);
  }
  int getInodeFlags(int fd, int& flags) override { return ::ioctl(fd, FS_IOC_GETFLAGS, &flags); }
  int setInodeFlags(int fd, int flags) override { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
  int getrlimit(int resource, struct rlimit* limit) override {
    return ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
  }
  ssize_t getrandom(void* buffer, std::size_t count) override {
    return ::getrandom(buffer, count, 0);
  }
  uid_t geteuid() override { return ::geteuid(); }
  mode_t umask(mode_t mask) override { return ::umask(mask); }
  void pause(int milliseconds) override {
    struct timespec wait {
      // 1250 ms becomes 1 s and 250000000 ns: the nanoseconds must stay below a full second.
      milliseconds / 1000, (milliseconds % 1000) * 1000000L
    };
    // An interrupted sleep leaves the remaining time in wait, so the next round sleeps only that.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

// Writes from offset 0, whatever the descriptor's position. If 2000 of 2231 bytes go in first, the
// next call writes 231 at offset 2000. On failure, done still tells how many bytes were written.
int pwriteAll(FileSystem& fs, int fd, const void* bytes, std::size_t count, std::size_t& done) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  done = 0;
  while (done < count) {
    const ssize_t n = fs.pwrite(fd, from + done, count - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress and no errno: reported as a full disk, since retrying could loop forever.
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int preadAll(FileSystem& fs, int fd, void* bytes, std::size_t count, std::size_t& done) {
  auto* to = static_cast<uint8_t*>(bytes);
  done = 0;
  while (done < count) {
    const ssize_t n = fs.pread(fd, to + done, count - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // End of file counts as success, so the caller must compare done with count to notice a short
    // file.
    if (n == 0) return 0;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

FileSystem& systemFileSystem() {
  static SystemFileSystem fileSystem;
  return fileSystem;
}

}  // namespace quimbrel
