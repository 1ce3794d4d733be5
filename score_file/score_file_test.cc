#include "score_file/score_file.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "run_control/io_failure.h"
#include "score_file/file_failures.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"
#include "score_file/testing_saves.h"
#include "test_support/file_bytes.h"
#include "test_support/file_image.h"
#include "test_support/random_bytes.h"
#include "test_support/scratch_directory.h"
#include "test_support/test_user.h"

namespace quimbrel {
namespace {

using quimbrel_testing::directoryEntries;
using quimbrel_testing::fileBytesIfPresent;
using quimbrel_testing::randomBytes;
using quimbrel_testing::runningAsRoot;
using quimbrel_testing::sameFileBytes;
using quimbrel_testing::statOf;
using quimbrel_testing::writeFileBytes;

constexpr const char* kData = "quimbrel.dat";
constexpr const char* kTemp = ".quimbrel.dat.*";  // any temporary file
constexpr const char* kDirectory = ".";

ScoreRecord recordOf(const std::string& bytes) {
  ScoreRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

mode_t permissionsOf(const char* name) {
  return statOf(name).st_mode & 07777;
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

// What a load right now would remember of the name: the file, or nothing.
SaveTarget targetNow() {
  try {
    return loadScoreFile().target;
  } catch (const IoFailure&) {
    return SaveTarget{};
  }
}

// Saves over whatever the name denotes now, as a save after a load of it.
void saveHere(const ScoreRecord& record, FileSystem& fs = systemFileSystem()) {
  SaveTarget target = targetNow();
  saveUnderLock(record, target, fs);
}

// Each test runs in a fresh empty directory of its own, its working
// directory for the test; the one before is restored afterwards, and so
// is the umask.
class ScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    umask_ = ::umask(022);
    ::umask(umask_);
  }

  void TearDown() override { ::umask(umask_); }

  // Enters another fresh empty directory, inside the test's own.
  void enterFreshDirectory() {
    const std::string fresh = scratch_.path() / ("fresh-" + std::to_string(++fresh_));
    ASSERT_EQ(::mkdir(fresh.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(fresh.c_str()), 0);
  }

 private:
  mode_t umask_ = 022;
  quimbrel_testing::ScratchWorkingDirectory scratch_{"unit"};
  int fresh_ = 0;
};

// --- Loading and saving real files ---

TEST_F(ScoreFileTest, LoadOfAMissingFileFailsWithTwo) {
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 2);
  EXPECT_TRUE(directoryEntries(".").empty());  // not created
}

TEST_F(ScoreFileTest, LoadOfAShortFileFailsWith100) {
  for (std::size_t size : {0u, 1u, 2230u}) {
    SCOPED_TRACE(size);
    const std::string bytes = randomBytes(size, 1);
    writeFileBytes(kData, bytes);
    EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 100);
    EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
  }
}

TEST_F(ScoreFileTest, LoadReadsTheFirst2231BytesAndChangesNothing) {
  for (std::size_t size : {2231u, 3000u}) {
    SCOPED_TRACE(size);
    const std::string bytes = randomBytes(size, 2);
    writeFileBytes(kData, bytes);
    const ScoreRecord record = loadScoreFile().record;
    EXPECT_TRUE(sameFileBytes(bytes.substr(0, 2231), bytesOf(record)));
    EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
  }
}

TEST_F(ScoreFileTest, SaveLeavesExactlyTheRecord) {
  for (std::size_t size : {2231u, 3000u}) {
    SCOPED_TRACE(size);
    writeFileBytes(kData, randomBytes(size, 3));
    const std::string record = randomBytes(2231, 4);
    saveHere(recordOf(record));
    EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
  }
}

// Each save leaves the name to a file of its own making, which the next
// save of the run takes for the loaded one.
TEST_F(ScoreFileTest, SavesInARowFollowTheFileTheyMade) {
  writeFileBytes(kData, randomBytes(2231, 50));
  LoadedScoreFile loaded = loadScoreFile();
  ASSERT_EQ(::unlink(kData), 0);  // the first save makes it anew
  for (uint32_t seed : {51u, 52u, 53u}) {
    const std::string record = randomBytes(2231, seed);
    saveUnderLock(recordOf(record), loaded.target);
    EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
  }
}

TEST_F(ScoreFileTest, LoadedBytesGoBackUnchanged) {
  const std::string bytes = randomBytes(2231, 5);
  writeFileBytes(kData, bytes);
  saveHere(loadScoreFile().record);
  EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
}

TEST_F(ScoreFileTest, SaveRecreatesAFileDeletedAfterTheLoad) {
  const std::string bytes = randomBytes(2231, 6);
  writeFileBytes(kData, bytes);
  const ScoreRecord record = loadScoreFile().record;
  ASSERT_EQ(::unlink(kData), 0);
  saveHere(record);
  EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
  EXPECT_TRUE(S_ISREG(statOf(kData).st_mode));
}

TEST_F(ScoreFileTest, NewFileGetsTheDefaultPermissions) {
  for (mode_t mask : {022, 027, 077, 0}) {
    SCOPED_TRACE(mask);
    ::unlink(kData);
    ::umask(mask);
    saveHere(recordOf(randomBytes(2231, 7)));
    EXPECT_EQ(permissionsOf(kData), 0666 & ~mask);
  }
}

TEST_F(ScoreFileTest, SaveKeepsThePermissionBits) {
  for (mode_t mode : {0640, 0600, 0606}) {
    SCOPED_TRACE(mode);
    writeFileBytes(kData, randomBytes(2231, 8));
    ASSERT_EQ(::chmod(kData, mode), 0);
    saveHere(recordOf(randomBytes(2231, 9)));
    EXPECT_EQ(permissionsOf(kData), mode);
  }
}

TEST_F(ScoreFileTest, ReadOnlyFileIsRefusedByLoadAndSave) {
  if (runningAsRoot()) GTEST_SKIP() << "file modes do not bind root";
  const std::string bytes = randomBytes(2231, 10);
  writeFileBytes(kData, bytes);
  ASSERT_EQ(::chmod(kData, 0444), 0);
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 5);
  // The failed load leaves the save no file of its own to write into.
  EXPECT_EQ(codeOf(failureOf([] { saveHere(recordOf(randomBytes(2231, 11))); })), 151);
  EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
  EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
}

TEST_F(ScoreFileTest, DirectoryOfThatNameIsRefusedByLoadAndSave) {
  ASSERT_EQ(::mkdir(kData, 0755), 0);
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 5);
  EXPECT_EQ(codeOf(failureOf([] { saveHere(recordOf(randomBytes(2231, 12))); })), 5);
  EXPECT_TRUE(S_ISDIR(statOf(kData).st_mode));
  EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
}

