#include "score_file/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "score_file/testing_file_system.h"
#include "test_support/scratch_directory.h"

namespace quimbrel {
namespace {

TEST(IsTemporaryFileName, TwelveLettersOrDigitsBehindTheDottedName) {
  EXPECT_TRUE(isTemporaryFileName(".quimbrel.dat.Ab3dEf7hIj0L", "quimbrel.dat"));
  EXPECT_TRUE(isTemporaryFileName(".quimbrel.dat~.Ab3dEf7hIj0L", "quimbrel.dat~"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat~.Ab3dEf7hIj0L", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat.Ab3dEf7hIj0", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat.Ab3dEf7hIj0LM", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat.Ab3dEf7h-j0L", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName("quimbrel.dat.Ab3dEf7hIj0L", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat", "quimbrel.dat"));
}

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// In a scratch directory, made the working directory for the test.
class TemporaryFileTest : public ::testing::Test {
 protected:
  quimbrel_testing::ScratchWorkingDirectory scratch_{"temp"};
  const fs::path& directory_ = scratch_.path();
};

TEST_F(TemporaryFileTest, IsPrivateAndGoneUnlessItReplacedTheName) {
  ::umask(0);
  {
    TemporaryFile temporary(systemFileSystem(), "quimbrel.dat");
    ASSERT_EQ(temporary.create(), 0);
    EXPECT_TRUE(isTemporaryFileName(temporary.name(), "quimbrel.dat"));
    struct stat status;
    ASSERT_EQ(::stat(temporary.name().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
  EXPECT_EQ(namesIn(directory_), std::set<std::string>{});
  {
    TemporaryFile temporary(systemFileSystem(), "quimbrel.dat");
    ASSERT_EQ(temporary.create(), 0);
    ASSERT_EQ(temporary.replaceName(), 0);
    EXPECT_EQ(temporary.close(), 0);
  }
  EXPECT_EQ(namesIn(directory_), std::set<std::string>{"quimbrel.dat"});
}

// What the clean-up takes for a leftover: only an unlocked regular file of
// the temporary files' names, never what a link names, never a FIFO's wait.
TEST_F(TemporaryFileTest, CleanUpLeavesRunningSavesAndOtherThingsAlone) {
  TemporaryFile running(systemFileSystem(), "quimbrel.dat");
  ASSERT_EQ(running.create(), 0);
  std::ofstream(".quimbrel.dat.AAAAAAAAAAAA") << "left by a killed run";
  std::ofstream("victim") << "not ours";
  fs::create_symlink("victim", ".quimbrel.dat.BBBBBBBBBBBB");
  ASSERT_EQ(::mkfifo(".quimbrel.dat.CCCCCCCCCCCC", 0600), 0);
  std::ofstream(".quimbrel.dat~.DDDDDDDDDDDD") << "another name's";
  removeStaleTemporaryFiles(systemFileSystem(), {"quimbrel.dat"});
  EXPECT_EQ(namesIn(directory_),
            (std::set<std::string>{running.name(), "victim", ".quimbrel.dat.BBBBBBBBBBBB",
                                   ".quimbrel.dat.CCCCCCCCCCCC", ".quimbrel.dat~.DDDDDDDDDDDD"}));
  std::ifstream victim("victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "not ours");
}

// Another run's clean-up may remove the new file before it is locked: the
// file is made anew under another name.
TEST_F(TemporaryFileTest, IsMadeAnewWhenRemovedBeforeItIsLocked) {
  TestingFileSystem fs;
  fs.before(FsCall::Flock, ".quimbrel.dat.*", [&] {
    for (const std::string& name : namesIn(directory_)) ASSERT_EQ(::unlink(name.c_str()), 0);
  });
  TemporaryFile temporary(fs, "quimbrel.dat");
  ASSERT_EQ(temporary.create(), 0);
  EXPECT_EQ(namesIn(directory_), std::set<std::string>{temporary.name()});
}

// Between the clean-up's open of a leftover and its lock, another run's
// clean-up removes the leftover and a new save makes a file of that name:
// the clean-up removes only the file it locked.
TEST_F(TemporaryFileTest, CleanUpRemovesOnlyTheFileItLocked) {
  const std::string name = ".quimbrel.dat.AAAAAAAAAAAA";
  std::ofstream(name) << "left by a killed run";
  TestingFileSystem fs;
  fs.before(FsCall::Flock, name, [&] {
    ASSERT_EQ(::unlink(name.c_str()), 0);
    std::ofstream(name) << "a running save's";
  });
  removeStaleTemporaryFiles(fs, {"quimbrel.dat"});
  EXPECT_EQ(namesIn(directory_), std::set<std::string>{name});
  EXPECT_TRUE(fs.openDescriptors().empty());
}

}  // namespace
}  // namespace quimbrel
