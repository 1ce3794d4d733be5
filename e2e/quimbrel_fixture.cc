/*
 * Prepares what an end-to-end test needs around one run of the program and builds the texts its
 * output is compared with. SetUp fixes the test's directory and data file path, which the other
 * fixture methods share. A test then puts a data file or a fault in place, takes options from
 * session(), and passes them to a terminal session or to runCommandLine. The fault helpers change
 * those same options, so they must be called before the run starts.
 */
#include "e2e/quimbrel_fixture.h"

#include <unistd.h>

#include <fstream>

#include "e2e/screens.h"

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

// The base SetUp comes first because it sets dataFile_, which the two calls after it use.
void SampleFileTest::SetUp() {
  QuimbrelTest::SetUp();
  writeSampleFile();
  original_ = readDataFile();
}

SessionOptions QuimbrelTest::session(int columns, int rows) const {
  SessionOptions options;
  options.program = programPath();
  options.workingDirectory = directory_.string();
  options.columns = columns;
  options.rows = rows;
  return options;
}

PlainRun QuimbrelTest::runCommandLine(std::vector<std::string> arguments) const {
  return runCommandLine(std::move(arguments), session());
}

PlainRun QuimbrelTest::runCommandLine(std::vector<std::string> arguments,
                                      SessionOptions options) const {
  // Replaces whatever arguments the options already carried; the other settings stay as the caller
  // made them.
  options.arguments = std::move(arguments);
  return terminal_harness::runWithoutTerminal(options);
}

std::string QuimbrelTest::jq(const std::string& filter, const std::string& json) const {
  const fs::path file = directory_ / "out.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before jq opens it.
  std::ofstream(file, std::ios::trunc) << json;
  SessionOptions options = session();
  options.program = "/usr/bin/jq";
  const PlainRun run = runCommandLine({"-c", filter, file.string()}, options);
  fs::remove(file);
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(run.status, exitedWith(0)) << "jq cannot read it: " << run.standardError << json;
  return run.standardOutput;
}

void QuimbrelTest::writeSampleFile() {
  SessionOptions options;
  options.program = sampleMakerPath();
  options.arguments = {dataFile_.string()};
  const PlainRun run = terminal_harness::runWithoutTerminal(options);
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  ASSERT_EQ(fs::file_size(dataFile_), kRecordSize);
}

void QuimbrelTest::writeDataFile(const std::string& bytes) {
  ASSERT_TRUE(writeFileBytes(dataFile_, bytes)) << "cannot write " << dataFile_;
}

std::string QuimbrelTest::readDataFile() const {
  return fileBytes(dataFile_);
}

std::string QuimbrelTest::readBackupFile() const {
  return fs::exists(backupFile()) ? fileBytes(backupFile()) : "(missing)";
}

std::string QuimbrelTest::dataFileState() const {
  // Missing and directory are sorted out first, so that only something with bytes to read gets as
  // far as readDataFile.
  if (!fs::exists(dataFile_)) return "(missing)";
  if (fs::is_directory(dataFile_)) return "(a directory)";
  return readDataFile();
}

void QuimbrelTest::setUpFault(DataFileFault fault, SessionOptions& options) {
  const auto sampleIfNone = [&] {
    if (!fs::exists(dataFile_)) writeSampleFile();
  };
  switch (fault) {
    case DataFileFault::Missing:
      fs::remove(dataFile_);
      break;
    case DataFileFault::Empty:
      writeDataFile("");
      break;
    case DataFileFault::HundredBytes:
      writeDataFile(randomBytes(100, 13));
      break;
    case DataFileFault::OneByteShort:
      writeDataFile(randomBytes(kRecordSize - 1, 14));
      break;
    case DataFileFault::Directory:
      // create_directory cannot replace a regular file, so the name has to be free first.
      fs::remove(dataFile_);
      fs::create_directory(dataFile_);
      break;
    case DataFileFault::ReadOnly:
      // Mode 0444 is read-only for its owner too.
      sampleIfNone();
      // The mode is set before the file may change owner; chown keeps these bits, so they then
      // bind the new owner.
      fs::permissions(dataFile_, fs::perms(0444));
      runUnprivileged(options);
      break;
    case DataFileFault::Unreadable:
      sampleIfNone();
      fs::permissions(dataFile_, fs::perms(0200));
      runUnprivileged(options);
      break;
    case DataFileFault::FullDisk:
      sampleIfNone();
      withFullDisk(options);
      break;
  }
}