// A run that writes nothing asks only to read, and otherwise fails as the
// menu's load does, with the same code at the same place.
TEST_F(ScoreFileTest, ReadOnlyLoadNeedsOnlyReadAccess) {
  const std::string bytes = randomBytes(3000, 14);
  writeFileBytes(kData, bytes);
  ASSERT_EQ(::chmod(kData, 0444), 0);
  EXPECT_TRUE(
      sameFileBytes(bytes.substr(0, 2231),
                    bytesOf(loadScoreFile(systemFileSystem(), LoadAccess::ReadOnly).record)));
  EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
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
      {"a short file", [] { writeFileBytes(kData, randomBytes(2230, 15)); }, 100},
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
            150);
  ::alarm(0);
}

TEST_F(ScoreFileTest, SaveIntoAVanishedWorkingDirectoryFailsWithThree) {
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string here = cwd;
  std::free(cwd);
  ASSERT_EQ(::rmdir(here.c_str()), 0);
  EXPECT_EQ(codeOf(failureOf([] { saveHere(recordOf(randomBytes(2231, 13))); })), 3);
}

TEST_F(ScoreFileTest, SymbolicLinkIsWrittenThrough) {
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  writeFileBytes("elsewhere/real.dat", randomBytes(3000, 14));
  ASSERT_EQ(::symlink("elsewhere/real.dat", kData), 0);
  const std::string record = randomBytes(2231, 15);
  saveHere(recordOf(record));
  EXPECT_TRUE(S_ISLNK(statOf(kData).st_mode));
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent("elsewhere/real.dat")));
  EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"elsewhere", kData}));
}

// --- Only the loaded file, only regular files ---

TEST_F(ScoreFileTest, LoadRefusesWhatIsNoRegularFileAtOnce) {
  ASSERT_EQ(::mkfifo("pipe", 0666), 0);
  struct Case {
    const char* what;
    const char* linkTo;  // nullptr: quimbrel.dat is the FIFO itself
  } cases[] = {
      {"a FIFO", nullptr}, {"a link to a FIFO", "pipe"}, {"a link to a device", "/dev/null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(kData);
    if (c.linkTo == nullptr) {
      ASSERT_EQ(::mkfifo(kData, 0666), 0);
    } else {
      ASSERT_EQ(::symlink(c.linkTo, kData), 0);
    }
    for (LoadAccess access : {LoadAccess::ReadWrite, LoadAccess::ReadOnly}) {
      EXPECT_EQ(codeOf(failureOf([&] { loadScoreFile(systemFileSystem(), access); })), 150);
    }
  }
}

TEST_F(ScoreFileTest, LoadInARemovedDirectoryFailsWithThree) {
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string here = cwd;
  std::free(cwd);
  ASSERT_EQ(::rmdir(here.c_str()), 0);
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 3);
}

// The name is changed between the load and the save, as another user who
// may write the directory can do while the menu waits.
TEST_F(ScoreFileTest, SaveWritesNothingWhenTheNameNowDenotesSomethingElse) {
  enum class Swap { LinkToAFile, DanglingLink, Fifo, OtherFile, LinkToADevice };
  for (Swap swap :
       {Swap::LinkToAFile, Swap::DanglingLink, Swap::Fifo, Swap::OtherFile, Swap::LinkToADevice}) {
    SCOPED_TRACE(static_cast<int>(swap));
    enterFreshDirectory();
    ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
    const std::string victim = randomBytes(3000, 40);
    writeFileBytes("elsewhere/victim", victim);
    writeFileBytes(kData, randomBytes(2231, 41));
    LoadedScoreFile loaded = loadScoreFile();
    ASSERT_EQ(::unlink(kData), 0);
    switch (swap) {
      case Swap::LinkToAFile:
        ASSERT_EQ(::symlink("elsewhere/victim", kData), 0);
        break;
      case Swap::DanglingLink:
        ASSERT_EQ(::symlink("elsewhere/made", kData), 0);
        break;
      case Swap::Fifo:
        ASSERT_EQ(::mkfifo(kData, 0666), 0);
        break;
      case Swap::OtherFile:
        ASSERT_EQ(::link("elsewhere/victim", kData), 0);
        break;
      case Swap::LinkToADevice:
        ASSERT_EQ(::symlink("/dev/null", kData), 0);
        break;
    }
    const struct stat before = statOf(kData);
    EXPECT_EQ(codeOf(failureOf([&] { saveUnderLock(loaded.record, loaded.target); })), 151);
    EXPECT_TRUE(sameFileBytes(victim, fileBytesIfPresent("elsewhere/victim")));
    EXPECT_FALSE(std::filesystem::exists("elsewhere/made"));
    EXPECT_EQ(statOf(kData).st_ino, before.st_ino);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"elsewhere", kData}));
  }
}

// The same, in the moment between the save's look at the name and its
// open: a link put there, or a new file of the same owner, as the game
// writes its data anew. The newer file stays as it is.
TEST_F(ScoreFileTest, SaveWritesNothingWhenTheNameChangesUnderIt) {
  const auto link = [] {
    ASSERT_EQ(::unlink(kData), 0);
    ASSERT_EQ(::symlink("victim", kData), 0);
  };
  const auto newFile = [] {
    writeFileBytes("game-new.dat", randomBytes(2231, 56));
    ASSERT_EQ(::rename("game-new.dat", kData), 0);
  };
  const struct {
    const char* what;
    void (*swap)();
    FsCall at;  // the nth such call to the name swapped
    int nth;    // the lock's open of the data file comes before the save's
    std::string name;
    FileCheck check;
  } cases[] = {
      {"a link, at the open", link, FsCall::Open, 2, kData, FileCheck::SaveOpenLoadedGone},
      {"a new file of the same owner, at the open", newFile, FsCall::Open, 2, kData,
       FileCheck::SaveOpenedAnother},
      {"a new file of the same owner, before the rename", newFile, FsCall::Fsync, 1, kTemp,
       FileCheck::SaveNameChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    enterFreshDirectory();
    writeFileBytes("victim", randomBytes(3000, 54));
    writeFileBytes(kData, randomBytes(2231, 55));
    LoadedScoreFile loaded = loadScoreFile();
    TestingFileSystem fs;
    fs.before(c.at, c.name, c.swap, c.nth);
    const auto failure = failureOf([&] { saveUnderLock(loaded.record, loaded.target, fs); });
    EXPECT_EQ(codeOf(failure), 151);
    if (failure) {
      EXPECT_EQ(failure->location(), locationOf(c.check));
    }
    EXPECT_TRUE(sameFileBytes(randomBytes(3000, 54), fileBytesIfPresent("victim")));
    if (!std::filesystem::is_symlink(kData)) {
      EXPECT_TRUE(sameFileBytes(randomBytes(2231, 56), fileBytesIfPresent(kData)));
    }
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
}

// Loads quimbrel.dat, a link to game/real.dat, which holds
// randomBytes(2231, 42).
LoadedScoreFile loadThroughALink() {
  EXPECT_EQ(::mkdir("game", 0755), 0);
  writeFileBytes("game/real.dat", randomBytes(2231, 42));
  EXPECT_EQ(::symlink("game/real.dat", kData), 0);
  return loadScoreFile();
}

// The same; then the game writes `written` as a new file and renames it
// over the old one.
LoadedScoreFile loadThroughALinkThenRewriteBehindIt(const std::string& written) {
  LoadedScoreFile loaded = loadThroughALink();
  writeFileBytes("game/new.dat", written);
  EXPECT_EQ(::rename("game/new.dat", "game/real.dat"), 0);
  return loaded;
}

TEST_F(ScoreFileTest, UnchangedLinkKeepsWorkingWhenTheFileBehindItIsReplaced) {
  LoadedScoreFile loaded = loadThroughALinkThenRewriteBehindIt(randomBytes(2231, 42));
  const std::string record = randomBytes(2231, 44);
  saveUnderLock(recordOf(record), loaded.target);
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent("game/real.dat")));
  EXPECT_TRUE(S_ISLNK(statOf(kData).st_mode));
}

