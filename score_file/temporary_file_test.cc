/*
 * Tests the name pattern on fixed strings, then a file's life on the real file system. The fixture
 * makes a scratch directory the working directory, because the files are made under relative
 * names, and namesIn lists what is left there. Inner blocks end each TemporaryFile's life before
 * the directory is looked at.
 */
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
  // The expected prefix ends in a dot where this name has '~', and the name is 27 characters long
  // instead of 26.
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat~.Ab3dEf7hIj0L", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat.Ab3dEf7hIj0", "quimbrel.dat"));
  EXPECT_FALSE(isTemporaryFileName(".quimbrel.dat.Ab3dEf7hIj0LM", "quimbrel.dat"));
  // The length is right here, so it is the '-' that the letter check turns down.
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
  // Must stay declared after scratch_, since its initialiser calls path() on it.
  const fs::path& directory_ = scratch_.path();
};

// With a umask of 0, the mode seen is exactly the one create() asks for.
TEST_F(TemporaryFileTest, IsPrivateAndGoneUnlessItReplacedTheName) {
  ::umask(0);
  {
    TemporaryFile temporary(systemFileSystem(), "quimbrel.dat");
    ASSERT_EQ(temporary.create(), 0);
    EXPECT_TRUE(isTemporaryFileName(temporary.name(), "quimbrel.dat"));
    struct stat status;
    ASSERT_EQ(::stat(temporary.name().c_str(), &status), 0);
    // The mask 07777 takes in the set-id and sticky bits as well.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
  // The destructor has unlinked the name, as nothing took it over.
  EXPECT_EQ(namesIn(directory_), std::set<std::string>{});
  {
    TemporaryFile temporary(systemFileSystem(), "quimbrel.dat");
    ASSERT_EQ(temporary.create(), 0);
    ASSERT_EQ(temporary.replaceName(), 0);
    EXPECT_EQ(temporary.close(), 0);
  }
  EXPECT_EQ(namesIn(directory_), std::set<std::string>{"quimbrel.dat"});
}

}  // namespace
}  // namespace quimbrel
