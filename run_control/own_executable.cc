#include "run_control/own_executable.h"

#include <unistd.h>

#include <array>
#include <string_view>

namespace quimbrel {

std::string ownExecutablePath() {
  std::array<char, 4096> buffer;
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string ownExecutableName() {
  const std::string path = ownExecutablePath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace quimbrel
