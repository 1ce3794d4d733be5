#include "e2e/quimbrel_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <random>

#include "e2e/score_file_model.h"
#include "terminal_harness/plain_run.h"

namespace quimbrel_e2e {

std::string programPath() {
  return QUIMBREL_CLEAN_PATH;
}
std::string sampleMakerPath() {
  return MAKE_SAMPLE_FILE_PATH;
}

void QuimbrelTest::SetUp() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quimbrel-e2e.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot make a scratch directory";
  directory_ = pattern;
  dataFile_ = directory_ / "quimbrel.dat";
}

void QuimbrelTest::TearDown() {
  if (directory_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

terminal_harness::SessionOptions QuimbrelTest::session(int columns, int rows) const {
  terminal_harness::SessionOptions options;
  options.program = programPath();
  options.workingDirectory = directory_.string();
  options.columns = columns;
  options.rows = rows;
  return options;
}

void QuimbrelTest::writeSampleFile() {
  terminal_harness::SessionOptions options;
  options.program = sampleMakerPath();
  options.arguments = {dataFile_.string()};
  const terminal_harness::PlainRun run = terminal_harness::runWithoutTerminal(options);
  ASSERT_EQ(run.status, terminal_harness::exitedWith(0)) << run.standardError;
  ASSERT_EQ(std::filesystem::file_size(dataFile_), kRecordSize);
}

void QuimbrelTest::writeDataFile(const std::string& bytes) {
  std::ofstream out(dataFile_, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << dataFile_;
}

std::string QuimbrelTest::readDataFile() const {
  std::ifstream in(dataFile_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string pseudoRandomBytes(std::size_t size) {
  std::mt19937 generator(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

}  // namespace quimbrel_e2e