// The game's file written anew behind the link with other bytes, or
// shorter, or written in place by someone else since the load: the save
// writes the run's record over it, as the file is read once, at the start;
// but a run that keeps backups keeps what it found (transaction_test.cc).
TEST_F(ScoreFileTest, SaveWritesItsRecordOverWhatWasWrittenSinceTheLoad) {
  const struct {
    const char* what;
    std::string written;
    bool behindTheLink;
  } cases[] = {
      {"other bytes, behind the link", randomBytes(2231, 43), true},
      {"a shorter file, behind the link", randomBytes(1000, 46), true},
      {"other bytes in place, behind the link", randomBytes(2231, 45), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    enterFreshDirectory();
    LoadedScoreFile loaded =
        c.behindTheLink ? loadThroughALinkThenRewriteBehindIt(c.written) : loadThroughALink();
    if (!c.behindTheLink) writeFileBytes("game/real.dat", c.written);
    const std::string record = randomBytes(2231, 47);
    saveUnderLock(recordOf(record), loaded.target);
    EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent("game/real.dat")));
    EXPECT_TRUE(S_ISLNK(statOf(kData).st_mode));
  }
}

// Behind the unchanged link, another user's file, or a file reached through
// a further link put in between, is not the game's: the save refuses, and
// writes into neither.
TEST_F(ScoreFileTest, FileBehindTheLinkReplacedByAnotherLinkOrUserIsRefused) {
  struct Swap {
    const char* what;
    bool needsRoot;
    void (*make)();
  };
  const Swap swaps[] = {
      {"a further link", false, [] { ASSERT_EQ(::symlink("private.dat", "game/real.dat"), 0); }},
      {"another user's file", true,
       [] {
         writeFileBytes("game/real.dat", randomBytes(2231, 63));
         ASSERT_EQ(::chown("game/real.dat", 65534, 65534), 0);
       }},
  };
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    if (swap.needsRoot && !runningAsRoot()) continue;
    enterFreshDirectory();
    LoadedScoreFile loaded = loadThroughALink();
    writeFileBytes("game/private.dat", randomBytes(2231, 62));
    ASSERT_EQ(::unlink("game/real.dat"), 0);
    swap.make();
    const std::optional<std::string> before = fileBytesIfPresent("game/real.dat");
    EXPECT_EQ(
        codeOf(failureOf([&] { saveUnderLock(recordOf(randomBytes(2231, 64)), loaded.target); })),
        151);
    EXPECT_TRUE(sameFileBytes(randomBytes(2231, 62), fileBytesIfPresent("game/private.dat")));
    EXPECT_TRUE(sameFileBytes(before, fileBytesIfPresent("game/real.dat")));
  }
}

// Between the open that follows the link and the look at the link after
// it, the name is made another link or a file: the save refuses, as it
// cannot tell which file the name now stands for, and writes nothing.
TEST_F(ScoreFileTest, LinkChangedWhileTheSaveFollowsItIsRefused) {
  const std::pair<const char*, void (*)()> swaps[] = {
      {"another link", [] { ASSERT_EQ(::symlink("game/other.dat", kData), 0); }},
      {"a file", [] { writeFileBytes(kData, randomBytes(2231, 73)); }},
  };
  for (const auto& [what, make] : swaps) {
    SCOPED_TRACE(what);
    enterFreshDirectory();
    LoadedScoreFile loaded = loadThroughALink();
    writeFileBytes("game/other.dat", randomBytes(2231, 72));
    TestingFileSystem fs;
    // The save's second look at the name: the first chose the way to
    // save, and the lock's came before both.
    fs.before(
        FsCall::Lstat, kData,
        [make = make] {
          ASSERT_EQ(::unlink(kData), 0);
          make();
        },
        3);
    const std::optional<IoFailure> failure =
        failureOf([&] { saveUnderLock(recordOf(randomBytes(2231, 74)), loaded.target, fs); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), 151);
    EXPECT_EQ(failure->location(), locationOf(FileCheck::SaveLinkChanged));
    EXPECT_TRUE(sameFileBytes(randomBytes(2231, 42), fileBytesIfPresent("game/real.dat")));
    EXPECT_TRUE(sameFileBytes(randomBytes(2231, 72), fileBytesIfPresent("game/other.dat")));
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
}

// Deleted and made anew by another user, the data file's name may come
// back with the very inode number the load saw. The file system decides
// whether it does; the test gives the loaded inode itself to another user,
// which is what the save then meets: still not the loaded file.
TEST_F(ScoreFileTest, TheLoadedInodeOfAnotherOwnerIsRefused) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file to two other users";
  writeFileBytes(kData, randomBytes(2231, 68));
  ASSERT_EQ(::chown(kData, 65534, 65534), 0);  // written in place, as root
  LoadedScoreFile loaded = loadScoreFile();
  ASSERT_EQ(::chown(kData, 65533, 65533), 0);
  EXPECT_EQ(
      codeOf(failureOf([&] { saveUnderLock(recordOf(randomBytes(2231, 70)), loaded.target); })),
      151);
  EXPECT_TRUE(sameFileBytes(randomBytes(2231, 68), fileBytesIfPresent(kData)));
}

