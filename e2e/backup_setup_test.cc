// The backups and the save in the setups their users have, made by root
// and run as the users would run them: root cleaning a pupil's directory,
// a pupil's link to a file of root's, a small disk that is full, another
// user's files with the names of leftovers, and what the saves cost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/quimbrel_fixture.h"
#include "e2e/screens.h"

namespace quimbrel_e2e {
namespace {

class BackupSetupTest : public SampleFileTest {
 protected:
  void SetUp() override {
    if (!runningAsRoot()) GTEST_SKIP() << "only root can make these setups";
    SampleFileTest::SetUp();
  }

  // The directory and the data file are the pupil's (nobody's), the data
  // file readable by the pupil alone.
  void makePupilsDirectory() {
    ASSERT_EQ(::chown(directory_.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chown(dataFile_.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(dataFile_.c_str(), 0600), 0);
  }

  TestMounts mounts_;
};

// Root's loop over the pupils' directories cleans a pupil's file: nothing
// of root's is left there, and the pupil can look at the backup and take
// it back.
TEST_F(BackupSetupTest, RootCleaningAPupilsFileLeavesItAndItsBackupThePupils) {
  makePupilsDirectory();
  const ino_t loaded = statOf(dataFile_).st_ino;
  const PlainRun clean = runCommandLine({"--clean", "all"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_EQ(statOf(backupFile()).st_ino, loaded) << "the backup is not the loaded file";
  for (const std::string& name : directoryEntries(directory_)) {
    const struct stat status = statOf(directory_ / name);
    EXPECT_EQ(status.st_uid, kNobody) << name << " is left to root";
    EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
  }

  SessionOptions pupil = session();
  runUnprivileged(pupil);
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_EQ(::chown(directory_.c_str(), kNobody, kNogroup), 0);
  PlainRun run = runCommandLine({"--show", "--backup"}, pupil);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  run = runCommandLine({"--undo"}, pupil);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), readBackupFile()));
  // The pupil's own clean then moves root's run's backup on, as its own.
  run = runCommandLine({"--clean", "2"}, pupil);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), fileBytes(directory_ / "quimbrel.dat.~2~")));
}

// Where the system lets anyone hard-link any file (fs.protected_hardlinks
// 0), a pupil can give a file of root's the data file's name in their own
// directory, or a hard link to a symbolic link of root's. Root's loop
// must not write into it: the name is refused before anything is read.
TEST_F(BackupSetupTest, RootRefusesAFileAPupilCouldHaveLinkedThere) {
  const fs::path rootsDirectory = directory_ / "root-only";
  fs::create_directory(rootsDirectory);
  const fs::path rootsFile = rootsDirectory / "settings";
  const std::string rootsBytes = randomBytes(4000, 181);
  std::ofstream(rootsFile, std::ios::binary) << rootsBytes;
  const fs::path rootsLink = rootsDirectory / "link";
  fs::create_symlink(rootsFile, rootsLink);
  ASSERT_EQ(::chown(directory_.c_str(), kNobody, kNogroup), 0);
  // A backup of root's own, for --undo to take.
  std::ofstream(backupFile(), std::ios::binary) << original_;
  for (const fs::path& linked : {rootsFile, rootsLink}) {
    SCOPED_TRACE(linked.string());
    fs::remove(dataFile_);
    fs::create_hard_link(linked, dataFile_);
    for (const char* command : {"--clean", "--undo"}) {
      const PlainRun run = command == std::string("--clean") ? runCommandLine({"--clean", "all"})
                                                             : runCommandLine({"--undo"});
      EXPECT_EQ(run.status, exitedWith(1)) << command;
      EXPECT_NE(run.standardError.find("Linked file in a shared directory."), std::string::npos)
          << command << ": " << run.standardError;
    }
    EXPECT_EQ(fileBytes(rootsFile), rootsBytes) << "root's file was written";
    EXPECT_TRUE(sameFileBytes(original_, readBackupFile()));
    EXPECT_FALSE(fs::exists(directory_ / "quimbrel.dat.~2~"));
  }
}

