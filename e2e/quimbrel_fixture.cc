#include "e2e/quimbrel_fixture.h"

#include <stdlib.h>
#include <unistd.h>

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

std::string QuimbrelTest::readBackupFile() const {
  std::ifstream in(backupFile(), std::ios::binary);
  if (!in) return "(missing)";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  constexpr uid_t kNobody = 65534;
  runCopyNamed(options, "quimbrel-clean");
  if (std::filesystem::exists(dataFile_)) {
    ASSERT_EQ(::chown(dataFile_.c_str(), kNobody, kNobody), 0) << "cannot give away " << dataFile_;
  }
  options.uid = kNobody;
  options.gid = kNobody;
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

namespace {
std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}
}  // namespace

std::string inactiveNotice(const std::string& programPath) {
  return "(Inactive " + titleFor(programPath) + ")  Press Ctrl+D to close.";
}

::testing::AssertionResult terminalGivenBack(const terminal_harness::TerminalSession& term) {
  using terminal_harness::describeModes;
  std::string wrong;
  if (term.altScreenActive()) wrong += "the alternate screen is still active; ";
  if (!term.cursor().visible) wrong += "the cursor is hidden; ";
  if (describeModes(term.modesNow()) != describeModes(term.modesAtStart())) {
    wrong += "the modes are " + describeModes(term.modesNow()) + ", at the start they were " +
             describeModes(term.modesAtStart()) + "; ";
  }
  const std::size_t pushes = countOf(term.output(), "\x1b[22;0t");
  const std::size_t pops = countOf(term.output(), "\x1b[23;0t");
  if (pushes != pops) {
    wrong += "the title was pushed " + std::to_string(pushes) + " times and popped " +
             std::to_string(pops) + " times; ";
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the terminal is not given back: " << wrong;
}

std::string pseudoRandomBytes(std::size_t size) {
  std::mt19937 generator(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

}  // namespace quimbrel_e2e
