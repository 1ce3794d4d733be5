/*
 * Gives new contents a random private name beside their target and then moves them onto the target
 * name. create() comes first; after it, replaceName, takeFreeName or exchangeName clears exists_,
 * the flag that tells remove(), which the destructor also runs, whether name_ is still to be
 * unlinked. Failed steps come back as errno values, and EEXIST alone leads to another random name.
 * Names are built and recognised through the same prefix and length, so both sides change
 * together.
 */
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
  // sizeof counts the closing NUL, hence the minus one: 62 letters. A byte of 200 gives 200 % 62 =
  // 14, the letter 'O'.
  for (uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return 0;
}

// Tries fresh names for `forName` until `take` (0, or the errno) finds one
// that is free.
template <typename Take>
int withFreshName(FileSystem& fs, const std::string& forName, std::string& name, Take take) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const int error = makeName(fs, forName, name); error != 0) return error;
    // Success leaves here too; only a name already taken goes round again.
    if (const int error = take(); error != EEXIST) return error;
  }
  return EEXIST;
}

}  // namespace

// forName_ is declared before namedAfter_ and so is filled first; the parameter forName has been
// moved from by then.
TemporaryFile::TemporaryFile(FileSystem& fileSystem, std::string forName, std::string namedAfter)
    : fs_(fileSystem),
      forName_(std::move(forName)),
      namedAfter_(namedAfter.empty() ? forName_ : std::move(namedAfter)) {}

int TemporaryFile::create() {
  return withFreshName(fs_, namedAfter_, name_, [this] {
    // O_EXCL turns an existing name, even a dangling symbolic link, into EEXIST, which makes
    // withFreshName try another.
    file_ = Descriptor(
        fs_, fs_.open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      0600));
    if (!file_.valid()) return errno;
    exists_ = true;
    return 0;
  });
}

int TemporaryFile::replaceName() {
  if (fs_.rename(name_.c_str(), forName_.c_str()) != 0) return errno;
  exists_ = false;
  return 0;
}

int TemporaryFile::exchangeName() {
  if (fs_.exchange(name_.c_str(), forName_.c_str()) != 0) return errno;
  // name_ now denotes the other file, which remove() must not unlink.
  exists_ = false;
  return 0;
}

int TemporaryFile::exchangeBack() {
  if (fs_.exchange(name_.c_str(), forName_.c_str()) != 0) return errno;
  exists_ = true;
  return 0;
}

int TemporaryFile::takeFreeName() {
  if (const int error = moveToFreeName(fs_, name_, forName_); error != 0) return error;
  exists_ = false;
  return 0;
}

void TemporaryFile::remove() {
  if (exists_) {
    // The destructor may run while a caller is still reporting a failure, so unlink must not
    // change errno.
    const int saved = errno;
    fs_.unlink(name_.c_str());
    errno = saved;
    exists_ = false;
  }
  file_.closeQuietly();
}

int renameToTemporaryName(FileSystem& fs, const std::string& from, const std::string& forName,
                          std::string& name) {
  // The lambda holds `name` by reference and so sees each fresh name.
  return withFreshName(fs, forName, name, [&] { return moveToFreeName(fs, from, name); });
}

bool isTemporaryFileName(const std::string& name, const std::string& forName) {
  const std::string prefix = prefixFor(forName);
  // For "quimbrel.dat" the prefix has 14 characters, so only names of 26 go on to the loop.
  if (name.size() != prefix.size() + kRandomLetters || !name.starts_with(prefix)) return false;
  for (std::size_t at = prefix.size(); at < name.size(); ++at) {
    // Without the cast, a negative char would be undefined behaviour in isalnum.
    if (std::isalnum(static_cast<unsigned char>(name[at])) == 0) return false;
  }
  return true;
}

}  // namespace quimbrel
