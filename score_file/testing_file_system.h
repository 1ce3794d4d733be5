// A FileSystem for tests: every call goes to the real file system, except
// the ones a test has chosen to fail (with an errno of its choice) or to
// shorten (a read or write that passes on fewer bytes than asked).
//
// A fault names a call kind, which matching call it hits (the first, the
// second, ...) and optionally a path. Calls on a descriptor match by the
// path the descriptor was opened with, so "the fsync of the directory" and
// "the fsync of the temporary file" can be told apart. A path ending in '*'
// matches every path that begins with the rest.
//
// It also keeps track of the descriptors opened through it, so that a test
// can check that an operation closed everything it opened.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "score_file/file_system.h"

namespace quimbrel {

enum class FsCall {
  Open,
  Read,
  Write,
  Fsync,
  Ftruncate,
  Fchmod,
  Fchown,
  Fstat,
  Lstat,
  Rename,
  Unlink,
  Close,
  Getrandom,
};

const char* fsCallName(FsCall call);

struct FsFault {
  FsCall call;
  int nth = 1;        // counted from 1 among the calls that match
  std::string path;   // empty: any path (and calls that have none)
  int error = 0;      // errno of the failure; 0 with `shortTo` set: a short transfer
  long shortTo = -1;  // Read or Write only: pass on at most this many bytes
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

  // Every fault has been hit: the operation got as far as each chosen call.
  bool allFaultsHit() const;

  // Calls of one kind made so far, matching `path` as a fault would.
  int calls(FsCall call, const std::string& path = "") const;

  // Descriptors opened through this file system and not yet closed.
  const std::map<int, std::string>& openDescriptors() const { return open_; }

  int open(const char* path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t count) override;
  ssize_t write(int fd, const void* buffer, std::size_t count) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int fstat(int fd, struct stat* status) override;
  int lstat(const char* path, struct stat* status) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int close(int fd) override;
  ssize_t getrandom(void* buffer, std::size_t count) override;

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
};

}  // namespace quimbrel