// A link that another user made could lead to whatever this user (root,
// say) may read or write: it is not followed, not even to read.
TEST_F(ScoreFileTest, LinkOfAnotherUserIsNotFollowed) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
  writeFileBytes("secret.dat", randomBytes(3000, 65));
  ASSERT_EQ(::symlink("secret.dat", kData), 0);
  ASSERT_EQ(::lchown(kData, 65534, 65534), 0);
  for (LoadAccess access : {LoadAccess::ReadWrite, LoadAccess::ReadOnly}) {
    const std::optional<IoFailure> failure =
        failureOf([&] { loadScoreFile(systemFileSystem(), access); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), 5);
    EXPECT_EQ(failure->location(), locationOf(FileCheck::LoadForeignLink));
  }
  // root's own link, and the user's own, are followed.
  ASSERT_EQ(::lchown(kData, 0, 0), 0);
  EXPECT_TRUE(
      sameFileBytes(randomBytes(3000, 65).substr(0, 2231), bytesOf(loadScoreFile().record)));
}

TEST_F(ScoreFileTest, LinkWhoseFileIsGoneGetsNoNewFile) {
  ASSERT_EQ(::symlink("real.dat", kData), 0);
  writeFileBytes("real.dat", randomBytes(2231, 45));
  LoadedScoreFile loaded = loadScoreFile();
  ASSERT_EQ(::unlink("real.dat"), 0);
  EXPECT_EQ(codeOf(failureOf([&] { saveUnderLock(loaded.record, loaded.target); })), 151);
  EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
}

// --- Nothing readable in between, no leftovers ---

TEST_F(ScoreFileTest, NewFileHasItsProtectionBeforeTheFirstByte) {
  ::umask(0);  // the creation alone must keep others out
  writeFileBytes(kData, randomBytes(2231, 46));
  ASSERT_EQ(::chmod(kData, 0640), 0);
  LoadedScoreFile loaded = loadScoreFile();
  TestingFileSystem fs;
  // The mode of the one temporary file beside the data file.
  auto temporaryMode = [] {
    std::optional<mode_t> mode;
    for (const std::string& name : directoryEntries(".")) {
      if (name != kData) mode = permissionsOf(name.c_str());
    }
    return mode;
  };
  std::optional<mode_t> created, beforeData;
  fs.before(FsCall::CopyPermissions, kTemp, [&] { created = temporaryMode(); });
  fs.before(FsCall::Pwrite, kTemp, [&] { beforeData = temporaryMode(); });
  saveUnderLock(loaded.record, loaded.target, fs);
  EXPECT_EQ(created, 0600u);
  EXPECT_EQ(beforeData, 0640u);
}

// A directory's default access control list hands its entries down to the
// new file, masked by the creation's 0600. The data file's own list must
// replace them before the mode opens that mask.
TEST_F(ScoreFileTest, EntriesTheDirectoryHandsDownAreGoneBeforeTheModeOpens) {
  writeFileBytes(kData, randomBytes(2231, 66));
  ASSERT_EQ(::chmod(kData, 0660), 0);
  acl_t handedDown = ::acl_from_text("u::rwx,g::rwx,o::---,u:65534:rw-,m::rwx");
  ASSERT_NE(handedDown, nullptr);
  const int set = ::acl_set_file(".", ACL_TYPE_DEFAULT, handedDown);
  ::acl_free(handedDown);
  if (set != 0) GTEST_SKIP() << "this file system takes no access control list";
  LoadedScoreFile loaded = loadScoreFile();
  TestingFileSystem fs;
  std::optional<bool> namedEntryLeft;
  fs.before(FsCall::Fchmod, kTemp, [&] {
    for (const std::string& name : directoryEntries(".")) {
      if (name == kData) continue;
      acl_t list = ::acl_get_file(name.c_str(), ACL_TYPE_ACCESS);
      char* text = ::acl_to_any_text(list, nullptr, ',', 0);
      namedEntryLeft = std::string(text).find(":65534:") != std::string::npos ||
                       std::string(text).find("nobody") != std::string::npos;
      ::acl_free(text);
      ::acl_free(list);
    }
  });
  saveUnderLock(loaded.record, loaded.target, fs);
  ASSERT_TRUE(namedEntryLeft.has_value()) << "no mode was set on the new file";
  EXPECT_FALSE(*namedEntryLeft);
}

// A set-id bit runs the file as its owner: a file made by another user
// than the data file's owner (a backup's copy, written in place for
// another user's file) must not get one, or that user's bytes would run
// as its maker. The owner's own file keeps them, and so does a file that
// root makes and gives to the data file's owner.
TEST_F(ScoreFileTest, SetIdBitsGoOnlyToAFileOfTheSameOwner) {
  writeFileBytes(kData, randomBytes(2231, 67));
  ASSERT_EQ(::chmod(kData, 06755), 0);
  saveHere(recordOf(randomBytes(2231, 68)));
  EXPECT_EQ(permissionsOf(kData), 06755u);
  if (!runningAsRoot()) return;
  ASSERT_EQ(::chown(kData, 65534, 65534), 0);
  ASSERT_EQ(::chmod(kData, 06755), 0);  // chown clears them
  saveHere(recordOf(randomBytes(2231, 69)));
  EXPECT_EQ(statOf(kData).st_uid, 65534u);
  EXPECT_EQ(permissionsOf(kData), 06755u);
  // Kept by root, the backup's copy is the owner's and keeps the bits too.
  std::filesystem::create_hard_link(kData, "twin.dat");
  LoadedScoreFile loaded = loadScoreFile();
  keepBackupUnderLock(recordOf(randomBytes(2231, 70)), loaded.target, BackupNeed::Required);
  EXPECT_EQ(statOf("quimbrel.dat~").st_uid, 65534u);
  EXPECT_EQ(permissionsOf("quimbrel.dat~"), 06755u);
}

