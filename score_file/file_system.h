// The file system calls that the score file makes, behind one interface so
// that tests can make any single call fail with any errno. Every method has
// the contract of the POSIX or Linux call of the same name: a negative
// result means failure, with the cause in errno. The few that wrap a
// library or an ioctl say so.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quimbrel {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  // fallocate(2): makes sure the blocks of a range exist.
  virtual int fallocate(int fd, int mode, off_t offset, off_t length) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual int lstat(const char* path, struct stat* status) = 0;
  virtual int stat(const char* path, struct stat* status) = 0;
  virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
  virtual int flock(int fd, int operation) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  // renameat2(2) with RENAME_NOREPLACE: fails with EEXIST where `to` exists.
  virtual int renameNoReplace(const char* from, const char* to) = 0;
  // renameat2(2) with RENAME_EXCHANGE: the two names swap their files at
  // once. EINVAL where the file system cannot do it.
  virtual int exchange(const char* first, const char* second) = 0;
  // link(2): a second name for the file `from` names, never following a
  // symbolic link.
  virtual int link(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int close(int fd) = 0;
  // The names in the directory `path`, "." and ".." left out.
  virtual int listDirectory(const char* path, std::vector<std::string>& names) = 0;
  // Copies the permission bits and the access control list of one open
  // file onto another: libacl's perm_copy_fd.
  virtual int copyPermissions(int fromFd, int toFd) = 0;
  // Copies the extended attributes that may be copied (user.* and the like,
  // not those that belong to the permissions): libattr's attr_copy_fd.
  virtual int copyAttributes(int fromFd, int toFd) = 0;
  // The inode flags of chattr(1): the FS_IOC_GETFLAGS and FS_IOC_SETFLAGS
  // ioctls.
  virtual int getInodeFlags(int fd, int& flags) = 0;
  virtual int setInodeFlags(int fd, int flags) = 0;
  virtual int getrlimit(int resource, struct rlimit* limit) = 0;
  // Fills `buffer` with unpredictable bytes; for names of temporary files.
  virtual ssize_t getrandom(void* buffer, std::size_t count) = 0;
  // Cannot fail.
  virtual uid_t geteuid() = 0;
  virtual mode_t umask(mode_t mask) = 0;
  // Waits that long, as a run waits for another's lock; cannot fail.
  virtual void pause(int milliseconds) = 0;
};

// Writes `count` bytes from offset 0 through `fs`, on after short writes
// and EINTR. Returns 0, or the errno (ENOSPC for a write that makes no
// progress), with `done` telling how many bytes reached the file.
int pwriteAll(FileSystem& fs, int fd, const void* bytes, std::size_t count, std::size_t& done);
// Reads up to `count` bytes from offset 0 the same way, stopping at the end
// of the file. Returns 0, or the errno, with `done` telling how many bytes
// were read.
int preadAll(FileSystem& fs, int fd, void* bytes, std::size_t count, std::size_t& done);

// The real file system of the process.
FileSystem& systemFileSystem();

}  // namespace quimbrel
