#include "score_file/testing_file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quimbrel {
namespace {

bool pathMatches(const std::string& pattern, const std::string& path) {
  if (pattern.empty()) return true;
  if (pattern.back() == '*')
    return path.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
  return pattern == path;
}

// Fails a call the way the system would: -1 with the errno set.
int failWith(int error) {
  errno = error;
  return -1;
}

}  // namespace

const char* fsCallName(FsCall call) {
  switch (call) {
    case FsCall::Open:
      return "open";
    case FsCall::Read:
      return "read";
    case FsCall::Write:
      return "write";
    case FsCall::Fsync:
      return "fsync";
    case FsCall::Ftruncate:
      return "ftruncate";
    case FsCall::Fchmod:
      return "fchmod";
    case FsCall::Fchown:
      return "fchown";
    case FsCall::Fstat:
      return "fstat";
    case FsCall::Lstat:
      return "lstat";
    case FsCall::Rename:
      return "rename";
    case FsCall::Unlink:
      return "unlink";
    case FsCall::Close:
      return "close";
    case FsCall::Getrandom:
      return "getrandom";
  }
  return "?";
}

FsFault failing(FsCall call, int error, int nth, std::string path) {
  return FsFault{call, nth, std::move(path), error, -1};
}

FsFault shortened(FsCall call, long count, int nth, std::string path) {
  return FsFault{call, nth, std::move(path), 0, count};
}

TestingFileSystem::TestingFileSystem(const std::vector<FsFault>& faults) {
  for (const FsFault& fault : faults) add(fault);
}

bool TestingFileSystem::allFaultsHit() const {
  return std::all_of(faults_.begin(), faults_.end(), [](const Armed& a) { return a.hit; });
}

int TestingFileSystem::calls(FsCall call, const std::string& path) const {
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const auto& entry) {
    return entry.first == call && pathMatches(path, entry.second);
  }));
}

const FsFault* TestingFileSystem::hit(FsCall call, const std::string& path) {
  log_.emplace_back(call, path);
  const FsFault* chosen = nullptr;
  for (Armed& armed : faults_) {
    if (armed.fault.call != call || !pathMatches(armed.fault.path, path)) continue;
    if (++armed.seen == armed.fault.nth && chosen == nullptr) {
      armed.hit = true;
      chosen = &armed.fault;
    }
  }
  return chosen;
}

std::string TestingFileSystem::pathOf(int fd) const {
  const auto it = open_.find(fd);
  return it == open_.end() ? std::string() : it->second;
}

int TestingFileSystem::open(const char* path, int flags, mode_t mode) {
  if (const FsFault* fault = hit(FsCall::Open, path)) return failWith(fault->error);
  const int fd = systemFileSystem().open(path, flags, mode);
  if (fd >= 0) open_[fd] = path;
  return fd;
}

ssize_t TestingFileSystem::read(int fd, void* buffer, std::size_t count) {
  if (const FsFault* fault = hit(FsCall::Read, pathOf(fd))) {
    if (fault->shortTo < 0) return failWith(fault->error);
    count = std::min(count, static_cast<std::size_t>(fault->shortTo));
  }
  return systemFileSystem().read(fd, buffer, count);
}

ssize_t TestingFileSystem::write(int fd, const void* buffer, std::size_t count) {
  if (const FsFault* fault = hit(FsCall::Write, pathOf(fd))) {
    if (fault->shortTo < 0) return failWith(fault->error);
    count = std::min(count, static_cast<std::size_t>(fault->shortTo));
  }
  return systemFileSystem().write(fd, buffer, count);
}

int TestingFileSystem::fsync(int fd) {
  if (const FsFault* fault = hit(FsCall::Fsync, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().fsync(fd);
}

int TestingFileSystem::ftruncate(int fd, off_t length) {
  if (const FsFault* fault = hit(FsCall::Ftruncate, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().ftruncate(fd, length);
}

int TestingFileSystem::fchown(int fd, uid_t owner, gid_t group) {
  if (const FsFault* fault = hit(FsCall::Fchown, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().fchown(fd, owner, group);
}

int TestingFileSystem::fchmod(int fd, mode_t mode) {
  if (const FsFault* fault = hit(FsCall::Fchmod, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().fchmod(fd, mode);
}

int TestingFileSystem::fstat(int fd, struct stat* status) {
  if (const FsFault* fault = hit(FsCall::Fstat, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().fstat(fd, status);
}

int TestingFileSystem::lstat(const char* path, struct stat* status) {
  if (const FsFault* fault = hit(FsCall::Lstat, path)) return failWith(fault->error);
  return systemFileSystem().lstat(path, status);
}

int TestingFileSystem::rename(const char* from, const char* to) {
  if (const FsFault* fault = hit(FsCall::Rename, from)) return failWith(fault->error);
  return systemFileSystem().rename(from, to);
}

int TestingFileSystem::unlink(const char* path) {
  if (const FsFault* fault = hit(FsCall::Unlink, path)) return failWith(fault->error);
  return systemFileSystem().unlink(path);
}

int TestingFileSystem::close(int fd) {
  const std::string path = pathOf(fd);
  open_.erase(fd);
  // A failing close still releases the descriptor, as on Linux.
  const int result = systemFileSystem().close(fd);
  if (const FsFault* fault = hit(FsCall::Close, path)) return failWith(fault->error);
  return result;
}

ssize_t TestingFileSystem::getrandom(void* buffer, std::size_t count) {
  if (const FsFault* fault = hit(FsCall::Getrandom, "")) return failWith(fault->error);
  return systemFileSystem().getrandom(buffer, count);
}

}  // namespace quimbrel
