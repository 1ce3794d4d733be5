/*
 * Stands between the code under test and systemFileSystem(). Apart from geteuid and umask, the
 * overrides here pass their call kind and path to hit(), which logs the call, runs the watches and
 * picks a fault; the override then fails, shortens or forwards the call. A descriptor carries no
 * path, so open() notes it in open_, pathOf() looks it up and close() drops it. Faults count
 * matching calls over the object's whole life, so a test's earlier calls count towards nth.
 */
#include "score_file/testing_file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quimbrel {
namespace {

// Temporary names are random, so a test reaches them by prefix: ".quimbrel.dat.*" matches
// ".quimbrel.dat.Ab3dEf7hIj0L".
bool pathMatches(const std::string& pattern, const std::string& path) {
  // Must come before back(), which is undefined on an empty string.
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
    case FsCall::Pread:
      return "pread";
    case FsCall::Pwrite:
      return "pwrite";
    case FsCall::Fsync:
      return "fsync";
    case FsCall::Ftruncate:
      return "ftruncate";
    case FsCall::Fallocate:
      return "fallocate";
    case FsCall::Readlink:
      return "readlink";
    case FsCall::Flock:
      return "flock";
    case FsCall::ListDirectory:
      return "listDirectory";
    case FsCall::CopyPermissions:
      return "copyPermissions";
    case FsCall::CopyAttributes:
      return "copyAttributes";
    case FsCall::GetInodeFlags:
      return "getInodeFlags";
    case FsCall::SetInodeFlags:
      return "setInodeFlags";
    case FsCall::Getrlimit:
      return "getrlimit";
    case FsCall::Fchmod:
      return "fchmod";
    case FsCall::Fchown:
      return "fchown";
    case FsCall::Fstat:
      return "fstat";
    case FsCall::Lstat:
      return "lstat";
    case FsCall::Stat:
      return "stat";
    case FsCall::Rename:
      return "rename";
    case FsCall::RenameNoReplace:
      return "renameNoReplace";
    case FsCall::Exchange:
      return "exchange";
    case FsCall::Link:
      return "link";
    case FsCall::Unlink:
      return "unlink";
    case FsCall::Close:
      return "close";
    case FsCall::Getrandom:
      return "getrandom";
  }
  // Reached only by a value that is no enumerator; a new FsCall needs its own case above.
  return "?";
}

// The -1 in shortTo marks a failure: read, pread and pwrite shorten the call only when shortTo is
// 0 or more.
FsFault failing(FsCall call, int error, int nth, std::string path) {
  return FsFault{call, nth, std::move(path), error, -1};
}

// For Read, Pread and Pwrite alone: the other overrides don't look at shortTo and would return -1
// with errno 0.
FsFault shortened(FsCall call, long count, int nth, std::string path) {
  return FsFault{call, nth, std::move(path), 0, count};
}

TestingFileSystem::TestingFileSystem(const std::vector<FsFault>& faults) {
  for (const FsFault& fault : faults) add(fault);
}

// True as well when no fault was added.
bool TestingFileSystem::allFaultsHit() const {
  return std::all_of(faults_.begin(), faults_.end(), [](const Armed& a) { return a.hit; });
}

// Counts from the log, which hit() writes before it chooses a fault, so calls that were made to
// fail count too.
int TestingFileSystem::calls(FsCall call, const std::string& path) const {
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const auto& entry) {
    return entry.first == call && pathMatches(path, entry.second);
  }));
}

