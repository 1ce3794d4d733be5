#include "score_file/score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/testing_file_system.h"

namespace quimbrel {
namespace {

constexpr const char* kData = "quimbrel.dat";
constexpr const char* kTemp = ".quimbrel.dat.*";  // any temporary file
constexpr const char* kDirectory = ".";

std::string randomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

ScoreRecord recordOf(const std::string& bytes) {
  ScoreRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

std::string bytesOf(const ScoreRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::optional<std::string> readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the current directory, "." and ".." left out.
std::set<std::string> directoryEntries() {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(".")) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

struct stat statOf(const char* name) {
  struct stat status = {};
  EXPECT_EQ(::lstat(name, &status), 0) << name << ": " << std::strerror(errno);
  return status;
}

mode_t permissionsOf(const char* name) {
  return statOf(name).st_mode & 07777;
}

// Compares file contents without printing thousands of bytes.
::testing::AssertionResult sameBytes(const std::optional<std::string>& actual,
                                     const std::optional<std::string>& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (!actual || !expected) {
    return ::testing::AssertionFailure()
           << (actual ? "file present, expected none" : "file absent, expected one");
  }
  if (actual->size() != expected->size()) {
    return ::testing::AssertionFailure()
           << actual->size() << " bytes, expected " << expected->size();
  }
  std::size_t at = 0;
  while ((*actual)[at] == (*expected)[at]) ++at;
  return ::testing::AssertionFailure() << "first difference at byte " << at;
}

template <typename Operation>
std::optional<IoFailure> failureOf(Operation operation) {
  try {
    operation();
  } catch (const IoFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

int16_t codeOf(const std::optional<IoFailure>& failure) {
  return failure ? failure->code() : 0;
}

bool runningAsRoot() {
  return ::geteuid() == 0;
}

// Each test runs in a fresh empty directory of its own, its working
// directory for the test; the one before is restored afterwards.
class ScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    previous_ = cwd;
    std::free(cwd);
    umask_ = ::umask(022);
    ::umask(umask_);
    enterFreshDirectory();
  }

  void TearDown() override {
    EXPECT_EQ(::chdir(previous_.c_str()), 0);
    ::umask(umask_);
    for (const std::string& dir : made_) {
      std::error_code ignored;
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(dir, ignored);
    }
  }

  void enterFreshDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quimbrel-unit.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    made_.push_back(pattern);
    ASSERT_EQ(::chdir(pattern.c_str()), 0);
  }

 private:
  mode_t umask_ = 022;
  std::string previous_;
  std::vector<std::string> made_;
};

// --- Loading and saving real files ---

TEST_F(ScoreFileTest, LoadOfAMissingFileFailsWithTwo) {
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 2);
  EXPECT_TRUE(directoryEntries().empty());  // not created
}

TEST_F(ScoreFileTest, LoadOfAShortFileFailsWith100) {
  for (std::size_t size : {0u, 1u, 2230u}) {
    SCOPED_TRACE(size);
    const std::string bytes = randomBytes(size, 1);
    writeFile(kData, bytes);
    EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 100);
    EXPECT_TRUE(sameBytes(readFile(kData), bytes));
  }
}

TEST_F(ScoreFileTest, LoadReadsTheFirst2231BytesAndChangesNothing) {
  for (std::size_t size : {2231u, 3000u}) {
    SCOPED_TRACE(size);
    const std::string bytes = randomBytes(size, 2);
    writeFile(kData, bytes);
    const ScoreRecord record = loadScoreFile();
    EXPECT_TRUE(sameBytes(bytesOf(record), bytes.substr(0, 2231)));
    EXPECT_TRUE(sameBytes(readFile(kData), bytes));
  }
}

TEST_F(ScoreFileTest, SaveLeavesExactlyTheRecord) {
  for (std::size_t size : {2231u, 3000u}) {
    SCOPED_TRACE(size);
    writeFile(kData, randomBytes(size, 3));
    const std::string record = randomBytes(2231, 4);
    saveScoreFile(recordOf(record));
    EXPECT_TRUE(sameBytes(readFile(kData), record));
    EXPECT_EQ(directoryEntries(), std::set<std::string>{kData});
  }
}

TEST_F(ScoreFileTest, LoadedBytesGoBackUnchanged) {
  const std::string bytes = randomBytes(2231, 5);
  writeFile(kData, bytes);
  saveScoreFile(loadScoreFile());
  EXPECT_TRUE(sameBytes(readFile(kData), bytes));
}

TEST_F(ScoreFileTest, SaveRecreatesAFileDeletedAfterTheLoad) {
  const std::string bytes = randomBytes(2231, 6);
  writeFile(kData, bytes);
  const ScoreRecord record = loadScoreFile();
  ASSERT_EQ(::unlink(kData), 0);
  saveScoreFile(record);
  EXPECT_TRUE(sameBytes(readFile(kData), bytes));
  EXPECT_TRUE(S_ISREG(statOf(kData).st_mode));
}

TEST_F(ScoreFileTest, NewFileGetsTheDefaultPermissions) {
  for (mode_t mask : {022, 027, 077, 0}) {
    SCOPED_TRACE(mask);
    ::unlink(kData);
    ::umask(mask);
    saveScoreFile(recordOf(randomBytes(2231, 7)));
    EXPECT_EQ(permissionsOf(kData), 0666 & ~mask);
  }
}

TEST_F(ScoreFileTest, SaveKeepsThePermissionBits) {
  for (mode_t mode : {0640, 0600, 0606}) {
    SCOPED_TRACE(mode);
    writeFile(kData, randomBytes(2231, 8));
    ASSERT_EQ(::chmod(kData, mode), 0);
    saveScoreFile(recordOf(randomBytes(2231, 9)));
    EXPECT_EQ(permissionsOf(kData), mode);
  }
}

TEST_F(ScoreFileTest, ReadOnlyFileIsRefusedByLoadAndSave) {
  if (runningAsRoot()) GTEST_SKIP() << "file modes do not bind root";
  const std::string bytes = randomBytes(2231, 10);
  writeFile(kData, bytes);
  ASSERT_EQ(::chmod(kData, 0444), 0);
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 5);
  EXPECT_EQ(codeOf(failureOf([] { saveScoreFile(recordOf(randomBytes(2231, 11))); })), 5);
  EXPECT_TRUE(sameBytes(readFile(kData), bytes));
  EXPECT_EQ(directoryEntries(), std::set<std::string>{kData});
}

