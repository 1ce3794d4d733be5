#include "e2e/quimbrel_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "terminal_harness/plain_run.h"

namespace quimbrel_e2e {

std::string programPath() {
  return QUIMBREL_CLEAN_PATH;
}
std::string sampleMakerPath() {
  return MAKE_SAMPLE_FILE_PATH;
}

void QuimbrelTest::SetUp() {
  directory_ = scratch_.path();
  dataFile_ = directory_ / "quimbrel.dat";
}

void SampleFileTest::SetUp() {
  QuimbrelTest::SetUp();
  writeSampleFile();
  original_ = readDataFile();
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
  return fileBytes(dataFile_);
}

std::string QuimbrelTest::readBackupFile() const {
  return std::filesystem::exists(backupFile()) ? fileBytes(backupFile()) : "(missing)";
}

void QuimbrelTest::runCopyNamed(terminal_harness::SessionOptions& options,
                                const std::string& fileName) {
  namespace fs = std::filesystem;
  const fs::path bin = directory_ / "bin";
  fs::create_directories(bin);
  fs::copy_file(programPath(), bin / fileName, fs::copy_options::overwrite_existing);
  fs::permissions(bin / fileName, fs::perms(0755));
  fs::permissions(bin, fs::perms(0755));
  fs::permissions(directory_, fs::perms(0755));
  options.program = (bin / fileName).string();
}

void QuimbrelTest::runUnprivileged(terminal_harness::SessionOptions& options) {
  if (::geteuid() != 0) return;
  runCopyNamed(options, "quimbrel-clean");
  if (std::filesystem::exists(dataFile_)) {
    ASSERT_EQ(::chown(dataFile_.c_str(), kNobody, kNogroup), 0) << "cannot give away " << dataFile_;
  }
  options.uid = kNobody;
  options.gid = kNogroup;
}

std::string titleFor(const std::string& programPath) {
  return std::filesystem::canonical(programPath).string().substr(0, 79);
}

std::vector<std::string> temporaryFilesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

std::string inactiveNotice(const std::string& programPath) {
  return "(Inactive " + titleFor(programPath) + ")  Press Ctrl+D to close.";
}

}  // namespace quimbrel_e2e