// Watches run before faults are chosen, so an action runs even for a call that is then made to
// fail. The pointer returned leads into faults_ and holds only until the next add(), which may
// move the elements; the overrides use it at once.
const FsFault* TestingFileSystem::hit(FsCall call, const std::string& path) {
  log_.emplace_back(call, path);
  // An action must not call before(): growing watches_ would invalidate this loop.
  for (Watch& watch : watches_) {
    if (watch.call != call || !pathMatches(watch.path, path)) continue;
    // The count goes up on each matching call, whichever side of the || decides. As seen is at
    // least 1 here, it can't equal a kEveryCall of 0 by chance.
    if (++watch.seen == watch.nth || watch.nth == kEveryCall) watch.action();
  }
  const FsFault* chosen = nullptr;
  for (Armed& armed : faults_) {
    if (armed.fault.call != call || !pathMatches(armed.fault.path, path)) continue;
    // Counted even when another fault is already chosen, so nth refers to calls made, not to calls
    // left over. With nth 2, the first match gives seen 1 and passes, the second gives 2 and hits.
    ++armed.seen;
    const bool matches = armed.fault.nth == kEveryCall || armed.seen == armed.fault.nth;
    // The fault added first wins. Another one due on the same call is not marked hit, and unless
    // it is for every call its turn is gone, so allFaultsHit() stays false.
    if (matches && chosen == nullptr) {
      armed.hit = true;
      chosen = &armed.fault;
    }
  }
  return chosen;
}

// A descriptor not opened through this object gives an empty path, which only an empty pattern or
// a lone "*" matches.
std::string TestingFileSystem::pathOf(int fd) const {
  const auto it = open_.find(fd);
  return it == open_.end() ? std::string() : it->second;
}

int TestingFileSystem::open(const char* path, int flags, mode_t mode) {
  if (const FsFault* fault = hit(FsCall::Open, path)) return failWith(fault->error);
  const int fd = systemFileSystem().open(path, flags, mode);
  // Keeps the path just as the caller wrote it, so a fault must spell it the same way, relative or
  // absolute. Assignment also replaces an old entry should the system reuse the number.
  if (fd >= 0) open_[fd] = path;
  return fd;
}

ssize_t TestingFileSystem::read(int fd, void* buffer, std::size_t count) {
  if (const FsFault* fault = hit(FsCall::Read, pathOf(fd))) {
    if (fault->shortTo < 0) return failWith(fault->error);
    // Only ever lowers the count: with shortTo 100, a read of 2231 bytes asks for 100 and a read
    // of 40 still for 40. A shortTo of 0 reads nothing and looks like the end of the file.
    count = std::min(count, static_cast<std::size_t>(fault->shortTo));
  }
  return systemFileSystem().read(fd, buffer, count);
}

ssize_t TestingFileSystem::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  if (const FsFault* fault = hit(FsCall::Pread, pathOf(fd))) {
    if (fault->shortTo < 0) return failWith(fault->error);
    count = std::min(count, static_cast<std::size_t>(fault->shortTo));
  }
  return systemFileSystem().pread(fd, buffer, count, offset);
}

ssize_t TestingFileSystem::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (const FsFault* fault = hit(FsCall::Pwrite, pathOf(fd))) {
    if (fault->shortTo < 0) return failWith(fault->error);
    // The shortened part really is written, so the file holds those bytes afterwards.
    count = std::min(count, static_cast<std::size_t>(fault->shortTo));
  }
  return systemFileSystem().pwrite(fd, buffer, count, offset);
}

