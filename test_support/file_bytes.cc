#include "test_support/file_bytes.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace quimbrel_testing {

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string outputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 512> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      output.append(buffer.data(), n);
    }
    if (::pclose(pipe) != 0) output.clear();
  }
  return output;
}

}  // namespace quimbrel_testing
