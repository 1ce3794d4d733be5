// A FileSystem for tests: every call goes to the real file system, except
// the ones a test has chosen to fail (with an errno of its choice) or to
// shorten (a read or write that passes on fewer bytes than asked).
//
// A fault names a call kind, which matching call it hits (the first, the
// second, ...) and optionally a path. Calls on a descriptor match by the
// path the descriptor was opened with, so "the fsync of the directory" and
// "the fsync of the temporary file" can be told apart; a call on two
// descriptors (copying a protection) matches by the one written to. A path
// ending in '*' matches every path that begins with the rest.
//
// It also keeps track of the descriptors opened through it, so that a test
// can check that an operation closed everything it opened.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "score_file/file_system.h"

namespace quimbrel {

enum class FsCall {
  Open,
  Read,
  Pread,
  Pwrite,
  Fsync,
  Ftruncate,
  Fallocate,
  Fchmod,
  Fchown,
  Fstat,
  Lstat,
  Stat,
  Readlink,
  Flock,
  Rename,
  RenameNoReplace,
  Exchange,
  Link,
  Unlink,
  Close,
  ListDirectory,
  CopyPermissions,
  CopyAttributes,
  GetInodeFlags,
  SetInodeFlags,
  Getrlimit,
  Getrandom,
};

const char* fsCallName(FsCall call);

struct FsFault {
  FsCall call;
  int nth = 1;        // counted from 1 among the calls that match; 0: every one
  std::string path;   // empty: any path (and calls that have none)
  int error = 0;      // errno of the failure; 0 with `shortTo` set: a short transfer
  long shortTo = -1;  // Read, Pread or Pwrite only: pass on at most this many bytes
};

// A failing call: the errno `error` on the nth matching call.
FsFault failing(FsCall call, int error, int nth = 1, std::string path = "");
// A short read or write: at most `count` bytes on the nth matching call.
FsFault shortened(FsCall call, long count, int nth = 1, std::string path = "");

class TestingFileSystem final : public FileSystem {
 public:
  TestingFileSystem() = default;
  explicit TestingFileSystem(const std::vector<FsFault>& faults);

  void add(FsFault fault) { faults_.push_back({std::move(fault)}); }

  // Runs `action` with the call's path just before the nth call of that
  // kind that matches `path` goes to the file system: to look at the files
  // at that moment. With `nth` kEveryCall, before every such call.
  static constexpr int kEveryCall = 0;
  void before(FsCall call, std::string path, std::function<void()> action, int nth = 1) {
    watches_.push_back({call, std::move(path), std::move(action), nth, 0});
  }

  // What geteuid() answers: the real one unless set.
  void pretendEffectiveUser(uid_t uid) { euid_ = uid; }
  // The soft file-size limit that getrlimit(RLIMIT_FSIZE) answers, so that
  // the test process itself runs with no limit.
  void pretendFileSizeLimit(rlim_t limit) { fileSizeLimit_ = limit; }

  // Every fault has been hit: the operation got as far as each chosen call.
  bool allFaultsHit() const;

  // Calls of one kind made so far, matching `path` as a fault would.
  int calls(FsCall call, const std::string& path = "") const;

  // Descriptors opened through this file system and not yet closed.
  const std::map<int, std::string>& openDescriptors() const { return open_; }

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  int fallocate(int fd, int mode, off_t offset, off_t length) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int fstat(int fd, struct stat* status) override;
  int lstat(const char* path, struct stat* status) override;
  int stat(const char* path, struct stat* status) override;
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
  int flock(int fd, int operation) override;
  int rename(const char* from, const char* to) override;
  int renameNoReplace(const char* from, const char* to) override;
  int exchange(const char* first, const char* second) override;
  int link(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int close(int fd) override;
  int listDirectory(const char* path, std::vector<std::string>& names) override;
  int copyPermissions(int fromFd, int toFd) override;
  int copyAttributes(int fromFd, int toFd) override;
  int getInodeFlags(int fd, int& flags) override;
  int setInodeFlags(int fd, int flags) override;
  int getrlimit(int resource, struct rlimit* limit) override;
  ssize_t getrandom(void* buffer, std::size_t count) override;
  uid_t geteuid() override;
  mode_t umask(mode_t mask) override;
  // Waits not at all; counts the milliseconds it was asked to.
  void pause(int milliseconds) override { paused_ += milliseconds; }
  long pausedMilliseconds() const { return paused_; }

 private:
  // Records the call and returns the fault it hits, if any.
  const FsFault* hit(FsCall call, const std::string& path);
  std::string pathOf(int fd) const;

  struct Armed {
    FsFault fault;
    int seen = 0;  // matching calls so far
    bool hit = false;
  };

  std::vector<Armed> faults_;
  std::vector<std::pair<FsCall, std::string>> log_;
  std::map<int, std::string> open_;
  struct Watch {
    FsCall call;
    std::string path;
    std::function<void()> action;
    int nth;
    int seen;
  };
  std::vector<Watch> watches_;
  std::optional<uid_t> euid_;
  std::optional<rlim_t> fileSizeLimit_;
  long paused_ = 0;
};

}  // namespace quimbrel