TEST_F(ScoreFileTest, DirectoryOfThatNameIsRefusedByLoadAndSave) {
  ASSERT_EQ(::mkdir(kData, 0755), 0);
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 5);
  EXPECT_EQ(codeOf(failureOf([] { saveScoreFile(recordOf(randomBytes(2231, 12))); })), 5);
  EXPECT_TRUE(S_ISDIR(statOf(kData).st_mode));
  EXPECT_EQ(directoryEntries(), std::set<std::string>{kData});
}

// A run that writes nothing asks only to read, and otherwise fails as the
// menu's load does, with the same code at the same place.
TEST_F(ScoreFileTest, ReadOnlyLoadNeedsOnlyReadAccess) {
  const std::string bytes = randomBytes(3000, 14);
  writeFile(kData, bytes);
  ASSERT_EQ(::chmod(kData, 0444), 0);
  EXPECT_TRUE(sameBytes(bytesOf(loadScoreFile(systemFileSystem(), LoadAccess::ReadOnly)),
                        bytes.substr(0, 2231)));
  EXPECT_TRUE(sameBytes(readFile(kData), bytes));
}

TEST_F(ScoreFileTest, ReadOnlyLoadFailsAsTheMenusLoadDoes) {
  const auto readOnly = [] { loadScoreFile(systemFileSystem(), LoadAccess::ReadOnly); };
  const auto readWrite = [] { loadScoreFile(); };
  struct Setup {
    const char* what;
    void (*make)();
    int16_t code;
  };
  const Setup setups[] = {
      {"no file", [] {}, 2},
      {"a short file", [] { writeFile(kData, randomBytes(2230, 15)); }, 100},
      {"a directory", [] { ASSERT_EQ(::mkdir(kData, 0755), 0); }, 5},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.what);
    enterFreshDirectory();
    setup.make();
    const std::optional<IoFailure> menu = failureOf(readWrite);
    const std::optional<IoFailure> failure = failureOf(readOnly);
    ASSERT_TRUE(menu && failure);
    EXPECT_EQ(failure->code(), setup.code);
    EXPECT_EQ(failure->code(), menu->code());
    EXPECT_EQ(failure->location(), menu->location());
  }
}

