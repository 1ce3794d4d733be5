// Each test runs the real quimbrel-clean in a fresh directory of its own
// that holds the data file the test puts there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "terminal_harness/terminal_session.h"

namespace quimbrel_e2e {

// The binaries under test, as built.
std::string programPath();
std::string sampleMakerPath();

class QuimbrelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Options for running the program in this test's directory on a
  // terminal of the given size.
  terminal_harness::SessionOptions session(int columns = 80, int rows = 25) const;

  // The data file: the sample of make_sample_file (names with leftover
  // letters behind them, so kept bytes show), or bytes of the test's own.
  void writeSampleFile();
  void writeDataFile(const std::string& bytes);
  std::string readDataFile() const;

  std::filesystem::path directory_;
  std::filesystem::path dataFile_;
};

// `size` bytes that are the same in every run.
std::string pseudoRandomBytes(std::size_t size);

}  // namespace quimbrel_e2e