// A link, or a file with other names, in a directory where someone else
// than its owner could have made it may lead anywhere that one chose: the
// load that may write refuses it before opening it, and so does a save
// that meets one; the load that only reads still takes it. The data file's
// second name as the newest backup (a killed save's) is no such name.
TEST_F(ScoreFileTest, ALinkedFileInASharedDirectoryIsNeitherFollowedNorWritten) {
  struct Case {
    const char* what;
    void (*make)();
  };
  const Case cases[] = {
      {"a symbolic link",
       [] {
         writeFileBytes("real.dat", randomBytes(2231, 91));
         ASSERT_EQ(::symlink("real.dat", kData), 0);
       }},
      {"a second name",
       [] {
         writeFileBytes(kData, randomBytes(2231, 91));
         ASSERT_EQ(::link(kData, "twin.dat"), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enterFreshDirectory();
    c.make();
    SaveTarget target = loadScoreFile().target;  // the directory is this user's alone
    ASSERT_EQ(::chmod(".", 0775), 0);
    const auto refused = failureOf([] { loadScoreFile(); });
    EXPECT_EQ(codeOf(refused), io_code::kSharedLink);
    EXPECT_EQ(codeOf(failureOf([&] { saveUnderLock(recordOf(randomBytes(2231, 92)), target); })),
              io_code::kSharedLink);
    EXPECT_TRUE(sameFileBytes(randomBytes(2231, 91), fileBytesIfPresent(kData)));
    EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(systemFileSystem(), LoadAccess::ReadOnly); })),
              0);
    ASSERT_EQ(::chmod(".", 0755), 0);
  }
  enterFreshDirectory();
  writeFileBytes(kData, randomBytes(2231, 93));
  ASSERT_EQ(::link(kData, "quimbrel.dat~"), 0);
  ASSERT_EQ(::chmod(".", 0775), 0);
  EXPECT_EQ(codeOf(failureOf([] { loadScoreFile(); })), 0);
  ASSERT_EQ(::chmod(".", 0755), 0);
}

TEST_F(ScoreFileTest, HardLinkedFileIsWrittenInPlace) {
  writeFileBytes(kData, randomBytes(3000, 17));
  ASSERT_EQ(::link(kData, "twin.dat"), 0);
  const ino_t inode = statOf(kData).st_ino;
  const std::string record = randomBytes(2231, 18);
  saveHere(recordOf(record));
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent("twin.dat")));
  EXPECT_EQ(statOf(kData).st_ino, inode);
  EXPECT_EQ(statOf(kData).st_nlink, 2u);
}

TEST_F(ScoreFileTest, FileOfAnotherUserKeepsItsOwner) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file away";
  writeFileBytes(kData, randomBytes(2231, 19));
  ASSERT_EQ(::chown(kData, 65534, 65534), 0);
  ASSERT_EQ(::chmod(kData, 0664), 0);
  const std::string record = randomBytes(2231, 20);
  saveHere(recordOf(record));
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
  EXPECT_EQ(statOf(kData).st_uid, 65534u);
  EXPECT_EQ(statOf(kData).st_gid, 65534u);
  EXPECT_EQ(permissionsOf(kData), 0664);
}

TEST_F(ScoreFileTest, ReplacedFileKeepsItsGroup) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file any group";
  writeFileBytes(kData, randomBytes(2231, 23));
  const gid_t games = 60;
  ASSERT_EQ(::chown(kData, ::geteuid(), games), 0);
  ASSERT_EQ(::chmod(kData, 0664), 0);
  const ino_t before = statOf(kData).st_ino;
  const std::string record = randomBytes(2231, 24);
  saveHere(recordOf(record));
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
  EXPECT_NE(statOf(kData).st_ino, before);  // replaced, not written in place
  EXPECT_EQ(statOf(kData).st_gid, games);
  EXPECT_EQ(permissionsOf(kData), 0664);
}

// A group that this user may not give (not a member): the file is written
// in place, so that the group keeps its access.
TEST_F(ScoreFileTest, GroupThatCannotBeGivenIsKeptInPlace) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can give a file any group";
  writeFileBytes(kData, randomBytes(2231, 56));
  ASSERT_EQ(::chown(kData, ::geteuid(), 60), 0);
  ASSERT_EQ(::chmod(kData, 0660), 0);
  const ino_t before = statOf(kData).st_ino;
  LoadedScoreFile loaded = loadScoreFile();
  TestingFileSystem fs({failing(FsCall::Fchown, EPERM, 1, kTemp)});
  const std::string record = randomBytes(2231, 57);
  saveUnderLock(recordOf(record), loaded.target, fs);
  EXPECT_TRUE(fs.allFaultsHit());
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
  EXPECT_EQ(statOf(kData).st_ino, before);
  EXPECT_EQ(statOf(kData).st_gid, 60u);
  EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
}

TEST_F(ScoreFileTest, WritableFileInAClosedDirectoryIsWrittenInPlace) {
  if (runningAsRoot()) GTEST_SKIP() << "directory modes do not bind root";
  writeFileBytes(kData, randomBytes(2231, 21));
  ASSERT_EQ(::chmod(".", 0555), 0);
  const std::string record = randomBytes(2231, 22);
  saveHere(recordOf(record));
  EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(kData)));
  EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
}

// --- Faults injected into single calls ---

enum class Setup {
  Existing,      // quimbrel.dat, mode 0640: replaced through a new file
  Missing,       // deleted after the load: made anew
  HardLinked,    // 3000 bytes with a second name, twin.dat: in place
  OtherOwner,    // owned by another user, as the seam tells: in place
  SymbolicLink,  // a link to game/real.dat: in place, through the link
};

// What the data file must hold after the save.
enum class After {
  Old,  // exactly what it held before (or still nothing)
  New,  // exactly the saved record
};