// Nothing writes into a FIFO planted under the file's name: the load must
// not wait for a writer that never comes.
TEST_F(ScoreFileTest, ReadOnlyLoadOfAFifoFailsAtOnce) {
  ASSERT_EQ(::mkfifo(kData, 0644), 0);
  ::alarm(5);  // a load that waits is ended by the alarm, and the test with it
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(systemFileSystem(), LoadAccess::ReadOnly); })),
            100);
  ::alarm(0);
}

TEST_F(ScoreFileTest, SaveIntoAVanishedWorkingDirectoryFailsWithThree) {
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string here = cwd;
  std::free(cwd);
  ASSERT_EQ(::rmdir(here.c_str()), 0);
  EXPECT_EQ(codeOf(failureOf([] { saveScoreFile(recordOf(randomBytes(2231, 13))); })), 3);
}

TEST_F(ScoreFileTest, SymbolicLinkIsWrittenThrough) {
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  writeFile("elsewhere/real.dat", randomBytes(3000, 14));
  ASSERT_EQ(::symlink("elsewhere/real.dat", kData), 0);
  const std::string record = randomBytes(2231, 15);
  saveScoreFile(recordOf(record));
  EXPECT_TRUE(S_ISLNK(statOf(kData).st_mode));
  EXPECT_TRUE(sameBytes(readFile("elsewhere/real.dat"), record));
  EXPECT_EQ(directoryEntries(), (std::set<std::string>{"elsewhere", kData}));
}

TEST_F(ScoreFileTest, DanglingSymbolicLinkGetsItsTarget) {
  ASSERT_EQ(::symlink("target.dat", kData), 0);
  const std::string record = randomBytes(2231, 16);
  saveScoreFile(recordOf(record));
  EXPECT_TRUE(S_ISLNK(statOf(kData).st_mode));
  EXPECT_TRUE(sameBytes(readFile("target.dat"), record));
}

TEST_F(ScoreFileTest, HardLinkedFileIsWrittenInPlace) {
  writeFile(kData, randomBytes(3000, 17));
  ASSERT_EQ(::link(kData, "twin.dat"), 0);
  const ino_t inode = statOf(kData).st_ino;
  const std::string record = randomBytes(2231, 18);
  saveScoreFile(recordOf(record));
  EXPECT_TRUE(sameBytes(readFile(kData), record));
  EXPECT_TRUE(sameBytes(readFile("twin.dat"), record));
  EXPECT_EQ(statOf(kData).st_ino, inode);
  EXPECT_EQ(statOf(kData).st_nlink, 2u);
}

TEST_F(ScoreFileTest, FileOfAnotherUserKeepsItsOwner) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file away";
  writeFile(kData, randomBytes(2231, 19));
  ASSERT_EQ(::chown(kData, 65534, 65534), 0);
  ASSERT_EQ(::chmod(kData, 0664), 0);
  const std::string record = randomBytes(2231, 20);
  saveScoreFile(recordOf(record));
  EXPECT_TRUE(sameBytes(readFile(kData), record));
  EXPECT_EQ(statOf(kData).st_uid, 65534u);
  EXPECT_EQ(statOf(kData).st_gid, 65534u);
  EXPECT_EQ(permissionsOf(kData), 0664);
}

TEST_F(ScoreFileTest, ReplacedFileKeepsItsGroup) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file any group";
  writeFile(kData, randomBytes(2231, 23));
  const gid_t games = 60;
  ASSERT_EQ(::chown(kData, ::geteuid(), games), 0);
  ASSERT_EQ(::chmod(kData, 0664), 0);
  const ino_t before = statOf(kData).st_ino;
  const std::string record = randomBytes(2231, 24);
  saveScoreFile(recordOf(record));
  EXPECT_TRUE(sameBytes(readFile(kData), record));
  EXPECT_NE(statOf(kData).st_ino, before);  // replaced, not written in place
  EXPECT_EQ(statOf(kData).st_gid, games);
  EXPECT_EQ(permissionsOf(kData), 0664);
}

