// File systems mounted for one test (as root), unmounted when it is done:
// a small disk that a second copy of the data file does not fit, a file
// mounted on its own over a name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quimbrel_testing {

class TestMounts {
 public:
  TestMounts() = default;
  ~TestMounts();
  TestMounts(const TestMounts&) = delete;
  TestMounts& operator=(const TestMounts&) = delete;

  // Mounts an empty tmpfs of `size` ("8k"), mode 0755, on the directory
  // `at`; false where the machine lets the test mount none.
  bool smallDisk(const std::filesystem::path& at, const std::string& size);
  // Mounts the file `from` over the file `at`; false where the machine
  // refuses it.
  bool bind(const std::filesystem::path& from, const std::filesystem::path& at);

 private:
  std::vector<std::filesystem::path> mounted_;
};

}  // namespace quimbrel_testing