struct SaveCase {
  const char* what;
  Setup setup;
  std::vector<FsFault> faults;
  int16_t code;       // 0: the save succeeds
  const char* check;  // the check that must raise it; one location per check
  After after;
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

constexpr Setup E = Setup::Existing;
constexpr Setup M = Setup::Missing;
constexpr Setup H = Setup::HardLinked;
constexpr Setup U = Setup::OtherOwner;
constexpr Setup L = Setup::SymbolicLink;
constexpr After Old = After::Old;
constexpr After New = After::New;

const std::vector<SaveCase>& saveCases() {
  using C = FsCall;
  static const std::vector<SaveCase> cases = {
      {"no fault", E, {}, 0, "", New},
      {"no fault, no file", M, {}, 0, "", New},
      {"no fault, in place", H, {}, 0, "", New},
      {"no fault, another owner", U, {}, 0, "", New},
      {"no fault, through a link", L, {}, 0, "", New},
      // The clean-up of leftovers never stands in the save's way.
      {"listing EIO", E, {failing(C::ListDirectory, EIO)}, 0, "", New},

      // The lock looks at the name and opens it first (directory_lock.h):
      // the save's own calls on it come after the lock's.
      {"lstat EACCES", E, {failing(C::Lstat, EACCES, 2, kData)}, 5, "look up", Old},
      {"lstat EIO", E, {failing(C::Lstat, EIO, 2, kData)}, 1005, "look up", Old},
      {"readlink EIO", L, {failing(C::Readlink, EIO)}, 1005, "read link", Old},

      {"open EACCES", E, {failing(C::Open, EACCES, 2, kData)}, 5, "open", Old},
      {"open EROFS", E, {failing(C::Open, EROFS, 2, kData)}, 5, "open", Old},
      {"open EMFILE", E, {failing(C::Open, EMFILE, 2, kData)}, 4, "open", Old},
      {"open EIO", E, {failing(C::Open, EIO, 2, kData)}, 1005, "open", Old},
      {"open ENOENT: gone since the look",
       E,
       {failing(C::Open, ENOENT, 2, kData)},
       151,
       "open, gone",
       Old},
      {"open ELOOP: a link since the look",
       E,
       {failing(C::Open, ELOOP, 2, kData)},
       151,
       "open, gone",
       Old},
      {"open EACCES, in place", H, {failing(C::Open, EACCES, 2, kData)}, 5, "open", Old},
      {"fstat EIO", E, {failing(C::Fstat, EIO, 2, kData)}, 1005, "stat", Old},

      {"open EACCES, through a link",
       L,
       {failing(C::Open, EACCES, 2, kData)},
       5,
       "open linked",
       Old},
      {"open ENOENT, through a link",
       L,
       {failing(C::Open, ENOENT, 2, kData)},
       151,
       "open linked, gone",
       Old},
      {"fstat EIO, through a link",
       L,
       {failing(C::Fstat, EIO, 2, kData)},
       1005,
       "stat linked",
       Old},
      {"lstat again EIO, through a link",
       L,
       {failing(C::Lstat, EIO, 3, kData)},
       1005,
       "check link",
       Old},
      {"readlink again EIO, through a link",
       L,
       {failing(C::Readlink, EIO, 2)},
       1005,
       "check link text",
       Old},

      {"getrandom EIO", E, {failing(C::Getrandom, EIO)}, 1005, "create", Old},
      {"getrandom EIO, no file", M, {failing(C::Getrandom, EIO)}, 1005, "create", Old},
      {"getrandom EINTR once", E, {failing(C::Getrandom, EINTR)}, 0, "", New},

      {"create EROFS", E, {failing(C::Open, EROFS, 1, kTemp)}, 5, "create", Old},
      {"create EMFILE", E, {failing(C::Open, EMFILE, 1, kTemp)}, 4, "create", Old},
      {"create ENOENT", E, {failing(C::Open, ENOENT, 1, kTemp)}, 3, "create", Old},
      {"create EIO", E, {failing(C::Open, EIO, 1, kTemp)}, 1005, "create", Old},
      {"create EEXIST once", E, {failing(C::Open, EEXIST, 1, kTemp)}, 0, "", New},
      // The directory takes no new file, or has no room: in place.
      {"create EACCES", E, {failing(C::Open, EACCES, 1, kTemp)}, 0, "", New},
      {"create ENOSPC", E, {failing(C::Open, ENOSPC, 1, kTemp)}, 0, "", New},
      {"create EDQUOT", E, {failing(C::Open, EDQUOT, 1, kTemp)}, 0, "", New},
      {"create ENOENT, no file", M, {failing(C::Open, ENOENT, 1, kTemp)}, 3, "create", Old},
      {"create EACCES, no file", M, {failing(C::Open, EACCES, 1, kTemp)}, 5, "create", Old},
      {"create EMFILE, no file", M, {failing(C::Open, EMFILE, 1, kTemp)}, 4, "create", Old},
      {"create ENOSPC, no file", M, {failing(C::Open, ENOSPC, 1, kTemp)}, 101, "create", Old},

      // Another run holds the directory for a moment: the save waits for
      // it. A file system without locks saves unlocked.
      {"flock EWOULDBLOCK once", E, {failing(C::Flock, EWOULDBLOCK, 1, kDirectory)}, 0, "", New},
      {"flock ENOLCK", E, {failing(C::Flock, ENOLCK, 1, kDirectory)}, 0, "", New},
      {"flock EBADF (NFS)", E, {failing(C::Flock, EBADF, 1, kDirectory)}, 0, "", New},
      {"flock EIO", E, {failing(C::Flock, EIO, 1, kDirectory)}, 1005, "lock dir", Old},
      // The data file is locked too, in the same way, whatever names it
      // has; the lock's own look, open and check failing leave it
      // unlocked, and the save's tell what is wrong.
      {"file's flock EWOULDBLOCK on and on, its only name",
       E,
       {failing(C::Flock, EWOULDBLOCK, 0, kData)},
       153,
       "file busy",
       Old},
      {"file's flock EIO, its only name",
       E,
       {failing(C::Flock, EIO, 1, kData)},
       1005,
       "lock file",
       Old},
      {"file's flock EWOULDBLOCK once", L, {failing(C::Flock, EWOULDBLOCK, 1, kData)}, 0, "", New},
      {"file's flock EWOULDBLOCK on and on",
       L,
       {failing(C::Flock, EWOULDBLOCK, 0, kData)},
       153,
       "file busy",
       Old},
      {"file's flock ENOLCK", H, {failing(C::Flock, ENOLCK, 1, kData)}, 0, "", New},
      {"file's flock EOPNOTSUPP", L, {failing(C::Flock, EOPNOTSUPP, 1, kData)}, 0, "", New},
      {"file's flock EIO", H, {failing(C::Flock, EIO, 1, kData)}, 1005, "lock file", Old},
      {"file's flock EIO, through a link",
       L,
       {failing(C::Flock, EIO, 1, kData)},
       1005,
       "lock file",
       Old},
      {"lock's lstat EIO", L, {failing(C::Lstat, EIO, 1, kData)}, 0, "", New},
      {"lock's open EACCES", H, {failing(C::Open, EACCES, 1, kData)}, 0, "", New},
      {"lock's fstat EIO", L, {failing(C::Fstat, EIO, 1, kData)}, 0, "", New},
      {"lock's check EIO", E, {failing(C::Stat, EIO, 1, kData)}, 0, "", New},

      {"fchmod EIO", E, {failing(C::Fchmod, EIO, 1, kTemp)}, 1005, "protection", Old},
      {"fchmod EIO, no file", M, {failing(C::Fchmod, EIO, 1, kTemp)}, 1005, "mode, no file", Old},
      {"fchmod EPERM, no file",
       M,
       {failing(C::Fchmod, EPERM, 1, kTemp)},
       1001,
       "mode, no file",
       Old},
      {"acl EIO", E, {failing(C::CopyPermissions, EIO, 1, kTemp)}, 1005, "protection", Old},
      {"attributes EIO", E, {failing(C::CopyAttributes, EIO, 1, kTemp)}, 1005, "protection", Old},
      {"flags EIO", E, {failing(C::GetInodeFlags, EIO, 1, kData)}, 1005, "protection", Old},
      // What a new file cannot be given, writing in place keeps.
      {"fchmod EPERM", E, {failing(C::Fchmod, EPERM, 1, kTemp)}, 0, "", New},
      {"acl EPERM", E, {failing(C::CopyPermissions, EPERM, 1, kTemp)}, 0, "", New},
      {"acl ENOTSUP", E, {failing(C::CopyPermissions, ENOTSUP, 1, kTemp)}, 0, "", New},
      {"attributes EPERM", E, {failing(C::CopyAttributes, EPERM, 1, kTemp)}, 0, "", New},
      {"attributes ENOSPC", E, {failing(C::CopyAttributes, ENOSPC, 1, kTemp)}, 0, "", New},
      {"no flags here", E, {failing(C::GetInodeFlags, ENOTTY, 1, kData)}, 0, "", New},

      {"write EFBIG", E, {failing(C::Pwrite, EFBIG, 1, kTemp)}, 101, "write", Old},
      {"write EIO", E, {failing(C::Pwrite, EIO, 1, kTemp)}, 1005, "write", Old},
      {"write EINTR once", E, {failing(C::Pwrite, EINTR, 1, kTemp)}, 0, "", New},
      {"short writes that go on",
       E,
       {shortened(C::Pwrite, 1000, 1, kTemp), shortened(C::Pwrite, 1, 2, kTemp)},
       0,
       "",
       New},
      // No room for the new file's blocks: the old file's serve.
      {"write ENOSPC", E, {failing(C::Pwrite, ENOSPC, 1, kTemp)}, 0, "", New},
      {"write EDQUOT", E, {failing(C::Pwrite, EDQUOT, 1, kTemp)}, 0, "", New},
      {"short write, then ENOSPC",
       E,
       {shortened(C::Pwrite, 1000, 1, kTemp), failing(C::Pwrite, ENOSPC, 2, kTemp)},
       0,
       "",
       New},
      {"write of nothing", E, {shortened(C::Pwrite, 0, 1, kTemp)}, 0, "", New},
      {"write ENOSPC, no file", M, {failing(C::Pwrite, ENOSPC, 1, kTemp)}, 101, "write", Old},

      {"fsync EIO", E, {failing(C::Fsync, EIO, 1, kTemp)}, 1005, "flush", Old},
      {"fsync ENOSPC", E, {failing(C::Fsync, ENOSPC, 1, kTemp)}, 0, "", New},
      {"fsync EIO, no file", M, {failing(C::Fsync, EIO, 1, kTemp)}, 1005, "flush", Old},

      {"exchange EACCES", E, {failing(C::Exchange, EACCES, 1, kTemp)}, 5, "rename", Old},
      {"exchange EROFS", E, {failing(C::Exchange, EROFS, 1, kTemp)}, 5, "rename", Old},
      {"exchange ENOSPC", E, {failing(C::Exchange, ENOSPC, 1, kTemp)}, 101, "rename", Old},
      {"exchange EIO", E, {failing(C::Exchange, EIO, 1, kTemp)}, 1005, "rename", Old},
      // A bind mount, or another file system: in place.
      {"exchange EBUSY", E, {failing(C::Exchange, EBUSY, 1, kTemp)}, 0, "", New},
      {"exchange EXDEV", E, {failing(C::Exchange, EXDEV, 1, kTemp)}, 0, "", New},
      // The data file's name gone since the check.
      {"exchange ENOENT", E, {failing(C::Exchange, ENOENT, 1, kTemp)}, 151, "exchange", Old},
      // No rename flags: a plain rename.
      {"exchange EINVAL", E, {failing(C::Exchange, EINVAL, 1, kTemp)}, 0, "", New},
      {"exchange ENOSYS, rename EIO",
       E,
       {failing(C::Exchange, ENOSYS, 1, kTemp), failing(C::Rename, EIO, 1, kTemp)},
       1005,
       "rename",
       Old},
      {"exchange EINVAL, rename EBUSY",
       E,
       {failing(C::Exchange, EINVAL, 1, kTemp), failing(C::Rename, EBUSY, 1, kTemp)},
       0,
       "",
       New},
      {"rename EIO, no file", M, {failing(C::RenameNoReplace, EIO, 1, kTemp)}, 1005, "rename", Old},
      // A file made under the free name meanwhile is not replaced.
      {"rename EEXIST, no file",
       M,
       {failing(C::RenameNoReplace, EEXIST, 1, kTemp)},
       151,
       "take free name",
       Old},

      // The directory is opened before the new file is made.
      {"open dir EMFILE", E, {failing(C::Open, EMFILE, 1, kDirectory)}, 4, "open dir", Old},
      {"open dir EMFILE, no file",
       M,
       {failing(C::Open, EMFILE, 1, kDirectory)},
       4,
       "open dir",
       Old},
      {"open dir EIO", E, {failing(C::Open, EIO, 1, kDirectory)}, 1005, "open dir", Old},
      // Writable but not readable: the rename cannot be flushed, the save
      // stands.
      {"open dir EACCES", E, {failing(C::Open, EACCES, 1, kDirectory)}, 0, "", New},
      {"fsync dir EIO", E, {failing(C::Fsync, EIO, 1, kDirectory)}, 1005, "flush dir", New},
      {"fsync dir EIO, no file",
       M,
       {failing(C::Fsync, EIO, 1, kDirectory)},
       1005,
       "flush dir",
       New},
      {"fsync dir EINVAL", E, {failing(C::Fsync, EINVAL, 1, kDirectory)}, 0, "", New},
      {"close EIO", E, {failing(C::Close, EIO, 1, kTemp)}, 1005, "close", New},
      {"close EIO, no file", M, {failing(C::Close, EIO, 1, kTemp)}, 1005, "close", New},
      // The replaced file, only read, is closed after the save: nothing to report.
      {"close of the old file EIO", E, {failing(C::Close, EIO, 1, kData)}, 0, "", New},

      // In place: what can be checked is checked before the first byte, and
      // a failure after it puts the old bytes back.
      {"file-size limit", H, {}, 101, "limit", Old, 2048},
      {"file-size limit a byte short", H, {}, 101, "limit", Old, 2230},
      {"file-size limit just enough", H, {}, 0, "", New, 2231},
      {"getrlimit EIO", H, {failing(C::Getrlimit, EIO)}, 1005, "limit", Old},
      {"in-place fstat EIO", H, {failing(C::Fstat, EIO, 3, kData)}, 1005, "in-place stat", Old},
      {"pread EIO", H, {failing(C::Pread, EIO, 1, kData)}, 1005, "read old", Old},
      {"fallocate ENOSPC", H, {failing(C::Fallocate, ENOSPC, 1, kData)}, 101, "reserve", Old},
      {"fallocate EIO", H, {failing(C::Fallocate, EIO, 1, kData)}, 1005, "reserve", Old},
      {"fallocate EOPNOTSUPP", H, {failing(C::Fallocate, EOPNOTSUPP, 1, kData)}, 0, "", New},
      {"in-place write ENOSPC",
       H,
       {failing(C::Pwrite, ENOSPC, 1, kData)},
       101,
       "in-place write",
       Old},
      {"in-place short write, then EFBIG",
       H,
       {shortened(C::Pwrite, 1500, 1, kData), failing(C::Pwrite, EFBIG, 2, kData)},
       101,
       "in-place write",
       Old},
      {"in-place short write, then EIO",
       U,
       {shortened(C::Pwrite, 100, 1, kData), failing(C::Pwrite, EIO, 2, kData)},
       1005,
       "in-place write",
       Old},
      {"in-place short read of the old bytes, then a failed write",
       H,
       {shortened(C::Pread, 100, 1, kData), shortened(C::Pwrite, 1500, 1, kData),
        failing(C::Pwrite, EIO, 2, kData)},
       1005,
       "in-place write",
       Old},
      {"in-place read of the old bytes EINTR once",
       H,
       {failing(C::Pread, EINTR, 1, kData)},
       0,
       "",
       New},
      {"in-place ftruncate EIO", H, {failing(C::Ftruncate, EIO, 1, kData)}, 1005, "cut", Old},
      {"in-place fsync EIO", H, {failing(C::Fsync, EIO, 1, kData)}, 1005, "in-place flush", Old},
      {"in-place fsync after the cut EIO",
       H,
       {failing(C::Fsync, EIO, 2, kData)},
       1005,
       "in-place flush after the cut",
       New},
      {"in-place close EIO", H, {failing(C::Close, EIO, 1, kData)}, 1005, "in-place close", New},
      {"in-place write ENOSPC, through a link",
       L,
       {failing(C::Pwrite, ENOSPC, 1, kData)},
       101,
       "in-place write",
       Old},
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
      // Where the look fails, the open tells why; a name that appears in
      // between is not the name that was looked at.
      {"lstat EIO", {failing(C::Lstat, EIO)}, 151, "load opened another"},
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
      {"fstat EIO", {failing(C::Fstat, EIO)}, 1005, "load stat"},
      {"lstat again EIO", {failing(C::Lstat, EIO, 2)}, 1005, "load look again, failed"},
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
      writeFileBytes(kData, bytes);
      TestingFileSystem fs(c.faults);
      std::optional<ScoreRecord> record;
      const auto failure = failureOf([&] { record = loadScoreFile(fs).record; });
      if (failure) locations[c.check].insert(failure->location());
      if (!checkEach) continue;
      EXPECT_TRUE(fs.allFaultsHit());
      EXPECT_EQ(codeOf(failure), c.code);
      if (c.code == 0 && record) {
        EXPECT_TRUE(sameFileBytes(bytes, bytesOf(*record)));
      }
      EXPECT_TRUE(fs.openDescriptors().empty());
      EXPECT_EQ(fs.calls(FsCall::Pwrite), 0);
      EXPECT_TRUE(sameFileBytes(bytes, fileBytesIfPresent(kData)));
      EXPECT_EQ(directoryEntries("."), std::vector<std::string>{kData});
    }
  }