// A link in a directory that the players share through its group could
// lead anywhere one of them chose: no one's run follows it to write.
TEST_F(BackupSetupTest, ALinkInASharedDirectoryIsNotFollowedToWrite) {
  SessionOptions pupil = session();
  runUnprivileged(pupil);
  ASSERT_NO_FATAL_FAILURE();
  const fs::path real = directory_ / "real.dat";
  fs::rename(dataFile_, real);
  fs::create_symlink("real.dat", dataFile_);
  ASSERT_EQ(::lchown(dataFile_.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chown(directory_.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(directory_.c_str(), 02775), 0);

  PlainRun run = runCommandLine({"--clean", "1"}, pupil);
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_NE(run.standardError.find("Linked file in a shared directory."), std::string::npos)
      << run.standardError;
  EXPECT_TRUE(sameFileBytes(original_, fileBytes(real)));
  // Only to read it is it followed.
  run = runCommandLine({"--show"}, pupil);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  // In the pupil's own directory, the pupil's link is theirs to keep.
  ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
  run = runCommandLine({"--clean", "1"}, pupil);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), fileBytes(real)));
  EXPECT_TRUE(fs::is_symlink(dataFile_));
}

// On a disk with no room left the exchange needs none: --undo works where
// every save would fail.
TEST_F(BackupSetupTest, UndoWorksOnAFullDisk) {
  const fs::path small = directory_ / "small";
  fs::create_directory(small);
  // Two pages: the data file and its backup fill them.
  if (!mounts_.smallDisk(small, "8k")) {
    GTEST_SKIP() << "this machine lets the test mount no file system";
  }
  dataFile_ = small / "quimbrel.dat";
  writeDataFile(afterKeys(original_, "5"));
  std::ofstream(backupFile(), std::ios::binary) << original_;
  std::ofstream(small / "filler", std::ios::binary) << std::string(64 * 1024, 'x');
  SessionOptions pupil = session();
  pupil.workingDirectory = small.string();
  runUnprivileged(pupil);
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_EQ(::chown(backupFile().c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chown(small.c_str(), kNobody, kNogroup), 0);

  PlainRun run = runCommandLine({"--clean", "1"}, pupil);
  EXPECT_EQ(run.status, exitedWith(1)) << "a save found room after all";
  run = runCommandLine({"--undo"}, pupil);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  EXPECT_TRUE(sameFileBytes(original_, readDataFile()));
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "5"), readBackupFile()));
}

// A user's own file with set-id bits keeps them: the kernel clears them
// from the new file when its owner, without root's rights, writes the
// record into it.
TEST_F(BackupSetupTest, AnOwnersSaveKeepsTheFilesSetIdBits) {
  SessionOptions pupil = session();
  runUnprivileged(pupil);
  ASSERT_NO_FATAL_FAILURE();
  ASSERT_EQ(::chown(directory_.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(dataFile_.c_str(), 06750), 0);
  const PlainRun clean = runCommandLine({"--clean", "1"}, pupil);
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  EXPECT_EQ(statOf(dataFile_).st_mode & 07777, 06750u);
  EXPECT_TRUE(sameFileBytes(afterKeys(original_, "1"), readDataFile()));
  const PlainRun inPlace = runCommandLine({"--clean", "2"}, [&] {
    fs::create_hard_link(dataFile_, directory_ / "twin.dat");
    return pupil;
  }());
  ASSERT_EQ(inPlace.status, exitedWith(0)) << inPlace.standardError;
  EXPECT_EQ(statOf(backupFile()).st_mode & 07777, 06750u) << "the backup's copy lost them";
}

// The leftovers a save removes are the running user's own: root's run in
// a shared directory leaves another user's files alone, whatever their
// names.
TEST_F(BackupSetupTest, RootRemovesNoOtherUsersFilesNamedAsLeftovers) {
  std::vector<fs::path> theirs;
  for (int i = 0; i < 50; ++i) {
    const std::string letters = "AAAAAAAAAA" + std::to_string(10 + i);
    for (const char* prefix : {".quimbrel.dat.", ".quimbrel.dat~."}) {
      const fs::path path = directory_ / (prefix + letters);
      std::ofstream(path) << "another user's";
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
      theirs.push_back(path);
    }
  }
  const PlainRun clean = runCommandLine({"--clean", "all"});
  ASSERT_EQ(clean.status, exitedWith(0)) << clean.standardError;
  for (const fs::path& path : theirs) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace quimbrel_e2e