TEST_F(ScoreFileTest, WritableFileInAClosedDirectoryIsWrittenInPlace) {
  if (runningAsRoot()) GTEST_SKIP() << "directory modes do not bind root";
  writeFile(kData, randomBytes(2231, 21));
  ASSERT_EQ(::chmod(".", 0555), 0);
  const std::string record = randomBytes(2231, 22);
  saveScoreFile(recordOf(record));
  EXPECT_TRUE(sameBytes(readFile(kData), record));
  EXPECT_EQ(directoryEntries(), std::set<std::string>{kData});
}

// --- Faults injected into single calls ---

enum class Setup {
  Existing,    // quimbrel.dat, mode 0640
  Missing,     // no data file
  HardLinked,  // quimbrel.dat with a second name, twin.dat
};

// What the data file must hold after the save.
enum class After {
  Old,  // exactly what it held before (or still nothing)
  New,  // exactly the saved record
  Any,  // a failure after writing in place began: left open
};

struct SaveCase {
  const char* what;
  Setup setup;
  std::vector<FsFault> faults;
  int16_t code;       // 0: the save succeeds
  const char* check;  // the check that must raise it; one location per check
  After after;
};

constexpr Setup E = Setup::Existing;
constexpr Setup M = Setup::Missing;
constexpr Setup H = Setup::HardLinked;
constexpr After Old = After::Old;
constexpr After New = After::New;
constexpr After Any = After::Any;

