#include "score_file/temporary_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "score_file/save_target.h"

namespace quimbrel {
namespace {

constexpr std::size_t kRandomLetters = 12;

std::string prefixFor(const std::string& forName) {
  return "." + forName + ".";
}

// Whether `name` still denotes the file open as `fd`.
bool nameDenotes(FileSystem& fs, const std::string& name, int fd) {
  struct stat byName, byFd;
  return fs.lstat(name.c_str(), &byName) == 0 && fs.fstat(fd, &byFd) == 0 &&
         identityOf(byName) == identityOf(byFd);
}

// A file system without locks has them for no run: nothing is taken for a
// leftover there, and nothing is removed.
bool locksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A fresh temporary file name for `forName`: 0, or the errno.
int makeName(FileSystem& fs, const std::string& forName, std::string& name) {
  uint8_t random[kRandomLetters];
  for (;;) {
    if (fs.getrandom(random, sizeof random) == static_cast<ssize_t>(sizeof random)) break;
    if (errno != EINTR) return errno;
  }
  name = prefixFor(forName);
  for (uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return 0;
}

}  // namespace

TemporaryFile::TemporaryFile(FileSystem& fileSystem, std::string forName)
    : fs_(fileSystem), forName_(std::move(forName)) {}

int TemporaryFile::create() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const int error = makeName(fs_, forName_, name_); error != 0) return error;
    Descriptor file(
        fs_, fs_.open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0600));
    if (!file.valid()) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (fs_.flock(file.get(), LOCK_EX | LOCK_NB) != 0 && !locksUnsupported(errno)) {
      // Another run's clean-up holds it and is about to remove it; who
      // removes it first does not matter.
      if (errno == EWOULDBLOCK) {
        fs_.unlink(name_.c_str());
        continue;
      }
      const int error = errno;
      fs_.unlink(name_.c_str());
      return error;
    }
    // A clean-up may have removed it before the lock was taken.
    if (!nameDenotes(fs_, name_, file.get())) continue;
    file_ = std::move(file);
    exists_ = true;
    return 0;
  }
  return EEXIST;
}

int TemporaryFile::replaceName() {
  if (fs_.rename(name_.c_str(), forName_.c_str()) != 0) return errno;
  exists_ = false;
  return 0;
}

int TemporaryFile::takeFreeName() {
  if (fs_.renameNoReplace(name_.c_str(), forName_.c_str()) != 0) {
    if (errno != EINVAL) return errno;
    // A file system that cannot be asked not to replace: the look and the
    // rename are as close together as they can be.
    struct stat there;
    if (fs_.lstat(forName_.c_str(), &there) == 0) return EEXIST;
    if (fs_.rename(name_.c_str(), forName_.c_str()) != 0) return errno;
  }
  exists_ = false;
  return 0;
}

void TemporaryFile::remove() {
  if (exists_) {
    const int saved = errno;
    fs_.unlink(name_.c_str());
    errno = saved;
    exists_ = false;
  }
  file_.closeQuietly();
}

int renameToTemporaryName(FileSystem& fs, const std::string& from, const std::string& forName,
                          std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const int error = makeName(fs, forName, name); error != 0) return error;
    if (fs.renameNoReplace(from.c_str(), name.c_str()) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

bool isTemporaryFileName(const std::string& name, const std::string& forName) {
  const std::string prefix = prefixFor(forName);
  if (name.size() != prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
  for (std::size_t at = prefix.size(); at < name.size(); ++at) {
    if (std::isalnum(static_cast<unsigned char>(name[at])) == 0) return false;
  }
  return true;
}

void removeStaleTemporaryFiles(FileSystem& fs, const std::vector<std::string>& forNames) {
  const int saved = errno;
  std::vector<std::string> names;
  if (fs.listDirectory(".", names) != 0) names.clear();
  const uid_t user = fs.geteuid();
  for (const std::string& name : names) {
    const bool temporary = std::any_of(forNames.begin(), forNames.end(), [&](const auto& forName) {
      return isTemporaryFileName(name, forName);
    });
    if (!temporary) continue;
    // Another user's is never opened.
    struct stat named;
    if (fs.lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != user) {
      continue;
    }
    constexpr int kLook = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Descriptor file(fs, fs.open(name.c_str(), O_RDONLY | kLook, 0));
    if (!file.valid()) file = Descriptor(fs, fs.open(name.c_str(), O_WRONLY | kLook, 0));
    struct stat status;
    if (!file.valid() || fs.fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (status.st_uid != user) continue;
    // A running save holds its lock until its file has replaced the name.
    if (fs.flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (nameDenotes(fs, name, file.get())) fs.unlink(name.c_str());
  }
  errno = saved;
}

}  // namespace quimbrel