void QuimbrelTest::runCopyNamed(SessionOptions& options, const std::string& fileName) {
  const fs::path bin = directory_ / "bin";
  fs::create_directories(bin);
  // Overwriting lets a test ask for the same name twice; without it the second copy would throw.
  fs::copy_file(programPath(), bin / fileName, fs::copy_options::overwrite_existing);
  fs::permissions(bin / fileName, fs::perms(0755));
  fs::permissions(bin, fs::perms(0755));
  // Another user needs the execute bit on each directory along the way, so opening bin alone would
  // not be enough.
  fs::permissions(directory_, fs::perms(0755));
  options.program = (bin / fileName).string();
}

void QuimbrelTest::runUnprivileged(SessionOptions& options) {
  if (!runningAsRoot()) return;
  runCopyNamed(options, "quimbrel-clean");
  // A test may want no data file at all, and chown would fail on a missing one.
  if (fs::exists(dataFile_)) {
    ASSERT_EQ(::chown(dataFile_.c_str(), kNobody, kNogroup), 0) << "cannot give away " << dataFile_;
  }
  options.uid = kNobody;
  options.gid = kNogroup;
}

// Each wait guards the next key: 9 is typed only once the expected screen is there. A failed
// ASSERT leaves just this function, so the caller has to check for it.
void cleanThenLeave(TerminalSession& term, std::string_view keys, std::string_view screenAfter) {
  ASSERT_TRUE(term.expectScreen(kMenu));
  term.type(keys);
  ASSERT_TRUE(term.expectScreen(screenAfter)) << "after " << keys;
  term.type("9");
  ASSERT_EQ(term.waitExit(), exitedWith(0));
}

std::string failureReport(std::string_view location, std::string_view message,
                          std::string_view module, std::string_view exception) {
  std::string report = "Exception ";
  report.append(exception).append(" in\nmodule ").append(module).append(" at ");
  report.append(location).append(".\n").append(message).append("\n");
  return report;
}

// With kind "out of memory", location 0004:0001, message "Out of memory." and an empty file, this
// gives "quimbrel-clean: Out of memory. (out of memory at 0004:0001)".
std::string failureLine(std::string_view kind, std::string_view location, std::string_view message,
                        std::string_view file) {
  std::string line = "quimbrel-clean: ";
  if (!file.empty()) line.append(file).append(": ");
  line.append(message).append(" (").append(kind).append(" at ");
  return line.append(location).append(")\n");
}

std::string ioFailureLine(int code, std::string_view location, std::string_view message,
                          std::string_view file) {
  return failureLine("I/O code " + std::to_string(code), location, message, file);
}

std::string titleFor(const std::string& programPath) {
  // canonical resolves symbolic links and throws if the path does not exist. A path of 90 bytes
  // loses its last 11; one of 79 or fewer stays whole.
  return fs::canonical(programPath).string().substr(0, 79);
}

std::vector<std::string> temporaryFilesIn(const fs::path& directory) {
  std::vector<std::string> names = directoryEntries(directory);
  std::erase_if(names, [](const std::string& name) { return !name.starts_with("."); });
  return names;
}

std::string inactiveTitle(const std::string& programPath) {
  // The path is cut before it is wrapped, so the result can reach 10 + 79 + 1 = 90 bytes.
  return "(Inactive " + titleFor(programPath) + ")";
}

std::string inactiveNotice(const std::string& programPath) {
  // Adds 24 characters to the title and cuts nothing, so a long path makes the notice wider than
  // an 80-column terminal.
  return inactiveTitle(programPath) + "  Press Ctrl+D to close.";
}

}  // namespace quimbrel_e2e