const std::vector<SaveCase>& saveCases() {
  using C = FsCall;
  static const std::vector<SaveCase> cases = {
      {"no fault", E, {}, 0, "", New},
      {"no fault, no file", M, {}, 0, "", New},

      {"lstat EACCES", E, {failing(C::Lstat, EACCES)}, 5, "look up", Old},
      {"lstat EIO", E, {failing(C::Lstat, EIO)}, 1005, "look up", Old},

      {"open EACCES", E, {failing(C::Open, EACCES, 1, kData)}, 5, "open", Old},
      {"open EROFS", E, {failing(C::Open, EROFS, 1, kData)}, 5, "open", Old},
      {"open EMFILE", E, {failing(C::Open, EMFILE, 1, kData)}, 4, "open", Old},
      {"open ENFILE", E, {failing(C::Open, ENFILE, 1, kData)}, 4, "open", Old},
      {"open EIO", E, {failing(C::Open, EIO, 1, kData)}, 1005, "open", Old},

      {"fstat EIO", E, {failing(C::Fstat, EIO, 1, kData)}, 1005, "stat", Old},

      {"getrandom EIO", E, {failing(C::Getrandom, EIO)}, 1005, "create", Old},
      {"getrandom EIO, no file", M, {failing(C::Getrandom, EIO)}, 1005, "create, no file", Old},
      {"getrandom EINTR once", E, {failing(C::Getrandom, EINTR)}, 0, "", New},

      {"create EROFS", E, {failing(C::Open, EROFS, 1, kTemp)}, 5, "create", Old},
      {"create EMFILE", E, {failing(C::Open, EMFILE, 1, kTemp)}, 4, "create", Old},
      {"create ENFILE", E, {failing(C::Open, ENFILE, 1, kTemp)}, 4, "create", Old},
      {"create ENOENT", E, {failing(C::Open, ENOENT, 1, kTemp)}, 3, "create", Old},
      {"create ENOSPC", E, {failing(C::Open, ENOSPC, 1, kTemp)}, 101, "create", Old},
      {"create EDQUOT", E, {failing(C::Open, EDQUOT, 1, kTemp)}, 101, "create", Old},
      {"create EIO", E, {failing(C::Open, EIO, 1, kTemp)}, 1005, "create", Old},
      {"create EEXIST once", E, {failing(C::Open, EEXIST, 1, kTemp)}, 0, "", New},
      {"create EACCES: in place", E, {failing(C::Open, EACCES, 1, kTemp)}, 0, "", New},
      {"create ENOENT, no file",
       M,
       {failing(C::Open, ENOENT, 1, kTemp)},
       3,
       "create, no file",
       Old},
      {"create EACCES, no file",
       M,
       {failing(C::Open, EACCES, 1, kTemp)},
       5,
       "create, no file",
       Old},
      {"create EROFS, no file", M, {failing(C::Open, EROFS, 1, kTemp)}, 5, "create, no file", Old},
      {"create EMFILE, no file",
       M,
       {failing(C::Open, EMFILE, 1, kTemp)},
       4,
       "create, no file",
       Old},
      {"create ENOSPC, no file",
       M,
       {failing(C::Open, ENOSPC, 1, kTemp)},
       101,
       "create, no file",
       Old},

      {"fchmod EIO", E, {failing(C::Fchmod, EIO, 1, kTemp)}, 1005, "chmod", Old},
      {"fchmod EPERM", E, {failing(C::Fchmod, EPERM, 1, kTemp)}, 1001, "chmod", Old},

      {"write ENOSPC", E, {failing(C::Write, ENOSPC, 1, kTemp)}, 101, "write", Old},
      {"write EDQUOT", E, {failing(C::Write, EDQUOT, 1, kTemp)}, 101, "write", Old},
      {"write EFBIG", E, {failing(C::Write, EFBIG, 1, kTemp)}, 101, "write", Old},
      {"write EIO", E, {failing(C::Write, EIO, 1, kTemp)}, 1005, "write", Old},
      {"short write, then ENOSPC",
       E,
       {shortened(C::Write, 1000, 1, kTemp), failing(C::Write, ENOSPC, 2, kTemp)},
       101,
       "write",
       Old},
      {"write of nothing", E, {shortened(C::Write, 0, 1, kTemp)}, 101, "write", Old},
      {"write ENOSPC, no file", M, {failing(C::Write, ENOSPC, 1, kTemp)}, 101, "write", Old},
      {"short writes that go on",
       E,
       {shortened(C::Write, 1000, 1, kTemp), shortened(C::Write, 1, 2, kTemp)},
       0,
       "",
       New},
      {"write EINTR once", E, {failing(C::Write, EINTR, 1, kTemp)}, 0, "", New},

      {"fsync EIO", E, {failing(C::Fsync, EIO, 1, kTemp)}, 1005, "flush", Old},
      {"fsync ENOSPC", E, {failing(C::Fsync, ENOSPC, 1, kTemp)}, 101, "flush", Old},
      {"fsync EDQUOT", E, {failing(C::Fsync, EDQUOT, 1, kTemp)}, 101, "flush", Old},

      {"close EIO", E, {failing(C::Close, EIO, 1, kTemp)}, 1005, "close", Old},
      {"close ENOSPC", E, {failing(C::Close, ENOSPC, 1, kTemp)}, 101, "close", Old},

      {"rename EACCES", E, {failing(C::Rename, EACCES, 1, kTemp)}, 5, "rename", Old},
      {"rename EROFS", E, {failing(C::Rename, EROFS, 1, kTemp)}, 5, "rename", Old},
      {"rename ENOSPC", E, {failing(C::Rename, ENOSPC, 1, kTemp)}, 101, "rename", Old},
      {"rename EDQUOT", E, {failing(C::Rename, EDQUOT, 1, kTemp)}, 101, "rename", Old},
      {"rename EIO", E, {failing(C::Rename, EIO, 1, kTemp)}, 1005, "rename", Old},
      {"rename EBUSY", E, {failing(C::Rename, EBUSY, 1, kTemp)}, 1016, "rename", Old},

      // The directory is opened before the temporary file is made.
      {"open dir EMFILE", E, {failing(C::Open, EMFILE, 1, kDirectory)}, 4, "open dir", Old},
      {"open dir EMFILE, no file",
       M,
       {failing(C::Open, EMFILE, 1, kDirectory)},
       4,
       "open dir",
       Old},
      {"open dir EIO", E, {failing(C::Open, EIO, 1, kDirectory)}, 1005, "open dir", Old},
      // Writable but not readable: the rename cannot be flushed, the save stands.
      {"open dir EACCES", E, {failing(C::Open, EACCES, 1, kDirectory)}, 0, "", New},

      // Keeping the file's group: not a member writes in place instead.
      {"fchown EPERM", E, {failing(C::Fchown, EPERM, 1, kTemp)}, 0, "", New},
      {"fchown EIO", E, {failing(C::Fchown, EIO, 1, kTemp)}, 1005, "keep group", Old},

      // The file vanished between the look and the open: it is made anew.
      {"open ENOENT", E, {failing(C::Open, ENOENT, 1, kData)}, 0, "", Any},
      {"fsync dir EIO", E, {failing(C::Fsync, EIO, 1, kDirectory)}, 1005, "flush dir", New},
      {"fsync dir EINVAL", E, {failing(C::Fsync, EINVAL, 1, kDirectory)}, 0, "", New},

      {"linked no fault", H, {}, 0, "", New},
      {"linked open EACCES", H, {failing(C::Open, EACCES, 1, kData)}, 5, "open", Old},
      {"linked write ENOSPC", H, {failing(C::Write, ENOSPC, 1, kData)}, 101, "linked write", Any},
      {"linked short write, then ENOSPC",
       H,
       {shortened(C::Write, 100, 1, kData), failing(C::Write, ENOSPC, 2, kData)},
       101,
       "linked write",
       Any},
      {"linked write EIO", H, {failing(C::Write, EIO, 1, kData)}, 1005, "linked write", Any},
      {"linked ftruncate EIO", H, {failing(C::Ftruncate, EIO, 1, kData)}, 1005, "linked cut", Any},
      {"linked ftruncate EFBIG",
       H,
       {failing(C::Ftruncate, EFBIG, 1, kData)},
       101,
       "linked cut",
       Any},
      {"linked fsync EIO", H, {failing(C::Fsync, EIO, 1, kData)}, 1005, "linked flush", Any},
      {"linked fsync ENOSPC", H, {failing(C::Fsync, ENOSPC, 1, kData)}, 101, "linked flush", Any},
      {"linked close EIO", H, {failing(C::Close, EIO, 1, kData)}, 1005, "linked close", Any},
  };
  return cases;
}

