// For tests of the commands that run without a terminal: a fresh working
// directory for each test, and the streams a command writes to, kept in
// memory.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quimbrel {

// A stream whose bytes a test can read back.
class MemoryStream {
 public:
  MemoryStream() : file_(::open_memstream(&buffer_, &size_)) {}
  ~MemoryStream() {
    std::fclose(file_);
    std::free(buffer_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

class CommandRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quimbrel-unit.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  static void writeFile(const std::string& bytes) {
    std::ofstream("quimbrel.dat", std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string readFile() {
    std::ifstream in("quimbrel.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  MemoryStream out_;
  MemoryStream err_;

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

}  // namespace quimbrel