int TestingFileSystem::fallocate(int fd, int mode, off_t offset, off_t length) {
  if (const FsFault* fault = hit(FsCall::Fallocate, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().fallocate(fd, mode, offset, length);
}

ssize_t TestingFileSystem::readlink(const char* path, char* buffer, std::size_t size) {
  if (const FsFault* fault = hit(FsCall::Readlink, path)) return failWith(fault->error);
  return systemFileSystem().readlink(path, buffer, size);
}

int TestingFileSystem::flock(int fd, int operation) {
  if (const FsFault* fault = hit(FsCall::Flock, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().flock(fd, operation);
}

int TestingFileSystem::listDirectory(const char* path, std::vector<std::string>& names) {
  if (const FsFault* fault = hit(FsCall::ListDirectory, path)) return failWith(fault->error);
  return systemFileSystem().listDirectory(path, names);
}

int TestingFileSystem::copyPermissions(int fromFd, int toFd) {
  if (const FsFault* fault = hit(FsCall::CopyPermissions, pathOf(toFd))) {
    return failWith(fault->error);
  }
  return systemFileSystem().copyPermissions(fromFd, toFd);
}

int TestingFileSystem::copyAttributes(int fromFd, int toFd) {
  if (const FsFault* fault = hit(FsCall::CopyAttributes, pathOf(toFd))) {
    return failWith(fault->error);
  }
  return systemFileSystem().copyAttributes(fromFd, toFd);
}

int TestingFileSystem::getInodeFlags(int fd, int& flags) {
  if (const FsFault* fault = hit(FsCall::GetInodeFlags, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().getInodeFlags(fd, flags);
}

int TestingFileSystem::setInodeFlags(int fd, int flags) {
  if (const FsFault* fault = hit(FsCall::SetInodeFlags, pathOf(fd))) return failWith(fault->error);
  return systemFileSystem().setInodeFlags(fd, flags);
}

int TestingFileSystem::getrlimit(int resource, struct rlimit* limit) {
  // There is no path to match, so a fault or watch that names one never applies here.
  if (const FsFault* fault = hit(FsCall::Getrlimit, "")) return failWith(fault->error);
  const int result = systemFileSystem().getrlimit(resource, limit);
  // Only the soft limit is replaced; rlim_max stays the real one.
  if (result == 0 && resource == RLIMIT_FSIZE && fileSizeLimit_) limit->rlim_cur = *fileSizeLimit_;
  return result;
}

// Has no FsCall: it is neither logged nor open to faults.
uid_t TestingFileSystem::geteuid() {
  return euid_ ? *euid_ : systemFileSystem().geteuid();
}

mode_t TestingFileSystem::umask(mode_t mask) {
  return systemFileSystem().umask(mask);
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

int TestingFileSystem::stat(const char* path, struct stat* status) {
  if (const FsFault* fault = hit(FsCall::Stat, path)) return failWith(fault->error);
  return systemFileSystem().stat(path, status);
}

int TestingFileSystem::rename(const char* from, const char* to) {
  // Matched by the old name alone. For TemporaryFile::replaceName that is the random name, so a
  // fault on the target's name would not hit.
  if (const FsFault* fault = hit(FsCall::Rename, from)) return failWith(fault->error);
  return systemFileSystem().rename(from, to);
}

int TestingFileSystem::renameNoReplace(const char* from, const char* to) {
  if (const FsFault* fault = hit(FsCall::RenameNoReplace, from)) return failWith(fault->error);
  return systemFileSystem().renameNoReplace(from, to);
}

int TestingFileSystem::exchange(const char* first, const char* second) {
  // Only the first name is matched, so the order of the caller's arguments matters.
  if (const FsFault* fault = hit(FsCall::Exchange, first)) return failWith(fault->error);
  return systemFileSystem().exchange(first, second);
}

int TestingFileSystem::link(const char* from, const char* to) {
  if (const FsFault* fault = hit(FsCall::Link, from)) return failWith(fault->error);
  return systemFileSystem().link(from, to);
}

int TestingFileSystem::unlink(const char* path) {
  if (const FsFault* fault = hit(FsCall::Unlink, path)) return failWith(fault->error);
  return systemFileSystem().unlink(path);
}

int TestingFileSystem::close(int fd) {
  // Taken before the entry is erased, as hit() below needs it.
  const std::string path = pathOf(fd);
  open_.erase(fd);
  // A failing close still releases the descriptor, as on Linux.
  const int result = systemFileSystem().close(fd);
  // Asked after the real close, so a watch on Close runs once the descriptor is gone, unlike the
  // other calls, and openDescriptors() no longer lists it even when the close is made to fail.
  if (const FsFault* fault = hit(FsCall::Close, path)) return failWith(fault->error);
  return result;
}

// A single EINTR fault makes the temporary file's name maker ask again; EINTR on every call would
// keep it looping for ever.
ssize_t TestingFileSystem::getrandom(void* buffer, std::size_t count) {
  if (const FsFault* fault = hit(FsCall::Getrandom, "")) return failWith(fault->error);
  return systemFileSystem().getrandom(buffer, count);
}

}  // namespace quimbrel