struct LoadCase {
  const char* what;
  std::vector<FsFault> faults;
  int16_t code;  // 0: the load succeeds
  const char* check;
};

const std::vector<LoadCase>& loadCases() {
  using C = FsCall;
  static const std::vector<LoadCase> cases = {
      {"open ENOENT", {failing(C::Open, ENOENT)}, 2, "load open"},
      {"open ENOTDIR", {failing(C::Open, ENOTDIR)}, 3, "load open"},
      {"open EMFILE", {failing(C::Open, EMFILE)}, 4, "load open"},
      {"open ENFILE", {failing(C::Open, ENFILE)}, 4, "load open"},
      {"open EACCES", {failing(C::Open, EACCES)}, 5, "load open"},
      {"open EPERM", {failing(C::Open, EPERM)}, 5, "load open"},
      {"open EROFS", {failing(C::Open, EROFS)}, 5, "load open"},
      {"open EISDIR", {failing(C::Open, EISDIR)}, 5, "load open"},
      {"open ETXTBSY", {failing(C::Open, ETXTBSY)}, 5, "load open"},
      {"open EIO", {failing(C::Open, EIO)}, 1005, "load open"},
      {"open ELOOP", {failing(C::Open, ELOOP)}, 1040, "load open"},
      {"read EIO", {failing(C::Read, EIO)}, 1005, "load read"},
      {"short read, then EIO",
       {shortened(C::Read, 1000), failing(C::Read, EIO, 2)},
       1005,
       "load read"},
      {"end of file at once", {shortened(C::Read, 0)}, 100, "load short"},
      {"short read, then end of file",
       {shortened(C::Read, 2230), shortened(C::Read, 0, 2)},
       100,
       "load short"},
      {"short reads that go on", {shortened(C::Read, 1000), shortened(C::Read, 1, 2)}, 0, ""},
      {"read EINTR once", {failing(C::Read, EINTR)}, 0, ""},
      {"close EIO", {failing(C::Close, EIO)}, 1005, "load close"},
  };
  return cases;
}

using Locations = std::map<std::string, std::set<FailureLocation>>;

