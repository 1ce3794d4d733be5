// Preloaded into quimbrel-clean (LD_PRELOAD) by the tests of a load that
// never returns, as on a hung network file system: opening the data file
// says so on the terminal, then waits for ever. Signal handlers still run.
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <string_view>

namespace {

bool isDataFile(const char* path) {
  const char* slash = strrchr(path, '/');
  return std::string_view(slash != nullptr ? slash + 1 : path) == "quimbrel.dat";
}

[[noreturn]] void hang() {
  constexpr std::string_view kMarker = "(the load hangs)";
  if (::write(STDOUT_FILENO, kMarker.data(), kMarker.size()) < 0) {
  }
  for (;;) ::pause();
}

}  // namespace

extern "C" {

// Every other file opens as it would.
int openat(int directory, const char* path, int flags, ...) {
  if (isDataFile(path)) hang();
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return static_cast<int>(::syscall(SYS_openat, directory, path, flags, mode));
}
int openat64(int, const char*, int, ...) __attribute__((alias("openat")));

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  va_end(rest);
  return openat(AT_FDCWD, path, flags, mode);
}
int open64(const char*, int, ...) __attribute__((alias("open")));

}  // extern "C"
