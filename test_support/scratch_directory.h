// A fresh empty directory under $TMPDIR (or /tmp) for one test, removed
// with everything in it when the test is done, even where the test took
// the owner's rights away from a directory inside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace quimbrel_testing {

class ScratchDirectory {
 public:
  // Throws std::runtime_error when no directory can be made. `purpose`
  // becomes part of the name, for whoever finds one left behind.
  explicit ScratchDirectory(std::string_view purpose = "test");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A scratch directory made the working directory for its lifetime; the
// working directory before it is entered again afterwards.
class ScratchWorkingDirectory {
 public:
  explicit ScratchWorkingDirectory(std::string_view purpose = "test");
  ~ScratchWorkingDirectory();
  ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
  ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return directory_.path(); }

 private:
  std::filesystem::path previous_;
  ScratchDirectory directory_;
};

}  // namespace quimbrel_testing
