/*
 * Reads the link /proc/self/exe once and serves the path, the raw file name and a terminal-safe
 * copy of the name from one static object. The views handed out point into that object, which is
 * not written again after the first call.
 */
#include "run_control/own_executable.h"

#include <unistd.h>

#include <array>

#include "run_control/safe_text.h"

namespace quimbrel {
namespace {

struct Executable {
  std::array<char, 4096> path;
  std::size_t length = 0;
  std::array<char, 4096> safeName;
  std::size_t nameLength = 0;
};

// Read at the first call.
const Executable& executable() noexcept {
  static const Executable read = [] {
    Executable e;
    const ssize_t n = ::readlink("/proc/self/exe", e.path.data(), e.path.size());
    // readlink adds no terminating null and returns -1 on failure, so the length is kept beside
    // the bytes; a failure becomes 0 and yields empty views.
    e.length = n > 0 ? static_cast<std::size_t>(n) : 0;
    const std::string_view path(e.path.data(), e.length);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Copied before it is made safe, so that path keeps the bytes the system gave.
    e.nameLength = name.copy(e.safeName.data(), e.safeName.size());
    makeTerminalSafe(e.safeName.data(), e.nameLength);
    return e;
  }();
  return read;
}

}  // namespace

std::string_view ownExecutablePath() noexcept {
  return {executable().path.data(), executable().length};
}

std::string_view ownExecutableName() noexcept {
  const std::string_view path = ownExecutablePath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view reportedProgramName() noexcept {
  return {executable().safeName.data(), executable().nameLength};
}

}  // namespace quimbrel
