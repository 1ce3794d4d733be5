#include "score_file/temporary_file.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "score_file/name_changes.h"

namespace quimbrel {
namespace {

constexpr std::size_t kRandomLetters = 12;

std::string prefixFor(const std::string& forName) {
  return "." + forName + ".";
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

TemporaryFile::TemporaryFile(FileSystem& fileSystem, std::string forName, std::string namedAfter)
    : fs_(fileSystem),
      forName_(std::move(forName)),
      namedAfter_(namedAfter.empty() ? forName_ : std::move(namedAfter)) {}

int TemporaryFile::create() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const int error = makeName(fs_, namedAfter_, name_); error != 0) return error;
    Descriptor file(
        fs_, fs_.open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0600));
    if (!file.valid()) {
      if (errno == EEXIST) continue;
      return errno;
    }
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
  if (const int error = moveToFreeName(fs_, name_, forName_); error != 0) return error;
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
    const int error = moveToFreeName(fs, from, name);
    if (error != EEXIST) return error;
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

}  // namespace quimbrel