class ScoreFileFaults : public ScoreFileTest {
 protected:
  // Runs every load case in a directory of its own and notes where its
  // failure was raised; with `checkEach`, checks the outcome of each.
  void runLoadCases(Locations& locations, bool checkEach) {
    for (const LoadCase& c : loadCases()) {
      SCOPED_TRACE(c.what);
      enterFreshDirectory();
      const std::string bytes = randomBytes(2231, 30);
      writeFile(kData, bytes);
      TestingFileSystem fs(c.faults);
      std::optional<ScoreRecord> record;
      const auto failure = failureOf([&] { record = loadScoreFile(fs); });
      if (failure) locations[c.check].insert(failure->location());
      if (!checkEach) continue;
      EXPECT_TRUE(fs.allFaultsHit());
      EXPECT_EQ(codeOf(failure), c.code);
      if (c.code == 0 && record) {
        EXPECT_TRUE(sameBytes(bytesOf(*record), bytes));
      }
      EXPECT_TRUE(fs.openDescriptors().empty());
      EXPECT_EQ(fs.calls(FsCall::Write), 0);
      EXPECT_TRUE(sameBytes(readFile(kData), bytes));
      EXPECT_EQ(directoryEntries(), std::set<std::string>{kData});
    }
  }

  // The same for every save case.
  void runSaveCases(Locations& locations, bool checkEach) {
    for (const SaveCase& c : saveCases()) {
      SCOPED_TRACE(c.what);
      enterFreshDirectory();
      std::optional<std::string> old;
      std::set<std::string> names;
      if (c.setup != Setup::Missing) {
        old = randomBytes(2231, 31);
        writeFile(kData, *old);
        ASSERT_EQ(::chmod(kData, 0640), 0);
        names.insert(kData);
      }
      if (c.setup == Setup::HardLinked) {
        ASSERT_EQ(::link(kData, "twin.dat"), 0);
        names.insert("twin.dat");
      }
      const std::string record = randomBytes(2231, 32);

      TestingFileSystem fs(c.faults);
      const auto failure = failureOf([&] { saveScoreFile(recordOf(record), fs); });
      if (failure) locations[c.check].insert(failure->location());
      if (!checkEach) continue;
      EXPECT_TRUE(fs.allFaultsHit());
      EXPECT_EQ(codeOf(failure), c.code);

      EXPECT_TRUE(fs.openDescriptors().empty());
      if (c.code == 0 || c.after == After::New) names.insert(kData);
      EXPECT_EQ(directoryEntries(), names);  // no temporary file left behind
      switch (c.after) {
        case After::Old:
          EXPECT_TRUE(sameBytes(readFile(kData), old));
          break;
        case After::New:
          EXPECT_TRUE(sameBytes(readFile(kData), record));
          if (c.setup != Setup::Missing) {
            EXPECT_EQ(permissionsOf(kData), 0640u);
          }
          break;
        case After::Any:
          break;
      }
      if (c.setup == Setup::HardLinked) {
        EXPECT_TRUE(sameBytes(readFile("twin.dat"), readFile(kData)));
      }
    }
  }
};

TEST_F(ScoreFileFaults, LoadFailsWithTheCodeOfTheFailingStep) {
  Locations locations;
  runLoadCases(locations, /*checkEach=*/true);
}

TEST_F(ScoreFileFaults, SaveFailsWithTheCodeOfTheFailingStepAndKeepsTheOldFile) {
  Locations locations;
  runSaveCases(locations, /*checkEach=*/true);
}

TEST_F(ScoreFileFaults, EachFailingCheckHasALocationOfItsOwn) {
  Locations locations;
  runLoadCases(locations, /*checkEach=*/false);
  runSaveCases(locations, /*checkEach=*/false);
  std::map<FailureLocation, std::string> checkAt;
  for (const auto& [check, places] : locations) {
    EXPECT_EQ(places.size(), 1u) << check << " fails at more than one location";
    for (FailureLocation place : places) {
      const auto [it, isNew] = checkAt.emplace(place, check);
      EXPECT_TRUE(isNew) << check << " and " << it->second << " share location " << std::hex
                         << place;
    }
  }
  std::set<std::string> named;
  for (const LoadCase& c : loadCases()) {
    if (c.code != 0) named.insert(c.check);
  }
  for (const SaveCase& c : saveCases()) {
    if (c.code != 0) named.insert(c.check);
  }
  std::set<std::string> reached;
  for (const auto& entry : locations) reached.insert(entry.first);
  EXPECT_EQ(reached, named);
}

}  // namespace
}  // namespace quimbrel
