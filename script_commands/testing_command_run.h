// For tests of the commands that run without a terminal: a fresh working
// directory for each test, and the streams a command writes to, kept in
// memory.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_support/file_bytes.h"
#include "test_support/scratch_directory.h"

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
  // The data file in the test's directory.
  static void writeDataFile(const std::string& bytes) {
    quimbrel_testing::writeFileBytes("quimbrel.dat", bytes);
  }
  static std::string readDataFile() { return quimbrel_testing::fileBytes("quimbrel.dat"); }

  MemoryStream out_;
  MemoryStream err_;

 private:
  quimbrel_testing::ScratchWorkingDirectory scratch_{"unit"};
};

}  // namespace quimbrel