  // The same for every save case.
  void runSaveCases(Locations& locations, bool checkEach) {
    for (const SaveCase& c : saveCases()) {
      SCOPED_TRACE(c.what);
      enterFreshDirectory();
      std::optional<std::string> old = randomBytes(c.setup == Setup::HardLinked ? 3000 : 2231, 31);
      std::set<std::string> names = {kData};
      std::string file = kData;  // where the bytes lie
      if (c.setup == Setup::SymbolicLink) {
        ASSERT_EQ(::mkdir("game", 0755), 0);
        file = "game/real.dat";
        ASSERT_EQ(::symlink(file.c_str(), kData), 0);
        names.insert("game");
      }
      writeFileBytes(file, *old);
      ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
      if (c.setup == Setup::HardLinked) {
        ASSERT_EQ(::link(kData, "twin.dat"), 0);
        names.insert("twin.dat");
      }
      SaveTarget target = loadScoreFile().target;
      if (c.setup == Setup::Missing) {
        ASSERT_EQ(::unlink(kData), 0);
        names.clear();
        old.reset();
      }
      const ino_t inode = c.setup == Setup::Missing ? 0 : statOf(file.c_str()).st_ino;
      const std::string record = randomBytes(2231, 32);

      TestingFileSystem fs(c.faults);
      if (c.setup == Setup::OtherOwner) fs.pretendEffectiveUser(::geteuid() + 1);
      fs.pretendFileSizeLimit(c.fileSizeLimit);
      const auto failure = failureOf([&] { saveUnderLock(recordOf(record), target, fs); });
      if (failure) locations[c.check].insert(failure->location());
      if (!checkEach) continue;
      EXPECT_TRUE(fs.allFaultsHit());
      EXPECT_EQ(codeOf(failure), c.code);

      EXPECT_TRUE(fs.openDescriptors().empty());
      if (c.after == After::New) names.insert(kData);
      EXPECT_EQ(directoryEntries("."), std::vector<std::string>(names.begin(), names.end()))
          << "no temporary file left behind";
      switch (c.after) {
        case After::Old:
          EXPECT_TRUE(sameFileBytes(old, fileBytesIfPresent(file)));
          break;
        case After::New:
          EXPECT_TRUE(sameFileBytes(record, fileBytesIfPresent(file)));
          if (c.setup != Setup::Missing) {
            EXPECT_EQ(permissionsOf(file.c_str()), 0640u);
          }
          break;
      }
      if (c.setup == Setup::HardLinked) {
        EXPECT_TRUE(sameFileBytes(fileBytesIfPresent(kData), fileBytesIfPresent("twin.dat")));
      }
      if (c.setup == Setup::OtherOwner || c.setup == Setup::SymbolicLink) {
        EXPECT_EQ(statOf(file.c_str()).st_ino, inode) << "not written in place";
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
